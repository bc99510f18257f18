/*
 * Checks the horizontal and vertical linear layouts. Geometry tables go through CheckGeometry,
 * which builds a ScrollProbe layout from Kid descriptions, sets its scroll position and range,
 * lays it out once at kOriginX, kOriginY and compares each child's rectangle, the bar area and the
 * required size with the row. Separator tests send synthetic ControlEvents straight to a layout,
 * and drag tables run both orientations through CheckDrag. One test drives a real drag with window
 * messages through a WindowTree, comparing the deferred and immediate modes and the band PostPaint
 * draws.
 */
#include "uilib/core/UILinearLayout.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Where every layout of the geometry tables stands, so that positions relative to it are checked.
constexpr int kOriginX = 10;
constexpr int kOriginY = 20;

// One child of a geometry row.
struct Kid {
    // Each setter returns the Kid itself so a row can chain calls such as Kid().Fixed(0,
    // 30).Max(50, 9999); a zero fixed side leaves that side to the layout, which the stretch rows
    // rely on.
    Kid& Fixed(int width, int height) {
        fixedWidth = width;
        fixedHeight = height;
        return *this;
    }
    Kid& Min(int width, int height) {
        minWidth = width;
        minHeight = height;
        return *this;
    }
    Kid& Max(int width, int height) {
        maxWidth = width;
        maxHeight = height;
        return *this;
    }
    Kid& Pad(int left, int top, int right, int bottom) {
        padding = RECT{left, top, right, bottom};
        return *this;
    }
    Kid& Hidden() {
        hidden = true;
        return *this;
    }
    // A float child at (x, y) relative to the layout, width x height.
    Kid& Float(int x, int y, int width, int height) {
        isFloat = true;
        position = POINT{x, y};
        // A float child also gets a fixed size, so it ends at position plus size: Float(3, 4, 20,
        // 10) expects {3, 4, 23, 14}.
        return Fixed(width, height);
    }
    // Allocates a new control with every field applied, visible unless Hidden was called;
    // CheckGeometry then adds it to the layout.
    CControlUI* Make() const {
        auto* control = new CControlUI;
        control->SetFixedWidth(fixedWidth);
        control->SetFixedHeight(fixedHeight);
        control->SetMinWidth(minWidth);
        control->SetMinHeight(minHeight);
        control->SetMaxWidth(maxWidth);
        control->SetMaxHeight(maxHeight);
        control->SetPadding(padding);
        control->SetFloat(isFloat);
        control->SetFixedPosition(position.x, position.y);
        control->SetVisible(!hidden);
        return control;
    }

    int fixedWidth = 0;
    int fixedHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    // The 9999 maxima never bind in these rows, so they act as no limit.
    int maxWidth = 9999;
    int maxHeight = 9999;
    RECT padding = {0, 0, 0, 0};
    bool hidden = false;
    bool isFloat = false;
    POINT position = {0, 0};
};

// One table row for CheckGeometry; expected holds one rectangle per kid, in the same order.
struct GeometryRow {
    const char* name;
    SIZE size;
    RECT inset;
    int childPadding;
    // Child align of a vertical layout, child vertical align of a horizontal one.
    int align;
    SIZE scrollPos;
    SIZE scrollRange;
    std::vector<Kid> kids;
    // Relative to the layout's top-left corner; a hidden child is never placed and keeps an empty rectangle.
    std::vector<RECT> expected;
    SIZE required;
};

