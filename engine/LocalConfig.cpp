/*
 * Keeps integer keys in section "config" of local.cfg in the application folder through the
 * Windows profile functions, building the path anew on each call. ReadLocalConfigNumber first
 * checks that the stored text begins like a number, and only then reads it through
 * ReadLocalConfigInt.
 */
#include "engine/LocalConfig.h"

#include "foundation/AppDirectory.h"

#include <windows.h>

namespace {

constexpr wchar_t kSection[] = L"config";

} // namespace

std::wstring LocalConfigPath() {
    return AppDirectory() + L"local.cfg";
}

int ReadLocalConfigInt(const wchar_t* key, int defaultValue) {
    // The profile call returns the value as UINT; a stored "-1" comes back as its two's complement.
    return static_cast<int>(::GetPrivateProfileIntW(kSection, key, defaultValue, LocalConfigPath().c_str()));
}

// Example: "abc" returns defaultValue, " -7x" reads as -7, and an absent key gives empty text and
// so defaultValue.
int ReadLocalConfigNumber(const wchar_t* key, int defaultValue) {
    wchar_t text[32] = {};
    ::GetPrivateProfileStringW(kSection, key, L"", text, 32, LocalConfigPath().c_str());
    const wchar_t* digits = text;
    while (*digits == L' ' || *digits == L'\t')
        ++digits;
    if (*digits == L'-' || *digits == L'+')
        ++digits;
    if (*digits < L'0' || *digits > L'9')
        return defaultValue;
    return ReadLocalConfigInt(key, defaultValue);
}

bool WriteLocalConfigInt(const wchar_t* key, int value) {
    return ::WritePrivateProfileStringW(kSection, key, std::to_wstring(value).c_str(), LocalConfigPath().c_str()) !=
           FALSE;
}
