"""Scripted replies and the request log, both kept in memory and driven through the control port."""

import collections
import itertools
import threading

REPLY_KEYS = {
    "status",
    "delay_ms",
    "close",
    "body",
    "code",
    "message",
    "payload",
    "data",
    "reply",
    "huge_bytes",
}
JSON_KEYS = ("code", "message", "payload", "data", "reply")

LOG_LIMIT = 5000
LOGGED_BODY_LIMIT = 65536


class ScriptError(ValueError):
    pass


class ScriptedReply:
    """One scripted answer; see devservice/README.md for the meaning of each key."""

    def __init__(self, recipe):
        unknown = set(recipe) - REPLY_KEYS
        if unknown:
            raise ScriptError(f"unknown reply keys: {', '.join(sorted(unknown))}")
        self.recipe = dict(recipe)
        self.status = _int_field(recipe, "status", 200, 100, 599)
        self.delay_ms = _int_field(recipe, "delay_ms", 0, 0, 600_000)
        self.huge_bytes = _int_field(recipe, "huge_bytes", 0, 0, 256 * 1024 * 1024)
        self.close = bool(recipe.get("close", False))
        if "body" in recipe and not isinstance(recipe["body"], str):
            raise ScriptError("body must be a text")
        if "code" in recipe and not isinstance(recipe["code"], (int, str)):
            raise ScriptError("code must be a number or a text")
        if "reply" in recipe and not isinstance(recipe["reply"], dict):
            raise ScriptError("reply must be an object")

    @property
    def kind(self):
        """"close", "body" (raw text), "json" (a made-up reply), "filler" or "real" (the service's own
        reply, sent after the delay and with the given status)."""
        if self.close:
            return "close"
        if "body" in self.recipe:
            return "body"
        if any(k in self.recipe for k in JSON_KEYS):
            return "json"
        if self.huge_bytes:
            return "filler"
        return "real"


class _Entry:
    def __init__(self, entry_id, path, host, reply, count):
        self.entry_id = entry_id
        self.path = path
        self.host = host
        self.reply = reply
        self.remaining = count  # -1: until cleared

    def matches(self, path, hostname):
        if self.path not in ("*", path):
            return False
        return self.host is None or self.host == hostname

    def describe(self):
        return {
            "id": self.entry_id,
            "path": self.path,
            "host": self.host,
            "remaining": self.remaining,
            "reply": self.reply.recipe,
        }


def _int_field(recipe, key, default, low, high):
    value = recipe.get(key, default)
    if isinstance(value, bool) or not isinstance(value, int) or not low <= value <= high:
        raise ScriptError(f"{key} must be a whole number from {low} to {high}")
    return value


class ScriptBook:
    """Queued replies: a request takes the first entry whose path and host match."""

    def __init__(self):
        self._lock = threading.Lock()
        self._entries = []
        self._ids = itertools.count(1)

    def add(self, request):
        """request: {"path": ..., "host"?: ..., "replies": [reply, ...]} or a single "reply"; each reply
        may carry "count" (how many requests it answers; -1 for all until cleared)."""
        if not isinstance(request, dict):
            raise ScriptError("the script must be a JSON object")
        path = request.get("path")
        if not isinstance(path, str) or not (path == "*" or path.startswith("/")):
            raise ScriptError('path must be "*" or start with "/"')
        host = request.get("host")
        if host is not None and not isinstance(host, str):
            raise ScriptError("host must be a text")
        replies = request.get("replies")
        if replies is None and "reply" in request:
            replies = [request["reply"]]
        if not isinstance(replies, list) or not replies or not all(isinstance(r, dict) for r in replies):
            raise ScriptError("replies must be a non-empty list of objects")
        entries = []
        for recipe in replies:
            recipe = dict(recipe)
            count = recipe.pop("count", 1)
            if isinstance(count, bool) or not isinstance(count, int) or count == 0 or count < -1:
                raise ScriptError("count must be a positive whole number or -1")
            entries.append(_Entry(next(self._ids), path, host.lower() if host else None, ScriptedReply(recipe), count))
        with self._lock:
            self._entries.extend(entries)
        return [e.entry_id for e in entries]

    def take(self, path, hostname):
        with self._lock:
            for entry in self._entries:
                if entry.matches(path, hostname):
                    if entry.remaining > 0:
                        entry.remaining -= 1
                        if entry.remaining == 0:
                            self._entries.remove(entry)
                    return entry.reply
        return None

    def clear(self):
        with self._lock:
            self._entries.clear()

    def pending(self):
        with self._lock:
            return [e.describe() for e in self._entries]


class RequestLog:
    """The last LOG_LIMIT requests with the replies they got, numbered from 1 since the start."""

    def __init__(self):
        self._lock = threading.Lock()
        self._entries = collections.deque(maxlen=LOG_LIMIT)
        self._ids = itertools.count(1)

    def add(self, entry):
        """Logs a request as it arrives (its "reply" still None); returns its id."""
        with self._lock:
            entry = dict(entry, id=next(self._ids))
            self._entries.append(entry)
            return entry["id"]

    def finish(self, entry_id, reply):
        """Records the reply of a logged request; entries are replaced, never changed in place."""
        with self._lock:
            for i in reversed(range(len(self._entries))):
                if self._entries[i]["id"] == entry_id:
                    self._entries[i] = dict(self._entries[i], reply=reply)
                    return

    def entries(self, path=None, since=0):
        with self._lock:
            return [e for e in self._entries if e["id"] > since and (path is None or e["path"] == path)]

    def clear(self):
        """Ids keep counting, so a request still in flight never takes the id of a later one."""
        with self._lock:
            self._entries.clear()


def logged_text(data):
    """A body for the log: text, cut at LOGGED_BODY_LIMIT bytes."""
    cut = data[:LOGGED_BODY_LIMIT]
    return cut.decode("utf-8", "replace"), len(data) > LOGGED_BODY_LIMIT
