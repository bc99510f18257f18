#pragma once
// Text conversions at the program's borders and three small text operations.
//
// The conversions read their input up to its first zero character and never put a terminator in the result;
// a conversion that fails gives the empty string. Characters the target code page lacks are replaced the way
// Windows replaces them by default.

#include <string>
#include <vector>

// Wide text to the system ANSI code page, for Windows functions that take narrow strings.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);

// UTF-8, the encoding of the service's JSON and request bodies.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// A copy with the ASCII letters upper-cased (toUpper) or lower-cased; every other byte is kept as it is.
std::string ConvertCase(bool toUpper, const std::string& text);

// Splits text at every whole occurrence of separator into out (cleared first). Touching separators or a leading
// one give empty pieces; a trailing one gives no empty last piece; the empty text gives none. An empty separator
// finds nothing to split at, so the text comes back as one piece.
void SplitString(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separator);

// Removes from both ends of text every character found in the zero-terminated set chars (null: nothing).
void TrimChars(std::wstring& text, const wchar_t* chars);
