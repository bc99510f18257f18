/*
 * Tests the progress bar and the slider, which also answers as a Progress. The bar paints its
 * foreground image over a share of its length set by the value within minimum and maximum. That
 * share grows from the left, or from the bottom when the bar is upright, and painting repairs a
 * bad range. The slider turns presses, drags, wheel steps and a lost capture into values. It
 * reports valuechanged on release, on each wheel event, or on every move when immediate, and its
 * thumb image follows the hot and pushed states.
 */
#include "uilib/controls/UIProgress.h"
#include "uilib/controls/UISlider.h"

#include "tests/uilib/ControlFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// kFill has no alpha byte because PixelsOf compares it with the RGB part of each pixel.
constexpr DWORD kFill = 0x00FF00;
constexpr DWORD kBack = 0xFFFFFFFF;

// The bounding box of the pixels of colour rgb; empty when there are none.
RECT PixelsOf(const PixelSurface& surface, DWORD rgb) {
    // The box starts inverted, left at the width and right at 0, so the first match sets all four
    // sides. If nothing matches, the box stays empty and a zero rectangle is returned. A single
    // matching pixel at (3,4) gives 3,4,4,5.
    RECT box = {surface.width(), surface.height(), 0, 0};
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (Rgb(surface.At(x, y)) != rgb)
                continue;
            box.left = (std::min)(box.left, static_cast<LONG>(x));
            box.top = (std::min)(box.top, static_cast<LONG>(y));
            box.right = (std::max)(box.right, static_cast<LONG>(x + 1));
            box.bottom = (std::max)(box.bottom, static_cast<LONG>(y + 1));
        }
    }
    return ::IsRectEmpty(&box) ? RECT{0, 0, 0, 0} : box;
}

// A wParam of 0 steps the value up and 1 steps it down, as the wheel test below shows.
ControlEvent Wheel(CControlUI* control, WPARAM direction) {
    ControlEvent event;
    event.type = EventScrollWheel;
    event.sender = control;
    event.wParam = direction;
    return event;
}

// Counts the valuechanged notifications that the tree's listener recorded.
size_t ValueChanges(const RecordingListener& listener) {
    return SendersOf(listener, L"valuechanged").size();
}

} // namespace

// Traced for a 200-pixel bar: value 20 of 10..40 fills 200 * 10 / 30 = 66 columns after
// truncation. Upright, value 1 of 0..3 leaves an empty top of 200 * 2 / 3 = 133 rows. The range
// 5..5 becomes 5..6 with value 5, so nothing fills. Value 70 above a maximum of 60 drops to 60 and
// fills all.
TEST(Progress, fills_by_value_from_the_left_or_from_the_bottom) {
    struct Case {
        const wchar_t* attributes;
        RECT control;
        RECT filled;
        int value;
        int maximum;
    };
    const Case cases[] = {
        {L"value=\"50\"", {0, 0, 200, 12}, {0, 0, 100, 12}, 50, 100},
        {L"hor=\"false\" value=\"50\"", {0, 0, 12, 200}, {0, 100, 12, 200}, 50, 100},
        {L"min=\"10\" max=\"40\" value=\"20\"", {0, 0, 200, 12}, {0, 0, 66, 12}, 20, 40},
        {L"hor=\"false\" max=\"3\" value=\"1\"", {0, 0, 12, 200}, {0, 133, 12, 200}, 1, 3},
        // Painting repairs an empty range and a value out of range, for good.
        {L"min=\"5\" max=\"5\" value=\"5\"", {0, 0, 200, 12}, {0, 0, 0, 0}, 5, 6},
        {L"value=\"70\" max=\"60\"", {0, 0, 200, 12}, {0, 0, 200, 12}, 60, 60},
        {L"value=\"0\"", {0, 0, 200, 12}, {0, 0, 0, 0}, 0, 100},
    };
    for (const Case& row : cases) {
        WindowTree tree(200, 200);
        auto* progress = new CProgressUI;
        tree.Place(progress, row.control);
        // Every case gets the same green foreground, so the fill is the only green on the surface.
        progress->SetAttributeList((std::wstring(L"foreimage=\"color='#FF00FF00'\" ") + row.attributes).c_str());
        PixelSurface surface(200, 200, kBack);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        EXPECT_TRUE(SameRect(row.filled, PixelsOf(surface, kFill)))
            << ShowRect(PixelsOf(surface, kFill)) << " in case " << (&row - cases);
        EXPECT_EQ(row.value, progress->GetValue());
        EXPECT_EQ(row.maximum, progress->GetMaximum());
    }
}

