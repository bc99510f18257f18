#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIScrollBar.h"

#include "tests/uilib/ControlFixture.h"

#include <gtest/gtest.h>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

CControlUI* Block(int width, int height) {
    auto* block = new CControlUI;
    block->SetFixedWidth(width);
    block->SetFixedHeight(height);
    return block;
}

// Where a child starts along the layout's axis.
LONG Lead(const CControlUI* child, bool vertical) {
    return vertical ? child->GetRect().top : child->GetRect().left;
}

} // namespace

// The layouts and the real scroll bars together: the bar takes the overflow as its range and narrows the
// content, scrolling shifts the children, and a resize along the axis starts again from the top.
TEST(LayoutScrolling, a_linear_layout_hands_its_overflow_to_a_real_bar_and_scrolls_its_children) {
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        WindowTree tree{300, 300};
        CLinearLayoutUI* layout =
            vertical ? static_cast<CLinearLayoutUI*>(new CVerticalLayoutUI) : new CHorizontalLayoutUI;
        tree.Place(layout, RECT{0, 0, 200, 200});
        layout->EnableScrollBar(vertical, !vertical);
        CControlUI* children[3];
        for (CControlUI*& child : children) {
            child = vertical ? Block(0, 100) : Block(100, 0);
            ASSERT_TRUE(layout->Add(child));
        }
        layout->SetRect(RECT{0, 0, 200, 200});

        CScrollBarUI* bar = vertical ? layout->GetVerticalScrollBar() : layout->GetHorizontalScrollBar();
        ASSERT_NE(nullptr, bar);
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_EQ(100, bar->GetScrollRange());
        const RECT content = layout->GetContentRect();
        EXPECT_EQ(200 - (vertical ? bar->GetFixedWidth() : bar->GetFixedHeight()),
                  vertical ? content.right : content.bottom);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(100 * i, Lead(children[i], vertical)) << i;
        // Children fill the content across the axis, never under the bar.
        EXPECT_EQ(vertical ? content.right : content.bottom,
                  vertical ? children[0]->GetRect().right : children[0]->GetRect().bottom);

        layout->SetScrollPos(vertical ? SIZE{0, 60} : SIZE{60, 0}, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(100 * i - 60, Lead(children[i], vertical)) << i;

        layout->SetRect(vertical ? RECT{0, 0, 200, 250} : RECT{0, 0, 250, 200});
        EXPECT_EQ(50, bar->GetScrollRange());
        EXPECT_EQ(0, bar->GetScrollPos());
        EXPECT_EQ(0, Lead(children[0], vertical));

        layout->SetRect(vertical ? RECT{0, 0, 200, 320} : RECT{0, 0, 320, 200});
        EXPECT_FALSE(bar->IsVisible());
        EXPECT_TRUE(SameRect(layout->GetRect(), layout->GetContentRect())) << ShowRect(layout->GetContentRect());
    }
}
