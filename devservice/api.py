"""The service's API: one handler per endpoint under /Speed/, answering as the client expects.

Every reply is a JSON object {"code": number, "message": text, "data": hex}; "data" carries the
payload JSON encrypted for the client, and every number inside the payload is a JSON string.
"""

import base64
import binascii
import hashlib
import json
import time

from wire import SIGNING_KEY

SUCCESS = 10001

# Service codes. 10004 and 10015 make the client stop an acceleration; 10011 and 10013 sign it out;
# 10012 makes it extend the token.
BAD_SIGNATURE = 10002
BAD_PARAMETER = 10003
NO_TIME_LEFT = 10004
NAME_TAKEN = 10005
WRONG_CREDENTIALS = 10006
CARD_UNKNOWN = 10007
CARD_USED = 10008
LINE_UNKNOWN = 10009
BAD_ACCOUNT_TEXT = 10010
TOKEN_INVALID = 10011
TOKEN_EXPIRED = 10012
TOKEN_KICKED = 10013
NO_SUCH_ENDPOINT = 10014
LINE_CLOSED = 10015

MAX_NAME_CHARS = 32
MIN_PASSWORD_CHARS = 6
MAX_PASSWORD_CHARS = 32

# Host names under which the files the configuration announces may be fetched.
KNOWN_HOSTS = {"api1.velkaro.example", "api2.velkaro.example", "192.0.2.10", "127.0.0.1", "localhost"}


