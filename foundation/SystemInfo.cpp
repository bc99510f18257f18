/*
 * Reports Windows and processor facts from ntdll.dll's file version, from GetVersionExW as a
 * fallback, from a run-time lookup of IsWow64Process, from CPUID leaves and from two registry
 * values. The WoW64 and below-Vista answers are worked out once and kept in atomics: 0 means not
 * yet asked, 1 means no and 2 means yes. The other version checks read the file again on each
 * call.
 */
#include "foundation/SystemInfo.h"

#include "foundation/RegistryUtil.h"

#include <windows.h>

#include <cpuid.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Process-wide answers: 0 unknown, 1 no, 2 yes. A race only makes two threads ask the same question.
std::atomic<int> g_wow64{0};
std::atomic<int> g_belowVista{0};

bool ReadNtdllVersion(int* major, int* minor, int* build) {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // A result of MAX_PATH or more is the size the path would need, so the buffer holds no usable
    // path.
    if (length == 0 || length >= MAX_PATH)
        return false;
    const std::wstring path = std::wstring(windows) + L"\\System32\\ntdll.dll";
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return false;
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return false;
    // Example: version 10.0.19041 has dwFileVersionMS 0x000A0000 and 0x4A61 in the high word of
    // dwFileVersionLS, giving major 10, minor 0 and build 19041.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || info == nullptr ||
        infoSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    *major = HIWORD(info->dwFileVersionMS);
    *minor = LOWORD(info->dwFileVersionMS);
    *build = HIWORD(info->dwFileVersionLS);
    return true;
}

} // namespace

bool IsWow64() {
    int known = g_wow64.load();
    if (known == 0) {
        using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
        BOOL wow64 = FALSE;
        // The function is looked up at run time, so the program still loads where kernel32 lacks
        // it. In that case, and when the call fails, the process counts as not WoW64.
        const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "IsWow64Process")));
        if (isWow64Process != nullptr && !isWow64Process(::GetCurrentProcess(), &wow64))
            wow64 = FALSE;
        known = wow64 ? 2 : 1;
        g_wow64.store(known);
    }
    return known == 2;
}

bool Is64BitWindows() {
    return sizeof(void*) == 8 || IsWow64();
}

int GetOsVersion(int* major, int* minor) {
    int majorValue = 0;
    int minorValue = 0;
    int build = 0;
    // ntdll's version comes first because GetVersionExW answers according to the executable's
    // compatibility manifest. If GetVersionExW fails too, major and minor stay 0.
    if (!ReadNtdllVersion(&majorValue, &minorValue, &build)) {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (::GetVersionExW(&info)) {
#pragma GCC diagnostic pop
            majorValue = static_cast<int>(info.dwMajorVersion);
            minorValue = static_cast<int>(info.dwMinorVersion);
        }
        build = 0;
    }
    if (major != nullptr)
        *major = majorValue;
    if (minor != nullptr)
        *minor = minorValue;
    return build;
}

bool IsOsBelowVista() {
    int known = g_belowVista.load();
    if (known == 0) {
        int major = 0;
        GetOsVersion(&major, nullptr);
        // When no version can be read at all, major is 0 and "below Vista" is what gets cached.
        known = major < 6 ? 2 : 1;
        g_belowVista.store(known);
    }
    return known == 2;
}

bool IsVistaOrWin7() {
    int major = 0;
    int minor = 0;
    GetOsVersion(&major, &minor);
    return major == 6 && minor < 2;
}

bool IsWin8OrLater() {
    int major = 0;
    int minor = 0;
    GetOsVersion(&major, &minor);
    return (major == 6 && minor > 1) || major > 6;
}

std::string GetCpuId() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    char text[17] = {};
    std::snprintf(text, sizeof(text), "%08X%08X", edx, eax);
    return text;
}

std::string GetCpuBrand() {
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned registers[4] = {};
        // Leaves 0x80000002 to 0x80000004 each give 16 brand bytes in EAX, EBX, ECX, EDX order, 48
        // in all, and the 49th byte stays the terminator. A processor lacking these leaves stops
        // the loop, so the text ends early.
        if (!__get_cpuid(0x80000002u + leaf, &registers[0], &registers[1], &registers[2], &registers[3]))
            break;
        std::memcpy(brand + leaf * 16, registers, 16);
    }
    return brand;
}

std::wstring GetOsName() {
    static const wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const DWORD type = REG_SZ;
    std::wstring product;
    std::wstring build;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, L"ProductName", &type, &product))
        product.clear();
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, L"CurrentBuild", &type, &build))
        build.clear();
    return product + L"  " + build;
}

std::wstring GetMachineGuid() {
    const DWORD type = REG_SZ;
    std::wstring guid;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid", &type, &guid))
        guid.clear();
    return guid;
}
