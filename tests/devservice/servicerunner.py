"""Starts the local service on free loopback ports and talks to it the way the client does.

The request encoding, the signature and the RSA decryption here are written independently of the
service's own code (standard library only), so the tests check the service against the client's rules.
"""

import atexit
import hashlib
import http.client
import json
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import urllib.parse

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVICE = os.path.join(TOP, "devservice", "service.py")
TEST_CA = os.path.join(TOP, "devservice", "certs", "test-ca.pem")
RSA_KEYS = os.path.join(TOP, "service", "keys", "rsa.json")
SIGNING_KEY = "Hq7Zr2Wm9Tx4Kc6L"
PYTHON = "/usr/bin/python3"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def client_encode(value):
    """The client's encoder: unreserved bytes kept, space as '+', the rest as upper-case escapes."""
    return urllib.parse.quote_plus(value.encode("utf-8") if isinstance(value, str) else value, safe="")


def signed_body(params, key=SIGNING_KEY, lower=True):
    """The client's form body for [(name, value)]: values encoded, 'ts' raw, '&sign=' + MD5 of the
    same text with lower-cased values followed by the key."""
    body, signed = [], []
    for name, value in params:
        encoded = value if name == "ts" else client_encode(value)
        body.append(f"{name}={encoded}")
        signed.append(f"{name}={encoded.lower() if lower and name != 'ts' else encoded}")
    sign = hashlib.md5(("&".join(signed) + key).encode("ascii")).hexdigest()
    return "&".join(body) + "&sign=" + sign


def load_rsa():
    with open(RSA_KEYS, encoding="utf-8") as f:
        keys = json.load(f)
    return int(keys["n"], 16), int(keys["e"], 16), int(keys["d"], 16)


def decrypt_hex(hex_text):
    """The client's decryption: whole 256-digit blocks, PKCS#1 v1.5 type 2, each block's text up to its
    first zero byte. Raises ValueError on a block that is not valid ciphertext."""
    n, _, d = load_rsa()
    out = b""
    for start in range(0, len(hex_text) - len(hex_text) % 256, 256):
        block = pow(int(hex_text[start : start + 256], 16), d, n).to_bytes(128, "big")
        if block[:2] != b"\x00\x02":
            raise ValueError("not PKCS#1 v1.5 block type 2")
        separator = block.index(b"\x00", 2)
        if separator < 10:
            raise ValueError("padding shorter than 8 bytes")
        out += block[separator + 1 :].split(b"\x00", 1)[0]
    return out.decode("utf-8")


class _PinnedConnection(http.client.HTTPSConnection):
    """Connects to 127.0.0.1 while naming (and verifying) the given host, as the test namespace does."""

    def __init__(self, name, port, context, timeout, address="127.0.0.1"):
        super().__init__(name, port, context=context, timeout=timeout)
        self._tls = context
        self._address = address

    def connect(self):
        raw = socket.create_connection((self._address, self.port), self.timeout)
        self.sock = self._tls.wrap_socket(raw, server_hostname=self.host)


def tls_context():
    return ssl.create_default_context(cafile=TEST_CA)


class Reply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body
        try:
            self.json = json.loads(body.decode("utf-8")) if body else None
        except ValueError:
            self.json = None

    @property
    def code(self):
        return self.json.get("code") if isinstance(self.json, dict) else None

    @property
    def message(self):
        return self.json.get("message") if isinstance(self.json, dict) else None

    @property
    def payload(self):
        """The decrypted "data" parsed as JSON (None when there is no data)."""
        data = self.json.get("data") if isinstance(self.json, dict) else None
        return json.loads(decrypt_hex(data)) if data else None


class RunningService:
    def __init__(self, state_dir=None, extra_args=()):
        self.state_dir = state_dir or tempfile.mkdtemp(prefix="devservice-test-")
        self.own_state_dir = state_dir is None
        self.https_port = free_port()
        self.backup_port = free_port()
        self.control_port = free_port()
        self.process = subprocess.Popen(
            [
                PYTHON,
                SERVICE,
                "--state-dir",
                self.state_dir,
                "--control-port",
                str(self.control_port),
                "--https-addresses",
                f"127.0.0.1:{self.https_port},127.0.0.2:{self.backup_port}",
                *extra_args,
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
        )
        ready = os.path.join(self.state_dir, "service.ready")
        deadline = time.time() + 20
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.time() > deadline:
                self.stop()
                raise RuntimeError("the service did not start: " + self.process.stderr.read().decode())
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()
        if self.own_state_dir:
            shutil.rmtree(self.state_dir, ignore_errors=True)

    # --- the API, as the client calls it ---------------------------------------------------------

    def post_raw(self, path, body, host="api1.velkaro.example", port=None, headers=None, timeout=30,
                 address="127.0.0.1"):
        port = port or self.https_port
        connection = _PinnedConnection(host, port, tls_context(), timeout, address)
        try:
            sent = {
                "Host": host if port == 443 else f"{host}:{port}",
                "Accept": "*/*",
                "Accept-Language": "zh-CN",
                "Content-Type": "application/x-www-form-urlencoded",
                "Userid": "0",
                "Clientuuid": "0123456789abcdef0123456789abcdef",
                "Version": "9",
                "Apihost": "1",
                "Lang": "zh-cn",
                "Outerip": "0",
                "Innerip": "127.0.0.1",
            }
            sent.update(headers or {})
            connection.request("POST", path, body=body.encode("ascii"), headers=sent)
            response = connection.getresponse()
            return Reply(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    def call(self, path, params, **kwargs):
        """params: [(name, value)] without "ts"; "ts" is put at its sorted place, as the client does."""
        params = sorted(list(params) + [("ts", str(int(time.time())))], key=lambda p: p[0].encode())
        return self.post_raw(path, signed_body(params), **kwargs)

    def get(self, path, host="api1.velkaro.example"):
        connection = _PinnedConnection(host, self.https_port, tls_context(), 30)
        try:
            connection.request("GET", path, headers={"Host": f"{host}:{self.https_port}"})
            response = connection.getresponse()
            return Reply(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    # --- the control port ------------------------------------------------------------------------

    def control(self, method, path, value=None, expect=200):
        connection = http.client.HTTPConnection("127.0.0.1", self.control_port, timeout=30)
        try:
            body = json.dumps(value).encode("utf-8") if value is not None else None
            connection.request(method, path, body=body, headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            result = json.loads(response.read().decode("utf-8"))
        finally:
            connection.close()
        if response.status != expect:
            raise AssertionError(f"{method} {path}: HTTP {response.status}: {result}")
        return result

    def log(self, path=None):
        query = "?path=" + urllib.parse.quote(path) if path else ""
        return self.control("GET", "/log" + query)["entries"]

    def login(self, username="demo", password="demo123"):
        reply = self.call("/Speed/User/login", [("password", password), ("username", username)])
        assert reply.code == 10001, reply.json
        return reply.payload["token"]


class _SharedService:
    """One service for all test modules of a run, started at first use and stopped at exit; tests
    reset it in their setUp."""

    _running = None

    def __getattr__(self, name):
        if _SharedService._running is None:
            _SharedService._running = RunningService()
            atexit.register(_SharedService._running.stop)
        return getattr(_SharedService._running, name)


service = _SharedService()