// Rows pass 4 for centred and 8 for bottom to a horizontal layout, and 1 for centred and 2 for
// right to a vertical one, as their names say.
template <class Layout> void CheckGeometry(const GeometryRow& row) {
    SCOPED_TRACE(row.name);
    ScrollProbe<Layout> layout;
    layout.SetInset(row.inset);
    layout.SetChildPadding(row.childPadding);
    if (layout.GetTypeName() == std::wstring(L"VerticalLayout"))
        layout.SetChildAlign(row.align);
    else
        layout.SetChildVAlign(row.align);
    // Scroll position and range are set on the probe before the layout runs, so the placement sees
    // them.
    layout.scrollPos = row.scrollPos;
    layout.scrollRange = row.scrollRange;
    std::vector<CControlUI*> children;
    for (const Kid& kid : row.kids) {
        children.push_back(kid.Make());
        // An ASSERT here ends only this helper, not the calling test's loop over rows.
        ASSERT_TRUE(layout.Add(children.back()));
    }
    // A float child is placed against its parent, which a window manager would have set.
    layout.SetWindowManager(nullptr, nullptr, false);
    const RECT placed = {kOriginX, kOriginY, kOriginX + row.size.cx, kOriginY + row.size.cy};
    layout.SetRect(placed, false);
    for (size_t i = 0; i < children.size(); ++i) {
        RECT expected = row.expected[i];
        // Placed and float children alike are shifted to absolute coordinates; a hidden child's
        // empty rectangle is compared unshifted.
        if (!row.kids[i].hidden)
            ::OffsetRect(&expected, kOriginX, kOriginY);
        EXPECT_TRUE(SameRect(expected, children[i]->GetRect()))
            << "child " << i << ": " << ShowRect(children[i]->GetRect()) << " instead of " << ShowRect(expected);
    }
    // The bar area must equal the layout rectangle less its inset, whatever the scroll state.
    const RECT area = {placed.left + row.inset.left, placed.top + row.inset.top, placed.right - row.inset.right,
                       placed.bottom - row.inset.bottom};
    EXPECT_TRUE(SameRect(area, layout.barArea)) << ShowRect(layout.barArea);
    EXPECT_EQ(row.required.cx, layout.required.cx);
    EXPECT_EQ(row.required.cy, layout.required.cy);
}

const RECT kNoInset = {0, 0, 0, 0};
const SIZE kNoScroll = {0, 0};
const RECT kUnplaced = {0, 0, 0, 0};

} // namespace

// In the first row, 400 pixels less the fixed 100 and two gaps of 10 leave 280 for two stretch
// children, 140 each: 0..140, 150..250, 260..400. With 401 the division leaves 281 / 2 = 140
// remainder 1, and the last child takes the extra pixel, ending at 401.
TEST(LinearLayout, horizontal_layout_places_children_left_to_right) {
    // When a minimum of 300 beats the share of 400 / 3 = 133, the next child still gets 133 and
    // the last gets what is left of 400, here nothing, so content ends at 433. Across the axis
    // only children with a fixed size there count toward required, with their padding: 30, and 30
    // + 5 in the bottom row. Centring puts a 30-high child at (100 - 30) / 2 = 35.
    const GeometryRow rows[] = {
        {"stretch children share what the fixed ones leave",
         {400, 50},
         kNoInset,
         10,
         0,
         kNoScroll,
         kNoScroll,
         {Kid(), Kid().Fixed(100, 0), Kid()},
         {{0, 0, 140, 50}, {150, 0, 250, 50}, {260, 0, 400, 50}},
         {400, 0}},
        {"the last stretch child takes the remainder of the division",
         {401, 50},
         kNoInset,
         10,
         0,
         kNoScroll,
         kNoScroll,
         {Kid(), Kid().Fixed(100, 0), Kid()},
         {{0, 0, 140, 50}, {150, 0, 250, 50}, {260, 0, 401, 50}},
         {401, 0}},
        {"a minimum above the share pushes the others past the edge",
         {400, 50},
         kNoInset,
         0,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Min(300, 0), Kid(), Kid()},
         {{0, 0, 300, 50}, {300, 0, 433, 50}, {433, 0, 433, 50}},
         {433, 0}},
        {"maximum width, fixed height, padding and maximum height",
         {300, 100},
         kNoInset,
         0,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(0, 30).Max(50, 9999), Kid().Pad(5, 10, 0, 5).Max(9999, 60)},
         {{0, 0, 50, 30}, {55, 10, 300, 70}},
         {300, 30}},
        {"centred across the axis",
         {100, 100},
         kNoInset,
         0,
         4,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(20, 30)},
         {{0, 35, 20, 65}},
         {20, 30}},
        {"at the bottom above the bottom padding",
         {100, 100},
         kNoInset,
         0,
         8,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(20, 30).Pad(0, 0, 0, 5)},
         {{0, 65, 20, 95}},
         {20, 35}},
        {"inset, a hidden child and a float child",
         {300, 100},
         {5, 6, 7, 8},
         10,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(50, 0), Kid().Hidden(), Kid().Float(3, 4, 20, 10), Kid()},
         {{5, 6, 55, 92}, kUnplaced, {3, 4, 23, 14}, {65, 6, 293, 92}},
         {288, 0}},
        {"fixed children wider than the layout overflow it",
         {300, 50},
         kNoInset,
         0,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(200, 0), Kid().Fixed(150, 0)},
         {{0, 0, 200, 50}, {200, 0, 350, 50}},
         {350, 0}},
        {"scrolled bars shift the children and widen the room",
         {300, 100},
         kNoInset,
         0,
         0,
         {30, 40},
         {200, 100},
         {Kid()},
         {{-30, -40, 470, 160}},
         {500, 0}},
        {"centred in scrolled room",
         {300, 100},
         kNoInset,
         0,
         4,
         {0, 40},
         {0, 100},
         {Kid().Fixed(10, 20)},
         {{0, 50, 10, 70}},
         {10, 20}},
        {"only hidden and float children need no gap",
         {300, 100},
         kNoInset,
         10,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Hidden(), Kid().Float(0, 0, 10, 10)},
         {kUnplaced, {0, 0, 10, 10}},
         {0, 0}},
    };
    // With scroll range (200, 100) and position (30, 40) the child fills 300 + 200 by 100 + 100
    // shifted back by the position, giving -30..470 and -40..160, and required becomes 500.
    // Centring uses the grown height too: (200 - 20) / 2 - 40 = 50. With the inset, the stretch
    // child runs from 55 + 10 = 65 to 300 - 7 = 293, so required is 50 + 10 + 228 = 288.
    for (const GeometryRow& row : rows)
        CheckGeometry<CHorizontalLayoutUI>(row);
}

