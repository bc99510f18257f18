/*
 * Checks the scroll bar: its defaults and attributes, how range, unit and position constrain each
 * other, and how the two buttons, the track and the thumb are laid out from the bar's length. It
 * also covers how presses, drags, hover, disabling and painting act on those parts. Layout and
 * state are read back through the part rectangles and state flags. Interaction goes through a real
 * window in BarInWindow, while the timer ticks for button repeat and thumb drag are delivered by
 * hand through Tick. Scroll notifications are queued, so BarInWindow::Scrolls pumps pending
 * messages before filtering what the listener saw.
 */
#include "uilib/core/UIScrollBar.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Builds an event for the repeat timer and hands it straight to the bar count times; both button
// auto-repeat and thumb drag move the position only on these ticks.
void Tick(CScrollBarUI* bar, int count = 1) {
    for (int i = 0; i < count; ++i) {
        ControlEvent event;
        event.type = EventTimer;
        event.sender = bar;
        event.wParam = CScrollBarUI::kRepeatTimerId;
        bar->HandleEvent(event);
    }
}

// A vertical bar of its own at (0, 0, 16, 116) in a window: buttons (0,0)-(16,16) and (0,100)-(16,116), a track
// of 84 and, with range 100, a thumb 45 long.
struct BarInWindow {
    // With length 116 and a track of 84, the thumb is 116 x 84 / (116 + 100) = 45.1, rounded down
    // to 45, the same rule the layout cases and the fill-colour test follow.
    BarInWindow() : bar(new CScrollBarUI) { tree.Place(bar, RECT{0, 0, 16, 116}); }

    std::vector<SeenNotification> Scrolls() {
        // The bar posts its notifications, so pending messages must be pumped before the
        // listener's record is complete.
        PumpPending();
        std::vector<SeenNotification> scrolls;
        for (const SeenNotification& seen : tree.listener.seen) {
            if (seen.type == L"scroll")
                scrolls.push_back(seen);
        }
        return scrolls;
    }

    WindowTree tree{200, 150};
    CScrollBarUI* bar;
};

} // namespace

TEST(ScrollBar, a_new_bar_and_its_attributes) {
    CScrollBarUI bar;
    EXPECT_FALSE(bar.IsHorizontal());
    // A vertical bar takes a fixed width of 16 and leaves its height free; the horizontal case
    // below swaps the two.
    EXPECT_EQ(16, bar.GetFixedWidth());
    EXPECT_EQ(0, bar.GetFixedHeight());
    EXPECT_EQ(100, bar.GetScrollRange());
    EXPECT_EQ(0, bar.GetScrollPos());
    EXPECT_EQ(8, bar.GetLineSize());
    EXPECT_EQ(1, bar.GetScrollUnit());
    EXPECT_STREQ(L"ScrollBar", bar.GetTypeName());
    EXPECT_EQ(&bar, bar.AsInterface(L"ScrollBar"));
    EXPECT_EQ(&bar, bar.AsInterface(L"Control"));

    // linesize is negative and is not applied, and scrollunit comes after value in the list, so
    // the position is not rounded to the unit.
    bar.SetAttributeList(L"hor=\"true\" range=\"300\" value=\"42\" linesize=\"-3\" scrollunit=\"20\" "
                         L"thumbhotimage=\"t.png\" railpushedimage=\"r.png\" bkdisabledimage=\"b.png\" "
                         L"thumbimage=\"x.png\"");
    EXPECT_TRUE(bar.IsHorizontal());
    EXPECT_EQ(0, bar.GetFixedWidth());
    EXPECT_EQ(16, bar.GetFixedHeight());
    EXPECT_EQ(300, bar.GetScrollRange());
    // Rounded up to the unit only once the unit is set: "value" came first.
    EXPECT_EQ(42, bar.GetScrollPos());
    // While the unit is 20 the line size reads 20 rather than the default 8; with the unit back at
    // 1 it reads 8 again.
    EXPECT_EQ(20, bar.GetLineSize());
    EXPECT_TRUE(bar.GetImage(ScrollBarThumb, ScrollBarHot) == L"t.png");
    EXPECT_TRUE(bar.GetImage(ScrollBarRail, ScrollBarPushed) == L"r.png");
    EXPECT_TRUE(bar.GetImage(ScrollBarBackground, ScrollBarDisabled) == L"b.png");
    // Not an image attribute of the bar: kept as a custom attribute.
    EXPECT_STREQ(L"x.png", bar.GetCustomAttribute(L"thumbimage"));
    bar.SetScrollUnit(1);
    EXPECT_EQ(8, bar.GetLineSize());
    bar.SetHorizontal(false);
    EXPECT_EQ(16, bar.GetFixedWidth());
    EXPECT_EQ(0, bar.GetFixedHeight());
    // A thickness already set for the new axis is kept.
    CScrollBarUI thick;
    thick.SetFixedHeight(12);
    thick.SetHorizontal(true);
    // The height of 12 set before the switch is kept rather than replaced by 16, and the width of
    // 16 from the vertical default is left as it was.
    EXPECT_EQ(12, thick.GetFixedHeight());
    EXPECT_EQ(16, thick.GetFixedWidth());
}