// A new bar has height 12 and range 0..100. Setting the bounds does not re-clamp the value, which
// keeps 80 outside them; only the next SetValue clamps.
TEST(Progress, set_value_clamps_and_the_bounds_leave_the_value_alone) {
    CProgressUI progress;
    EXPECT_EQ(12, progress.GetFixedHeight());
    progress.SetValue(150);
    EXPECT_EQ(100, progress.GetValue());
    progress.SetValue(-5);
    EXPECT_EQ(0, progress.GetValue());
    progress.SetValue(80);
    progress.SetMaximum(50);
    progress.SetMinimum(90);
    EXPECT_EQ(80, progress.GetValue());
    // With the minimum above the maximum the minimum wins.
    progress.SetValue(70);
    EXPECT_EQ(90, progress.GetValue());
    EXPECT_STREQ(L"Progress", progress.GetTypeName());
    EXPECT_EQ(&progress, progress.AsInterface(L"Progress"));
    // The bar also answers as a Label.
    EXPECT_EQ(&progress, progress.AsInterface(L"Label"));
}

// The press moves the value straight to the point: (105 - 5) * 100 / 200 = 50, and the drag to 45
// gives 20. Nothing is reported before the release. With immediate notification, the moves to 65
// and 85 add two reports, and the final value is (85 - 5) / 2 = 40.
TEST(Slider, a_press_jumps_at_once_and_the_release_notifies) {
    WindowTree tree(210, 20);
    auto* slider = new CSliderUI;
    // Track from 5 to 205 (half a 10-pixel thumb in from each end of 0..210).
    tree.Place(slider, RECT{0, 0, 210, 20});
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(105, 10));
    EXPECT_EQ(50, slider->GetValue());
    EXPECT_NE(0u, slider->GetState() & StateCaptured);
    EXPECT_EQ(0u, ValueChanges(tree.listener));
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(45, 10));
    EXPECT_EQ(20, slider->GetValue());
    EXPECT_EQ(0u, ValueChanges(tree.listener));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(45, 10));
    EXPECT_EQ(1u, ValueChanges(tree.listener));
    EXPECT_EQ(0u, slider->GetState() & StateCaptured);
    // A release notifies even when nothing changed.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(45, 10));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(45, 10));
    EXPECT_EQ(2u, ValueChanges(tree.listener));
    // Immediate notification reports every move of a drag.
    slider->SetImmediateNotify(true);
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(45, 10));
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(65, 10));
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(85, 10));
    EXPECT_EQ(4u, ValueChanges(tree.listener));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(85, 10));
    EXPECT_EQ(40, slider->GetValue());
}

// Horizontally the value is x - 5 clamped to 0..100, so 6 gives 1 and 104 gives 99. Upright the
// scale runs up as 105 - y, so y 55 gives 50 and y 5 gives 100.
TEST(Slider, the_point_maps_to_a_value_with_half_a_thumb_at_each_end) {
    struct Case {
        bool horizontal;
        int x;
        int y;
        int value;
    };
    // A 110-pixel track with a 10-pixel thumb and the range 0..100.
    const Case cases[] = {
        {true, 0, 5, 0},    {true, 5, 5, 0},     {true, 6, 5, 1},     {true, 55, 5, 50},
        {true, 104, 5, 99}, {true, 105, 5, 100}, {true, 109, 5, 100}, {false, 5, 109, 0},
        {false, 5, 105, 0}, {false, 5, 55, 50},  {false, 5, 5, 100},  {false, 5, 0, 100},
    };
    for (const Case& row : cases) {
        WindowTree tree(120, 120);
        auto* slider = new CSliderUI;
        tree.Place(slider, row.horizontal ? RECT{0, 0, 110, 10} : RECT{0, 0, 10, 110});
        slider->SetHorizontal(row.horizontal);
        // The start value always differs from the expected one, so each case proves that the press
        // moved it.
        slider->SetValue(row.value == 0 ? 30 : 0);
        tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(row.x, row.y));
        tree.Send(WM_LBUTTONUP, 0, ClientPoint(row.x, row.y));
        EXPECT_EQ(row.value, slider->GetValue()) << row.horizontal << " " << row.x << "," << row.y;
    }
}