TEST(LinearLayout, vertical_layout_places_children_top_to_bottom) {
    // Vertical rows mirror the horizontal ones: padding of 5 above and below a fixed 50 puts it at
    // 5..55 and the stretch child at 60..300. A hidden child takes no share, so beside a minimum
    // of 80 the next child gets 100 / 3 = 33, spanning 80..113, and the last gets nothing.
    const GeometryRow rows[] = {
        {"a fixed height with padding, then a stretch child",
         {100, 300},
         kNoInset,
         0,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(0, 50).Pad(0, 5, 0, 5), Kid()},
         {{0, 5, 100, 55}, {0, 60, 100, 300}},
         {0, 300}},
        {"the last stretch child takes the remainder of the division",
         {50, 401},
         kNoInset,
         10,
         0,
         kNoScroll,
         kNoScroll,
         {Kid(), Kid().Fixed(0, 100), Kid()},
         {{0, 0, 50, 140}, {0, 150, 50, 250}, {0, 260, 50, 401}},
         {0, 401}},
        {"centred across the axis",
         {100, 100},
         kNoInset,
         0,
         1,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(30, 20)},
         {{35, 0, 65, 20}},
         {30, 20}},
        {"at the right before the right padding",
         {100, 100},
         kNoInset,
         0,
         2,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(30, 20).Pad(0, 0, 5, 0)},
         {{65, 0, 95, 20}},
         {35, 20}},
        {"a minimum above the share pushes the others past the bottom",
         {100, 100},
         {0, 0, 0, 0},
         0,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Min(0, 80), Kid().Hidden(), Kid(), Kid()},
         {{0, 0, 100, 80}, kUnplaced, {0, 80, 100, 113}, {0, 113, 100, 113}},
         {0, 113}},
        {"inset and a float child",
         {100, 200},
         {5, 6, 7, 8},
         4,
         0,
         kNoScroll,
         kNoScroll,
         {Kid().Fixed(40, 30), Kid().Float(1, 2, 10, 10), Kid().Max(50, 9999)},
         {{5, 6, 45, 36}, {1, 2, 11, 12}, {5, 40, 55, 192}},
         {40, 186}},
        {"scrolled bars shift the children and widen the room",
         {100, 300},
         kNoInset,
         0,
         0,
         {30, 40},
         {200, 100},
         {Kid()},
         {{-30, -40, 270, 360}},
         {0, 400}},
    };
    // In the inset row the stretch child starts 4 below the fixed one, at 40, runs to 200 - 8 =
    // 192 and is capped at width 50; required height 186 is the inner height 192 - 6.
    for (const GeometryRow& row : rows)
        CheckGeometry<CVerticalLayoutUI>(row);
}

