/*
 * Tests the time zone setter through a fake of its privilege and apply calls, the root certificate
 * import against the machine's real root store, and the proxy reset against the current user's
 * registry. FakeTimeZoneApi records each privilege toggle and each zone it is asked to apply, and
 * it has switches that make either step fail, so the tests can check the order of calls and that
 * the privilege is given back. DerOf and CountInRootStore turn the test root into DER bytes and
 * count or remove its copies in the store. With them the import test starts and ends with a store
 * that does not hold the test root.
 */
#include "foundation/RegistryUtil.h"
#include "foundation/SystemSettings.h"
#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <wincrypt.h>

#include <vector>

namespace {

class FakeTimeZoneApi : public TimeZoneApi {
public:
    // The enable flags are kept in call order, so a test can check that the privilege is taken
    // first and dropped last.
    bool SetPrivilege(bool enable) override {
        privilegeCalls.push_back(enable);
        return privilegeWorks;
    }
    bool Apply(const TIME_ZONE_INFORMATION& zone) override {
        applied.push_back(zone);
        return applyWorks;
    }
    bool privilegeWorks = true;
    bool applyWorks = true;
    std::vector<bool> privilegeCalls;
    std::vector<TIME_ZONE_INFORMATION> applied;
};

// A self-signed test root made for these tests only.
const char kTestRootPem[] = "-----BEGIN CERTIFICATE-----\n"
                            "MIICQjCCAaugAwIBAgIUC8q19/o4DepLr/Am9JZ1yfbXBC8wDQYJKoZIhvcNAQEL\n"
                            "BQAwMjEaMBgGA1UEAwwRVmVsa2FybyBUZXN0IFJvb3QxFDASBgNVBAoMC1ZlbGth\n"
                            "cm9UZXN0MCAXDTI2MTIxMjExMjQ0MloYDzIxMjYxMTE4MTEyNDQyWjAyMRowGAYD\n"
                            "VQQDDBFWZWxrYXJvIFRlc3QgUm9vdDEUMBIGA1UECgwLVmVsa2Fyb1Rlc3QwgZ8w\n"
                            "DQYJKoZIhvcNAQEBBQADgY0AMIGJAoGBANNsgM+Hb9mS1HyPGlPeD5r6FUvkI1Gv\n"
                            "fdkLKLOzpv3lYlAZl+FNec5jrvvvafA946+ZkCMMPyowHDsD+WKOWzENsIRb18JC\n"
                            "+QMnlUGrdjnEQ5UF4+LtBCKyxUuuDWWoTLfkoesPFmsXePZSbGcohYpyCWw6xb54\n"
                            "fmp1coooQhWzAgMBAAGjUzBRMB0GA1UdDgQWBBQPXf8NFQmMjr9ALo/meGBvyVul\n"
                            "ojAfBgNVHSMEGDAWgBQPXf8NFQmMjr9ALo/meGBvyVulojAPBgNVHRMBAf8EBTAD\n"
                            "AQH/MA0GCSqGSIb3DQEBCwUAA4GBABCHJlLwmu4PIssubaGgXKLCQuMs4Hu+BFq3\n"
                            "LMbMAFMZquK3OrPDRHdNaSBD5UEFUIoghOqWW++ujg7uPD7iCXCY8xnjlDWMjMA8\n"
                            "aw1MmaX1TyLz2eWwSGimvIJl/e2c94fDc6iUPZ9tPPXihBHsUzfPb8xQpVUmdRTP\n"
                            "1BU64VXZ\n"
                            "-----END CERTIFICATE-----\n";

struct CertStoreCloser {
    void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
};

// The first call, with no buffer, only asks for the size; the second fills the buffer. If the PEM
// does not decode, size stays 0 and the empty vector is caught by the caller's ASSERT.
std::vector<BYTE> DerOf(const char* pem) {
    DWORD size = 0;
    CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
    std::vector<BYTE> der(size);
    EXPECT_TRUE(CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr));
    return der;
}

// How many copies of the certificate the machine's root store holds; removes them when asked.
int CountInRootStore(const std::vector<BYTE>& der, bool remove) {
    // The unique_ptr with CertStoreCloser closes the store on every return path.
    std::unique_ptr<void, CertStoreCloser> store(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root"));
    // -1 tells a store that cannot be opened apart from a store that holds no copy.
    if (!store)
        return -1;
    PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    int count = 0;
    PCCERT_CONTEXT found = nullptr;
    // A deleted context cannot carry the search on, so removal starts each search afresh.
    while ((found = CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted,
                                               remove ? nullptr : found)) != nullptr) {
        ++count;
        if (remove)
            CertDeleteCertificateFromStore(found);
    }
    // Only the search template is freed here; each found context is released by the next search
    // call or by deleting it.
    CertFreeCertificateContext(wanted);
    return count;
}

} // namespace