// Upright the scale runs bottom-up, so y 25 gives 105 - 25 = 80.
TEST(Slider, a_drag_cut_off_by_a_lost_capture_stays_where_it_was_dragged) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        // A 110-pixel track with a 10-pixel thumb and the range 0..100: 50 at 55, 20 (or 80 upright) at 25.
        WindowTree tree(120, 120);
        auto* slider = new CSliderUI;
        tree.Place(slider, horizontal ? RECT{0, 0, 110, 10} : RECT{0, 0, 10, 110});
        slider->SetHorizontal(horizontal);
        tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, horizontal ? ClientPoint(55, 5) : ClientPoint(5, 55));
        tree.Send(WM_MOUSEMOVE, MK_LBUTTON, horizontal ? ClientPoint(25, 5) : ClientPoint(5, 25));
        const int dragged = slider->GetValue();
        ASSERT_EQ(dragged, horizontal ? 20 : 80);

        // Another window takes the mouse, as a menu or a drag would.
        const HWND thief =
            ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, thief);
        ::SetCapture(thief);
        // SetCapture sends WM_CAPTURECHANGED to the window that loses the capture, so these checks
        // can follow at once.
        EXPECT_EQ(dragged, slider->GetValue());
        EXPECT_EQ(0u, slider->GetState() & StateCaptured);
        EXPECT_EQ(1u, ValueChanges(tree.listener)) << "the drag's end is reported";
        ::ReleaseCapture();
        ::DestroyWindow(thief);
    }
}

// From 95 with step 7, the first forward step clamps to 100, the second stays at 100, and one
// backward step gives 93. Each of the three wheel events reports, changed or not, in both
// orientations.
TEST(Slider, the_wheel_steps_the_value_and_always_notifies) {
    for (const bool horizontal : {true, false}) {
        WindowTree tree;
        auto* slider = new CSliderUI;
        tree.Place(slider, RECT{0, 0, 100, 100});
        slider->SetAttributeList(horizontal ? L"step=\"7\" value=\"95\"" : L"step=\"7\" value=\"95\" hor=\"false\"");
        ControlEvent forward = Wheel(slider, 0);
        slider->HandleEvent(forward);
        EXPECT_EQ(100, slider->GetValue());
        slider->HandleEvent(forward);
        EXPECT_EQ(100, slider->GetValue());
        ControlEvent backward = Wheel(slider, 1);
        slider->HandleEvent(backward);
        EXPECT_EQ(93, slider->GetValue());
        EXPECT_EQ(3u, ValueChanges(tree.listener));
    }
}

