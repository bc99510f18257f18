/*
 * Checks how a container's scroll bars appear, size themselves and move children as content
 * outgrows a 300 x 200 area. StackLayout lays the children out at their fixed sizes and reports
 * the extent to UpdateScrollBars. The ScrollingWindow fixture places one StackLayout in a
 * WindowTree and reruns its SetRect on demand. A test changes a child's fixed size, calls LayOut,
 * and reads back the bars' visibility, range and position and the child's rectangle. Other tests
 * move the position through line and page steps, keys, the wheel, clicks and drags on a bar, a
 * deferred ScrollToBottom, bars made from attributes, and painting.
 */
#include "uilib/core/UIContainer.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A minimal layout: the visible non-float children stacked top to bottom at their fixed sizes, scrolled by the
// bars, ending as every layout does with UpdateScrollBars.
class StackLayout : public CContainerUI {
public:
    // Counts each pass, then offsets every child by the scroll position, so a position of 50 puts
    // a child's left edge at content.left - 50. The stacked height y - top and the widest child
    // become the content extent for UpdateScrollBars.
    void SetRect(const RECT& rect, bool invalidate = true) override {
        ++passes;
        CContainerUI::SetRect(rect, invalidate);
        const RECT content = GetContentRect();
        const SIZE scrolled = GetScrollPos();
        const LONG left = content.left - scrolled.cx;
        const LONG top = content.top - scrolled.cy;
        LONG y = top;
        int width = 0;
        for (int i = 0; i < GetCount(); ++i) {
            CControlUI* child = GetItemAt(i);
            // Hidden and float children take no space and are not moved; the scrolling test relies
            // on this to show they keep their rectangles.
            if (!child->IsVisible() || child->IsFloat())
                continue;
            child->SetRect(RECT{left, y, left + child->GetFixedWidth(), y + child->GetFixedHeight()}, false);
            y += child->GetFixedHeight();
            width = (std::max)(width, child->GetFixedWidth());
        }
        // The extent is measured from the unscrolled top, so a 500-high child in a 200-high area
        // gives a vertical range of 500 - 200 = 300.
        UpdateScrollBars(content, width, y - top);
    }

    // Tests reset this before a LayOut to count the SetRect calls that one call leads to.
    int passes = 0;
};

// A parent that records the event types that bubble up to it.
class EventSink : public CContainerUI {
public:
    // Records instead of forwarding, so a non-empty list means an event was passed up from a
    // container that names this sink as its parent.
    void OnEvent(ControlEvent& event) override { types.push_back(event.type); }
    std::vector<int> types;
};

// Returns a new control whose fixed size is what StackLayout stacks; the colour lets the paint
// test tell blocks apart.
CControlUI* Block(int width, int height, DWORD color = 0) {
    auto* block = new CControlUI;
    block->SetFixedWidth(width);
    block->SetFixedHeight(height);
    block->SetBkColor(color);
    return block;
}

ControlEvent Key(WORD key) {
    ControlEvent event;
    event.type = EventKeyDown;
    event.keyChar = key;
    return event;
}

// towardUser travels in wParam: the wheel test expects 1 to scroll a line of 8 down or right, 0 up
// or left, and 2 to move nothing.
ControlEvent Wheel(WPARAM towardUser, POINT point) {
    ControlEvent event;
    event.type = EventScrollWheel;
    event.wParam = towardUser;
    event.point = point;
    return event;
}

// Both bars of container at 500 of a range of 1000.
void ScrollBothBarsHalfway(CContainerUI& container) {
    // Leaves room to move either way from 500, so each test reads a step as a difference from 500;
    // both bars must already exist.
    for (CScrollBarUI* bar : {container.GetVerticalScrollBar(), container.GetHorizontalScrollBar()}) {
        bar->SetScrollRange(1000);
        bar->SetScrollPos(500, false);
    }
}

