/*
 * Changes the time zone, the machine's trusted root certificates and the current user's proxy
 * through the Windows API. SetTimeZoneByName reads a zone's 44-byte record and its names from the
 * registry into TIME_ZONE_INFORMATION. It then applies the zone through the TimeZoneApi seam, with
 * SeTimeZonePrivilege enabled only around the change. PEM import decodes the text to DER before
 * the Root-store import, which replaces any existing copy. The proxy reset makes four registry
 * changes, each independent of the others.
 */
#include "foundation/SystemSettings.h"

#include "foundation/RegistryUtil.h"
#include "foundation/UniqueHandle.h"

#include <wincrypt.h>

#include <cwchar>

namespace {

// CertCloseStore takes a flags argument, so this one-argument wrapper lets the null-handle owner
// close a store.
void CloseCertStore(HCERTSTORE store) noexcept { ::CertCloseStore(store, 0); }
using UniqueCertStore = UniqueNullHandle<HCERTSTORE, &CloseCertStore>;
using UniqueCertContext = UniqueNullHandle<PCCERT_CONTEXT, &::CertFreeCertificateContext>;

// The 44-byte "TZI" value of a zone key.
struct RegistryTimeZoneRecord {
    LONG bias;
    LONG standardBias;
    LONG daylightBias;
    SYSTEMTIME standardDate;
    SYSTEMTIME daylightDate;
};
// Three LONGs (12 bytes) and two SYSTEMTIMEs (16 each) make 44, so any padding would fail the
// build here.
static_assert(sizeof(RegistryTimeZoneRecord) == 44, "TZI is 44 bytes");

std::wstring ReadZoneName(HKEY key, const wchar_t* valueName) {
    wchar_t text[257] = {};
    // 512 bytes is 256 characters, one fewer than the buffer holds, so the last element stays a
    // terminator. A longer value fails the query and gives the empty name. Example: a 10-character
    // name stored with its terminator returns size 22, and wcsnlen stops at 10.
    DWORD size = 512;
    DWORD type = 0;
    if (::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return std::wstring();
    return std::wstring(text, ::wcsnlen(text, size / sizeof(wchar_t)));
}

class SystemTimeZoneApiImpl final : public TimeZoneApi {
public:
    bool SetPrivilege(bool enable) override {
        UniqueKernelHandle token;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
            return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        if (!::LookupPrivilegeValueW(nullptr, L"SeTimeZonePrivilege", &privileges.Privileges[0].Luid))
            return false;
        privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
        // AdjustTokenPrivileges succeeds even when the token lacks the privilege, and then leaves
        // ERROR_NOT_ALL_ASSIGNED for GetLastError, hence the second check.
        return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
               ::GetLastError() == ERROR_SUCCESS;
    }

    bool Apply(const TIME_ZONE_INFORMATION& zone) override {
        const bool applied = ::SetTimeZoneInformation(&zone) != FALSE;
        ::RegFlushKey(HKEY_LOCAL_MACHINE);
        return applied;
    }
};

} // namespace

TimeZoneApi& SystemTimeZoneApi() {
    static SystemTimeZoneApiImpl api;
    return api;
}

bool SetTimeZoneByName(const std::wstring& zoneKey, TimeZoneApi& api) {
    if (!api.SetPrivilege(true))
        return false;
    TIME_ZONE_INFORMATION zone{};
    bool read = false;
    {
        const std::wstring path = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\" + zoneKey;
        UniqueRegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            RegistryTimeZoneRecord record{};
            DWORD size = sizeof(record);
            // Only a whole record describes a zone; a shorter one would set a zone of zeros.
            read = ::RegQueryValueExW(key.get(), L"TZI", nullptr, nullptr, reinterpret_cast<BYTE*>(&record), &size) ==
                       ERROR_SUCCESS &&
                   size == sizeof(record);
            // The fields are copied even after a failed or short read, but they are applied only
            // when read is true. The names are copied at most 31 characters into the 32-element
            // arrays of the zero-initialised zone, so they stay terminated.
            zone.Bias = record.bias;
            zone.StandardBias = record.standardBias;
            zone.DaylightBias = record.daylightBias;
            zone.StandardDate = record.standardDate;
            zone.DaylightDate = record.daylightDate;
            ::wcsncpy(zone.StandardName, ReadZoneName(key.get(), L"Std").c_str(), 31);
            ::wcsncpy(zone.DaylightName, ReadZoneName(key.get(), L"Dlt").c_str(), 31);
        }
    }
    const bool applied = read && api.Apply(zone);
    // The privilege is disabled again whether or not the zone was applied.
    api.SetPrivilege(false);
    return applied;
}

DWORD ImportRootCertificate(const BYTE* der, DWORD size) {
    UniqueCertContext certificate(::CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der, size));
    if (!certificate)
        return ::GetLastError();
    UniqueCertStore store(::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                          CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG, L"Root"));
    if (!store)
        return ::GetLastError();
    // CERT_STORE_ADD_NEW fails with CRYPT_E_EXISTS when the certificate is already in the store;
    // only that error leads to the replacing second attempt.
    if (::CertAddCertificateContextToStore(store.get(), certificate.get(), CERT_STORE_ADD_NEW, nullptr))
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    if (error != static_cast<DWORD>(CRYPT_E_EXISTS))
        return error;
    return ::CertAddCertificateContextToStore(store.get(), certificate.get(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

DWORD ImportRootCertificatePem(const std::string& pem) {
    BYTE der[4096] = {};
    DWORD size = sizeof(der);
    if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der, &size,
                                nullptr, nullptr))
        size = 0;
    return ImportRootCertificate(der, size);
}

bool ResetSystemProxy() {
    static const wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    static const wchar_t kConnections[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    // The connection record of a direct connection (words: 70, 4, 1 = direct, empty texts, 1), as Internet
    // Settings itself writes it.
    BYTE direct[56] = {};
    direct[0] = 0x46;
    direct[4] = 0x04;
    direct[8] = 0x01;
    direct[24] = 0x01;
    const DWORD binary = REG_BINARY;
    const DWORD dword = REG_DWORD;
    const DWORD disabled = 0;
    // Each step is independent: a failure of one leaves the others to do their part.
    (void)WriteRegistryValue(HKEY_CURRENT_USER, kConnections, L"DefaultConnectionSettings", &binary, direct,
                             sizeof(direct));
    (void)WriteRegistryValue(HKEY_CURRENT_USER, kConnections, L"SavedLegacySettings", &binary, direct, sizeof(direct));
    (void)DeleteRegistryValue(HKEY_CURRENT_USER, kSettings, L"AutoConfigURL");
    (void)WriteRegistryValue(HKEY_CURRENT_USER, kSettings, L"ProxyEnable", &dword, &disabled, sizeof(disabled));
    return true;
}
