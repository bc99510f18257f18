/*
 * Tests CWideString, a wide-character string that keeps short text in a buffer inside the object
 * and longer text in storage outside it. The tests cover the switch between the two storages in
 * both directions and null or over-long inputs. They also cover source text that points into the
 * string's own buffer, replacement, slicing and search with clamped positions, exact and
 * case-insensitive comparison, and formatting of output of any length.
 */
#include "uilib/core/WideString.h"

#include <gtest/gtest.h>

#include <string>

using SkinUI::CWideString;

namespace {

// Compares addresses: a data pointer within the object's own sizeof(s) bytes means the characters
// sit in the inline buffer, anything else means outside storage.
bool IsInline(const CWideString& s) {
    const auto* data = reinterpret_cast<const char*>(s.GetData());
    const auto* object = reinterpret_cast<const char*>(&s);
    return data >= object && data < object + sizeof(s);
}

// Builds count copies of letter; count is cast to size_t, so a negative count would not give an
// empty string.
std::wstring Letters(int count, wchar_t letter = L'x') {
    return std::wstring(static_cast<size_t>(count), letter);
}

} // namespace

TEST(WideString, storage_moves_between_inline_buffer_and_heap_at_63_characters) {
    CWideString s;
    EXPECT_TRUE(IsInline(s));
    EXPECT_TRUE(s.IsEmpty());
    // Assign returns the new length; 62 characters is the longest text kept inline and 63 the
    // shortest moved out.
    EXPECT_EQ(62, s.Assign(Letters(62).c_str()));
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(63, s.Assign(Letters(63).c_str()));
    EXPECT_FALSE(IsInline(s));
    EXPECT_EQ(Letters(63), s.GetData());
    // Assigning shorter text brings the string back inline instead of keeping the outside storage.
    EXPECT_EQ(10, s.Assign(Letters(10, L'y').c_str()));
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(Letters(10, L'y'), s.GetData());

    CWideString copy(Letters(100).c_str());
    // A copy of a 100-character string also uses outside storage and holds the same text.
    CWideString other(copy);
    EXPECT_FALSE(IsInline(other));
    EXPECT_EQ(Letters(100), other.GetData());
    // Empty returns the string to inline storage with length 0.
    other.Empty();
    EXPECT_TRUE(IsInline(other));
    EXPECT_EQ(0, other.GetLength());
}

TEST(WideString, construction_and_assignment_take_lengths_and_null_texts) {
    EXPECT_EQ(std::wstring(L""), CWideString(nullptr).GetData());
    // The length caps how many characters are taken: 3 from "abcdef" gives "abc", while 10 from
    // "ab" stops at its terminator and gives "ab".
    EXPECT_EQ(std::wstring(L"abc"), CWideString(L"abcdef", 3).GetData());
    EXPECT_EQ(std::wstring(L"ab"), CWideString(L"ab", 10).GetData());
    CWideString s(L"text");
    // Assigning a null pointer empties the string and appending one changes nothing, so only the
    // appended 'z' remains.
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s += static_cast<const wchar_t*>(nullptr);
    s += L'z';
    EXPECT_EQ(std::wstring(L"z"), s.GetData());
}

TEST(WideString, append_keeps_content_across_the_move_to_the_heap) {
    // The 60 inline characters plus 5 appended make 65, past the inline limit, so Append has to
    // carry the first 60 into the new storage.
    CWideString s(Letters(60, L'a').c_str());
    s.Append(L"bcdef");
    EXPECT_FALSE(IsInline(s));
    EXPECT_EQ(Letters(60, L'a') + L"bcdef", s.GetData());
    s += CWideString(L"!");
    // 65 characters plus the single "!" make 66.
    EXPECT_EQ(66, s.GetLength());
    EXPECT_EQ(std::wstring(L"12"), (CWideString(L"1") + L"2").GetData());
}

TEST(WideString, texts_taken_from_the_string_itself_survive_reallocation) {
    CWideString s(Letters(70, L'q').c_str());
    // The source points into s itself, and appending 70 to 70 grows the string to 140, so the
    // source text has to stay readable while the storage changes.
    s += s.GetData();
    EXPECT_EQ(Letters(140, L'q'), s.GetData());
    // Starting 100 characters into 140 leaves the last 40, which fits inline again, so the source
    // lives in the buffer being given up.
    s.Assign(s.GetData() + 100);
    EXPECT_EQ(Letters(40, L'q'), s.GetData());
    CWideString t(L"abcabc");
    t = t.GetData() + 3;
    EXPECT_EQ(std::wstring(L"abc"), t.GetData());
    CWideString u(L"xyz");
    // The search text is the string's own buffer, which the replacement overwrites; it still
    // counts one match.
    EXPECT_EQ(1, u.Replace(u.GetData(), L"new"));
    EXPECT_EQ(std::wstring(L"new"), u.GetData());
}