// A 300 x 200 stack in a window, with the bars asked for and one child of the given size.
struct ScrollingWindow {
    // Runs one layout at construction so the bars start in the state the child's size calls for; a
    // 250 x 50 child leaves a horizontal bar hidden.
    ScrollingWindow(bool vertical, bool horizontal, int childWidth, int childHeight) : stack(new StackLayout) {
        tree.Place(stack, RECT{0, 0, 300, 200});
        stack->EnableScrollBar(vertical, horizontal);
        child = Block(childWidth, childHeight);
        (void)stack->Add(child);
        LayOut();
    }

    // Reapplies the stack's current rectangle, which makes StackLayout measure its children and
    // update the bars again without a size change.
    void LayOut() {
        const RECT rect = stack->GetRect();
        stack->SetRect(rect);
    }

    // The size of the stack, so that the window's own layout pass keeps it in place.
    WindowTree tree{300, 200};
    StackLayout* stack;
    CControlUI* child;
};

} // namespace

TEST(ContainerScroll, a_lone_horizontal_bar_is_shown_and_hidden_with_the_content) {
    ScrollingWindow window(false, true, 250, 50);
    CScrollBarUI* bar = window.stack->GetHorizontalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(nullptr, window.stack->GetVerticalScrollBar());
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(window.stack, bar->GetOwner());
    // A new bar is visible until the first layout pass finds that the content fits.
    EXPECT_FALSE(bar->IsVisible());

    // A width of 500 in a 300-wide area gives a range of 500 - 300 = 200. The bar takes the bottom
    // 16 pixels, leaving a content rect 184 high.
    window.child->SetFixedWidth(500);
    window.stack->passes = 0;
    window.LayOut();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(200, bar->GetScrollRange());
    EXPECT_EQ(0, bar->GetScrollPos());
    // The test expects two SetRect passes for this single LayOut call, as the bar appears and the
    // content rect shrinks.
    EXPECT_EQ(2, window.stack->passes);
    EXPECT_TRUE(SameRect(RECT{0, 184, 300, 200}, bar->GetRect())) << ShowRect(bar->GetRect());
    EXPECT_TRUE(SameRect(RECT{0, 0, 300, 184}, window.stack->GetContentRect()));

    // There is no vertical bar, so the 30 asked for on that axis is dropped and cy reads 0.
    window.stack->SetScrollPos(SIZE{50, 30}, true);
    EXPECT_EQ(50, window.stack->GetScrollPos().cx);
    EXPECT_EQ(0, window.stack->GetScrollPos().cy);
    EXPECT_EQ(-50, window.child->GetRect().left);
    // The next pass keeps the offset.
    window.LayOut();
    EXPECT_EQ(-50, window.child->GetRect().left);

    // Content that fits again hides the bar and sets its position and range to 0, which puts the
    // child back at the content's left edge.
    window.child->SetFixedWidth(250);
    window.LayOut();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, bar->GetScrollPos());
    EXPECT_EQ(0, bar->GetScrollRange());
    EXPECT_EQ(0, window.child->GetRect().left);
    EXPECT_TRUE(SameRect(RECT{0, 0, 300, 200}, window.stack->GetContentRect()));
}

TEST(ContainerScroll, a_lone_vertical_bar_follows_the_content_height_and_a_resize_resets_it) {
    ScrollingWindow window(true, false, 100, 500);
    CScrollBarUI* bar = window.stack->GetVerticalScrollBar();
    EXPECT_TRUE(bar->IsVisible());
    // 500 - 200 = 300, and the bar is the rightmost 16 pixels of the stack.
    EXPECT_EQ(300, bar->GetScrollRange());
    EXPECT_TRUE(SameRect(RECT{284, 0, 300, 200}, bar->GetRect())) << ShowRect(bar->GetRect());
    window.stack->SetScrollPos(SIZE{0, 120}, false);
    EXPECT_EQ(-120, window.child->GetRect().top);
    // A smaller content lowers the position with the range and lays the children out again.
    window.child->SetFixedHeight(300);
    window.LayOut();
    // 300 - 200 = 100, and the earlier position of 120 is brought down to that range.
    EXPECT_EQ(100, bar->GetScrollRange());
    EXPECT_EQ(100, bar->GetScrollPos());
    EXPECT_EQ(-100, window.child->GetRect().top);
    // A change of height starts from the top.
    window.stack->SetRect(RECT{0, 0, 300, 250});
    // 300 - 250 = 50.
    EXPECT_EQ(50, bar->GetScrollRange());
    EXPECT_EQ(0, bar->GetScrollPos());
    EXPECT_EQ(0, window.child->GetRect().top);
}

