#pragma once
// The client's settings file: section "config" of "local.cfg" in the application folder, integer keys only.

#include <string>

// The settings file's path.
std::wstring LocalConfigPath();

// The key's value read as the profile functions read an integer: a negative number reads as such, text after the
// number is ignored, a value that is no number reads as 0; defaultValue when the key is absent or empty.
int ReadLocalConfigInt(const wchar_t* key, int defaultValue);

// The same, except that a value that is no number also reads as defaultValue: for a key whose 0 would be written
// back and stick where the value was only damaged.
int ReadLocalConfigNumber(const wchar_t* key, int defaultValue);

// Writes the value as decimal text; false when the file cannot be written.
bool WriteLocalConfigInt(const wchar_t* key, int value);
