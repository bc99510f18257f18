// Conversions under the Chinese ANSI code page (936) the test world runs with, and the text helpers as tables.
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(string_util, the_test_world_runs_with_code_page_936) {
    ASSERT_EQ(GetACP(), 936u);
}

TEST(string_util, ansi_conversions_use_gbk) {
    const struct {
        std::wstring wide;
        std::string ansi;
    } cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"中文", "\xD6\xD0\xCE\xC4"},
        {L"客户端正常关闭", "\xBF\xCD\xBB\xA7\xB6\xCB\xD5\xFD\xB3\xA3\xB9\xD8\xB1\xD5"},
        {L"C:\\游戏\\a.exe", "C:\\\xD3\xCE\xCF\xB7\\a.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
        EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
    }
    EXPECT_EQ(WideToAnsi(L"\u0e01\u4e2d"), "?\xD6\xD0") << "characters GBK lacks become the default character";
}

TEST(string_util, utf8_conversions_round_trip) {
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"password=abc", "password=abc"},
        {L"中文", "\xE4\xB8\xAD\xE6\x96\x87"},
        {L"\u00e9", "\xC3\xA9"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"}, // a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
}

TEST(string_util, conversions_stop_at_the_first_zero_and_add_no_terminator) {
    const std::wstring wide(L"ab\0cd", 5);
    const std::string narrow("ab\0cd", 5);
    EXPECT_EQ(WideToUtf8(wide), "ab");
    EXPECT_EQ(WideToAnsi(wide), "ab");
    EXPECT_EQ(Utf8ToWide(narrow), L"ab");
    EXPECT_EQ(AnsiToWide(narrow), L"ab");
    EXPECT_EQ(WideToUtf8(std::wstring(L"\0x", 2)), "");
    EXPECT_EQ(WideToUtf8(L"中").size(), 3u);
}

TEST(string_util, convert_case_changes_only_ascii_letters) {
    const std::string mixed = "AbC-xyz_09\xD6\xD0\xC3\xA9%2F";
    EXPECT_EQ(ConvertCase(true, mixed), "ABC-XYZ_09\xD6\xD0\xC3\xA9%2F");
    EXPECT_EQ(ConvertCase(false, mixed), "abc-xyz_09\xD6\xD0\xC3\xA9%2f");
    EXPECT_EQ(ConvertCase(false, std::string("A\0B", 3)), std::string("a\0b", 3));
    EXPECT_EQ(ConvertCase(true, ""), "");
}

TEST(string_util, split_string_cases) {
    const struct {
        std::wstring text;
        std::wstring separator;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"a.exe|b.exe|c.exe", L"|", {L"a.exe", L"b.exe", L"c.exe"}},
        {L"a||b", L"|", {L"a", L"", L"b"}},
        {L"|a", L"|", {L"", L"a"}},
        {L"a|", L"|", {L"a"}},
        {L"a||", L"|", {L"a", L""}},
        {L"|", L"|", {L""}},
        {L"abc", L"|", {L"abc"}},
        {L"", L"|", {}},
        {L"a<>b<c>d", L"<>", {L"a", L"b<c>d"}},
        {L"a<><>", L"<>", {L"a", L""}},
        {L"abc", L"", {L"abc"}},
        {L"", L"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> out{L"stale"};
        SplitString(c.text, out, c.separator);
        EXPECT_EQ(out, c.pieces) << "text \"" << WideToUtf8(c.text) << "\" separator \"" << WideToUtf8(c.separator)
                                 << "\"";
    }
}

TEST(string_util, trim_chars_cases) {
    const struct {
        std::wstring text;
        const wchar_t* chars;
        std::wstring trimmed;
    } cases[] = {
        {L"  a b  ", L" ", L"a b"},
        {L"    ", L" ", L""},
        {L"", L" ", L""},
        {L"\r\nuser\n", L"\r\n", L"user"},
        {L"\tuser\t", L" ", L"\tuser\t"},
        {L"xyx", L"xy", L""},
        {L"abc", L"", L"abc"},
        {L" abc ", nullptr, L" abc "},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        TrimChars(text, c.chars);
        EXPECT_EQ(text, c.trimmed) << "text \"" << WideToUtf8(c.text) << "\"";
    }
}

} // namespace