TEST(ContainerScroll, showing_the_vertical_bar_narrows_the_area_of_the_horizontal_one) {
    ScrollingWindow window(true, true, 100, 100);
    CScrollBarUI* vertical = window.stack->GetVerticalScrollBar();
    CScrollBarUI* horizontal = window.stack->GetHorizontalScrollBar();
    EXPECT_FALSE(vertical->IsVisible());
    EXPECT_FALSE(horizontal->IsVisible());

    // 290 fits the full width but not the width beside the vertical bar.
    window.child->SetFixedWidth(290);
    window.child->SetFixedHeight(400);
    // 400 > 200 shows the vertical bar, which cuts the width to 284; 290 > 284 then shows the
    // horizontal bar, cutting the height to 184. The ranges are 400 - 184 = 216 and 290 - 284 = 6.
    window.LayOut();
    EXPECT_TRUE(vertical->IsVisible());
    EXPECT_TRUE(horizontal->IsVisible());
    EXPECT_EQ(216, vertical->GetScrollRange());
    EXPECT_EQ(6, horizontal->GetScrollRange());
    EXPECT_TRUE(SameRect(RECT{0, 0, 284, 184}, window.stack->GetContentRect()));
    EXPECT_TRUE(SameRect(RECT{284, 0, 300, 184}, vertical->GetRect())) << ShowRect(vertical->GetRect());
    EXPECT_TRUE(SameRect(RECT{0, 184, 284, 200}, horizontal->GetRect())) << ShowRect(horizontal->GetRect());

    // Both positions are within range, so the 290 x 400 child lands at left -6, top -100, right -6
    // + 290 = 284 and bottom -100 + 400 = 300.
    window.stack->SetScrollPos(SIZE{6, 100}, true);
    EXPECT_TRUE(SameRect(RECT{-6, -100, 284, 300}, window.child->GetRect())) << ShowRect(window.child->GetRect());

    // Back to content that fits: both bars go and the children return.
    window.child->SetFixedWidth(100);
    window.child->SetFixedHeight(100);
    window.LayOut();
    EXPECT_FALSE(vertical->IsVisible());
    EXPECT_FALSE(horizontal->IsVisible());
    EXPECT_TRUE(SameRect(RECT{0, 0, 300, 200}, window.stack->GetContentRect()));
    EXPECT_EQ(0, window.child->GetRect().top);
    EXPECT_EQ(0, window.child->GetRect().left);
}

TEST(ContainerScroll, scrolling_moves_visible_non_float_children_only) {
    ScrollingWindow window(true, false, 100, 500);
    CControlUI* floating = Block(20, 20);
    floating->SetFloat(true);
    CControlUI* hidden = Block(20, 20);
    (void)window.stack->Add(floating);
    (void)window.stack->Add(hidden);
    // Lays out once with all three children visible, then places the float by hand and hides the
    // other, so both hold rectangles that a scroll must leave alone.
    window.LayOut();
    floating->SetRect(RECT{10, 10, 30, 30});
    hidden->SetVisible(false);
    const RECT floatBefore = floating->GetRect();
    const RECT hiddenBefore = hidden->GetRect();
    window.stack->SetScrollPos(SIZE{0, 40}, true);
    EXPECT_EQ(-40, window.child->GetRect().top);
    EXPECT_TRUE(SameRect(floatBefore, floating->GetRect()));
    EXPECT_TRUE(SameRect(hiddenBefore, hidden->GetRect()));
    // Only the bar reports the move.
    PumpPending();
    EXPECT_EQ(std::vector<CControlUI*>{window.stack->GetVerticalScrollBar()},
              SendersOf(window.tree.listener, L"scroll"));
    // Without shown bars nothing scrolls.
    window.stack->GetVerticalScrollBar()->SetVisible(false);
    window.stack->SetScrollPos(SIZE{0, 80}, true);
    EXPECT_EQ(-40, window.child->GetRect().top);
    // With its bar hidden the container reports 0 for both the position and the range.
    EXPECT_EQ(0, window.stack->GetScrollPos().cy);
    EXPECT_EQ(0, window.stack->GetScrollRange().cy);
}

