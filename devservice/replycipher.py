"""Encrypts reply data for the client: RSA-1024 with the client's public key, PKCS#1 v1.5, in
117-byte zero-filled chunks, each 128-byte block written as lower-case hex."""

import json

from cryptography.hazmat.primitives.asymmetric import padding, rsa

CHUNK = 117


class ReplyCipher:
    def __init__(self, n, e):
        self._key = rsa.RSAPublicNumbers(e, n).public_key()

    @classmethod
    def from_file(cls, path):
        with open(path, encoding="utf-8") as f:
            keys = json.load(f)
        return cls(int(keys["n"], 16), int(keys["e"], 16))

    def encrypt_hex(self, plain):
        """An empty text gives ""; the client's decryption stops at the first zero byte of a block,
        so the zero fill of the last chunk disappears again."""
        if isinstance(plain, str):
            plain = plain.encode("utf-8")
        out = []
        for start in range(0, len(plain), CHUNK):
            chunk = plain[start : start + CHUNK].ljust(CHUNK, b"\0")
            out.append(self._key.encrypt(chunk, padding.PKCS1v15()).hex())
        return "".join(out)