// A 10 x 16 thumb at value 50 sits at 50 * (110 - 10) / 100 = 50 across and (20 - 16) / 2 = 2
// down. Hovering at x 20, off the thumb, still makes the slider hot and shows the hot thumb image.
// A press on the thumb shows the pushed image.
TEST(Slider, the_thumb_shows_its_state_image_and_the_hand_only_over_itself) {
    WindowTree tree(110, 20);
    auto* slider = new CSliderUI;
    tree.Place(slider, RECT{0, 0, 110, 20});
    slider->SetAttributeList(L"thumbsize=\"10,16\" value=\"50\" thumbimage=\"color='#FF0000FF'\" "
                             L"thumbhotimage=\"color='#FFFF0000'\" thumbpushedimage=\"color='#FF00FF00'\"");
    EXPECT_TRUE(SameRect(RECT{50, 2, 60, 18}, slider->GetThumbRect())) << ShowRect(slider->GetThumbRect());
    const auto paintedThumb = [&](DWORD rgb) {
        PixelSurface surface(110, 20, kBack);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        return PixelsOf(surface, rgb);
    };
    EXPECT_TRUE(SameRect(RECT{50, 2, 60, 18}, paintedThumb(0x0000FF)));
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(20, 10));
    EXPECT_NE(0u, slider->GetState() & StateHot);
    EXPECT_TRUE(SameRect(RECT{50, 2, 60, 18}, paintedThumb(0xFF0000)));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(55, 10));
    EXPECT_TRUE(SameRect(RECT{50, 2, 60, 18}, paintedThumb(0x00FF00)));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(55, 10));

    // The hand cursor is set only while the point lies within the thumb rectangle; elsewhere on
    // the slider the arrow is set.
    ControlEvent cursor;
    cursor.type = EventSetCursor;
    cursor.point = POINT{55, 10};
    slider->HandleEvent(cursor);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor());
    cursor.point = POINT{20, 10};
    slider->HandleEvent(cursor);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    const size_t changes = ValueChanges(tree.listener);
    // Disabling clears every state bit and input flag, so the cursor no longer changes over the
    // thumb.
    slider->SetEnabled(false);
    EXPECT_EQ(0u, slider->GetState());
    EXPECT_EQ(0u, slider->GetInputFlags());
    cursor.point = POINT{55, 10};
    slider->HandleEvent(cursor);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    // A disabled slider ignores presses.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 10));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(5, 10));
    EXPECT_EQ(50, slider->GetValue());
    EXPECT_EQ(changes, ValueChanges(tree.listener));
}

// With the minimum equal to the maximum, a press must neither divide by the empty range nor move
// the value off 30.
TEST(Slider, an_empty_range_before_the_first_paint_divides_nothing_by_zero) {
    WindowTree tree(110, 20);
    auto* slider = new CSliderUI;
    tree.Place(slider, RECT{0, 0, 110, 20});
    slider->SetMinimum(30);
    slider->SetMaximum(30);
    // The thumb of an empty range stands at the start until painting repairs the range.
    EXPECT_EQ(0, slider->GetThumbRect().left);
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 10));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(50, 10));
    EXPECT_EQ(30, slider->GetValue());
}

TEST(Slider, reads_its_attributes_and_names_itself) {
    CSliderUI slider;
    // The step's leading space is skipped, and the first thumbsize number, 12, becomes the fixed
    // height.
    slider.SetAttributeList(L"thumbsize=\"12,20\" step=\" -3\" imm=\"true\" min=\"-10\" max=\"10\" value=\"4\"");
    EXPECT_EQ(-3, slider.GetStep());
    EXPECT_TRUE(slider.IsImmediateNotify());
    EXPECT_EQ(-10, slider.GetMinimum());
    EXPECT_EQ(4, slider.GetValue());
    EXPECT_EQ(12, slider.GetFixedHeight());
    EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_CENTER), slider.GetTextStyle());
    EXPECT_STREQ(L"Slider", slider.GetTypeName());
    EXPECT_EQ(&slider, slider.AsInterface(L"Slider"));
    EXPECT_EQ(&slider, slider.AsInterface(L"Progress"));
    EXPECT_EQ(3u, slider.GetInputFlags());
    // Upright, the thumb is centred: (30 - 20) / 2 = 5, so it spans rows 5 to 25.
    slider.SetRect(RECT{0, 0, 112, 30});
    // Thumb 12 x 20 at value 4 of -10..10: left = 100 * 14 / 20.
    EXPECT_TRUE(SameRect(RECT{70, 5, 82, 25}, slider.GetThumbRect())) << ShowRect(slider.GetThumbRect());
}