TEST(ContainerScroll, line_and_page_steps) {
    // A line with a manager is the default font's height plus 8, read from a separate tree built
    // only for this.
    const int fontLine = [] {
        WindowTree tree;
        return tree.manager.GetDefaultFontEntry()->metrics.tmHeight + 8;
    }();
    struct Case {
        const char* what;
        bool withManager;
        int verticalUnit;
        int horizontalUnit;
        // A pointer to the member function under test, so one loop drives all eight step methods.
        void (CContainerUI::*step)();
        SIZE moved;
    };
    const Case cases[] = {
        // A step of 8 that the bar's unit of 20 rounds back up: the unit does not replace the step here.
        {"line up without a manager", false, 20, 1, &CContainerUI::LineUp, {0, 0}},
        {"line down without a manager", false, 1, 1, &CContainerUI::LineDown, {0, 8}},
        {"line down with the font", true, 1, 1, &CContainerUI::LineDown, {0, fontLine}},
        {"line up by the unit", true, 20, 1, &CContainerUI::LineUp, {0, -20}},
        {"line right", true, 1, 1, &CContainerUI::LineRight, {8, 0}},
        {"line left by the unit", false, 1, 5, &CContainerUI::LineLeft, {-5, 0}},
        // 300 high, inset 10 and 10, horizontal bar 16: 264; 400 wide, inset 5 and 5, vertical bar 16: 374.
        {"page down", true, 1, 1, &CContainerUI::PageDown, {0, 264}},
        {"page up", false, 1, 1, &CContainerUI::PageUp, {0, -264}},
        {"page right", true, 1, 1, &CContainerUI::PageRight, {374, 0}},
        {"page left", true, 1, 1, &CContainerUI::PageLeft, {-374, 0}},
    };
    for (const Case& row : cases) {
        // A fresh tree for every row; rows without a manager only set the container's rectangle,
        // and their plain line step is 8.
        WindowTree tree(420, 320);
        auto* container = new CContainerUI;
        if (row.withManager)
            tree.Place(container, RECT{0, 0, 400, 300});
        else
            container->SetRect(RECT{0, 0, 400, 300});
        container->SetInset(RECT{5, 10, 5, 10});
        container->EnableScrollBar(true, true);
        // Both bars start at 500 of 1000, so each expected position is 500 plus the row's move.
        ScrollBothBarsHalfway(*container);
        container->GetVerticalScrollBar()->SetScrollUnit(row.verticalUnit);
        container->GetHorizontalScrollBar()->SetScrollUnit(row.horizontalUnit);
        (container->*row.step)();
        EXPECT_EQ(500 + row.moved.cx, container->GetScrollPos().cx) << row.what;
        EXPECT_EQ(500 + row.moved.cy, container->GetScrollPos().cy) << row.what;
        // Only containers that were never placed in the tree are deleted here.
        if (!row.withManager)
            container->DeleteSelf();
    }
}