TEST(LinearLayout, a_vertical_layout_measures_its_children_and_a_horizontal_one_stretches_them) {
    WindowTree tree(300, 200);
    auto* column = new CVerticalLayoutUI;
    auto* columnButton = new CButtonUI;
    auto* columnRest = new CControlUI;
    auto* row = new CHorizontalLayoutUI;
    auto* rowButton = new CButtonUI;
    (void)column->Add(columnButton);
    (void)column->Add(columnRest);
    (void)row->Add(rowButton);
    tree.Place(column, RECT{0, 0, 100, 200});
    tree.Place(row, RECT{100, 0, 300, 200});
    // A button without a fixed height measures one line of its font plus 8 pixels.
    const int line = tree.manager.GetFontEntry(-1)->metrics.tmHeight + 8;
    // Guards against a zero font height, under which the button checks would prove nothing about
    // measuring.
    ASSERT_GT(line, 8);
    // The button keeps its measured height and the plain control takes the rest of the column,
    // from line to 200.
    EXPECT_TRUE(SameRect(RECT{0, 0, 100, line}, columnButton->GetRect())) << ShowRect(columnButton->GetRect());
    EXPECT_TRUE(SameRect(RECT{0, line, 100, 200}, columnRest->GetRect())) << ShowRect(columnRest->GetRect());
    // Without a fixed width a horizontal layout does not measure: the button takes the whole row.
    EXPECT_TRUE(SameRect(RECT{100, 0, 300, 200}, rowButton->GetRect())) << ShowRect(rowButton->GetRect());
}

// A positive separator width puts the band on the trailing edge, 196..200 for width 4, and a
// negative one on the leading edge; the layout reports input flags 2 only while it has a band and
// is enabled.
TEST(LinearLayout, separator_band_lies_on_the_chosen_edge) {
    CHorizontalLayoutUI row;
    row.SetRect(RECT{0, 0, 200, 100});
    EXPECT_EQ(0u, row.GetInputFlags());
    row.SetAttribute(L"sepwidth", L"4");
    EXPECT_TRUE(SameRect(RECT{196, 0, 200, 100}, row.GetSeparatorRect(false)));
    EXPECT_EQ(2u, row.GetInputFlags());
    row.SetAttribute(L"sepwidth", L"-4");
    EXPECT_TRUE(SameRect(RECT{0, 0, 4, 100}, row.GetSeparatorRect(false)));
    // The horizontal band is not clamped to the layout, the vertical one is.
    row.SetSeparatorWidth(500);
    // 500 pixels back from the right edge at 200 reach -300.
    EXPECT_TRUE(SameRect(RECT{-300, 0, 200, 100}, row.GetSeparatorRect(false)));
    row.SetEnabled(false);
    EXPECT_EQ(0u, row.GetInputFlags());

    CVerticalLayoutUI column;
    column.SetRect(RECT{0, 0, 200, 100});
    column.SetAttribute(L"sepheight", L"500");
    // In a vertical layout 500 of either sign is clamped to the whole 0..100 height.
    EXPECT_TRUE(SameRect(RECT{0, 0, 200, 100}, column.GetSeparatorRect(false)));
    column.SetAttribute(L"sepheight", L"-500");
    EXPECT_TRUE(SameRect(RECT{0, 0, 200, 100}, column.GetSeparatorRect(false)));
    // Each layout knows only its own key.
    column.SetAttribute(L"sepwidth", L"8");
    // The horizontal key is stored as an unknown custom attribute and sets no band.
    EXPECT_NE(nullptr, column.GetCustomAttribute(L"sepwidth"));
    // A new vertical layout with no band reports no input flags.
    EXPECT_EQ(0u, CVerticalLayoutUI().GetInputFlags());
}

