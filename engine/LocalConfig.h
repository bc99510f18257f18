#pragma once
// The client's settings file: section "config" of "local.cfg" in the application folder, integer keys only.

#include <string>

// The settings file's path.
std::wstring LocalConfigPath();

// The key's value read as an integer (a negative number reads as such, text after the number is ignored);
// defaultValue when the key is absent or its value does not start with a number.
int ReadLocalConfigInt(const wchar_t* key, int defaultValue);

// Writes the value as decimal text; false when the file cannot be written.
bool WriteLocalConfigInt(const wchar_t* key, int value);
