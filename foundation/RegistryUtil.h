#pragma once
// Registry values and keys by wide names. Keys open in the process's own view; a value read that finds
// nothing there looks once more in the 64-bit view.

#include <windows.h>

#include <string>

// Reads valueName as text by the type the caller asks for (*type, not the stored one): REG_SZ the text up to its
// first zero; REG_DWORD or REG_BINARY the first 32-bit word as signed decimal; REG_MULTI_SZ the characters as
// stored; any other type leaves *out empty. False when the key cannot be opened or the value cannot be read;
// a missing value is looked for again in the 64-bit view (a missing key is not).
[[nodiscard]] bool ReadRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                     const DWORD* type, std::wstring* out);

// ReadRegistryValue as a process whose own view is ownView sees it (0: this process's view; KEY_WOW64_32KEY: a
// 32-bit client on 64-bit Windows); the second look still goes to the 64-bit view.
[[nodiscard]] bool ReadRegistryValueInView(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                           const DWORD* type, std::wstring* out, REGSAM ownView);

// Sets valueName to size bytes of data of type *type, creating the key when it cannot be opened.
[[nodiscard]] bool WriteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                      const DWORD* type, const void* data, DWORD size);

// Deletes one value; true when it was deleted.
[[nodiscard]] bool DeleteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName);

// Deletes the key with all its subkeys and values.
[[nodiscard]] bool DeleteRegistryKey(HKEY root, const std::wstring& subKey);

// DeleteRegistryKey in one registry view (KEY_WOW64_32KEY or KEY_WOW64_64KEY; 0: this process's view), for keys
// that a program of the other width wrote.
[[nodiscard]] bool DeleteRegistryKeyInView(HKEY root, const std::wstring& subKey, REGSAM view);