class Refusal(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


class Reply:
    """What an endpoint answers: a code, a message and optionally the payload (an object, or for
    checkVersion the text itself)."""

    def __init__(self, code=SUCCESS, message="成功", payload=None):
        self.code = code
        self.message = message
        self.payload = payload

    def payload_text(self):
        if self.payload is None:
            return None
        if isinstance(self.payload, str):
            return self.payload
        return json.dumps(self.payload, ensure_ascii=False, separators=(",", ":"))


class RequestContext:
    def __init__(self, form, headers, peer_ip, host):
        self.form = form
        self.headers = headers
        self.peer_ip = peer_ip
        self.host = host


def _text(ctx, name):
    value = ctx.form.get(name)
    if value is None:
        raise Refusal(BAD_PARAMETER, f"参数缺失：{name}")
    return value


def _int(ctx, name):
    value = _text(ctx, name)
    try:
        return int(value.strip())
    except ValueError:
        raise Refusal(BAD_PARAMETER, f"参数错误：{name}") from None


def _check_name(name):
    if not name:
        raise Refusal(BAD_ACCOUNT_TEXT, "账号不能为空")
    if len(name) > MAX_NAME_CHARS:
        raise Refusal(BAD_ACCOUNT_TEXT, f"账号不能超过{MAX_NAME_CHARS}个字符")
    if name != name.strip() or any(ord(c) < 32 or ord(c) == 127 or c == "\ufffd" for c in name):
        raise Refusal(BAD_ACCOUNT_TEXT, "账号含有无效字符")


def _check_password(password):
    if not MIN_PASSWORD_CHARS <= len(password) <= MAX_PASSWORD_CHARS:
        raise Refusal(BAD_ACCOUNT_TEXT, f"密码长度需为{MIN_PASSWORD_CHARS}-{MAX_PASSWORD_CHARS}个字符")
    if any(ord(c) < 32 or ord(c) == 127 or c == "\ufffd" for c in password):
        raise Refusal(BAD_ACCOUNT_TEXT, "密码含有无效字符")


class Api:
    def __init__(self, store):
        self.store = store
        self.endpoints = {
            "/Speed/Index/index": self.index,
            "/Speed/Config/checkVersion": self.check_version,
            "/Speed/Config/getConfig": self.get_config,
            "/Speed/User/register": self.register,
            "/Speed/User/login": self.login,
            "/Speed/User/getUser": self.get_user,
            "/Speed/User/setPassword": self.set_password,
            "/Speed/User/getServerTime": self.get_server_time,
            "/Speed/User/extendToken": self.extend_token,
            "/Speed/Recharge/payCard": self.pay_card,
            "/Speed/Server/getLines": self.get_lines,
            "/Speed/Server/getLineInfo": self.get_line_info,
            "/Speed/Server/successUp": self.success_up,
            "/Speed/Server/pingLink": self.ping_link,
            "/Speed/Server/endUp": self.end_up,
            "/Speed/Server/signMd5Log": self.sign_md5_log,
            "/Speed/Server/errorLog": self.error_log,
        }

    def handle(self, path, ctx):
        """(HTTP status, Reply) for one request."""
        handler = self.endpoints.get(path)
        if handler is None:
            return 404, Reply(NO_SUCH_ENDPOINT, "接口不存在")
        if not ctx.form.signature_valid():
            return 200, Reply(BAD_SIGNATURE, "签名错误")
        try:
            return 200, handler(ctx)
        except Refusal as refusal:
            return 200, Reply(refusal.code, refusal.message)

    # --- shared checks -----------------------------------------------------------------------------

    def _account(self, ctx, allow=("valid",)):
        state, account = self.store.token_state(_text(ctx, "token"))
        if state in allow:
            return account
        if state == "stale":
            raise Refusal(TOKEN_EXPIRED, "登录已过期，请续期")
        if state == "kicked":
            raise Refusal(TOKEN_KICKED, "账号已在其他设备登录，请重新登录")
        raise Refusal(TOKEN_INVALID, "登录已失效，请重新登录")

    def _require_time(self, account):
        if self.store.remaining_seconds(account, int(time.time())) <= 0:
            raise Refusal(NO_TIME_LEFT, "服务时长已用完，请充值后再加速")

    def _open_line(self, line_id, unknown_code):
        line = self.store.line(line_id)
        if line is None:
            raise Refusal(unknown_code, "线路不存在")
        if not line["enabled"]:
            raise Refusal(LINE_CLOSED, "线路已关闭，请选择其他线路")
        return line

    # --- start-up ----------------------------------------------------------------------------------

    def index(self, ctx):
        _text(ctx, "ts")
        return Reply(payload={"status": "ok", "server_time": str(int(time.time()))})

    def check_version(self, ctx):
        _text(ctx, "ts")
        settings = self.store.settings()
        try:
            client_version = int(ctx.headers.get("Version", "0").strip())
        except ValueError:
            client_version = 0
        if client_version < int(settings["latest_version"]):
            return Reply(payload=json.dumps(settings["update_info"], ensure_ascii=False, separators=(",", ":")))
        return Reply(payload="{}")

    def files_base_url(self, ctx, settings):
        if settings["files_base_url"]:
            return settings["files_base_url"].rstrip("/")
        host = (ctx.host or "").strip()
        hostname = host.rsplit(":", 1)[0] if host.count(":") == 1 else host
        if hostname.lower() not in KNOWN_HOSTS:
            host = "api1.velkaro.example"
        return "https://" + host

    def get_config(self, ctx):
        _text(ctx, "ts")
        settings = self.store.settings()
        process = settings["process"]
        process_md5 = hashlib.md5(process.encode("utf-8")).hexdigest()
        base = self.files_base_url(ctx, settings)
        payload = {
            "pingtime": str(settings["pingtime"]),
            "qq": settings["qq"],
            "timestamp": str(int(time.time())),
            "ipinfo": settings["ipinfo"],
            "notice": settings["notice"],
            "outerip": settings["outerip"] or ctx.peer_ip,
            "server_id": str(settings["server_id"]),
            "process": process,
            "process_sign": hashlib.md5(process_md5.encode("ascii") + SIGNING_KEY).hexdigest(),
            "process_md5": process_md5,
        }
        for name in ("acl", "route"):
            content = self.store.file(name) or b""
            payload[f"{name}_url"] = f"{base}/files/{name}.txt"
            payload[f"{name}_md5"] = settings[f"{name}_md5_override"] or hashlib.md5(content).hexdigest()
        return Reply(payload=payload)

    # --- accounts ----------------------------------------------------------------------------------

    def register(self, ctx):
        password, name = _text(ctx, "password"), _text(ctx, "username")
        _check_name(name)
        _check_password(password)
        trial = int(self.store.settings()["register_trial_seconds"])
        user_id = self.store.create_account(name, password, remaining=trial)
        if user_id is None:
            raise Refusal(NAME_TAKEN, "账号已存在")
        return Reply(message="注册成功", payload={"token": self.store.issue_token(user_id)})

    def login(self, ctx):
        account = self.store.check_password(_text(ctx, "username"), _text(ctx, "password"))
        if account is None:
            raise Refusal(WRONG_CREDENTIALS, "账号或密码错误")
        return Reply(message="登录成功", payload={"token": self.store.issue_token(account["user_id"])})

    def get_user(self, ctx):
        account = self._account(ctx)
        return Reply(
            payload={
                "user_id": str(account["user_id"]),
                "username": account["username"],
                "nickname": account["nickname"],
            }
        )

    def set_password(self, ctx):
        password = _text(ctx, "password")
        account = self._account(ctx)
        _check_password(password)
        self.store.set_password(account["user_id"], password)
        return Reply(message="密码修改成功")

    def get_server_time(self, ctx):
        account = self._account(ctx)
        remaining = self.store.remaining_seconds(account, int(time.time()))
        return Reply(
            payload={"lefttime_stamp": str(remaining), "server_expire_time": str(account["expires_at"])}
        )

    def extend_token(self, ctx):
        self._account(ctx, allow=("valid", "stale"))
        self.store.extend_token(_text(ctx, "token"))
        return Reply(message="续期成功")

    def pay_card(self, ctx):
        code = _text(ctx, "card_code").strip().upper()
        account = self._account(ctx)
        if not code:
            raise Refusal(CARD_UNKNOWN, "卡密不能为空")
        outcome = self.store.redeem_card(code, account["user_id"])
        if outcome == "unknown":
            raise Refusal(CARD_UNKNOWN, "卡密不存在")
        if outcome == "used":
            raise Refusal(CARD_USED, "卡密已被使用")
        return Reply(message="充值成功")

    # --- lines -------------------------------------------------------------------------------------

    def get_lines(self, ctx):
        _int(ctx, "server_id")
        self._account(ctx)
        lines = [
            {
                "line_id": str(line["line_id"]),
                "ping": str(line["ping"]),
                "name": line["name"],
                "en_name": line["en_name"],
                "modes": line["modes"],
            }
            for line in self.store.lines()
        ]
        return Reply(payload={"line_list": lines})

    def get_line_info(self, ctx):
        line_id, mode = _int(ctx, "line_id"), _int(ctx, "mode")
        account = self._account(ctx)
        self._require_time(account)
        line = self._open_line(line_id, LINE_UNKNOWN)
        if mode not in (1, 2) or str(mode) not in line["modes"]:
            raise Refusal(LINE_UNKNOWN, "该线路不支持此加速模式")
        return Reply(
            payload={
                "dedicated_id": str(line["dedicated_id"]),
                "entrance_id": str(line["entrance_id"]),
                "export_id": str(line["export_id"]),
                "port": str(line["port"]),
                "entrance_ip": line["entrance_ip"],
                "username": line["vpn_username"],
                "password": line["vpn_password"],
            }
        )

    # --- acceleration reports ----------------------------------------------------------------------

    def success_up(self, ctx):
        fingerprint, line_id = _text(ctx, "clinet_info"), _int(ctx, "line_id")
        account = self._account(ctx)
        self._require_time(account)
        self._open_line(line_id, LINE_UNKNOWN)
        self.store.start_session(account["user_id"], _text(ctx, "token"), line_id, fingerprint)
        return Reply()

    def ping_link(self, ctx):
        _text(ctx, "account")
        for name in ("dedicated_id", "entrance_id", "export_id", "line_port"):
            _int(ctx, name)
        line_id, mode = _int(ctx, "line_id"), _int(ctx, "mode")
        netflow, speed_times = _int(ctx, "netflow"), _int(ctx, "speed_times")
        account = self._account(ctx)
        self._require_time(account)
        self._open_line(line_id, LINE_CLOSED)
        self.store.ping_session(account["user_id"], _text(ctx, "token"), line_id, mode, netflow, speed_times)
        return Reply()

    def end_up(self, ctx):
        line_id, netflow, speed_times = _int(ctx, "line_id"), _int(ctx, "netflow"), _int(ctx, "speed_times")
        account = self._account(ctx, allow=("valid", "stale", "kicked"))
        self.store.end_session(account["user_id"], _text(ctx, "token"), line_id, netflow, speed_times)
        return Reply()

    def sign_md5_log(self, ctx):
        encoded = _text(ctx, "process_list")
        try:
            decoded = base64.b64decode(encoded, validate=True).decode("utf-8", "replace")
        except (binascii.Error, ValueError):
            raise Refusal(BAD_PARAMETER, "参数错误：process_list") from None
        self.store.add_process_report(encoded, decoded)
        return Reply()

    def error_log(self, ctx):
        code, message, kind = _int(ctx, "error_code"), _text(ctx, "error_msg"), _int(ctx, "error_type")
        state, account = self.store.token_state(_text(ctx, "token"))
        user_id = account["user_id"] if account is not None and state == "valid" else None
        self.store.add_error_report(user_id, kind, code, message)
        return Reply()
