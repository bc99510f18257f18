/*
 * Checks CRectangle's union, offset and move to origin and its use as a RECT, and how ResourceRef
 * holds a resource number or a text pointer.
 */
#include "uilib/core/Rectangle.h"
#include "uilib/core/ResourceRef.h"

#include <gtest/gtest.h>

using SkinUI::CRectangle;
using SkinUI::ResourceRef;

namespace {

// Field-by-field equality, so empty or inverted rectangles compare exactly as written.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(Rectangle, union_takes_each_outer_edge_without_testing_for_emptiness) {
    struct Row {
        RECT first;
        RECT second;
        RECT result;
    };
    // Each result is the minimum of left and top and the maximum of right and bottom, emptiness
    // ignored: with {0, 0, 0, 0} the union of {10, 10, 20, 20} reaches the origin, giving {0, 0,
    // 20, 20}.
    const Row rows[] = {
        {{10, 10, 20, 20}, {0, 0, 0, 0}, {0, 0, 20, 20}},
        {{0, 0, 0, 0}, {5, 6, 7, 8}, {0, 0, 7, 8}},
        {{10, 10, 20, 20}, {12, 12, 15, 15}, {10, 10, 20, 20}},
        {{10, 10, 20, 20}, {-5, 15, 30, 18}, {-5, 10, 30, 20}},
        // An inverted rectangle still counts edge by edge.
        {{10, 10, 20, 20}, {30, 30, 5, 5}, {10, 10, 20, 20}},
    };
    for (const Row& row : rows) {
        CRectangle rect(row.first);
        rect.UnionWith(row.second);
        EXPECT_TRUE(Same(row.result, rect)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(Rectangle, offset_and_move_to_origin_keep_the_size) {
    // Offset moves both corners, {10, 20, 110, 70} by (-15, 5) to {-5, 25, 95, 75}; MoveToOrigin
    // keeps the 100 x 50 size.
    CRectangle rect(10, 20, 110, 70);
    rect.Offset(-15, 5);
    EXPECT_TRUE(Same(RECT{-5, 25, 95, 75}, rect));
    rect.MoveToOrigin();
    EXPECT_TRUE(Same(RECT{0, 0, 100, 50}, rect));
    EXPECT_TRUE(Same(RECT{0, 0, 0, 0}, CRectangle()));
    // Passed wherever the system takes a RECT.
    EXPECT_FALSE(::IsRectEmpty(&rect));
}

TEST(ResourceRef, numbers_below_0x10000_and_texts_share_one_word) {
    // A WORD is held as a number whose resource name equals MAKEINTRESOURCEW of it and which has
    // no text; a string is held as the very pointer given.
    const ResourceRef number(static_cast<WORD>(102));
    EXPECT_TRUE(number.IsNumber());
    EXPECT_EQ(102, number.GetNumber());
    EXPECT_EQ(nullptr, number.GetText());
    EXPECT_EQ(MAKEINTRESOURCEW(102), number.AsResourceName());

    const wchar_t* name = L"main.xml";
    const ResourceRef text(name);
    EXPECT_FALSE(text.IsNumber());
    EXPECT_EQ(name, text.GetText());
    EXPECT_EQ(name, text.AsResourceName());
}
