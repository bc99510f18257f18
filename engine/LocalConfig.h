#pragma once
// The client's settings file: section "config" of "local.cfg" in the application folder, integer keys only.

#include <string>

// The settings file's path.
std::wstring LocalConfigPath();

// The key's value read as an integer; defaultValue when the key is absent (a negative number reads as such).
int ReadLocalConfigInt(const wchar_t* key, int defaultValue);

// Writes the value as decimal text; false when the file cannot be written.
bool WriteLocalConfigInt(const wchar_t* key, int value);
