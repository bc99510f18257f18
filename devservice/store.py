"""The service's state in SQLite: settings, accounts, tokens, recharge cards, lines, sessions and reports.

One connection guarded by one lock: every public method is a short transaction of its own.
"""

import hashlib
import hmac
import json
import os
import secrets
import sqlite3
import threading
import time

import seed

SCHEMA_VERSION = 1
PBKDF2_ITERATIONS = 100_000

SCHEMA = """
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE accounts (
    user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL,
    pw_salt BLOB NOT NULL,
    pw_hash BLOB NOT NULL,
    pw_iterations INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE tokens (
    token TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id),
    issued_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    kicked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE cards (
    code TEXT PRIMARY KEY,
    seconds INTEGER NOT NULL,
    used_by INTEGER,
    used_at INTEGER
);
CREATE TABLE lines (
    line_id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    en_name TEXT NOT NULL,
    modes TEXT NOT NULL,
    ping INTEGER NOT NULL,
    enabled INTEGER NOT NULL DEFAULT 1,
    dedicated_id INTEGER NOT NULL,
    entrance_id INTEGER NOT NULL,
    export_id INTEGER NOT NULL,
    entrance_ip TEXT NOT NULL,
    port INTEGER NOT NULL,
    vpn_username TEXT NOT NULL,
    vpn_password TEXT NOT NULL
);
CREATE TABLE sessions (
    session_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    token TEXT NOT NULL,
    line_id INTEGER NOT NULL,
    mode INTEGER,
    fingerprint TEXT,
    started_at INTEGER NOT NULL,
    last_ping_at INTEGER,
    pings INTEGER NOT NULL DEFAULT 0,
    netflow INTEGER NOT NULL DEFAULT 0,
    speed_times INTEGER NOT NULL DEFAULT 0,
    ended_at INTEGER,
    end_netflow INTEGER,
    end_speed_times INTEGER
);
CREATE TABLE process_reports (
    report_id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    process_list_base64 TEXT NOT NULL,
    process_list TEXT NOT NULL
);
CREATE TABLE error_reports (
    report_id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    user_id INTEGER,
    error_type INTEGER NOT NULL,
    error_code INTEGER NOT NULL,
    error_msg TEXT NOT NULL
);
CREATE TABLE files (name TEXT PRIMARY KEY, content BLOB NOT NULL);
"""

TABLES = [
    "settings",
    "accounts",
    "tokens",
    "cards",
    "lines",
    "sessions",
    "process_reports",
    "error_reports",
    "files",
]

LINE_FIELDS = {
    "name": str,
    "en_name": str,
    "modes": str,
    "ping": int,
    "enabled": bool,
    "dedicated_id": int,
    "entrance_id": int,
    "export_id": int,
    "entrance_ip": str,
    "port": int,
    "vpn_username": str,
    "vpn_password": str,
}

FILE_NAMES = ("acl", "route")


class StoreError(ValueError):
    """A control request that names something that does not exist or carries a bad value."""


def _hash_password(password, salt, iterations=PBKDF2_ITERATIONS):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)


