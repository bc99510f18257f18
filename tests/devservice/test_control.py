"""The control port: scripted replies, state changes, reset, persistence and the address guard."""

import http.client
import json
import ssl
import subprocess
import tempfile
import time
import unittest

from servicerunner import PYTHON, SERVICE, RunningService, decrypt_hex, service


def script(path, *replies, host=None):
    request = {"path": path, "replies": list(replies)}
    if host:
        request["host"] = host
    return service.control("POST", "/script", request)


def index(**kwargs):
    return service.call("/Speed/Index/index", [], **kwargs)


class ScriptedRepliesTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")

    def test_each_kind_of_scripted_reply(self):
        cases = [
            ({"status": 500}, lambda r: (r.status, r.code) == (500, 10001)),
            ({"body": ""}, lambda r: (r.status, r.body) == (200, b"")),
            ({"body": "<html>busy</html>", "status": 502}, lambda r: (r.status, r.body) == (502, b"<html>busy</html>")),
            (
                {"code": 10004, "message": "服务时长已用完"},
                lambda r: (r.code, r.message, "data" in r.json) == (10004, "服务时长已用完", False),
            ),
            ({"payload": {"pingtime": 30}}, lambda r: r.payload == {"pingtime": 30}),
            ({"payload": "not json"}, lambda r: decrypt_hex(r.json["data"]) == "not json"),
            ({"data": "zz" * 200}, lambda r: (r.code, r.json["data"]) == (10001, "zz" * 200)),
            ({"code": "10001"}, lambda r: r.code == "10001"),
            ({"reply": {"code": 10001, "data": {"x": 1}}}, lambda r: r.json == {"code": 10001, "data": {"x": 1}}),
            ({"huge_bytes": 3_000_000}, lambda r: r.json is None and len(r.body) == 3_000_000),
            ({"code": 10001, "huge_bytes": 100_000}, lambda r: len(r.json["padding"]) == 100_000),
        ]
        for recipe, check in cases:
            with self.subTest(recipe=json.dumps(recipe)[:80]):
                script("/Speed/Index/index", recipe)
                self.assertTrue(check(index()))
                self.assertEqual(index().code, 10001, "a scripted reply answers one request by default")
        logged = [e["reply"]["scripted"] for e in service.log("/Speed/Index/index")]
        self.assertEqual(logged[:4], ["real", None, "body", None])

    def test_closed_connection_and_delay(self):
        script("/Speed/Index/index", {"close": True}, {"delay_ms": 700})
        with self.assertRaises((http.client.HTTPException, ConnectionError, ssl.SSLError)):
            index()
        started = time.monotonic()
        self.assertEqual(index().code, 10001)
        self.assertGreaterEqual(time.monotonic() - started, 0.7)
        closed = service.log("/Speed/Index/index")[0]
        self.assertEqual(closed["reply"]["scripted"], "close")

    def test_counts_hosts_and_wildcard_paths(self):
        script("/Speed/Index/index", {"status": 503, "count": 2})
        self.assertEqual([index().status for _ in range(3)], [503, 503, 200])

        script("/Speed/Index/index", {"close": True, "count": -1}, host="api1.velkaro.example")
        for _ in range(3):
            self.assertEqual(index(host="api2.velkaro.example").code, 10001)
        with self.assertRaises((http.client.HTTPException, ConnectionError, ssl.SSLError)):
            index()
        (pending,) = service.control("GET", "/script")["pending"]
        self.assertEqual((pending["host"], pending["remaining"]), ("api1.velkaro.example", -1))
        service.control("POST", "/script/clear")
        self.assertEqual(index().code, 10001)

        script("*", {"code": 10013, "message": "elsewhere", "count": 2})
        self.assertEqual(service.call("/Speed/User/getUser", [("token", "x")]).code, 10013)
        self.assertEqual(service.get("/files/acl.txt").code, 10013)
        self.assertEqual(service.get("/files/acl.txt").status, 200)

    def test_bad_scripts_are_refused(self):
        cases = [
            {"path": "/Speed/Index/index", "replies": [{"stauts": 500}]},
            {"path": "/Speed/Index/index", "replies": [{"status": 1000}]},
            {"path": "/Speed/Index/index", "replies": []},
            {"path": "Speed/Index/index", "replies": [{"status": 500}]},
            {"path": "/Speed/Index/index", "replies": [{"status": 500, "count": 0}]},
        ]
        for request in cases:
            with self.subTest(request=request):
                result = service.control("POST", "/script", request, expect=400)
                self.assertFalse(result["ok"])
                self.assertTrue(result["error"])
        self.assertEqual(service.control("GET", "/script")["pending"], [])


