/*
 * Tests the attribute-text parsers. ParseRect reads up to four comma-separated integers into left,
 * top, right and bottom, and ParseSize reads two. ParseColor reads hexadecimal ARGB with or
 * without a leading hash. Missing or null text yields zeros.
 */
#include "uilib/core/UIParse.h"

#include <gtest/gtest.h>

using namespace SkinUI;

TEST(UIParse, number_lists_stop_at_the_end_of_the_text) {
    struct Row {
        const wchar_t* text;
        RECT expected;
    };
    // The text after each NUL stands for whatever memory follows a short value; it must never be read.
    const wchar_t shortPair[] = L"10,20\0"
                                L"99,98";
    const wchar_t justOne[] = L"7\0"
                              L"1,2,3";
    // A space after a comma is skipped, but one before it breaks the pairing: in "1 ,2,3,4" the
    // second field reads as 0, and 2 and 3 fill right and bottom.
    const Row rows[] = {
        {L"1,2,3,4", {1, 2, 3, 4}},  {L"-5, 6,7,8", {-5, 6, 7, 8}}, {L"1 ,2,3,4", {1, 0, 2, 3}},
        {shortPair, {10, 20, 0, 0}}, {justOne, {7, 0, 0, 0}},       {L"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},     {L"1,2,", {1, 2, 0, 0}},
    };
    for (const Row& row : rows) {
        const RECT rect = ParseRect(row.text);
        EXPECT_EQ(row.expected.left, rect.left) << (row.text ? row.text : L"(null)");
        EXPECT_EQ(row.expected.top, rect.top);
        EXPECT_EQ(row.expected.right, rect.right);
        EXPECT_EQ(row.expected.bottom, rect.bottom);
    }
    const SIZE size = ParseSize(L"320,240");
    EXPECT_EQ(320, size.cx);
    EXPECT_EQ(240, size.cy);
}

TEST(UIParse, colours_are_hexadecimal_with_an_optional_hash) {
    EXPECT_EQ(0xFF112233u, ParseColor(L"#FF112233"));
    EXPECT_EQ(0x80FF0000u, ParseColor(L"80ff0000"));
    EXPECT_EQ(0u, ParseColor(nullptr));
}