TEST(ContainerScroll, keys_scroll_the_vertical_bar_or_else_the_horizontal_one) {
    struct Case {
        const char* what;
        bool verticalShown;
        WORD key;
        SIZE expected;
        bool bubbles;
    };
    // Both bars at 500 of 1000; the content area is 284 x 184; the horizontal line step is 8.
    const Case cases[] = {
        {"page down", true, VK_NEXT, {500, 684}, false},
        {"page up", true, VK_PRIOR, {500, 316}, false},
        {"home", true, VK_HOME, {500, 0}, false},
        {"left bubbles", true, VK_LEFT, {500, 500}, true},
        {"right bubbles", true, VK_RIGHT, {500, 500}, true},
        {"other keys bubble", true, 'A', {500, 500}, true},
        {"up scrolls left", false, VK_UP, {492, 0}, false},
        {"down scrolls right", false, VK_DOWN, {508, 0}, false},
        {"page down scrolls a page right", false, VK_NEXT, {800, 0}, false},
        {"end scrolls to the right end", false, VK_END, {1000, 0}, false},
        {"home scrolls to the left end", false, VK_HOME, {0, 0}, false},
    };
    for (const Case& row : cases) {
        // Declared before the container so that it is destroyed after it, since it serves as the
        // container's parent.
        EventSink sink;
        CContainerUI container;
        container.SetRect(RECT{0, 0, 300, 200});
        // Makes the sink the parent without a manager, so events the container passes up land in
        // sink.types.
        container.SetWindowManager(nullptr, &sink, false);
        container.EnableScrollBar(true, true);
        ScrollBothBarsHalfway(container);
        // With the vertical bar shown, a page down moves 500 to 500 + 184 = 684. With it hidden,
        // cy reads 0 and keys move the horizontal bar; the width is then the full 300, so a page
        // right goes from 500 to 800 and End goes to the range end of 1000.
        container.GetVerticalScrollBar()->SetVisible(row.verticalShown);
        ControlEvent event = Key(row.key);
        container.HandleEvent(event);
        EXPECT_EQ(row.expected.cx, container.GetScrollPos().cx) << row.what;
        EXPECT_EQ(row.expected.cy, container.GetScrollPos().cy) << row.what;
        EXPECT_EQ(row.bubbles, !sink.types.empty()) << row.what;
    }
    // Keys reach the base handling (and the parent) while disabled or without keyboard input.
    EventSink sink;
    CContainerUI container;
    container.SetWindowManager(nullptr, &sink, false);
    container.EnableScrollBar(true, false);
    container.GetVerticalScrollBar()->SetScrollRange(100);
    container.SetKeyboardEnabled(false);
    ControlEvent down = Key(VK_DOWN);
    container.HandleEvent(down);
    // The range of 100 leaves room to move, so the 0 shows that the key was not acted on; the only
    // event the parent sees is the key itself.
    EXPECT_EQ(0, container.GetScrollPos().cy);
    EXPECT_EQ(std::vector<int>{EventKeyDown}, sink.types);
}

TEST(ContainerScroll, the_wheel_scrolls_horizontally_over_the_horizontal_bar) {
    struct Case {
        const char* what;
        bool verticalShown;
        WPARAM towardUser;
        POINT point;
        SIZE expected;
    };
    // The horizontal bar lies at (0, 184, 284, 200).
    const Case cases[] = {
        {"over the content: down", true, 1, {50, 50}, {500, 508}},
        {"over the content: up", true, 0, {50, 50}, {500, 492}},
        {"over the horizontal bar", true, 1, {50, 190}, {508, 500}},
        {"only the horizontal bar", false, 0, {50, 50}, {492, 0}},
        {"another direction value", true, 2, {50, 50}, {500, 500}},
    };
    for (const Case& row : cases) {
        CContainerUI container;
        container.SetRect(RECT{0, 0, 300, 200});
        container.EnableScrollBar(true, true);
        ScrollBothBarsHalfway(container);
        // No layout places the bar here, so its rectangle is set by hand; the wheel's point is
        // compared against it.
        container.GetHorizontalScrollBar()->SetRect(RECT{0, 184, 284, 200});
        // The point (50, 190) lies inside that rectangle and scrolls horizontally. With the
        // vertical bar hidden, the wheel moves the horizontal bar from any point and cy reads 0.
        container.GetVerticalScrollBar()->SetVisible(row.verticalShown);
        ControlEvent event = Wheel(row.towardUser, row.point);
        container.HandleEvent(event);
        EXPECT_EQ(row.expected.cx, container.GetScrollPos().cx) << row.what;
        EXPECT_EQ(row.expected.cy, container.GetScrollPos().cy) << row.what;
    }
}