// Bias is UTC minus local time in minutes, so -480 is UTC+8, and a StandardDate month of 0 means
// the zone has no daylight-saving change.
TEST(SystemSettings, set_time_zone_applies_the_registry_record_of_the_zone) {
    FakeTimeZoneApi api;
    ASSERT_TRUE(SetTimeZoneByName(L"China Standard Time", api));
    ASSERT_EQ(api.applied.size(), 1u);
    const TIME_ZONE_INFORMATION& zone = api.applied[0];
    EXPECT_EQ(zone.Bias, -480);
    EXPECT_EQ(zone.StandardDate.wMonth, 0);
    EXPECT_GT(wcslen(zone.StandardName), 0u);
    // The privilege is enabled before the apply and disabled after it.
    EXPECT_EQ(api.privilegeCalls, (std::vector<bool>{true, false}));

    FakeTimeZoneApi central;
    ASSERT_TRUE(SetTimeZoneByName(L"Central Europe Standard Time", central));
    // -60 is UTC+1; daylight saving moves the clock by another hour, starting in March.
    EXPECT_EQ(central.applied[0].Bias, -60);
    EXPECT_EQ(central.applied[0].DaylightBias, -60);
    EXPECT_EQ(central.applied[0].DaylightDate.wMonth, 3);
}

// Each failure leaves the zone alone, and where the privilege was requested it is given back last.
TEST(SystemSettings, set_time_zone_fails_without_changing_anything) {
    FakeTimeZoneApi unknown;
    EXPECT_FALSE(SetTimeZoneByName(L"Velkaro Nowhere Time", unknown));
    EXPECT_TRUE(unknown.applied.empty());
    EXPECT_EQ(unknown.privilegeCalls.back(), false) << "the privilege is given back";

    FakeTimeZoneApi noPrivilege;
    noPrivilege.privilegeWorks = false;
    // Without the privilege the zone is never applied.
    EXPECT_FALSE(SetTimeZoneByName(L"China Standard Time", noPrivilege));
    EXPECT_TRUE(noPrivilege.applied.empty());

    FakeTimeZoneApi refused;
    refused.applyWorks = false;
    EXPECT_FALSE(SetTimeZoneByName(L"China Standard Time", refused));
    // The apply was tried once and refused, and the privilege is still dropped afterwards.
    EXPECT_EQ(refused.applied.size(), 1u);
    EXPECT_EQ(refused.privilegeCalls.back(), false);
}

TEST(SystemSettings, time_zone_privilege_smoke) {
    // WINE: SeTimeZonePrivilege is unknown, so the zone cannot be set (and stays as it is).
    DYNAMIC_TIME_ZONE_INFORMATION current{};
    GetDynamicTimeZoneInformation(&current);
    // The real API is used here, and setting the current zone fails on this platform.
    EXPECT_FALSE(SetTimeZoneByName(current.TimeZoneKeyName));
}

TEST(SystemSettings, import_root_certificate_adds_and_replaces) {
    const std::vector<BYTE> der = DerOf(kTestRootPem);
    ASSERT_FALSE(der.empty());
    // Clears out copies left by an earlier run that stopped partway, so the count below starts
    // from zero.
    CountInRootStore(der, true);
    // 0 means success; a failure comes back as a nonzero code.
    EXPECT_EQ(ImportRootCertificatePem(kTestRootPem), 0u);
    EXPECT_EQ(CountInRootStore(der, false), 1);
    // Importing the same DER again replaces the existing copy instead of adding a second one.
    EXPECT_EQ(ImportRootCertificate(der.data(), static_cast<DWORD>(der.size())), 0u) << "already there: replaced";
    EXPECT_EQ(CountInRootStore(der, false), 1);
    CountInRootStore(der, true);

    // Text that does not decode as base64, and a short byte sequence that is not a certificate,
    // both return nonzero codes.
    EXPECT_NE(ImportRootCertificatePem("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n"),
              0u);
    const BYTE junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_NE(ImportRootCertificate(junk, sizeof(junk)), 0u);
}

TEST(SystemSettings, reset_system_proxy_writes_a_direct_connection) {
    static const wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    const std::wstring connections = std::wstring(kSettings) + L"\\Connections";
    const DWORD sz = REG_SZ, dword = REG_DWORD, multi = REG_MULTI_SZ;
    const std::wstring pac = L"http://127.0.0.1/proxy.pac";
    const DWORD enabled = 1;
    // The size is in bytes and counts the terminating zero.
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, kSettings, L"AutoConfigURL", &sz, pac.c_str(),
                                   static_cast<DWORD>((pac.size() + 1) * sizeof(wchar_t))));
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, kSettings, L"ProxyEnable", &dword, &enabled, sizeof(enabled)));

    // The second round shows that the reset also works when there is no PAC value left to delete.
    for (int round = 0; round < 2; ++round) { // the second time "AutoConfigURL" is already gone
        EXPECT_TRUE(ResetSystemProxy());
        std::wstring out;
        EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, kSettings, L"AutoConfigURL", &sz, &out));
        ASSERT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, kSettings, L"ProxyEnable", &dword, &out));
        // ReadRegistryValue gives a DWORD back as its decimal text.
        EXPECT_EQ(out, L"0");
        for (const wchar_t* name : {L"DefaultConnectionSettings", L"SavedLegacySettings"}) {
            // Read back as 28 characters: the 56 bytes as little-endian words.
            ASSERT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, connections, name, &multi, &out)) << name;
            ASSERT_EQ(out.size(), 28u);
            const std::wstring expected{0x46, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            // Both values must hold the same bytes after the reset.
            EXPECT_EQ(out, expected) << name;
        }
    }
}
