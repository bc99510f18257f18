// The account values the client keeps in the current user's registry between runs.
#include "service/DataManager.h"

#include "foundation/RegistryUtil.h"
#include "foundation/StringUtil.h"
#include "service/AccountCipher.h"

#include <cwchar>

namespace {

constexpr wchar_t kUserValue[] = L"user";
constexpr wchar_t kPasswordValue[] = L"pwd";
constexpr wchar_t kTimeZoneValue[] = L"SystemDefaultTimeZone";
constexpr DWORD kTextType = REG_SZ;
// Leads the plain text of a value saved as UTF-8. Values saved before it were converted to the ANSI code page,
// which lost every character outside it; a typed name or password never starts with a control character.
constexpr char kUtf8Marker[] = "\x01u8:";
constexpr size_t kUtf8MarkerBytes = sizeof(kUtf8Marker) - 1;
// Shorter saved values are plain text, not RSA hex.
constexpr size_t kShortestHexChars = 64;

// The text of a saved value: UTF-8 behind the marker, else ANSI as saved before.
std::wstring DecodeSavedText(const std::wstring& saved) {
    if (saved.size() < kShortestHexChars)
        return saved;
    const std::string plain = ::RsaDecryptHex(WideToAnsi(saved));
    if (plain.compare(0, kUtf8MarkerBytes, kUtf8Marker) == 0)
        return Utf8ToWide(plain.substr(kUtf8MarkerBytes));
    return AnsiToWide(plain);
}

} // namespace

void CDataManager::SaveValue(const std::wstring& valueName, const wchar_t* text) {
    if (text == nullptr || *text == L'\0') {
        (void)DeleteRegistryValue(HKEY_CURRENT_USER, accountKey_, valueName);
        return;
    }
    const std::wstring hex = AnsiToWide(::RsaEncryptHex(kUtf8Marker + WideToUtf8(text)));
    // The terminator is written too, so readers that trust REG_SZ to end in one never run past the data.
    (void)WriteRegistryValue(HKEY_CURRENT_USER, accountKey_, valueName, &kTextType, hex.c_str(),
                             static_cast<DWORD>((hex.size() + 1) * sizeof(wchar_t)));
}

bool CDataManager::LoadValue(const std::wstring& valueName, wchar_t* out, size_t outChars) {
    if (out == nullptr || outChars == 0)
        return false;
    out[0] = L'\0';
    std::wstring saved;
    if (!ReadRegistryValue(HKEY_CURRENT_USER, accountKey_, valueName, &kTextType, &saved) || saved.empty())
        return true;
    const std::wstring plain = DecodeSavedText(saved);
    if (plain.size() >= outChars)
        return false;
    std::wmemcpy(out, plain.c_str(), plain.size() + 1);
    return true;
}

void CDataManager::SaveUserName(const wchar_t* name) {
    SaveValue(kUserValue, name);
}

bool CDataManager::LoadUserName(wchar_t* out, size_t outChars) {
    return LoadValue(kUserValue, out, outChars);
}

void CDataManager::SavePassword(const wchar_t* password) {
    SaveValue(kPasswordValue, password);
}

bool CDataManager::LoadPassword(wchar_t* out, size_t outChars) {
    return LoadValue(kPasswordValue, out, outChars);
}

void CDataManager::SaveEncryptedValue(const wchar_t* data, const std::wstring& valueName) {
    SaveValue(valueName, data);
}

bool CDataManager::LoadEncryptedValue(wchar_t* out, size_t outChars, const std::wstring& valueName) {
    return LoadValue(valueName, out, outChars);
}

bool CDataManager::RestoreTimeZone(TimeZoneApi& api) {
    std::wstring zone;
    if (!ReadRegistryValue(HKEY_CURRENT_USER, accountKey_, kTimeZoneValue, &kTextType, &zone))
        return true;
    // The saved zone is used once, whether or not setting it works.
    (void)DeleteRegistryValue(HKEY_CURRENT_USER, accountKey_, kTimeZoneValue);
    return zone.empty() || SetTimeZoneByName(zone, api);
}