TEST(ContainerScroll, the_bars_buttons_and_thumb_scroll_their_owner) {
    // 1000 high in 200 gives a range of 800, with the bar on the right edge and no horizontal bar.
    ScrollingWindow window(true, false, 100, 1000);
    CScrollBarUI* bar = window.stack->GetVerticalScrollBar();
    ASSERT_TRUE(SameRect(RECT{284, 0, 300, 200}, bar->GetRect()));
    const int line = window.tree.manager.GetDefaultFontEntry()->metrics.tmHeight + 8;
    // The hit test finds the bar over the container's content area.
    window.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(290, 190));
    window.tree.Send(WM_LBUTTONUP, 0, ClientPoint(290, 190));
    EXPECT_EQ(line, bar->GetScrollPos());
    EXPECT_EQ(-line, window.child->GetRect().top);
    // Below the thumb: a page of the content height.
    window.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(290, 170));
    window.tree.Send(WM_LBUTTONUP, 0, ClientPoint(290, 170));
    EXPECT_EQ(line + 200, bar->GetScrollPos());
    // A drag sets the owner's position on the next tick: the free length is 200 - 32 - thumb.
    const RECT thumb = bar->GetThumbRect();
    const int free = 200 - 32 - (thumb.bottom - thumb.top);
    const int start = bar->GetScrollPos();
    window.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(290, thumb.top + 2));
    window.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(290, thumb.top + 2 + 20));
    ControlEvent tick;
    tick.type = EventTimer;
    tick.wParam = CScrollBarUI::kRepeatTimerId;
    // The tick is handed straight to the bar with its repeat timer id, so the drag is applied
    // without waiting for a real timer.
    bar->HandleEvent(tick);
    window.tree.Send(WM_LBUTTONUP, 0, ClientPoint(290, thumb.top + 22));
    // The 20-pixel drag maps onto the range in proportion: 20 * 800 / free in integer arithmetic,
    // added to the start position.
    EXPECT_EQ(start + 20 * 800 / free, bar->GetScrollPos());
    EXPECT_EQ(-bar->GetScrollPos(), window.child->GetRect().top);
}

TEST(ContainerScroll, scroll_to_bottom_waits_for_the_next_paint_and_leaves_no_entry_behind) {
    ScrollingWindow window(true, false, 100, 100);
    for (int i = 0; i < 5; ++i)
        (void)window.stack->Add(Block(100, 100));
    // Called twice in the same turn, before the layout pass that sets the range.
    window.stack->ScrollToBottom();
    window.stack->ScrollToBottom();
    // Nothing moves until the tree lays out. Six 100-high blocks give 600 - 200 = 400, and the
    // position goes to that end.
    EXPECT_EQ(0, window.stack->GetScrollPos().cy);
    window.tree.LayOut();
    CScrollBarUI* bar = window.stack->GetVerticalScrollBar();
    EXPECT_EQ(400, bar->GetScrollRange());
    EXPECT_EQ(400, bar->GetScrollPos());
    // A false return means no post-paint entry for the stack is left queued once the two requests
    // are served.
    EXPECT_TRUE(window.tree.manager.RemovePostPaint(window.stack) == false);

    // Pending requests of a container that leaves the tree must not outlive it, whether it is deleted at once or
    // late.
    for (const bool delayed : {false, true}) {
        auto* doomed = new StackLayout;
        window.tree.Place(doomed, RECT{0, 0, 50, 50});
        doomed->ScrollToBottom();
        doomed->ScrollToBottom();
        // Runs once with immediate and once with delayed destruction; PumpPending lets a delayed
        // delete happen before the queue is checked.
        window.tree.root->SetDelayedDestroy(delayed);
        EXPECT_TRUE(window.tree.root->Remove(doomed));
        PumpPending();
        window.tree.LayOut();
        EXPECT_FALSE(window.tree.manager.RemovePostPaint(doomed));
    }
}

