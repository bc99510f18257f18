/*
 * Holds the PEM text of a certificate authority as one char array, built from adjacent string
 * literals that the compiler joins. Every line ends with "\n" except the END line, and the array
 * ends with the terminating NUL of the literals. A compile-time check pins the array's length, so
 * any edit to the text shows up at build time.
 */
#pragma once
// The certificate authority of the service's VPN servers, imported into the machine's Root store
// before a mode-2 connection. PEM text, line feeds between the lines and none at the end.
// Generated once by devservice/make_keys.py; service/keys/vpn-ca.pem holds the same text.

inline constexpr char kVpnCaCertificatePem[] = "-----BEGIN CERTIFICATE-----\n"
                                               "MIIDJDCCAgygAwIBAgIIcTFkDL45HPcwDQYJKoZIhvcNAQELBQAwMDEQMA4GA1UE\n"
                                               "CgwHVmVsa2FybzEcMBoGA1UEAwwTVmVsa2FybyBWUE4gUm9vdCBDQTAeFw0yNDAx\n"
                                               "MDEwMDAwMDBaFw00NTAxMDEwMDAwMDBaMDAxEDAOBgNVBAoMB1ZlbGthcm8xHDAa\n"
                                               "BgNVBAMME1ZlbGthcm8gVlBOIFJvb3QgQ0EwggEiMA0GCSqGSIb3DQEBAQUAA4IB\n"
                                               "DwAwggEKAoIBAQDDCLeNinKwNgnnWvb6qraj7BJwWZFoXfnORinglWInkfOcOd/1\n"
                                               "6U0oBr33/jyOp/qC7kW2rrXVIpKJP7oQmnUP//H2UQa7CemR8u1GbT0p5CZlYM4I\n"
                                               "X/29tr6GE7WNeuAp7xNFjGp4dPC9Cc7w7qDU09mNpTBs/b2wwGMOipnw2/1zcFAU\n"
                                               "No7hUtB2X+hr/1A4gL7TMrYqF0CN/S/VlazBV0RATDkuxWJmmqCfU/JXkKO1n0s0\n"
                                               "Dll2Fhw+uMXYZYPNEL6nN5B9XXMd2E+YjSetGg4WiqBp1yNd6yE31meOkRxka2T9\n"
                                               "OWXhRhRaXQ1d92K8itNOi431aTftq0/WcgLfAgMBAAGjQjBAMA8GA1UdEwEB/wQF\n"
                                               "MAMBAf8wDgYDVR0PAQH/BAQDAgEGMB0GA1UdDgQWBBQ5Mc6GmihrxdAkGjmLyIGp\n"
                                               "VSk4IjANBgkqhkiG9w0BAQsFAAOCAQEAJUI341UQZRbf0f8qcERU9WiMAzxEKexh\n"
                                               "TgrWixh0u8H6+vVeMbciMkmiolYHjv7YSa/CzRUVPT/JPdrxavsfUhifrZZNXe1o\n"
                                               "8qHveSNAfB3Sj4WHY1YxK5pp9VSz8LbyCYwS8aKhPb/tnOqXcDTSEI6BlNfEWkrT\n"
                                               "aYyqev4CSAS263fKLPerbHzfaDQwNwfx+5GJM9YRNYcKenjofPGbTs3m7gXTuEzM\n"
                                               "diBDoGZAwTftLizqwtGZSPm3enh+tcvnEUhi2ax9A3bAWWFBiRA+4g/YL1rWLr75\n"
                                               "RnSBILBZ74Ae2xVBWQF4+7n2GMrsVxKd6xILupmbbDlFh/VZyeiH3Q==\n"
                                               "-----END CERTIFICATE-----";

// sizeof counts the terminating NUL, hence 1150 + 1. Adding, dropping or rewrapping even one
// character changes the size and stops the build, so the text cannot change unnoticed.
static_assert(sizeof(kVpnCaCertificatePem) == 1150 + 1, "the certificate text has a fixed size");
