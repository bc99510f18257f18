#pragma once
// Machine and user settings the acceleration changes: the time zone, the trusted root certificates and the
// current user's Internet proxy.

#include <windows.h>

#include <string>

// The privilege and the set call behind a seam: Wine knows no SeTimeZonePrivilege and refuses the change.
class TimeZoneApi {
public:
    virtual ~TimeZoneApi() = default;
    // Enables or disables SeTimeZonePrivilege in the process token.
    [[nodiscard]] virtual bool SetPrivilege(bool enable) = 0;
    // SetTimeZoneInformation, then the machine key is flushed.
    [[nodiscard]] virtual bool Apply(const TIME_ZONE_INFORMATION& zone) = 0;
};

// The process token and the system's time-zone call.
TimeZoneApi& SystemTimeZoneApi();

// Sets the system time zone to the zone stored under zoneKey in the registry's "Time Zones" key; on any
// failure the time zone stays as it was.
[[nodiscard]] bool SetTimeZoneByName(const std::wstring& zoneKey, TimeZoneApi& api = SystemTimeZoneApi());

// Adds a DER certificate to the local machine's "Root" store (a copy already there is replaced); 0 on success,
// else the Windows error code.
DWORD ImportRootCertificate(const BYTE* der, DWORD size);

// The same for a PEM text; a text that does not decode to at most 4096 bytes fails as the certificate would.
DWORD ImportRootCertificatePem(const std::string& pem);

// Puts the current user's Internet settings back to a direct connection; always true.
bool ResetSystemProxy();
