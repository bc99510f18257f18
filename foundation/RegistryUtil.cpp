/*
 * Wraps the registry API for reading values as text, writing them and deleting values and keys;
 * each call opens its key through a UniqueRegKey that closes it on return. Reads go through
 * QueryInto into a fixed buffer and are turned into text by the type the caller names, with a
 * missing value looked for once more in the 64-bit view.
 */
#include "foundation/RegistryUtil.h"

#include "foundation/UniqueHandle.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// A value larger than this makes the query fail with ERROR_MORE_DATA, and the read then returns
// false.
constexpr DWORD kReadBufferBytes = 10240;

LONG QueryInto(HKEY key, const std::wstring& valueName, std::vector<BYTE>* buffer, DWORD* size) {
    // Zeroing the buffer and resetting *size before every query matters on the retry, because the
    // first query may have changed both and the result's length is taken from *size.
    std::fill(buffer->begin(), buffer->end(), BYTE{0});
    *size = kReadBufferBytes;
    return ::RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, buffer->data(), size);
}

} // namespace

bool ReadRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, const DWORD* type,
                       std::wstring* out) {
    return ReadRegistryValueInView(root, subKey, valueName, type, out, 0);
}

bool ReadRegistryValueInView(HKEY root, const std::wstring& subKey, const std::wstring& valueName, const DWORD* type,
                             std::wstring* out, REGSAM ownView) {
    if (out == nullptr || type == nullptr)
        return false;
    out->clear();
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE | ownView, key.put()) != ERROR_SUCCESS)
        return false;
    // Two spare bytes keep a full buffer of text terminated.
    std::vector<BYTE> buffer(kReadBufferBytes + sizeof(wchar_t), 0);
    DWORD size = 0;
    LONG status = QueryInto(key.get(), valueName, &buffer, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        // A 32-bit process on 64-bit Windows sees values such as "MachineGuid" only in the 64-bit view.
        if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS)
            return false;
        status = QueryInto(key.get(), valueName, &buffer, &size);
    }
    if (status != ERROR_SUCCESS)
        return false;

    const auto* text = reinterpret_cast<const wchar_t*>(buffer.data());
    switch (*type) {
    case REG_SZ:
        // wcsnlen is bounded by the returned size, so text stored without a terminator stops at
        // the end of the data.
        out->assign(text, ::wcsnlen(text, size / sizeof(wchar_t)));
        break;
    case REG_BINARY:
    case REG_DWORD: {
        // The first four bytes are read as a signed LONG, so a stored 0xFFFFFFFF gives "-1"; a
        // shorter binary value is padded by the zeroed buffer.
        LONG word = 0;
        ::memcpy(&word, buffer.data(), sizeof(word));
        *out = std::to_wstring(word);
        break;
    }
    case REG_MULTI_SZ:
        // Every stored character is kept, including the zeros between the strings and at the end.
        out->assign(text, size / sizeof(wchar_t));
        break;
    default:
        break;
    }
    return true;
}

bool WriteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, const DWORD* type,
                        const void* data, DWORD size) {
    if (type == nullptr)
        return false;
    UniqueRegKey key;
    // Opening first leaves an existing key as it is; creating the key with full access is only the
    // fallback when the open fails.
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key.put()) !=
            ERROR_SUCCESS &&
        ::RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), valueName.c_str(), 0, *type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

bool DeleteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_WRITE | KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    return ::RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS;
}

bool DeleteRegistryKey(HKEY root, const std::wstring& subKey) {
    // SHDeleteKeyW removes all subkeys and values, in this process's own view.
    return ::SHDeleteKeyW(root, subKey.c_str()) == ERROR_SUCCESS;
}

bool DeleteRegistryKeyInView(HKEY root, const std::wstring& subKey, REGSAM view) {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS | view, key.put()) != ERROR_SUCCESS)
        return false;
    // The tree's contents first, through the handle of the right view; then the key itself in that view.
    if (::RegDeleteTreeW(key.get(), nullptr) != ERROR_SUCCESS)
        return false;
    // The open handle is closed before the now empty key is deleted by name.
    key.reset();
    return ::RegDeleteKeyExW(root, subKey.c_str(), view, 0) == ERROR_SUCCESS;
}
