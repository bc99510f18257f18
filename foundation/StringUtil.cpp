/*
 * Converts text between wide characters and either the ANSI code page or UTF-8 through two shared
 * helpers, and provides ASCII case change, splitting and trimming.
 */
#include "foundation/StringUtil.h"

#include <windows.h>

namespace {

std::string FromWide(UINT codePage, const std::wstring& text) {
    // Passing -1 as the length makes the count include the terminator, so an empty input gives 1
    // and ends as an empty string after the resize; the input is converted only up to its first
    // zero character.
    const int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string out(static_cast<size_t>(needed), '\0');
    // A failed conversion returns an empty string, which a caller cannot tell apart from an empty
    // input.
    if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), needed, nullptr, nullptr) <= 0)
        return {};
    out.resize(static_cast<size_t>(needed) - 1); // the terminator
    return out;
}

std::wstring ToWide(UINT codePage, const std::string& text) {
    const int needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring out(static_cast<size_t>(needed), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(), needed) <= 0)
        return {};
    out.resize(static_cast<size_t>(needed) - 1);
    return out;
}

} // namespace

std::string WideToAnsi(const std::wstring& text) {
    return FromWide(CP_ACP, text);
}

std::wstring AnsiToWide(const std::string& text) {
    return ToWide(CP_ACP, text);
}

std::wstring Utf8ToWide(const std::string& text) {
    return ToWide(CP_UTF8, text);
}

std::string WideToUtf8(const std::wstring& text) {
    return FromWide(CP_UTF8, text);
}

std::string ConvertCase(bool toUpper, const std::string& text) {
    // ASCII only, on purpose: the runtime's toupper in the default locale does the same, and signed request values
    // must not change with a locale someone might set.
    std::string out = text;
    for (char& c : out) {
        if (toUpper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!toUpper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void SplitString(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separator) {
    out.clear();
    size_t start = 0;
    if (!separator.empty()) { // an empty one would be "found" at every position without moving on
        for (size_t pos = text.find(separator); pos != std::wstring::npos; pos = text.find(separator, start)) {
            out.push_back(text.substr(start, pos - start));
            start = pos + separator.size();
        }
    }
    // An empty text gives no piece; with an empty separator start stays 0 and the whole text is
    // the only piece.
    if (start < text.size())
        out.push_back(text.substr(start));
}

void TrimChars(std::wstring& text, const wchar_t* chars) {
    if (!chars)
        return;
    const size_t first = text.find_first_not_of(chars);
    // Text made up only of the given characters becomes empty.
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(chars);
    // Example: trimming " ab " of spaces gives first 1 and last 2, leaving the two characters
    // "ab".
    text = text.substr(first, last - first + 1);
}