TEST(WideString, replace_never_searches_inserted_text_and_refuses_an_empty_search) {
    struct Row {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        int count;
        const wchar_t* result;
    };
    // "aaa" with "a" to "aa" gives 3 replacements, not an endless run, because the scan resumes
    // after each inserted text; an empty or null search replaces nothing and returns 0; an empty
    // replacement deletes each match.
    const Row rows[] = {
        {L"aaa", L"a", L"aa", 3, L"aaaaaa"}, {L"abc", L"x", L"y", 0, L"abc"},
        {L"abc", L"", L"z", 0, L"abc"},      {L"abc", nullptr, L"z", 0, L"abc"},
        {L"a.b.c", L".", L"", 2, L"abc"},    {L"<n>x<n>", L"<n>", L"\r\n", 2, L"\r\nx\r\n"},
    };
    for (const Row& row : rows) {
        CWideString s(row.text);
        EXPECT_EQ(row.count, s.Replace(row.from, row.to)) << row.text;
        EXPECT_EQ(std::wstring(row.result), s.GetData()) << row.text;
    }
}

TEST(WideString, slicing_and_searching_clamp_to_the_text) {
    const CWideString abc(L"abc");
    // Mid and Left clamp start and count to the text: start 5 of 3 gives empty, count 10 from 1
    // gives the remaining 2, and a negative Left count gives empty.
    EXPECT_EQ(std::wstring(L"c"), abc.Mid(2).GetData());
    EXPECT_EQ(std::wstring(L""), abc.Mid(5).GetData());
    EXPECT_EQ(std::wstring(L"b"), abc.Mid(1, 1).GetData());
    EXPECT_EQ(std::wstring(L"bc"), abc.Mid(1, 10).GetData());
    EXPECT_EQ(std::wstring(L"abc"), abc.Left(10).GetData());
    EXPECT_EQ(std::wstring(L""), abc.Left(-1).GetData());
    EXPECT_EQ(-1, abc.Find(L'x', 3));
    EXPECT_EQ(-1, abc.Find(L'a', 3));
    EXPECT_EQ(2, abc.Find(L'c'));
    EXPECT_EQ(2, abc.Find(L'c', 1));
    // An empty search matches at the end position 3 but not past it at 4.
    EXPECT_EQ(3, abc.FindText(L"", 3));
    EXPECT_EQ(-1, abc.FindText(L"", 4));
    EXPECT_EQ(1, abc.FindText(L"bc"));
    // "ab" occurs only at 0, so a search starting at 1 finds nothing.
    EXPECT_EQ(-1, abc.FindText(L"ab", 1));
    EXPECT_EQ(L'b', abc.GetAt(1));
}

TEST(WideString, comparisons_are_exact_or_case_insensitive) {
    const CWideString click(L"click");
    EXPECT_TRUE(click == L"click");
    // == compares the whole text exactly, so a case change or a trailing space makes it false;
    // CompareNoCase ignores case and places a prefix before the longer text.
    EXPECT_FALSE(click == L"Click");
    EXPECT_FALSE(click == L"click ");
    EXPECT_EQ(0, click.CompareNoCase(L"CLICK"));
    EXPECT_LT(click.CompareNoCase(L"clicks"), 0);
    CWideString mixed(L"MiXeD 12");
    // MakeLower changes only letters and leaves the space and digits as they are.
    mixed.MakeLower();
    EXPECT_EQ(std::wstring(L"mixed 12"), mixed.GetData());
}

TEST(WideString, format_produces_text_of_any_length) {
    CWideString s;
    // Format returns the produced length: "name=42" is 7 characters.
    EXPECT_EQ(7, s.Format(L"%s=%d", L"name", 42));
    EXPECT_EQ(std::wstring(L"name=42"), s.GetData());
    const std::wstring longText = Letters(500, L'w');
    // 1 bracket + 500 letters + 1 bracket + 3 digits = 505 characters, far beyond a small fixed
    // buffer.
    EXPECT_EQ(505, s.Format(L"[%s]%03d", longText.c_str(), 7));
    EXPECT_EQ(L"[" + longText + L"]007", s.GetData());
}

TEST(WideString, format_short_keeps_long_output_whole_instead_of_overrunning) {
    CWideString s;
    // "2024-03-09" is 4 + 1 + 2 + 1 + 2 = 10 characters.
    EXPECT_EQ(10, s.FormatShort(L"%04d-%02d-%02d", 2024, 3, 9));
    EXPECT_EQ(std::wstring(L"2024-03-09"), s.GetData());
    const std::wstring longText = Letters(300, L'k');
    // 300 letters plus two angle brackets give 302, and the whole output is kept rather than cut
    // short.
    EXPECT_EQ(302, s.FormatShort(L"<%s>", longText.c_str()));
    EXPECT_EQ(L"<" + longText + L">", s.GetData());
}