namespace {

// One drag of a separator: where the pointer goes along the layout's axis, and the layout's size after each move.
struct DragRow {
    const char* name;
    int separator;
    // The layout's extent along its axis; across it spans 0..100.
    int lead;
    int trail;
    // Where the button goes down; each move pairs a pointer position with the fixed size expected
    // after it, and the released pair is the rectangle's extent after the button comes up.
    int press;
    std::vector<std::pair<int, int>> moves;
    int releasedLead;
    int releasedTrail;
};

ControlEvent AxisEvent(int type, bool vertical, int along) {
    ControlEvent event = {};
    event.type = type;
    event.point = vertical ? POINT{50, along} : POINT{along, 50};
    return event;
}

// The layout's fixed size starts equal to its extent, within limits of 50 and 250; the fixed size
// follows each move while the rectangle waits for the release.
template <class Layout> void CheckDrag(const DragRow& row, bool vertical) {
    SCOPED_TRACE(row.name);
    Layout layout;
    layout.SetRect(vertical ? RECT{0, row.lead, 100, row.trail} : RECT{row.lead, 0, row.trail, 100});
    // A negative number puts the band on the leading edge, so the layout grows as the pointer
    // moves toward lower coordinates.
    layout.SetAttribute(vertical ? L"sepheight" : L"sepwidth", std::to_wstring(row.separator).c_str());
    if (vertical) {
        layout.SetFixedHeight(row.trail - row.lead);
        layout.SetMinHeight(50);
        layout.SetMaxHeight(250);
    } else {
        layout.SetFixedWidth(row.trail - row.lead);
        layout.SetMinWidth(50);
        layout.SetMaxWidth(250);
    }
    ControlEvent press = AxisEvent(EventButtonDown, vertical, row.press);
    layout.HandleEvent(press);
    for (const auto& move : row.moves) {
        ControlEvent event = AxisEvent(EventMouseMove, vertical, move.first);
        layout.HandleEvent(event);
        EXPECT_EQ(move.second, vertical ? layout.GetFixedHeight() : layout.GetFixedWidth()) << "at " << move.first;
    }
    // Deferred: the layout keeps its rectangle until the release.
    EXPECT_EQ(row.trail - row.lead, vertical ? layout.GetHeight() : layout.GetWidth());
    ControlEvent release = AxisEvent(EventButtonUp, vertical, row.moves.back().first);
    layout.HandleEvent(release);
    const RECT released = vertical ? RECT{0, row.releasedLead, 100, row.releasedTrail}
                                   : RECT{row.releasedLead, 0, row.releasedTrail, 100};
    EXPECT_TRUE(SameRect(released, layout.GetRect())) << ShowRect(layout.GetRect());
    // After the release moves no longer drag.
    ControlEvent later = AxisEvent(EventMouseMove, vertical, row.press);
    layout.HandleEvent(later);
    EXPECT_EQ(row.releasedTrail - row.releasedLead, vertical ? layout.GetFixedHeight() : layout.GetFixedWidth());
}

} // namespace

// Each move changes the size by the pointer's travel since the previous move, clamped to 50..250,
// even when that previous move was ignored: 198 to 150 gives 200 - 48 = 152, and 30 to 48 gives 50
// + 18 = 68. With the leading band, 102 to 60 gives 200 + 42 = 242, and the release moves the
// leading edge, giving 250..300. In the last row, 255 to 240 gives 250 - 15 = 235.
TEST(LinearLayout, dragging_the_separator_stays_within_minimum_and_maximum) {
    const DragRow rows[] = {
        {"band at the trailing edge",
         4,
         0,
         200,
         198,
         // To the minimum, past it (ignored), back right while left of the band (ignored), onto the band, then to
         // the maximum and past it.
         {{150, 152}, {20, 50}, {10, 50}, {30, 50}, {48, 68}, {400, 250}, {420, 250}},
         0,
         250},
        {"band at the leading edge",
         -4,
         100,
         300,
         102,
         {{60, 242}, {0, 250}, {-10, 250}, {290, 50}, {295, 50}},
         250,
         300},
        {"a move back while the pointer is beyond the band waits for the pointer",
         4,
         0,
         200,
         199,
         {{260, 250}, {255, 250}, {240, 235}},
         0,
         235},
    };
    // The same table runs along x for a horizontal layout and along y for a vertical one.
    for (const DragRow& row : rows) {
        CheckDrag<CHorizontalLayoutUI>(row, false);
        CheckDrag<CVerticalLayoutUI>(row, true);
    }
}

// The enabled layout is pressed at 100, outside its 196..200 band, and the disabled one at 198, on
// the band; neither resizes on the move.
TEST(LinearLayout, a_press_outside_the_band_or_on_a_disabled_layout_starts_no_drag) {
    for (const bool enabled : {true, false}) {
        CHorizontalLayoutUI row;
        row.SetRect(RECT{0, 0, 200, 100});
        row.SetSeparatorWidth(4);
        row.SetFixedWidth(200);
        row.SetEnabled(enabled);
        ControlEvent press = AxisEvent(EventButtonDown, false, enabled ? 100 : 198);
        row.HandleEvent(press);
        ControlEvent move = AxisEvent(EventMouseMove, false, 150);
        row.HandleEvent(move);
        EXPECT_EQ(200, row.GetFixedWidth());
        EXPECT_TRUE(SameRect(RECT{0, 0, 200, 100}, row.GetRect()));
    }
}

