"""The two HTTP front ends: the HTTPS API the client talks to, and the plain-HTTP control port of tests."""

import gzip
import json
import re
import secrets
import socket
import sys
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from api import SUCCESS, RequestContext
from scripting import ScriptError, logged_text
from store import StoreError
from wire import Form

MAX_REQUEST_BYTES = 1024 * 1024
IDLE_SECONDS = 60


class Service:
    """What both front ends share."""

    def __init__(self, store, api, cipher, scripts, log):
        self.store = store
        self.api = api
        self.cipher = cipher
        self.scripts = scripts
        self.log = log


class _Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, service, tls=None):
        self.service = service
        self.tls = tls
        super().__init__(address, handler)
        if tls is not None:
            # The handshake runs on the request's own thread (see ApiHandler.setup), never in accept().
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        value = sys.exc_info()[1]
        if isinstance(value, (ConnectionError, TimeoutError, OSError)):
            print(f"devservice: connection from {client_address[0]} ended: {value}", file=sys.stderr)
        else:
            super().handle_error(request, client_address)


def api_server(address, service, tls):
    return _Server(address, ApiHandler, service, tls)


def control_server(address, service):
    return _Server(address, ControlHandler, service)


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = IDLE_SECONDS

    def log_message(self, format, *args):
        pass

    def _body(self):
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = 0
        if length < 0 or length > MAX_REQUEST_BYTES:
            raise ValueError(f"request body of {length} bytes refused")
        return self.rfile.read(length) if length else b""

    def _send(self, status, body, content_type, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


class ApiHandler(_Handler):
    """Every request is logged, may be answered by a script, and otherwise gets the service's reply."""

    def setup(self):
        self.request.settimeout(IDLE_SECONDS)
        # As production servers do: a reply's header and body writes go out at once, instead of the body waiting
        # for the client's delayed acknowledgement of the header (40 ms on a kept connection).
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.server.tls is not None:
            self.request.do_handshake()
        super().setup()

    def do_POST(self):
        self._serve()

    def do_GET(self):
        self._serve()

    def _serve(self):
        service = self.server.service
        started = time.time()
        # The backup host's base URL ends in "/", so the client asks for "//Speed/..." there: a run of
        # slashes counts as one, as in front-end web servers.
        path = re.sub(r"/{2,}", "/", self.path.split("?", 1)[0])
        host = self.headers.get("Host", "")
        hostname = host.rsplit(":", 1)[0].lower() if host.count(":") == 1 else host.lower()
        try:
            body = self._body()
        except ValueError:
            self.close_connection = True
            self._send(413, b"request too large", "text/plain")
            return
        form = Form(body if self.command == "POST" else b"")
        local = self.request.getsockname()
        entry_id = service.log.add(
            {
                "time": started,
                "local": f"{local[0]}:{local[1]}",
                "peer": self.client_address[0],
                "peer_port": self.client_address[1],
                "tls_resumed": self.request.session_reused if self.server.tls is not None else None,
                "host": host,
                "method": self.command,
                "path": path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": logged_text(body)[0],
                "form": [[n, v] for n, v in form.fields()],
                "raw_form": [[n.decode("latin-1"), v.decode("latin-1")] for n, v in form.raw_fields],
                "signature_valid": form.signature_valid() if self.command == "POST" else None,
                "encoding_canonical": form.encoding_canonical() if self.command == "POST" else None,
                "names_ascending": form.names_ascending() if self.command == "POST" else None,
                "reply": None,
            }
        )
        scripted = service.scripts.take(path, hostname)
        if scripted is not None and scripted.delay_ms:
            time.sleep(scripted.delay_ms / 1000.0)
        if scripted is not None and scripted.kind == "close":
            self.close_connection = True
            try:
                self.request.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self._finish_log(entry_id, scripted, None, None, b"", False)
            return
        try:
            status, payload, reply_body, content_type = self._answer(scripted, path, form)
        except Exception:
            traceback.print_exc()
            status, payload, reply_body, content_type = 500, None, b"internal error", "text/plain"
        threshold = int(service.store.settings()["gzip_min_bytes"])
        compressed = 0 <= threshold <= len(reply_body) and "gzip" in self.headers.get("Accept-Encoding", "")
        # The reply is logged before it goes out: a client that has it finds it in the log.
        self._finish_log(entry_id, scripted, status, payload, reply_body, compressed)
        if compressed:
            self._send(status, gzip.compress(reply_body), content_type, [("Content-Encoding", "gzip")])
        else:
            self._send(status, reply_body, content_type)

    def _answer(self, scripted, path, form):
        """(status, payload text or None, body, content type)."""
        if scripted is not None and scripted.kind == "body":
            return scripted.status, None, scripted.recipe["body"].encode("utf-8"), "text/html; charset=utf-8"
        if scripted is not None and scripted.kind == "filler":
            return scripted.status, None, b"x" * scripted.huge_bytes, "text/plain"
        if scripted is not None and scripted.kind == "json":
            payload, reply = self._scripted_json(scripted.recipe, scripted.huge_bytes)
            return scripted.status, payload, _json_bytes(reply), "application/json; charset=utf-8"
        status, payload, body, content_type = self._real(path, form)
        return (scripted.status if scripted is not None else status), payload, body, content_type

    def _scripted_json(self, recipe, huge_bytes):
        reply = dict(recipe["reply"]) if "reply" in recipe else {"code": SUCCESS, "message": ""}
        for key in ("code", "message"):
            if key in recipe:
                reply[key] = recipe[key]
        payload = None
        if "payload" in recipe:
            payload = recipe["payload"] if isinstance(recipe["payload"], str) else _json_text(recipe["payload"])
            reply["data"] = self.server.service.cipher.encrypt_hex(payload)
        elif "data" in recipe:
            reply["data"] = recipe["data"]
        if huge_bytes:
            reply["padding"] = "x" * huge_bytes
        return payload, reply

    def _real(self, path, form):
        service = self.server.service
        if path.startswith("/files/") and path.endswith(".txt"):
            content = service.store.file(path[len("/files/") : -len(".txt")])
            if content is not None:
                return 200, None, content, "application/octet-stream"
            return 404, None, b"not found", "text/plain"
        if self.command != "POST":
            return 405, None, b"method not allowed", "text/plain"
        ctx = RequestContext(form, self.headers, self.client_address[0], self.headers.get("Host", ""))
        status, reply = service.api.handle(path, ctx)
        outer = {"code": reply.code, "message": reply.message}
        payload = reply.payload_text()
        outer["data"] = service.cipher.encrypt_hex(payload) if payload is not None else ""
        return status, payload, _json_bytes(outer), "application/json; charset=utf-8"

    def _finish_log(self, entry_id, scripted, status, payload, body, compressed):
        text, truncated = logged_text(body)
        code = message = None
        try:
            outer = json.loads(text) if not truncated else None
            if isinstance(outer, dict):
                code, message = outer.get("code"), outer.get("message")
        except ValueError:
            pass
        try:
            payload_value = json.loads(payload) if payload is not None else None
        except ValueError:
            payload_value = payload
        self.server.service.log.finish(
            entry_id,
            {
                "time": time.time(),
                "scripted": scripted.kind if scripted is not None else None,
                "status": status,
                "body": text,
                "body_truncated": truncated,
                "gzip": compressed,
                "code": code,
                "message": message,
                "payload": payload_value,
            },
        )


def _json_text(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def _json_bytes(value):
    return _json_text(value).encode("utf-8")


class ControlHandler(_Handler):
    """Plain-HTTP JSON control API for tests; see devservice/README.md."""

    def do_GET(self):
        self._dispatch("GET")

    def do_POST(self):
        self._dispatch("POST")

    def _dispatch(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        try:
            raw = self._body()
            request = json.loads(raw.decode("utf-8")) if raw.strip() else {}
            if not isinstance(request, dict):
                raise ValueError("the request body must be a JSON object")
            handler = self._routes().get((method, url.path))
            if handler is None and method == "GET" and url.path.startswith("/db/"):
                result = {"rows": self.server.service.store.rows(url.path[len("/db/") :])}
            elif handler is None:
                self._reply(404, {"ok": False, "error": f"no control endpoint {method} {url.path}"})
                return
            else:
                result = handler(request, query)
        except (ValueError, KeyError, TypeError, ScriptError, StoreError) as error:
            self._reply(400, {"ok": False, "error": str(error)})
            return
        self._reply(200, dict({"ok": True}, **(result or {})))

    def _reply(self, status, value):
        self._send(status, _json_bytes(value), "application/json; charset=utf-8")

    def _routes(self):
        return {
            ("GET", "/health"): lambda r, q: {},
            ("POST", "/reset"): self._reset,
            ("POST", "/script"): lambda r, q: {"ids": self.server.service.scripts.add(r)},
            ("POST", "/script/clear"): lambda r, q: self.server.service.scripts.clear(),
            ("GET", "/script"): lambda r, q: {"pending": self.server.service.scripts.pending()},
            ("GET", "/log"): self._log,
            ("POST", "/log/clear"): lambda r, q: self.server.service.log.clear(),
            ("POST", "/accounts"): self._add_account,
            ("POST", "/accounts/update"): self._update_account,
            ("POST", "/cards"): self._add_cards,
            ("POST", "/lines"): lambda r, q: {"line_id": self.server.service.store.upsert_line(r)},
            ("POST", "/lines/remove"): lambda r, q: self.server.service.store.remove_line(r["line_id"]),
            ("POST", "/tokens"): self._tokens,
            ("GET", "/settings"): lambda r, q: {"settings": self.server.service.store.settings()},
            ("POST", "/settings"): lambda r, q: self.server.service.store.update_settings(r),
            ("GET", "/files"): self._files,
            ("POST", "/files"): self._set_files,
        }

    def _reset(self, request, query):
        service = self.server.service
        service.scripts.clear()
        service.store.reset()
        service.log.clear()

    def _log(self, request, query):
        since = int(query.get("since", "0"))
        return {"entries": self.server.service.log.entries(query.get("path"), since)}

    def _add_account(self, request, query):
        username, password = request["username"], request["password"]
        if not isinstance(username, str) or not username or not isinstance(password, str) or not password:
            raise ValueError("username and password must be non-empty texts")
        user_id = self.server.service.store.create_account(
            username, password, request.get("nickname"), int(request.get("remaining_seconds", 0))
        )
        if user_id is None:
            raise ValueError(f"account {username!r} exists")
        return {"user_id": user_id}

    def _update_account(self, request, query):
        remaining = request.get("remaining_seconds")
        user_id = self.server.service.store.update_account(
            request["username"],
            password=request.get("password"),
            nickname=request.get("nickname"),
            remaining=int(remaining) if remaining is not None else None,
        )
        return {"user_id": user_id}

    def _add_cards(self, request, query):
        store = self.server.service.store
        seconds = int(request["seconds"])
        if seconds <= 0:
            raise ValueError("seconds must be positive")
        if "code" in request:
            codes = [str(request["code"]).strip().upper()]
        else:
            count = int(request.get("count", 1))
            if not 1 <= count <= 1000:
                raise ValueError("count must be from 1 to 1000")
            codes = ["VK-" + secrets.token_hex(6).upper() for _ in range(count)]
        for code in codes:
            store.add_card(code, seconds)
        return {"codes": codes}

    def _tokens(self, request, query):
        store = self.server.service.store
        if "token" in request:
            token = request["token"]
        else:
            token = store.issue_token(store.user_id_of(request["username"]))
        store.update_token(token, expires_in=request.get("expires_in"), kicked=request.get("kicked"))
        return {"token": token}

    def _files(self, request, query):
        store = self.server.service.store
        return {name: (store.file(name) or b"").decode("utf-8", "replace") for name in ("acl", "route")}

    def _set_files(self, request, query):
        for name, text in request.items():
            if not isinstance(text, str):
                raise ValueError(f"file {name!r} must be a text")
            self.server.service.store.set_file(name, text.encode("utf-8"))
