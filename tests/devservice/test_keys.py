"""The committed key material: the client's constants, the service's copies and the certificates agree."""

import json
import os
import re
import unittest

from cryptography import x509
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.x509.oid import ExtendedKeyUsageOID

from servicerunner import TOP, TEST_CA, load_rsa

KEY_MATERIAL_H = os.path.join(TOP, "service", "KeyMaterial.h")
VPN_CA_H = os.path.join(TOP, "service", "VpnCaCertificate.h")
VPN_CA_PEM = os.path.join(TOP, "service", "keys", "vpn-ca.pem")
MACHINE_KEY = os.path.join(TOP, "service", "keys", "machine-key.json")
SERVER_CERT = os.path.join(TOP, "devservice", "certs", "server.pem")


def header_arrays(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    arrays = {}
    for name, size, body in re.findall(r"unsigned char (\w+)\[(\d+)\] = \{([^}]*)\}", text):
        values = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", body))
        arrays[name] = (int(size), values)
    return arrays


def load_cert(path):
    with open(path, "rb") as f:
        return x509.load_pem_x509_certificate(f.read())


class KeyMaterialTest(unittest.TestCase):
    def test_rsa_pair_is_1024_bit_and_decrypts_what_it_encrypts(self):
        n, e, d = load_rsa()
        self.assertEqual(n.bit_length(), 1024)
        self.assertLessEqual(e.bit_length(), 24)
        for message in (2, 0x1234567890ABCDEF, n - 2):
            self.assertEqual(pow(pow(message, e, n), d, n), message)

    def test_client_header_holds_the_same_rsa_pair_and_aes_key(self):
        n, e, d = load_rsa()
        with open(MACHINE_KEY, encoding="utf-8") as f:
            aes = bytes.fromhex(json.load(f)["aes_key"])
        arrays = header_arrays(KEY_MATERIAL_H)
        expected = {
            "kRsaModulus": n.to_bytes(128, "big"),
            "kRsaPublicExponent": e.to_bytes(3, "big"),
            "kRsaPrivateExponent": d.to_bytes(128, "big"),
            "kMachineKeyAesKey": aes,
        }
        self.assertEqual(set(arrays), set(expected))
        for name, value in expected.items():
            size, values = arrays[name]
            self.assertEqual((size, values), (len(value), value), name)

    def test_vpn_ca_header_is_the_pem_text_in_the_clients_format(self):
        with open(VPN_CA_PEM, encoding="ascii") as f:
            pem = f.read().rstrip("\n")
        with open(VPN_CA_H, encoding="ascii") as f:
            header = f.read()
        pieces = re.findall(r'"([^"]*)"', header.split("kVpnCaCertificatePem[] =", 1)[1].split(";", 1)[0])
        text = "".join(pieces).replace("\\n", "\n")
        self.assertEqual(text, pem)
        lines = pem.split("\n")
        self.assertEqual((len(pem), len(lines)), (1150, 19))
        self.assertEqual((lines[0], lines[-1]), ("-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----"))
        self.assertTrue(all(len(line) == 64 for line in lines[1:17]))
        cert = load_cert(VPN_CA_PEM)
        self.assertEqual(cert.subject, cert.issuer)
        self.assertTrue(cert.extensions.get_extension_for_class(x509.BasicConstraints).value.ca)

    def test_service_certificate_is_issued_by_the_test_ca_for_the_api_hosts(self):
        ca, server = load_cert(TEST_CA), load_cert(SERVER_CERT)
        ca.public_key().verify(
            server.signature, server.tbs_certificate_bytes, padding.PKCS1v15(), server.signature_hash_algorithm
        )
        self.assertEqual(server.issuer, ca.subject)
        ca_constraints = ca.extensions.get_extension_for_class(x509.BasicConstraints).value
        self.assertTrue(ca_constraints.ca)
        self.assertTrue(ca.extensions.get_extension_for_class(x509.KeyUsage).value.key_cert_sign)
        self.assertFalse(server.extensions.get_extension_for_class(x509.BasicConstraints).value.ca)
        usage = server.extensions.get_extension_for_class(x509.ExtendedKeyUsage).value
        self.assertIn(ExtendedKeyUsageOID.SERVER_AUTH, list(usage))
        names = server.extensions.get_extension_for_class(x509.SubjectAlternativeName).value
        self.assertEqual(
            set(names.get_values_for_type(x509.DNSName)), {"api1.velkaro.example", "api2.velkaro.example"}
        )
        self.assertEqual({str(ip) for ip in names.get_values_for_type(x509.IPAddress)}, {"192.0.2.10", "127.0.0.1"})
        self.assertEqual(server.signature_hash_algorithm.name, "sha256")
        lifetime = server.not_valid_after - server.not_valid_before
        self.assertGreaterEqual(lifetime.days, 20 * 365)


if __name__ == "__main__":
    unittest.main()
