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

bool WriteLocalConfigInt(const wchar_t* key, int value) {
    return ::WritePrivateProfileStringW(kSection, key, std::to_wstring(value).c_str(), LocalConfigPath().c_str()) !=
           FALSE;
}
