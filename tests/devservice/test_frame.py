"""The request frame as the service sees it: TLS names, signatures, encoding, reply data and the log."""

import gzip
import re
import ssl
import unittest

from servicerunner import client_encode, decrypt_hex, service, signed_body


class FrameTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")

    def test_every_api_host_name_verifies_against_the_test_ca(self):
        cases = [
            ("api1.velkaro.example", "127.0.0.1", service.https_port),
            ("api2.velkaro.example", "127.0.0.1", service.https_port),
            ("127.0.0.1", "127.0.0.1", service.https_port),
            ("192.0.2.10", "127.0.0.2", service.backup_port),
        ]
        for host, address, port in cases:
            with self.subTest(host=host):
                reply = service.call("/Speed/Index/index", [], host=host, address=address, port=port)
                self.assertEqual(reply.code, 10001)
        with self.assertRaises(ssl.SSLCertVerificationError):
            service.call("/Speed/Index/index", [], host="api3.velkaro.example")

    def test_backup_base_url_with_trailing_slash_reaches_the_endpoint(self):
        # The client appends "/Speed/..." to "https://192.0.2.10:8446/".
        reply = service.call("//Speed/Index/index", [], host="192.0.2.10", address="127.0.0.2",
                             port=service.backup_port)
        self.assertEqual(reply.code, 10001)
        self.assertEqual(service.log()[-1]["path"], "/Speed/Index/index")
        inner = service.call("/Speed//User/login", [("password", "demo123"), ("username", "demo")])
        self.assertEqual(inner.code, 10001)

    def test_signed_request_is_answered_with_lower_case_hex_that_decrypts(self):
        reply = service.call("/Speed/Index/index", [])
        self.assertEqual((reply.status, reply.code), (200, 10001))
        data = reply.json["data"]
        self.assertRegex(data, r"^[0-9a-f]+$")
        self.assertEqual(len(data) % 256, 0)
        self.assertEqual(reply.payload["status"], "ok")

    def test_bad_signatures_are_refused_with_10002(self):
        ts = "1700000000"
        good = [("password", "demo123"), ("ts", ts), ("username", "demo")]
        cases = {
            "wrong key": signed_body(good, key="Hq7Zr2Wm9Tx4Kc6X"),
            "value changed after signing": signed_body(good).replace("username=demo", "username=demo2"),
            "no sign": "password=demo123&ts=" + ts + "&username=demo",
            "two signs": signed_body(good) + "&sign=" + signed_body(good).rsplit("=", 1)[1],
            "upper-case digest": re.sub(r"sign=(\w+)$", lambda m: "sign=" + m.group(1).upper(), signed_body(good)),
            "names reordered after signing": "&".join(
                sorted(signed_body(good).split("&")[:-1], reverse=True) + [signed_body(good).split("&")[-1]]
            ),
            "escapes signed without lower-casing": signed_body(
                [("password", "demo123"), ("ts", ts), ("username", "Li Lei+1")], lower=False
            ),
        }
        for label, body in cases.items():
            with self.subTest(label):
                reply = service.post_raw("/Speed/User/login", body)
                self.assertEqual(reply.code, 10002)
                self.assertEqual(reply.message, "签名错误")
        refused = service.log("/Speed/User/login")
        self.assertEqual(len(refused), len(cases))
        self.assertTrue(all(entry["signature_valid"] is False for entry in refused))

    def test_values_with_spaces_plus_and_chinese_travel_as_the_client_encodes_them(self):
        name = "李 雷+1"
        self.assertEqual(client_encode(name), "%E6%9D%8E+%E9%9B%B7%2B1")
        reply = service.call("/Speed/User/register", [("password", "pass word"), ("username", name)])
        self.assertEqual(reply.code, 10001, reply.json)
        token = reply.payload["token"]
        user = service.call("/Speed/User/getUser", [("token", token)]).payload
        self.assertEqual(user["username"], name)
        entry = service.log("/Speed/User/register")[0]
        self.assertIn(["username", "%E6%9D%8E+%E9%9B%B7%2B1"], entry["raw_form"])
        self.assertIn(["username", name], entry["form"])
        self.assertTrue(entry["signature_valid"])
        self.assertTrue(entry["encoding_canonical"])
        login = service.call("/Speed/User/login", [("password", "pass word"), ("username", name)])
        self.assertEqual(login.code, 10001)

    def test_names_out_of_ascending_order_are_answered_but_flagged(self):
        cases = [
            ([("password", "demo123"), ("ts", "1700000000"), ("username", "demo")], True),
            ([("username", "demo"), ("ts", "1700000000"), ("password", "demo123")], False),
            ([("password", "demo123"), ("username", "demo"), ("ts", "1700000000")], False),
            ([("password", "demo123"), ("password", "demo123"), ("ts", "1700000000")], False),
        ]
        for params, ascending in cases:
            with self.subTest(params=params):
                service.post_raw("/Speed/User/login", signed_body(params))
                entry = service.log("/Speed/User/login")[-1]
                self.assertTrue(entry["signature_valid"])
                self.assertIs(entry["names_ascending"], ascending)

    def test_lower_case_escapes_are_accepted_but_flagged_as_not_canonical(self):
        body = signed_body([("password", "demo123"), ("ts", "1700000000"), ("username", "de/mo")])
        self.assertIn("de%2Fmo", body)
        reply = service.post_raw("/Speed/User/login", body.replace("de%2Fmo", "de%2fmo"))
        self.assertEqual(reply.code, 10006)
        entry = service.log("/Speed/User/login")[-1]
        self.assertTrue(entry["signature_valid"])
        self.assertFalse(entry["encoding_canonical"])

    def test_payload_longer_than_one_block_keeps_multibyte_text_across_chunks(self):
        notice = "加速" * 150 + "end"
        service.control("POST", "/settings", {"notice": notice})
        reply = service.call("/Speed/Config/getConfig", [])
        text = decrypt_hex(reply.json["data"])
        self.assertEqual(len(reply.json["data"]) // 256, -(-len(text.encode("utf-8")) // 117))
        self.assertEqual(text, text.strip(), "the last chunk is filled with zero bytes only")
        self.assertEqual(reply.payload["notice"], notice)

    def test_large_replies_are_gzip_compressed_when_the_client_accepts_it(self):
        service.control("POST", "/settings", {"gzip_min_bytes": 0})
        reply = service.call("/Speed/Index/index", [], headers={"Accept-Encoding": "gzip, deflate"})
        self.assertEqual(reply.headers.get("Content-Encoding"), "gzip")
        self.assertIn(b'"code":10001', gzip.decompress(reply.body))
        plain = service.call("/Speed/Index/index", [])
        self.assertNotIn("Content-Encoding", plain.headers)
        self.assertEqual(plain.code, 10001)

    def test_unknown_endpoint_is_a_404_with_a_service_code(self):
        reply = service.call("/Speed/User/nothing", [])
        self.assertEqual((reply.status, reply.code), (404, 10014))

    def test_log_records_arrival_host_headers_form_and_reply(self):
        service.control("POST", "/log/clear")
        service.call("/Speed/Index/index", [], host="api2.velkaro.example")
        service.call("/Speed/Index/index", [], host="192.0.2.10", address="127.0.0.2", port=service.backup_port)
        first, second = service.log()
        self.assertEqual(first["local"], f"127.0.0.1:{service.https_port}")
        self.assertEqual(first["host"], f"api2.velkaro.example:{service.https_port}")
        self.assertEqual(second["local"], f"127.0.0.2:{service.backup_port}")
        self.assertEqual(first["path"], "/Speed/Index/index")
        self.assertIn(["Version", "9"], first["headers"])
        self.assertEqual([name for name, _ in first["form"]], ["ts", "sign"])
        self.assertEqual(first["reply"]["status"], 200)
        self.assertEqual(first["reply"]["code"], 10001)
        self.assertEqual(first["reply"]["payload"]["status"], "ok")
        self.assertLess(first["id"], second["id"])
        self.assertEqual(service.control("GET", f"/log?since={first['id']}")["entries"], [second])


if __name__ == "__main__":
    unittest.main()
