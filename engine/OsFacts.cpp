/*
 * Answers OsFacts questions from the running system, through foundation's version and bitness
 * helpers and GetWindowsDirectoryW. The three version thresholds are built on the virtual
 * GetVersion, so an injected version changes them as well.
 */
#include "engine/OsFacts.h"

#include "foundation/SystemInfo.h"

#include <windows.h>

namespace {

class SystemOsFactsImpl final : public OsFacts {
public:
    void GetVersion(int* major, int* minor) override { GetOsVersion(major, minor); }

    bool Is64BitWindows() override { return ::Is64BitWindows(); }

    std::wstring WindowsDirectory() override {
        wchar_t folder[1024] = {};
        // The buffer holds 1024 characters but only 1023 are offered. A result of 1023 or more is
        // the size that was needed, so the path did not fit and "" is returned.
        const UINT length = ::GetWindowsDirectoryW(folder, 1023);
        return length > 0 && length < 1023 ? std::wstring(folder, length) : std::wstring();
    }
};

} // namespace

bool OsFacts::IsBelowVista() {
    int major = 0;
    int minor = 0;
    GetVersion(&major, &minor);
    // Version 5.1 gives true, and 6.0 or 6.1 give false.
    return major < 6;
}

bool OsFacts::IsVistaOrWin7() {
    int major = 0;
    int minor = 0;
    GetVersion(&major, &minor);
    return major == 6 && minor < 2;
}

bool OsFacts::IsWin8OrLater() {
    int major = 0;
    int minor = 0;
    GetVersion(&major, &minor);
    // Versions 6.2 and 10.0 count as Windows 8 or later, and 6.1 does not.
    return major > 6 || (major == 6 && minor >= 2);
}

OsFacts& SystemOsFacts() {
    static SystemOsFactsImpl facts;
    return facts;
}