// A band of 6 covers 194..200; the cursor event at 197 sets the vertical resize cursor, while the
// one at 100 leaves the arrow set beforehand.
TEST(LinearLayout, the_band_shows_the_resize_cursor) {
    CVerticalLayoutUI column;
    column.SetRect(RECT{0, 0, 100, 200});
    column.SetSeparatorHeight(6);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ControlEvent outside = AxisEvent(EventSetCursor, true, 100);
    column.HandleEvent(outside);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    ControlEvent inside = AxisEvent(EventSetCursor, true, 197);
    column.HandleEvent(inside);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_SIZENS), ::GetCursor());
}

// The pane's band covers 146..150, so pressing at 148 and moving to 100 asks for 150 - 48 = 102.
// The grey band then covers x = 99 but neither 97 nor the old edge at 146.
TEST(LinearLayout, dragging_a_separator_with_the_mouse_resizes_the_pane) {
    WindowTree tree(300, 100);
    auto* outer = new CHorizontalLayoutUI;
    auto* pane = new CHorizontalLayoutUI;
    auto* rest = new CControlUI;
    pane->SetFixedWidth(150);
    pane->SetMinWidth(50);
    pane->SetSeparatorWidth(4);
    (void)outer->Add(pane);
    (void)outer->Add(rest);
    tree.Place(outer, RECT{0, 0, 300, 100});
    ASSERT_TRUE(SameRect(RECT{150, 0, 300, 100}, rest->GetRect()));

    // Deferred: while dragging, the pane keeps its size and a translucent band marks the new edge.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(148, 50));
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(100, 50));
    EXPECT_EQ(150, pane->GetWidth());
    EXPECT_EQ(102, pane->GetFixedWidth());
    PixelSurface surface(300, 100);
    EXPECT_TRUE(pane->PostPaint(surface.dc(), surface.bounds()));
    EXPECT_LE(ColorDistance(0xFF555555, surface.At(99, 50) | 0xFF000000), 2) << std::hex << surface.At(99, 50);
    EXPECT_EQ(0xFFFFFFFFu, surface.At(97, 50));
    EXPECT_EQ(0xFFFFFFFFu, surface.At(146, 50));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(100, 50));
    // The release applies the width to the pane's rectangle; rest moves only when the tree lays
    // out again.
    EXPECT_TRUE(SameRect(RECT{0, 0, 102, 100}, pane->GetRect()));
    tree.LayOut();
    EXPECT_TRUE(SameRect(RECT{102, 0, 300, 100}, rest->GetRect())) << ShowRect(rest->GetRect());
    // No band once the drag is over.
    surface.Fill(0xFFFFFFFF);
    (void)pane->PostPaint(surface.dc(), surface.bounds());
    EXPECT_EQ(0xFFFFFFFFu, surface.At(99, 50));

    // Immediate: the pane follows every move.
    pane->SetAttribute(L"sepimm", L"true");
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(100, 50));
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(130, 50));
    EXPECT_TRUE(SameRect(RECT{0, 0, 132, 100}, pane->GetRect())) << ShowRect(pane->GetRect());
    tree.LayOut();
    EXPECT_TRUE(SameRect(RECT{132, 0, 300, 100}, rest->GetRect())) << ShowRect(rest->GetRect());
    surface.Fill(0xFFFFFFFF);
    (void)pane->PostPaint(surface.dc(), surface.bounds());
    EXPECT_EQ(0, surface.CountDifferent(surface.bounds(), 0xFFFFFFFF));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(130, 50));
    EXPECT_EQ(132, pane->GetWidth());
}

// Each layout answers its own type name; the IContainer name yields the container interface,
// compared through a cast because that base pointer can differ from the object's address.
TEST(LinearLayout, layouts_answer_their_own_interface_names) {
    CHorizontalLayoutUI row;
    CVerticalLayoutUI column;
    EXPECT_EQ(&row, row.AsInterface(L"HorizontalLayout"));
    EXPECT_EQ(nullptr, row.AsInterface(L"VerticalLayout"));
    EXPECT_EQ(&column, column.AsInterface(L"VerticalLayout"));
    EXPECT_EQ(static_cast<IContainerUI*>(&column), column.AsInterface(L"IContainer"));
    EXPECT_STREQ(L"HorizontalLayout", row.GetTypeName());
    EXPECT_STREQ(L"VerticalLayout", column.GetTypeName());
}
