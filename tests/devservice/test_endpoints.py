"""Every endpoint under /Speed/: its happy path with the payload the client reads, and its refusals."""

import base64
import hashlib
import time
import unittest

from servicerunner import service


DAY = 86400


def assert_numbers_are_strings(test, payload, names):
    for name in names:
        test.assertIsInstance(payload[name], str, name)
        int(payload[name])


class StartupEndpointsTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")

    def test_version_check_offers_an_update_only_to_an_older_protocol_version(self):
        current = service.call("/Speed/Config/checkVersion", [])
        self.assertEqual((current.code, current.payload), (10001, {}))
        older = service.call("/Speed/Config/checkVersion", [], headers={"Version": "8"})
        self.assertEqual(older.code, 10001)
        self.assertEqual(older.payload["version"], "V1.1.0")
        service.control("POST", "/settings", {"latest_version": 10})
        self.assertTrue(service.call("/Speed/Config/checkVersion", []).payload)

    def test_configuration_announces_files_whose_md5_matches_what_the_host_serves(self):
        reply = service.call("/Speed/Config/getConfig", [], host="api2.velkaro.example")
        self.assertEqual(reply.code, 10001)
        config = reply.payload
        assert_numbers_are_strings(self, config, ["pingtime", "timestamp", "server_id"])
        self.assertLess(abs(int(config["timestamp"]) - time.time()), 60)
        self.assertEqual(config["outerip"], "127.0.0.1")
        self.assertEqual(config["process_md5"], hashlib.md5(config["process"].encode("utf-8")).hexdigest())
        for name in ("acl", "route"):
            url = config[f"{name}_url"]
            self.assertTrue(url.startswith(f"https://api2.velkaro.example:{service.https_port}/"), url)
            fetched = service.get(url.split(str(service.https_port), 1)[1], host="api2.velkaro.example")
            self.assertEqual(fetched.status, 200)
            self.assertEqual(hashlib.md5(fetched.body).hexdigest(), config[f"{name}_md5"])
        route_lines = service.get("/files/route.txt").body.decode().splitlines()
        self.assertEqual(route_lines[0], "route")
        self.assertTrue(all(" mask " in line for line in route_lines[1:]))

    def test_configuration_follows_settings_and_file_changes(self):
        service.control("POST", "/files", {"route": "black\r\n"})
        service.control("POST", "/settings", {"pingtime": 30, "acl_md5_override": "0" * 32, "outerip": "203.0.113.7"})
        config = service.call("/Speed/Config/getConfig", []).payload
        self.assertEqual(config["pingtime"], "30")
        self.assertEqual(config["acl_md5"], "0" * 32)
        self.assertEqual(config["route_md5"], hashlib.md5(b"black\r\n").hexdigest())
        self.assertEqual(config["outerip"], "203.0.113.7")


class AccountEndpointsTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")

    def test_register_signs_in_with_trial_time_and_refuses_taken_or_bad_accounts(self):
        reply = service.call("/Speed/User/register", [("password", "secret1"), ("username", "newbie")])
        self.assertEqual(reply.code, 10001)
        token = reply.payload["token"]
        self.assertRegex(token, r"^[0-9a-f]{32}$")
        left = service.call("/Speed/User/getServerTime", [("token", token)]).payload
        self.assertAlmostEqual(int(left["lefttime_stamp"]), DAY, delta=60)
        cases = [
            ("demo", "secret1", 10005),
            ("x" * 33, "secret1", 10010),
            ("newbie2", "short", 10010),
            (" padded", "secret1", 10010),
        ]
        for name, password, code in cases:
            with self.subTest(name=name):
                refused = service.call("/Speed/User/register", [("password", password), ("username", name)])
                self.assertEqual(refused.code, code)
                self.assertTrue(refused.message)
                self.assertEqual(refused.json["data"], "")

    def test_login_and_user_information(self):
        token = service.login()
        user = service.call("/Speed/User/getUser", [("token", token)])
        self.assertEqual(user.payload, {"user_id": "1001", "username": "demo", "nickname": "演示用户"})
        for name, password in (("demo", "wrong"), ("nobody", "demo123"), ("DEMO", "demo123")):
            with self.subTest(name=name, password=password):
                reply = service.call("/Speed/User/login", [("password", password), ("username", name)])
                self.assertEqual((reply.code, reply.message), (10006, "账号或密码错误"))

    def test_password_change_replaces_the_stored_hash(self):
        token = service.login()
        changed = service.call("/Speed/User/setPassword", [("password", "newpass1"), ("token", token)])
        self.assertEqual(changed.code, 10001)
        self.assertEqual(service.call("/Speed/User/login", [("password", "demo123"), ("username", "demo")]).code, 10006)
        self.assertTrue(service.login("demo", "newpass1"))
        too_short = service.call("/Speed/User/setPassword", [("password", "abc"), ("token", token)])
        self.assertEqual(too_short.code, 10010)
        accounts = service.control("GET", "/db/accounts")["rows"]
        self.assertTrue(all("pw_hash" not in row for row in accounts))

    def test_recharge_card_adds_time_once(self):
        token = service.login("expired", "expired123")
        self.assertEqual(service.call("/Speed/User/getServerTime", [("token", token)]).payload["lefttime_stamp"], "0")
        paid = service.call("/Speed/Recharge/payCard", [("card_code", " vk-demo-week-0001 "), ("token", token)])
        self.assertEqual(paid.code, 10001)
        left = service.call("/Speed/User/getServerTime", [("token", token)]).payload
        self.assertAlmostEqual(int(left["lefttime_stamp"]), 7 * DAY, delta=60)
        self.assertAlmostEqual(int(left["server_expire_time"]), time.time() + 7 * DAY, delta=60)
        again = service.call("/Speed/Recharge/payCard", [("card_code", "VK-DEMO-WEEK-0001"), ("token", token)])
        self.assertEqual(again.code, 10008)
        unknown = service.call("/Speed/Recharge/payCard", [("card_code", "VK-NOPE"), ("token", token)])
        self.assertEqual(unknown.code, 10007)

    def test_token_states_give_the_codes_the_client_acts_on(self):
        token = service.login()

        def getuser():
            return service.call("/Speed/User/getUser", [("token", token)]).code

        def extend():
            return service.call("/Speed/User/extendToken", [("token", token)]).code

        self.assertEqual((getuser(), extend()), (10001, 10001))
        service.control("POST", "/tokens", {"token": token, "expires_in": -60})
        self.assertEqual(getuser(), 10012)
        self.assertEqual(extend(), 10001)
        self.assertEqual(getuser(), 10001)
        service.control("POST", "/tokens", {"token": token, "expires_in": -31 * DAY})
        self.assertEqual((getuser(), extend()), (10011, 10011))
        service.control("POST", "/tokens", {"token": token, "expires_in": 3600, "kicked": True})
        self.assertEqual((getuser(), extend()), (10013, 10013))
        for bad in ("", "0" * 32):
            self.assertEqual(service.call("/Speed/User/getUser", [("token", bad)]).code, 10011)

    def test_single_session_setting_signs_out_the_older_token(self):
        first = service.login()
        second = service.login()
        self.assertEqual(service.call("/Speed/User/getUser", [("token", first)]).code, 10001)
        service.control("POST", "/settings", {"single_session": True})
        third = service.login()
        self.assertEqual(service.call("/Speed/User/getUser", [("token", second)]).code, 10013)
        self.assertEqual(service.call("/Speed/User/getUser", [("token", third)]).code, 10001)


class LineEndpointsTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")
        self.token = service.login()

    def test_line_list_carries_numbers_as_strings_and_chinese_names(self):
        reply = service.call("/Speed/Server/getLines", [("server_id", "1"), ("token", self.token)])
        lines = reply.payload["line_list"]
        self.assertEqual([line["line_id"] for line in lines], ["101", "102", "103", "104"])
        for line in lines:
            assert_numbers_are_strings(self, line, ["line_id", "ping"])
        self.assertEqual(lines[0]["name"], "华东电信一区")
        self.assertEqual({line["modes"] for line in lines}, {"1,2", "1", "2"})
        service.control("POST", "/lines", {"line_id": 102, "enabled": False})
        ids = [line["line_id"] for line in service.call(
            "/Speed/Server/getLines", [("server_id", "-1"), ("token", self.token)]).payload["line_list"]]
        self.assertEqual(ids, ["101", "103", "104"])
        refused = service.call("/Speed/Server/getLines", [("server_id", "1"), ("token", "")])
        self.assertEqual(refused.code, 10011)

    def test_line_details_per_mode_and_their_refusals(self):
        info = service.call(
            "/Speed/Server/getLineInfo", [("line_id", "101"), ("mode", "2"), ("token", self.token)]
        ).payload
        assert_numbers_are_strings(self, info, ["dedicated_id", "entrance_id", "export_id", "port"])
        self.assertEqual((info["entrance_ip"], info["username"], info["port"]), ("127.0.0.1", "vpn101", "18601"))
        service.control("POST", "/lines", {"line_id": 104, "enabled": False})
        cases = [("103", "1", 10009), ("999", "1", 10009), ("101", "3", 10009), ("104", "1", 10015)]
        for line_id, mode, code in cases:
            with self.subTest(line=line_id, mode=mode):
                reply = service.call(
                    "/Speed/Server/getLineInfo", [("line_id", line_id), ("mode", mode), ("token", self.token)]
                )
                self.assertEqual(reply.code, code)
        expired = service.login("expired", "expired123")
        reply = service.call("/Speed/Server/getLineInfo", [("line_id", "101"), ("mode", "1"), ("token", expired)])
        self.assertEqual(reply.code, 10004)
        bad_number = service.call(
            "/Speed/Server/getLineInfo", [("line_id", "abc"), ("mode", "1"), ("token", self.token)]
        )
        self.assertEqual(bad_number.code, 10003)


class ReportEndpointsTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")
        self.token = service.login()

    def ping(self, line_id="101", token=None, netflow="0", speed_times="0"):
        return service.call(
            "/Speed/Server/pingLink",
            [
                ("account", "vpn101"),
                ("dedicated_id", "11"),
                ("entrance_id", "2101"),
                ("export_id", "3101"),
                ("line_id", line_id),
                ("line_port", "18601"),
                ("mode", "1"),
                ("netflow", netflow),
                ("speed_times", speed_times),
                ("token", token or self.token),
            ],
        )

    def test_a_session_runs_from_start_report_through_heartbeats_to_end_report(self):
        up = service.call(
            "/Speed/Server/successUp", [("clinet_info", "WORKPC.8.17179869184.ABC"), ("line_id", "101"),
                                        ("token", self.token)]
        )
        self.assertEqual(up.code, 10001)
        self.assertEqual(self.ping(netflow="12", speed_times="30").code, 10001)
        self.assertEqual(self.ping(netflow="40", speed_times="90").code, 10001)
        end = service.call(
            "/Speed/Server/endUp",
            [("line_id", "101"), ("netflow", "41"), ("speed_times", "95"), ("token", self.token)],
        )
        self.assertEqual(end.code, 10001)
        (session,) = service.control("GET", "/db/sessions")["rows"]
        self.assertEqual(session["fingerprint"], "WORKPC.8.17179869184.ABC")
        counters = (session["pings"], session["netflow"], session["speed_times"], session["mode"])
        self.assertEqual(counters, (2, 40, 90, 1))
        self.assertEqual((session["end_netflow"], session["end_speed_times"]), (41, 95))
        self.assertIsNotNone(session["ended_at"])

    def test_heartbeat_refusals_that_stop_an_acceleration(self):
        service.control("POST", "/lines", {"line_id": 104, "enabled": False})
        self.assertEqual(self.ping(line_id="104").code, 10015)
        self.assertEqual(self.ping(line_id="999").code, 10015)
        service.control("POST", "/accounts/update", {"username": "demo", "remaining_seconds": 0})
        self.assertEqual(self.ping().code, 10004)
        self.assertEqual(self.ping(token="f" * 32).code, 10011)

    def test_process_list_and_error_reports_are_stored(self):
        process_list = "game.exe|启动器.exe"
        encoded = base64.b64encode(process_list.encode("utf-8")).decode()
        self.assertEqual(service.call("/Speed/Server/signMd5Log", [("process_list", encoded)]).code, 10001)
        self.assertEqual(service.call("/Speed/Server/signMd5Log", [("process_list", "@@not base64")]).code, 10003)
        (report,) = service.control("GET", "/db/process_reports")["rows"]
        self.assertEqual(report["process_list"], process_list)
        for token in (self.token, ""):
            reply = service.call(
                "/Speed/Server/errorLog",
                [("error_code", "0"), ("error_msg", "Not logged in: 0"), ("error_type", "10001"), ("token", token)],
            )
            self.assertEqual(reply.code, 10001)
        rows = service.control("GET", "/db/error_reports")["rows"]
        self.assertEqual([(r["user_id"], r["error_code"], r["error_msg"]) for r in rows],
                         [(1001, 0, "Not logged in: 0"), (None, 0, "Not logged in: 0")])


if __name__ == "__main__":
    unittest.main()