TEST(ScrollBar, positions_are_rounded_to_the_unit_and_clamped_to_the_range) {
    struct Case {
        int unit;
        int range;
        int requested;
        int expected;
    };
    // Requests are rounded up to a multiple of the unit, then clamped to 0..range. With unit 10,
    // 11 becomes 20, while 94 rounds to 100 and is clamped to the range of 95; a unit of 0 leaves
    // 33 unrounded.
    const Case cases[] = {
        {10, 100, 11, 20}, {10, 95, 94, 95}, {10, 100, 100, 100}, {1, 100, -7, 0}, {1, 100, 250, 100}, {0, 50, 33, 33},
    };
    for (const Case& row : cases) {
        CScrollBarUI bar;
        // The range is set before the unit and the position, so each row is clamped against its
        // own range.
        bar.SetScrollRange(row.range);
        bar.SetScrollUnit(row.unit);
        bar.SetScrollPos(row.requested, false);
        EXPECT_EQ(row.expected, bar.GetScrollPos()) << row.unit << " " << row.range << " " << row.requested;
    }
    CScrollBarUI bar;
    bar.SetScrollPos(60, false);
    // Shrinking the range below the position pulls the position down to 40; a negative range is
    // stored as 0, and the position follows it to 0.
    bar.SetScrollRange(40);
    EXPECT_EQ(40, bar.GetScrollPos());
    bar.SetScrollRange(-5);
    EXPECT_EQ(0, bar.GetScrollRange());
    EXPECT_EQ(0, bar.GetScrollPos());
}

TEST(ScrollBar, the_parts_are_laid_out_from_the_length_range_and_position) {
    struct Case {
        const char* what;
        bool horizontal;
        RECT rect;
        int range;
        int position;
        bool button1;
        RECT expectButton1;
        RECT expectButton2;
        RECT expectThumb;
    };
    // Each vertical row uses a 16 x 116 bar with 16 square buttons at the ends, a track from 16 to
    // 100 and a 45 long thumb. That leaves 84 - 45 = 39 of travel, so position 50 of 100 puts the
    // thumb at 16 + 19 = 35, and position 100 at 16 + 39 = 55. Range 10000 gives under one pixel,
    // raised to the thickness 16; range -5 becomes 0, and the thumb fills the track.
    const Case cases[] = {
        {"top", false, {0, 0, 16, 116}, 100, 0, true, {0, 0, 16, 16}, {0, 100, 16, 116}, {0, 16, 16, 61}},
        {"middle", false, {0, 0, 16, 116}, 100, 50, true, {0, 0, 16, 16}, {0, 100, 16, 116}, {0, 35, 16, 80}},
        {"end", false, {0, 0, 16, 116}, 100, 100, true, {0, 0, 16, 16}, {0, 100, 16, 116}, {0, 55, 16, 100}},
        {"no range fills the track",
         false,
         {0, 0, 16, 116},
         -5,
         0,
         true,
         {0, 0, 16, 16},
         {0, 100, 16, 116},
         {0, 16, 16, 100}},
        {"a thumb never shorter than the thickness",
         false,
         {0, 0, 16, 116},
         10000,
         0,
         true,
         {0, 0, 16, 16},
         {0, 100, 16, 116},
         {0, 16, 16, 32}},
        {"no button 1", false, {0, 0, 16, 116}, 0, 0, false, {0, 0, 0, 0}, {0, 100, 16, 116}, {0, 0, 16, 100}},
        {"horizontal",
         true,
         {10, 20, 126, 36},
         100,
         100,
         true,
         {10, 20, 26, 36},
         {110, 20, 126, 36},
         {65, 20, 110, 36}},
        {"no room for a track", true, {0, 0, 20, 16}, 100, 0, true, {0, 0, 10, 16}, {10, 0, 20, 16}, {0, 0, 0, 0}},
    };
    // Without button 1 the track starts at the bar's edge, so range 0 gives a thumb from 0 to 100.
    // A 20 pixel bar is split into two 10 pixel buttons and leaves an empty thumb rectangle.
    for (const Case& row : cases) {
        CScrollBarUI bar;
        bar.SetHorizontal(row.horizontal);
        bar.SetShowButton1(row.button1);
        bar.SetScrollRange(row.range);
        // Range and position are set before SetRect, and the rectangles are read after it, so each
        // one reflects the final range and position.
        bar.SetScrollPos(row.position, false);
        bar.SetRect(row.rect);
        EXPECT_TRUE(SameRect(row.expectButton1, bar.GetButton1Rect()))
            << row.what << " " << ShowRect(bar.GetButton1Rect());
        EXPECT_TRUE(SameRect(row.expectButton2, bar.GetButton2Rect()))
            << row.what << " " << ShowRect(bar.GetButton2Rect());
        EXPECT_TRUE(SameRect(row.expectThumb, bar.GetThumbRect())) << row.what << " " << ShowRect(bar.GetThumbRect());
    }
}