TEST(ContainerScroll, bars_from_attributes_take_the_default_and_the_style_attributes) {
    WindowTree tree;
    // Default attributes registered by class name; the bars created below pick them up.
    tree.manager.AddDefaultAttributes(L"VScrollBar", L"linesize=\"3\" scrollunit=\"7\"", false);
    tree.manager.AddDefaultAttributes(L"HScrollBar", L"height=\"9\"", false);
    auto* container = new CContainerUI;
    tree.Place(container, RECT{0, 0, 100, 100});
    // The style on its own creates no bar; the bars appear only once vscrollbar and hscrollbar are
    // set.
    container->SetAttribute(L"vscrollbarstyle", L"linesize=\"5\"");
    EXPECT_EQ(nullptr, container->GetVerticalScrollBar());
    container->SetAttributeList(L"vscrollbar=\"true\" hscrollbar=\"true\"");
    CScrollBarUI* vertical = container->GetVerticalScrollBar();
    CScrollBarUI* horizontal = container->GetHorizontalScrollBar();
    ASSERT_NE(nullptr, vertical);
    ASSERT_NE(nullptr, horizontal);
    // The unit comes from the default's 7. The line size also reads 7, neither the 3 nor the 5
    // that were given.
    EXPECT_EQ(7, vertical->GetScrollUnit());
    EXPECT_EQ(7, vertical->GetLineSize());
    EXPECT_EQ(9, horizontal->GetFixedHeight());
    EXPECT_EQ(0, vertical->GetScrollRange());
    // Replacing the style with a unit of 1 leaves the line size at the default's 3.
    container->SetAttribute(L"vscrollbarstyle", L"scrollunit=\"1\"");
    EXPECT_EQ(3, vertical->GetLineSize());
    // The bars follow the container's mouse flag and are found by the hit test.
    container->SetMouseEnabled(false);
    EXPECT_FALSE(vertical->IsMouseEnabled());
    EXPECT_FALSE(horizontal->IsMouseEnabled());
    // Turning the horizontal bar off removes it and keeps the same vertical bar.
    container->SetAttribute(L"hscrollbar", L"false");
    EXPECT_EQ(nullptr, container->GetHorizontalScrollBar());
    EXPECT_EQ(vertical, container->GetVerticalScrollBar());
}

TEST(ContainerScroll, the_bar_paints_over_the_content_and_children_paint_scrolled) {
    // The children are as wide as the container: the bar covers their right edge.
    ScrollingWindow window(true, false, 300, 100);
    // Red first block 100 high, blue 300-high block below it, green bar, so each sampled pixel
    // shows which of them painted there.
    window.child->SetBkColor(0xFFFF0000);
    (void)window.stack->Add(Block(300, 300, 0xFF0000FF));
    window.stack->GetVerticalScrollBar()->SetAttribute(L"bknormalimage", L"color='#FF00FF00'");
    window.LayOut();
    ASSERT_TRUE(window.stack->GetVerticalScrollBar()->IsVisible());
    PixelSurface surface(300, 200);
    window.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // (100, 50) is in the red block, (100, 150) in the blue one, and (292, 100) inside the bar's
    // columns 284 to 300, where green shows over the children.
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(100, 50)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(100, 150)));
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(292, 100)));
    // After a scroll of 100 the blue block starts at y 0; column 283 is the last one left of the
    // bar.
    window.stack->SetScrollPos(SIZE{0, 100}, true);
    // Clearing to white keeps pixels from the first paint from satisfying the checks that follow.
    surface.Fill(0xFFFFFFFF);
    window.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(100, 0)));
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(292, 100)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(283, 100)));
}
