#!/usr/bin/python3
"""Generates the project's key material once; its output is committed and the build never runs this.

Writes:
  service/keys/rsa.json            the RSA-1024 pair of the client and the service (n, e, d, big-endian hex)
  service/keys/machine-key.json    the AES-128 key of the client's machine key
  service/keys/vpn-ca.pem|.key     the CA certificate the client trusts for the VPN servers of mode 2
  service/KeyMaterial.h            the client's constants for the RSA pair and the AES key
  service/VpnCaCertificate.h       the client's copy of the VPN CA certificate (PEM text)
  devservice/certs/test-ca.pem|.key  the test CA that test runs trust
  devservice/certs/server.pem|.key   the local service's TLS certificate, issued by the test CA

Refuses to overwrite existing files unless --force is given: regenerating the RSA pair makes every
saved account value of an earlier installation unreadable.
"""

import argparse
import datetime
import ipaddress
import json
import os
import secrets
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEYS = os.path.join(TOP, "service", "keys")
CERTS = os.path.join(TOP, "devservice", "certs")

SERVICE_DNS_NAMES = ["api1.velkaro.example", "api2.velkaro.example"]
SERVICE_IPS = ["192.0.2.10", "127.0.0.1"]
NOT_BEFORE = datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)
NOT_AFTER = datetime.datetime(2045, 1, 1, tzinfo=datetime.timezone.utc)

# The client holds the VPN CA as one PEM text of 1150 characters in 19 lines, which is a DER
# certificate of 808 to 810 bytes (1080 Base64 characters).
VPN_CA_PEM_LENGTH = 1150
VPN_CA_PEM_LINES = 19


def int_bytes(value, length=None):
    length = length or (value.bit_length() + 7) // 8
    return value.to_bytes(length, "big")


def key_pem(key):
    return key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL, serialization.NoEncryption()
    )


def ca_certificate(key, name, serial):
    subject = x509.Name(name)
    return (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(subject)
        .public_key(key.public_key())
        .serial_number(serial)
        .not_valid_before(NOT_BEFORE)
        .not_valid_after(NOT_AFTER)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True
        )
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .sign(key, hashes.SHA256())
    )


def server_certificate(ca_key, ca_cert, key):
    names = [x509.DNSName(n) for n in SERVICE_DNS_NAMES] + [
        x509.IPAddress(ipaddress.ip_address(ip)) for ip in SERVICE_IPS
    ]
    return (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, SERVICE_DNS_NAMES[0])]))
        .issuer_name(ca_cert.subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(NOT_BEFORE)
        .not_valid_after(NOT_AFTER)
        .add_extension(x509.SubjectAlternativeName(names), critical=False)
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(True, False, True, False, False, False, False, False, False), critical=True
        )
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False
        )
        .sign(ca_key, hashes.SHA256())
    )


def vpn_ca_certificate(key):
    """Picks the first name that gives the PEM text the length and line count the client holds."""
    serial = secrets.randbits(63) | (1 << 62)
    for org in ["Velkaro", "Velkaro Network", "Velkaro Net", "VK"]:
        for cn in ["Velkaro VPN Root CA", "Velkaro VPN CA", "Velkaro Root CA", "Velkaro VPN Root Certificate"]:
            name = [
                x509.NameAttribute(NameOID.ORGANIZATION_NAME, org),
                x509.NameAttribute(NameOID.COMMON_NAME, cn),
            ]
            cert = ca_certificate(key, name, serial)
            pem = cert.public_bytes(serialization.Encoding.PEM).decode("ascii").rstrip("\n")
            if len(pem) == VPN_CA_PEM_LENGTH and len(pem.split("\n")) == VPN_CA_PEM_LINES:
                return cert, pem
    raise SystemExit("make_keys: no VPN CA certificate of the required PEM length found")


def c_array(name, data, comment):
    body = ", ".join(f"0x{b:02x}" for b in data)
    return f"// {comment}\ninline constexpr unsigned char {name}[{len(data)}] = {{{body}}};\n"