class StateControlTest(unittest.TestCase):
    def setUp(self):
        service.control("POST", "/reset")

    def test_added_accounts_cards_and_lines_are_served(self):
        service.control("POST", "/accounts", {"username": "tester", "password": "tester1", "remaining_seconds": 120})
        token = service.login("tester", "tester1")
        codes = service.control("POST", "/cards", {"count": 3, "seconds": 3600})["codes"]
        self.assertEqual(len(set(codes)), 3)
        for code in codes:
            reply = service.call("/Speed/Recharge/payCard", [("card_code", code), ("token", token)])
            self.assertEqual(reply.code, 10001)
        left = int(service.call("/Speed/User/getServerTime", [("token", token)]).payload["lefttime_stamp"])
        self.assertAlmostEqual(left, 120 + 3 * 3600, delta=60)

        new_line = {"line_id": 200, "name": "测试线路", "modes": "2", "entrance_ip": "127.0.0.1", "port": 1}
        service.control("POST", "/lines", new_line)
        service.control("POST", "/lines/remove", {"line_id": 101})
        lines = service.call("/Speed/Server/getLines", [("server_id", "1"), ("token", token)]).payload["line_list"]
        self.assertEqual([line["line_id"] for line in lines], ["102", "103", "104", "200"])
        info = service.call("/Speed/Server/getLineInfo", [("line_id", "200"), ("mode", "2"), ("token", token)])
        self.assertEqual(info.payload["port"], "1")

    def test_control_refusals(self):
        service.control("POST", "/settings", {"no_such_setting": 1}, expect=400)
        service.control("POST", "/accounts", {"username": "demo", "password": "x"}, expect=400)
        service.control("POST", "/lines", {"line_id": 300, "name": "incomplete"}, expect=400)
        service.control("POST", "/lines/remove", {"line_id": 999}, expect=400)
        service.control("POST", "/tokens", {"token": "nope", "kicked": True}, expect=400)
        service.control("GET", "/db/no_table", expect=400)
        service.control("GET", "/nothing", expect=404)

    def test_reset_brings_back_the_seeded_state(self):
        token = service.login()
        self.assertEqual(
            service.call("/Speed/Recharge/payCard", [("card_code", "VK-DEMO-DAY-0001"), ("token", token)]).code, 10001
        )
        service.control("POST", "/accounts", {"username": "temp", "password": "temp123"})
        service.control("POST", "/settings", {"pingtime": 5})
        script("/Speed/Index/index", {"status": 500})
        service.control("POST", "/reset")
        self.assertEqual(service.log(), [])
        self.assertEqual(service.control("GET", "/script")["pending"], [])
        self.assertEqual(service.control("GET", "/settings")["settings"]["pingtime"], 300)
        self.assertEqual(service.call("/Speed/User/login", [("password", "temp123"), ("username", "temp")]).code, 10006)
        token = service.login()
        self.assertEqual(
            service.call("/Speed/Recharge/payCard", [("card_code", "VK-DEMO-DAY-0001"), ("token", token)]).code, 10001
        )


class LifecycleTest(unittest.TestCase):
    def test_state_survives_a_restart_unless_reset_is_asked_for(self):
        with tempfile.TemporaryDirectory() as state:
            first = RunningService(state)
            try:
                first.control("POST", "/accounts", {"username": "keeper", "password": "keeper1"})
            finally:
                first.stop()
            second = RunningService(state)
            try:
                self.assertTrue(second.login("keeper", "keeper1"))
            finally:
                second.stop()
            third = RunningService(state, ["--reset"])
            try:
                reply = third.call("/Speed/User/login", [("password", "keeper1"), ("username", "keeper")])
                self.assertEqual(reply.code, 10006)
            finally:
                third.stop()

    def test_only_loopback_and_the_backup_address_may_be_bound(self):
        for address in ("0.0.0.0:18443", "10.1.2.3:443", "192.0.2.11:8446", "api1.velkaro.example:443"):
            with self.subTest(address=address), tempfile.TemporaryDirectory() as state:
                result = subprocess.run(
                    [PYTHON, SERVICE, "--state-dir", state, "--https-addresses", address, "--control-port", "1"],
                    capture_output=True,
                    timeout=30,
                )
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"--https-addresses", result.stderr)


if __name__ == "__main__":
    unittest.main()