TEST(ScrollBar, holding_a_button_steps_at_once_then_repeats_from_the_sixth_tick) {
    BarInWindow fixture;
    CScrollBarUI* bar = fixture.bar;
    // (8, 108) lies on button 2; the press itself steps forward once, by the line size of 8.
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 108));
    EXPECT_EQ(8, bar->GetScrollPos());
    EXPECT_NE(0u, bar->GetButton2State() & StatePushed);
    std::vector<int> positions;
    for (int tick = 0; tick < 7; ++tick) {
        Tick(bar);
        positions.push_back(bar->GetScrollPos());
    }
    // The first five ticks change nothing; each tick from the sixth adds another 8, giving 16 and
    // then 24.
    EXPECT_EQ((std::vector<int>{8, 8, 8, 8, 8, 16, 24}), positions);
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 108));
    EXPECT_EQ(0u, bar->GetButton2State() & StatePushed);
    // The repeat timer ran from the press to the release.
    EXPECT_FALSE(fixture.tree.manager.KillTimer(bar, CScrollBarUI::kRepeatTimerId));
    // Three changes, one queued notification carrying the last one.
    const std::vector<SeenNotification> scrolls = fixture.Scrolls();
    ASSERT_EQ(1u, scrolls.size());
    EXPECT_EQ(bar, scrolls[0].sender);
    EXPECT_EQ(24u, scrolls[0].wParam);
    // wParam carries the new position, 24, and lParam carries 16, the position before the last
    // step.
    EXPECT_EQ(16, scrolls[0].lParam);

    // Button 1 goes back by the line step.
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 8));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 8));
    // One press on button 1 goes back 8, from 24 to 16.
    EXPECT_EQ(16, bar->GetScrollPos());
}

TEST(ScrollBar, a_press_on_the_track_pages_towards_it) {
    BarInWindow fixture;
    CScrollBarUI* bar = fixture.bar;
    bar->SetScrollRange(1000);
    // With range 1000 the thumb would be under 9 pixels and is raised to 16; at position 500 it
    // sits at 16 + 68 x 500 / 1000 = 50, so it spans 50..66 and y 17 lies on the track above it.
    bar->SetScrollPos(500, false);
    const RECT thumb = bar->GetThumbRect();
    // Below the thumb: forward by the bar's length.
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, thumb.bottom + 1));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, thumb.bottom + 1));
    // One page is the bar's length of 116, so 500 + 116 = 616; the press above the thumb then
    // takes the position back to 500.
    EXPECT_EQ(616, bar->GetScrollPos());
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 17));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 17));
    EXPECT_EQ(500, bar->GetScrollPos());
}

TEST(ScrollBar, dragging_the_thumb_moves_the_position_on_timer_ticks) {
    BarInWindow fixture;
    CScrollBarUI* bar = fixture.bar;
    // Thumb (0,16)-(16,61); the free length is 116 - 45 - 32 = 39.
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 30));
    EXPECT_EQ(StatePushed | StateCaptured, bar->GetThumbState() & (StatePushed | StateCaptured));
    fixture.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(8, 43));
    // A move alone changes nothing; the position follows the pointer only on the next repeat tick.
    EXPECT_EQ(0, bar->GetScrollPos());
    Tick(bar);
    // The pointer moved 13 of the 39 free pixels, and 13 x 100 / 39 = 33.3, rounded down to 33.
    EXPECT_EQ(33, bar->GetScrollPos());
    // Far beyond the end: clamped to the range.
    fixture.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(8, 140));
    Tick(bar);
    EXPECT_EQ(100, bar->GetScrollPos());
    // Back above the anchor: relative to the position where the drag began.
    fixture.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(8, 4));
    Tick(bar);
    // y 4 is 26 pixels above where the drag began, which would go below 0, so the position is
    // clamped to 0.
    EXPECT_EQ(0, bar->GetScrollPos());
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 4));
    EXPECT_EQ(0u, bar->GetThumbState() & (StatePushed | StateCaptured));
}

