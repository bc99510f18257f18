"""The request frame as the client builds it: form encoding, form parsing and the request signature."""

import hashlib

SIGNING_KEY = b"Hq7Zr2Wm9Tx4Kc6L"

_UNRESERVED = frozenset(b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.~")


def url_encode(value):
    """Percent-encodes bytes the way the client does: unreserved bytes stay, a space is '+',
    everything else is '%' and two upper-case hex digits."""
    if isinstance(value, str):
        value = value.encode("utf-8")
    out = bytearray()
    for b in value:
        if b in _UNRESERVED:
            out.append(b)
        elif b == 0x20:
            out += b"+"
        else:
            out += b"%%%02X" % b
    return out.decode("ascii")


def url_decode(raw):
    """Decodes one received value to bytes; a '%' not followed by two hex digits stays as it is."""
    out = bytearray()
    i = 0
    while i < len(raw):
        b = raw[i]
        if b == 0x2B:
            out.append(0x20)
            i += 1
        elif b == 0x25 and _is_hex(raw[i + 1 : i + 3]):
            out.append(int(raw[i + 1 : i + 3], 16))
            i += 3
        else:
            out.append(b)
            i += 1
    return bytes(out)


def _is_hex(pair):
    return len(pair) == 2 and all(c in b"0123456789abcdefABCDEF" for c in pair)


class Form:
    """A received form body: the fields in their received order, raw and decoded."""

    def __init__(self, body):
        self.raw_body = body
        self.raw_fields = []  # [(name bytes, raw value bytes)]
        if body:
            for piece in body.split(b"&"):
                name, _, value = piece.partition(b"=")
                self.raw_fields.append((name, value))

    def fields(self):
        """[(name, value)] decoded as UTF-8 text (undecodable bytes replaced)."""
        return [
            (n.decode("utf-8", "replace"), url_decode(v).decode("utf-8", "replace")) for n, v in self.raw_fields
        ]

    def get(self, name, default=None):
        for n, v in self.fields():
            if n == name:
                return v
        return default

    def names(self):
        return [n.decode("utf-8", "replace") for n, _ in self.raw_fields]

    def signature_valid(self):
        """Recomputes the signature over the received fields: names in the received order, each value
        as received but lower-cased (the 'ts' value raw), then the key; exactly one 'sign' field."""
        signs = [v for n, v in self.raw_fields if n == b"sign"]
        if len(signs) != 1:
            return False
        parts = []
        for name, value in self.raw_fields:
            if name == b"sign":
                continue
            parts.append(name + b"=" + (value if name == b"ts" else value.lower()))
        expected = hashlib.md5(b"&".join(parts) + SIGNING_KEY).hexdigest().encode("ascii")
        return signs[0] == expected

    def names_ascending(self):
        """True when the names before "sign" come in ascending byte order, as every endpoint emits them. The
        signature is checked in the received order, so only this shows a client that sends them in another."""
        names = [n for n, _ in self.raw_fields if n != b"sign"]
        return all(a < b for a, b in zip(names, names[1:]))

    def encoding_canonical(self):
        """True when every value is encoded exactly as the client's encoder would encode it."""
        for name, value in self.raw_fields:
            if name in (b"ts", b"sign"):
                continue
            if url_encode(url_decode(value)).encode("ascii") != value:
                return False
        return True