def key_material_header(n, e, d, aes):
    return (
        "#pragma once\n"
        "// The client's built-in key material. The local service holds the same values in service/keys/;\n"
        "// both were generated once by devservice/make_keys.py and must change together.\n\n"
        + c_array("kRsaModulus", n, "RSA-1024 modulus n, big-endian.")
        + "\n"
        + c_array("kRsaPublicExponent", e, "RSA public exponent e, big-endian.")
        + "\n"
        + c_array("kRsaPrivateExponent", d, "RSA private exponent d, big-endian.")
        + "\n"
        + c_array("kMachineKeyAesKey", aes, "AES-128 key that turns the machine GUID digest into the machine key.")
        + "\n"
        "static_assert(sizeof(kRsaModulus) == 128 && sizeof(kRsaPrivateExponent) == 128, \"RSA-1024\");\n"
        "static_assert(sizeof(kRsaPublicExponent) == 3, \"the public exponent is held in 3 bytes\");\n"
        "static_assert(sizeof(kMachineKeyAesKey) == 16, \"AES-128\");\n"
    )


def vpn_ca_header(pem):
    lines = pem.split("\n")
    parts = []
    for i, line in enumerate(lines):
        ending = "\\n" if i + 1 < len(lines) else ""
        parts.append(f'    "{line}{ending}"')
    return (
        "#pragma once\n"
        "// The certificate authority of the service's VPN servers, imported into the machine's Root store\n"
        "// before a mode-2 connection. PEM text, line feeds between the lines and none at the end.\n"
        "// Generated once by devservice/make_keys.py; service/keys/vpn-ca.pem holds the same text.\n\n"
        "inline constexpr char kVpnCaCertificatePem[] =\n" + "\n".join(parts) + ";\n\n"
        f"static_assert(sizeof(kVpnCaCertificatePem) == {len(pem)} + 1, \"the certificate text has a fixed size\");\n"
    )


def write(path, data, force):
    if os.path.exists(path) and not force:
        raise SystemExit(f"make_keys: {path} exists; pass --force to replace the key material")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--force", action="store_true", help="replace existing key material")
    args = parser.parse_args()

    while True:
        rsa_key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
        numbers = rsa_key.private_numbers()
        if numbers.public_numbers.n.bit_length() == 1024 and numbers.d.bit_length() > 1016:
            break
    n = int_bytes(numbers.public_numbers.n, 128)
    e = int_bytes(numbers.public_numbers.e, 3)
    d = int_bytes(numbers.d, 128)
    aes = secrets.token_bytes(16)

    ca_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    ca_cert = ca_certificate(
        ca_key,
        [
            x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Velkaro Test"),
            x509.NameAttribute(NameOID.COMMON_NAME, "Velkaro Test CA"),
        ],
        x509.random_serial_number(),
    )
    server_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    server_cert = server_certificate(ca_key, ca_cert, server_key)
    vpn_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    _, vpn_pem = vpn_ca_certificate(vpn_key)

    rsa_json = {"comment": "RSA-1024 pair shared by the client and the service; big-endian hex", "n": n.hex(),
                "e": e.hex(), "d": d.hex()}
    write(os.path.join(KEYS, "rsa.json"), json.dumps(rsa_json, indent=2) + "\n", args.force)
    write(os.path.join(KEYS, "machine-key.json"),
          json.dumps({"comment": "AES-128 key of the client's machine key", "aes_key": aes.hex()}, indent=2) + "\n",
          args.force)
    write(os.path.join(KEYS, "vpn-ca.pem"), vpn_pem + "\n", args.force)
    write(os.path.join(KEYS, "vpn-ca.key"), key_pem(vpn_key), args.force)
    write(os.path.join(TOP, "service", "KeyMaterial.h"), key_material_header(n, e, d, aes), args.force)
    write(os.path.join(TOP, "service", "VpnCaCertificate.h"), vpn_ca_header(vpn_pem), args.force)
    write(os.path.join(CERTS, "test-ca.pem"), ca_cert.public_bytes(serialization.Encoding.PEM), args.force)
    write(os.path.join(CERTS, "test-ca.key"), key_pem(ca_key), args.force)
    write(os.path.join(CERTS, "server.pem"), server_cert.public_bytes(serialization.Encoding.PEM), args.force)
    write(os.path.join(CERTS, "server.key"), key_pem(server_key), args.force)
    print("make_keys: written; run clang-format -i on service/KeyMaterial.h and service/VpnCaCertificate.h")
    return 0


if __name__ == "__main__":
    sys.exit(main())