TEST(ScrollBar, hover_and_disabling) {
    BarInWindow fixture;
    CScrollBarUI* bar = fixture.bar;
    fixture.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(8, 30));
    // Over the thumb, both buttons count as hot along with it. On the bare track at y 80 the thumb
    // is no longer hot, and leaving the bar clears button 1 too.
    EXPECT_NE(0u, bar->GetButton1State() & StateHot);
    EXPECT_NE(0u, bar->GetButton2State() & StateHot);
    EXPECT_NE(0u, bar->GetThumbState() & StateHot);
    fixture.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(8, 80));
    EXPECT_EQ(0u, bar->GetThumbState() & StateHot);
    fixture.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(100, 80));
    EXPECT_EQ(0u, bar->GetButton1State() & StateHot);

    fixture.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(8, 108));
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 108));
    // Disabling in the middle of a press clears every state flag of button 2 and of the thumb at
    // once.
    bar->SetEnabled(false);
    EXPECT_EQ(0u, bar->GetButton2State());
    EXPECT_EQ(0u, bar->GetThumbState());
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 108));
    const int position = bar->GetScrollPos();
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(8, 108));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(8, 108));
    // A press on a disabled bar neither steps the position nor marks button 2 as pushed.
    EXPECT_EQ(position, bar->GetScrollPos());
    EXPECT_EQ(0u, bar->GetButton2State() & StatePushed);
}

TEST(ScrollBar, each_part_paints_the_image_of_its_state) {
    BarInWindow fixture;
    CScrollBarUI* bar = fixture.bar;
    // Each part gets a solid colour, so a sampled pixel tells which image painted it; only button
    // 1 has a disabled image.
    bar->SetAttributeList(L"bknormalimage=\"color='#FF808080'\" button1normalimage=\"color='#FFFF0000'\" "
                          L"button2normalimage=\"color='#FF0000FF'\" thumbnormalimage=\"color='#FF00FF00'\" "
                          L"thumbhotimage=\"color='#FF008000'\" railnormalimage=\"color='#FFFFFF00'\" "
                          L"button1disabledimage=\"color='#FF400000'\"");
    const auto paint = [&](PixelSurface& surface) {
        surface.Fill(0xFFFFFFFF);
        fixture.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    };
    PixelSurface surface(200, 150);
    paint(surface);
    // Thumb (0,16)-(16,61) with its grip, a 16 pixel square, centred at 38: (0,30)-(16,46).
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(8, 8)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(8, 108)));
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(8, 20)));
    // The rail image draws the grip over the thumb, so y 30 and y 45 are yellow while y 20 and y
    // 46 show the green thumb; y 80 is bare track over the grey background.
    EXPECT_EQ(0xFFFF00u, Rgb(surface.At(8, 30)));
    EXPECT_EQ(0xFFFF00u, Rgb(surface.At(8, 45)));
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(8, 46)));
    EXPECT_EQ(0x808080u, Rgb(surface.At(8, 80)));

    fixture.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(8, 20));
    paint(surface);
    // With the pointer over the thumb, the thumb switches to its hot image.
    EXPECT_EQ(0x008000u, Rgb(surface.At(8, 20)));

    // Disabled: button 1 has a disabled image, the others fall back to their normal images.
    bar->SetEnabled(false);
    paint(surface);
    EXPECT_EQ(0x400000u, Rgb(surface.At(8, 8)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(8, 108)));
    // The pointer is still over the thumb, yet its normal green image is drawn while the bar is
    // disabled.
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(8, 20)));

    // Too short for a track: buttons only, no thumb and no grip.
    bar->SetEnabled(true);
    // A 20 pixel bar gives each button 10 pixels, sampled at (8, 5) and (8, 15), and no track, so
    // no green or yellow pixel appears anywhere.
    bar->SetRect(RECT{0, 0, 16, 20});
    paint(surface);
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(8, 5)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(8, 15)));
    EXPECT_EQ(0, CountRgb(surface, 0x00FF00));
    EXPECT_EQ(0, CountRgb(surface, 0xFFFF00));
}

TEST(ScrollBar, fill_colours_paint_the_buttons_and_the_thumb) {
    BarInWindow fixture;
    // The colour values show that a leading space and a missing '#' are both accepted; showbutton2
    // false removes button 2.
    fixture.bar->SetAttributeList(L"button1color=\" #FFFF0000\" button2color=\"#FF0000FF\" thumbcolor=\"FF00FF00\" "
                                  L"showbutton2=\"false\"");
    PixelSurface surface(200, 150);
    fixture.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(8, 8)));
    // Without button 2 the track reaches the bottom: the thumb is 116 x 100 / 216 long and nothing is blue.
    EXPECT_EQ(0, CountRgb(surface, 0x0000FF));
    // 116 x 100 / 216 = 53.7, drawn as 53 rows across the 16 pixel wide bar.
    EXPECT_EQ(16 * 53, CountRgb(surface, 0x00FF00));
}