class Store:
    def __init__(self, path):
        self._lock = threading.RLock()
        self._db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._db.row_factory = sqlite3.Row
        self._db.execute("PRAGMA journal_mode=WAL")
        if self._schema_version() != SCHEMA_VERSION:
            self.reset()

    def close(self):
        with self._lock:
            self._db.close()

    # --- transactions ------------------------------------------------------------------------------

    def _tx(self):
        return _Transaction(self._lock, self._db)

    def _schema_version(self):
        try:
            row = self._db.execute("SELECT value FROM meta WHERE key='schema'").fetchone()
        except sqlite3.OperationalError:
            return None
        return int(row["value"]) if row else None

    def reset(self):
        """Drops everything and seeds the default state."""
        with self._tx() as db:
            for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table'").fetchall():
                if not name.startswith("sqlite_"):
                    db.execute(f"DROP TABLE {name}")
            for statement in SCHEMA.split(";"):
                if statement.strip():
                    db.execute(statement)
            db.execute("INSERT INTO meta VALUES ('schema', ?)", (str(SCHEMA_VERSION),))
            for key, value in seed.SETTINGS.items():
                db.execute("INSERT INTO settings VALUES (?, ?)", (key, json.dumps(value)))
            now = int(time.time())
            for user_id, username, password, nickname, remaining in seed.ACCOUNTS:
                self._insert_account(db, username, password, nickname, remaining, now, user_id)
            for code, seconds in seed.CARDS:
                db.execute("INSERT INTO cards (code, seconds) VALUES (?, ?)", (code, seconds))
            for line in seed.LINES:
                self._upsert_line(db, dict(line))
            for name, content in seed.FILES.items():
                db.execute("INSERT INTO files VALUES (?, ?)", (name, content))

    # --- settings ----------------------------------------------------------------------------------

    def settings(self):
        with self._tx() as db:
            return {row["key"]: json.loads(row["value"]) for row in db.execute("SELECT * FROM settings")}

    def update_settings(self, changes):
        with self._tx() as db:
            known = {row["key"] for row in db.execute("SELECT key FROM settings")}
            unknown = sorted(set(changes) - known)
            if unknown:
                raise StoreError(f"unknown settings: {', '.join(unknown)}")
            for key, value in changes.items():
                db.execute("UPDATE settings SET value=? WHERE key=?", (json.dumps(value), key))

    # --- accounts ----------------------------------------------------------------------------------

    @staticmethod
    def _insert_account(db, username, password, nickname, remaining, now, user_id=None):
        salt = secrets.token_bytes(16)
        cursor = db.execute(
            "INSERT INTO accounts (user_id, username, nickname, pw_salt, pw_hash, pw_iterations, expires_at,"
            " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            (
                user_id,
                username,
                nickname if nickname is not None else username,
                salt,
                _hash_password(password, salt),
                PBKDF2_ITERATIONS,
                now + max(0, int(remaining)),
                now,
            ),
        )
        return cursor.lastrowid

    def create_account(self, username, password, nickname=None, remaining=0, now=None):
        """Returns the new user id, or None when the name is taken."""
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            if db.execute("SELECT 1 FROM accounts WHERE username=?", (username,)).fetchone():
                return None
            return self._insert_account(db, username, password, nickname, remaining, now)

    def check_password(self, username, password):
        """The account row when the name exists and the password matches, else None."""
        with self._tx() as db:
            row = db.execute("SELECT * FROM accounts WHERE username=?", (username,)).fetchone()
        if row is None:
            return None
        digest = _hash_password(password, row["pw_salt"], row["pw_iterations"])
        return row if hmac.compare_digest(digest, row["pw_hash"]) else None

    def account(self, user_id):
        with self._tx() as db:
            return db.execute("SELECT * FROM accounts WHERE user_id=?", (user_id,)).fetchone()

    def set_password(self, user_id, password):
        salt = secrets.token_bytes(16)
        with self._tx() as db:
            db.execute(
                "UPDATE accounts SET pw_salt=?, pw_hash=?, pw_iterations=? WHERE user_id=?",
                (salt, _hash_password(password, salt), PBKDF2_ITERATIONS, user_id),
            )

    def update_account(self, username, password=None, nickname=None, remaining=None, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            row = db.execute("SELECT user_id FROM accounts WHERE username=?", (username,)).fetchone()
            if row is None:
                raise StoreError(f"no account named {username!r}")
            if nickname is not None:
                db.execute("UPDATE accounts SET nickname=? WHERE user_id=?", (nickname, row["user_id"]))
            if remaining is not None:
                db.execute(
                    "UPDATE accounts SET expires_at=? WHERE user_id=?", (now + max(0, int(remaining)), row["user_id"])
                )
        if password is not None:
            self.set_password(row["user_id"], password)
        return row["user_id"]

    @staticmethod
    def remaining_seconds(account, now):
        return max(0, account["expires_at"] - now)

    # --- tokens ------------------------------------------------------------------------------------

    def issue_token(self, user_id, now=None):
        now = int(time.time()) if now is None else now
        settings = self.settings()
        token = secrets.token_hex(16)
        with self._tx() as db:
            if settings["single_session"]:
                db.execute("UPDATE tokens SET kicked=1 WHERE user_id=?", (user_id,))
            db.execute(
                "INSERT INTO tokens (token, user_id, issued_at, expires_at) VALUES (?, ?, ?, ?)",
                (token, user_id, now, now + int(settings["token_ttl_seconds"])),
            )
        return token

    def token_state(self, token, now=None):
        """(state, account row): state is "valid", "stale" (expired within the grace period, can be
        extended), "kicked" (superseded by a sign-in elsewhere) or "invalid" (unknown, or past grace)."""
        now = int(time.time()) if now is None else now
        grace = int(self.settings()["token_grace_seconds"])
        with self._tx() as db:
            row = db.execute("SELECT * FROM tokens WHERE token=?", (token,)).fetchone() if token else None
            if row is None:
                return "invalid", None
            account = db.execute("SELECT * FROM accounts WHERE user_id=?", (row["user_id"],)).fetchone()
        if account is None:
            return "invalid", None
        if row["kicked"]:
            return "kicked", account
        if now <= row["expires_at"]:
            return "valid", account
        if now <= row["expires_at"] + grace:
            return "stale", account
        return "invalid", account

    def extend_token(self, token, now=None):
        now = int(time.time()) if now is None else now
        ttl = int(self.settings()["token_ttl_seconds"])
        with self._tx() as db:
            db.execute("UPDATE tokens SET expires_at=? WHERE token=?", (now + ttl, token))

    def update_token(self, token, expires_in=None, kicked=None, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            if not db.execute("SELECT 1 FROM tokens WHERE token=?", (token,)).fetchone():
                raise StoreError(f"no token {token!r}")
            if expires_in is not None:
                db.execute("UPDATE tokens SET expires_at=? WHERE token=?", (now + int(expires_in), token))
            if kicked is not None:
                db.execute("UPDATE tokens SET kicked=? WHERE token=?", (1 if kicked else 0, token))

    def user_id_of(self, username):
        with self._tx() as db:
            row = db.execute("SELECT user_id FROM accounts WHERE username=?", (username,)).fetchone()
        if row is None:
            raise StoreError(f"no account named {username!r}")
        return row["user_id"]

    # --- recharge cards ----------------------------------------------------------------------------

    def add_card(self, code, seconds):
        with self._tx() as db:
            if db.execute("SELECT 1 FROM cards WHERE code=?", (code,)).fetchone():
                raise StoreError(f"card {code!r} exists")
            db.execute("INSERT INTO cards (code, seconds) VALUES (?, ?)", (code, int(seconds)))

    def redeem_card(self, code, user_id, now=None):
        """"ok" (the account's time is extended), "unknown" or "used"; a card is good for one use."""
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            card = db.execute("SELECT * FROM cards WHERE code=?", (code,)).fetchone()
            if card is None:
                return "unknown"
            if card["used_by"] is not None:
                return "used"
            db.execute("UPDATE cards SET used_by=?, used_at=? WHERE code=?", (user_id, now, code))
            db.execute(
                "UPDATE accounts SET expires_at=MAX(expires_at, ?) + ? WHERE user_id=?",
                (now, card["seconds"], user_id),
            )
            return "ok"

    # --- lines -------------------------------------------------------------------------------------

    @staticmethod
    def _upsert_line(db, line):
        if "line_id" not in line:
            raise StoreError("a line needs a line_id")
        line_id = int(line.pop("line_id"))
        for key, value in line.items():
            if key not in LINE_FIELDS:
                raise StoreError(f"unknown line field {key!r}")
            try:
                line[key] = LINE_FIELDS[key](value)
            except (TypeError, ValueError):
                raise StoreError(f"bad value for line field {key!r}") from None
        existing = db.execute("SELECT * FROM lines WHERE line_id=?", (line_id,)).fetchone()
        if existing is None:
            missing = [k for k in ("name", "modes", "entrance_ip", "port") if k not in line]
            if missing:
                raise StoreError(f"a new line needs {', '.join(missing)}")
            position = db.execute("SELECT COALESCE(MAX(position), 0) + 1 FROM lines").fetchone()[0]
            row = {
                "en_name": "",
                "ping": 50,
                "enabled": True,
                "dedicated_id": line_id,
                "entrance_id": line_id,
                "export_id": line_id,
                "vpn_username": f"vpn{line_id}",
                "vpn_password": f"Vp{line_id}secret",
            }
            row.update(line)
            columns = ["line_id", "position"] + list(row)
            db.execute(
                f"INSERT INTO lines ({', '.join(columns)}) VALUES ({', '.join('?' * len(columns))})",
                [line_id, position] + list(row.values()),
            )
        elif line:
            db.execute(
                f"UPDATE lines SET {', '.join(k + '=?' for k in line)} WHERE line_id=?",
                list(line.values()) + [line_id],
            )
        return line_id

    def upsert_line(self, line):
        with self._tx() as db:
            return self._upsert_line(db, dict(line))

    def remove_line(self, line_id):
        with self._tx() as db:
            if db.execute("DELETE FROM lines WHERE line_id=?", (int(line_id),)).rowcount == 0:
                raise StoreError(f"no line {line_id}")

    def lines(self):
        with self._tx() as db:
            return db.execute("SELECT * FROM lines WHERE enabled=1 ORDER BY position").fetchall()

    def line(self, line_id):
        with self._tx() as db:
            return db.execute("SELECT * FROM lines WHERE line_id=?", (line_id,)).fetchone()

    # --- sessions and reports ----------------------------------------------------------------------

    def start_session(self, user_id, token, line_id, fingerprint, now=None):
        """A start report: any open session of the same token ends here and a new one begins."""
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            db.execute("UPDATE sessions SET ended_at=? WHERE token=? AND ended_at IS NULL", (now, token))
            return db.execute(
                "INSERT INTO sessions (user_id, token, line_id, fingerprint, started_at) VALUES (?, ?, ?, ?, ?)",
                (user_id, token, line_id, fingerprint, now),
            ).lastrowid

    def _open_session(self, db, user_id, token, line_id, now):
        row = db.execute(
            "SELECT session_id FROM sessions WHERE token=? AND line_id=? AND ended_at IS NULL"
            " ORDER BY session_id DESC LIMIT 1",
            (token, line_id),
        ).fetchone()
        if row is not None:
            return row["session_id"]
        return db.execute(
            "INSERT INTO sessions (user_id, token, line_id, started_at) VALUES (?, ?, ?, ?)",
            (user_id, token, line_id, now),
        ).lastrowid

    def ping_session(self, user_id, token, line_id, mode, netflow, speed_times, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            session_id = self._open_session(db, user_id, token, line_id, now)
            db.execute(
                "UPDATE sessions SET mode=?, last_ping_at=?, pings=pings+1, netflow=?, speed_times=?"
                " WHERE session_id=?",
                (mode, now, netflow, speed_times, session_id),
            )
            return session_id

    def end_session(self, user_id, token, line_id, netflow, speed_times, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            session_id = self._open_session(db, user_id, token, line_id, now)
            db.execute(
                "UPDATE sessions SET ended_at=?, end_netflow=?, end_speed_times=? WHERE session_id=?",
                (now, netflow, speed_times, session_id),
            )
            return session_id

    def add_process_report(self, encoded, decoded, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            db.execute(
                "INSERT INTO process_reports (received_at, process_list_base64, process_list) VALUES (?, ?, ?)",
                (now, encoded, decoded),
            )

    def add_error_report(self, user_id, error_type, error_code, error_msg, now=None):
        now = int(time.time()) if now is None else now
        with self._tx() as db:
            db.execute(
                "INSERT INTO error_reports (received_at, user_id, error_type, error_code, error_msg)"
                " VALUES (?, ?, ?, ?, ?)",
                (now, user_id, error_type, error_code, error_msg),
            )

    # --- files -------------------------------------------------------------------------------------

    def file(self, name):
        with self._tx() as db:
            row = db.execute("SELECT content FROM files WHERE name=?", (name,)).fetchone()
        return bytes(row["content"]) if row else None

    def set_file(self, name, content):
        if name not in FILE_NAMES:
            raise StoreError(f"unknown file {name!r}")
        with self._tx() as db:
            db.execute("INSERT OR REPLACE INTO files VALUES (?, ?)", (name, content))

    # --- inspection --------------------------------------------------------------------------------

    def rows(self, table):
        """Every row of a table as JSON-ready dicts; password hashes are left out, file contents
        are given as text."""
        if table not in TABLES:
            raise StoreError(f"unknown table {table!r}")
        with self._tx() as db:
            rows = db.execute(f"SELECT * FROM {table}").fetchall()
        out = []
        for row in rows:
            item = {k: row[k] for k in row.keys() if k not in ("pw_salt", "pw_hash", "pw_iterations")}
            if table == "settings":
                item["value"] = json.loads(item["value"])
            if table == "files":
                item["content"] = bytes(item["content"]).decode("utf-8", "replace")
            out.append(item)
        return out


class _Transaction:
    def __init__(self, lock, db):
        self._lock = lock
        self._db = db

    def __enter__(self):
        self._lock.acquire()
        self._db.execute("BEGIN")
        return self._db

    def __exit__(self, kind, value, traceback):
        try:
            self._db.execute("COMMIT" if kind is None else "ROLLBACK")
        finally:
            self._lock.release()
        return False


def open_store(state_dir):
    os.makedirs(state_dir, exist_ok=True)
    return Store(os.path.join(state_dir, "velkaro.db"))
