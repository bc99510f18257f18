/*
 * Exercises CLabelUI's size measurement, its attribute parsing, its shadow offsets and its
 * painting. Sizes are compared with GDI metrics of the window manager's default font, taken
 * through FontMeasure. Painting is judged by counting the pixels on a PixelSurface that differ
 * from its fill colour. Most tests hand a label allocated with new to their own WindowTree through
 * Place before measuring or painting. The attribute-table test uses stack labels that never join a
 * tree.
 */
#include "uilib/core/UILabel.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The default font's line height and a text's width, measured here with plain GDI.
struct FontMeasure {
    // Borrows the screen DC and selects the font the manager returns for -1, keeping the previous
    // object for the destructor; the metrics are read with that font selected.
    explicit FontMeasure(CWindowManagerUI& manager) : dc(::GetDC(nullptr)) {
        previous = ::SelectObject(dc, manager.GetFont(-1));
        ::GetTextMetricsW(dc, &metrics);
    }
    // Reverses the constructor: the old object goes back into the DC before the DC is released.
    ~FontMeasure() {
        ::SelectObject(dc, previous);
        ::ReleaseDC(nullptr, dc);
    }
    // Copying is disabled so the borrowed DC is restored and released exactly once.
    FontMeasure(const FontMeasure&) = delete;
    FontMeasure& operator=(const FontMeasure&) = delete;

    // The width in the selected font, without padding; size starts zeroed, so a failed call
    // reports 0.
    int Width(const wchar_t* text) const {
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
        return size.cx;
    }

    HDC dc;
    HGDIOBJ previous;
    TEXTMETRICW metrics = {};
};

// Scans the whole surface; 0 means nothing was drawn over the fill.
int CountChanged(const PixelSurface& surface, DWORD background) {
    return surface.CountDifferent(surface.bounds(), background);
}

} // namespace

// Width is the text extent plus left and right padding, 3 + 5 = 8; height is one font line plus 8
// pixels plus top and bottom padding, 2 + 4 = 6. The offered 800 x 600 is larger than either.
TEST(Label, a_single_line_label_measures_its_text_plus_padding) {
    WindowTree tree;
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 10, 10});
    label->SetText(L"Velkaro line 7");
    label->SetTextPadding(RECT{3, 2, 5, 4});
    const FontMeasure font(tree.manager);
    const SIZE size = label->MeasureSize(SIZE{800, 600});
    EXPECT_EQ(font.Width(L"Velkaro line 7") + 8, size.cx);
    EXPECT_EQ(font.metrics.tmHeight + 8 + 6, size.cy);
    // A new text is measured again; fixed sides are kept.
    label->SetText(L"x");
    EXPECT_EQ(font.Width(L"x") + 8, label->MeasureSize(SIZE{800, 600}).cx);
    // A fixed height replaces the measured height, and a fixed width set afterwards replaces the
    // measured width the same way.
    label->SetFixedHeight(40);
    EXPECT_EQ(40, label->MeasureSize(SIZE{800, 600}).cy);
    label->SetFixedWidth(25);
    EXPECT_EQ(25, label->MeasureSize(SIZE{800, 600}).cx);
}

// A multi-line label reports the whole available width, and text that fits one line measures
// exactly one font line, without the 8 pixels a single-line label adds.
TEST(Label, a_multi_line_label_takes_the_available_width_and_grows_down) {
    WindowTree tree;
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 10, 10});
    label->SetMultiLine(true);
    label->SetText(L"one two three four five six seven eight nine ten");
    const FontMeasure font(tree.manager);
    const SIZE wide = label->MeasureSize(SIZE{2000, 100});
    EXPECT_EQ(2000, wide.cx);
    EXPECT_EQ(font.metrics.tmHeight, wide.cy);
    // Offered barely more than the width of "three", the ten words wrap onto at least five lines.
    const SIZE narrow = label->MeasureSize(SIZE{font.Width(L"three") + 2, 100});
    EXPECT_GE(narrow.cy, 5 * font.metrics.tmHeight);
}

// With the effect on, the width is the plain width times 1.03, truncated: 200 would become 206.
// Resetting the text, changing the fixed height and measuring twice all leave that value alone, so
// the factor never compounds.
TEST(Label, the_effect_widens_the_measure_once_per_measurement) {
    WindowTree tree;
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 10, 10});
    label->SetText(L"glowing text");
    const int plain = label->MeasureSize(SIZE{800, 600}).cx;
    label->SetEnabledEffect(true);
    label->SetText(L"glowing text!");
    label->SetText(L"glowing text");
    const int widened = label->MeasureSize(SIZE{800, 600}).cx;
    EXPECT_EQ(static_cast<int>(plain * 1.03), widened);
    label->SetFixedHeight(0);
    EXPECT_EQ(widened, label->MeasureSize(SIZE{800, 600}).cx);
    EXPECT_EQ(widened, label->MeasureSize(SIZE{800, 600}).cx);
}

// Each row feeds one attribute string to a fresh label; the default is single line and vertically
// centred. A later attribute overrides an earlier one, "valign=top" drops the centring, and
// "multiline=true" swaps single line for word break.
TEST(Label, text_style_and_colour_attributes) {
    struct Case {
        const wchar_t* attributes;
        UINT style;
    };
    const Case cases[] = {
        {L"", DT_SINGLELINE | DT_VCENTER},
        {L"align=\"center\"", DT_SINGLELINE | DT_VCENTER | DT_CENTER},
        {L"align=\"right\"", DT_SINGLELINE | DT_VCENTER | DT_RIGHT},
        {L"align=\"center\" align=\"left\"", DT_SINGLELINE | DT_VCENTER},
        {L"valign=\"top\"", DT_SINGLELINE},
        {L"valign=\"bottom\"", DT_SINGLELINE | DT_BOTTOM},
        {L"endellipsis=\"true\"", DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
        {L"multiline=\"true\"", DT_VCENTER | DT_WORDBREAK},
        // Back to one line, the word break stays.
        {L"multiline=\"true\" multiline=\"false\"", DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK},
    };
    for (const Case& row : cases) {
        CLabelUI label;
        label.SetAttributeList(row.attributes);
        EXPECT_EQ(row.style, label.GetTextStyle());
    }
    CLabelUI label;
    // The six-digit text colour gains an opaque alpha while the six-digit disabled colour keeps
    // zero alpha; a luminous fuzzy of 0 reads back as 3.0, and padding parses as left, top, right,
    // bottom.
    label.SetAttributeList(L"textcolor=\"#00FF00\" disabledtextcolor=\"#123456\" font=\"3\" rhaa=\"2\" "
                           L"luminousfuzzy=\"0\" textpadding=\"1,2,3,4\" showhtml=\"true\"");
    EXPECT_EQ(0xFF00FF00u, label.GetTextColor());
    EXPECT_EQ(0x00123456u, label.GetDisabledTextColor());
    EXPECT_EQ(3, label.GetFont());
    EXPECT_EQ(2, label.GetRenderingHint());
    EXPECT_EQ(3.0f, label.GetLuminousFuzzy());
    EXPECT_EQ(3, label.GetTextPadding().right);
    EXPECT_TRUE(label.IsShowHtml());
    // AsInterface answers the label for its own type name and null for another control's.
    EXPECT_EQ(&label, label.AsInterface(L"Label"));
    EXPECT_EQ(nullptr, label.AsInterface(L"Button"));
}

// Each value parses as "distance,angle" into x and y offsets; 0 degrees gives the same as 45, and
// 181 leaves both offsets at zero.
TEST(Label, shadow_offsets_from_a_distance_and_an_angle) {
    struct Case {
        const wchar_t* value;
        float x;
        float y;
    };
    const Case cases[] = {
        {L"2,45", -2.0f, -2.0f}, {L"2,135", -2.0f, 2.0f}, {L"2,-90", 2.0f, 0.0f},
        {L"2,-135", 2.0f, 2.0f}, {L"2,0", -2.0f, -2.0f},  {L"2,181", 0.0f, 0.0f},
    };
    for (const Case& row : cases) {
        // Also after a layout: the offset does not depend on where the label lies.
        for (const bool laidOut : {false, true}) {
            WindowTree tree;
            auto* label = new CLabelUI;
            // The first pass leaves the label on an empty rectangle, the second on a real one.
            tree.Place(label, laidOut ? RECT{40, 30, 90, 50} : RECT{0, 0, 0, 0});
            label->SetAttribute(L"shadowoffset", row.value);
            EXPECT_EQ(row.x, label->GetShadowOffsetX());
            EXPECT_EQ(row.y, label->GetShadowOffsetY());
        }
    }
}

// With no text every pixel stays white; once text is set, the enabled label draws in its text
// colour, so blue pixels appear.
TEST(Label, plain_text_draws_in_the_text_colour_and_nothing_for_an_empty_text) {
    WindowTree tree(80, 30);
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 80, 30});
    PixelSurface surface(80, 30, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0, CountChanged(surface, 0xFFFFFFFF));
    label->SetAttributeList(L"text=\"WWW\" textcolor=\"#FF0000FF\" disabledtextcolor=\"#FFFF0000\"");
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_GT(CountRgb(surface, 0x0000FF), 0);
    // The default colours are copied in at the first paint.
    auto* defaulted = new CLabelUI;
    tree.Place(defaulted, RECT{0, 0, 80, 30});
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Neither colour was set on this label, so both read back as the manager's defaults.
    EXPECT_EQ(tree.manager.GetDefaultFontColor(), defaulted->GetTextColor());
    EXPECT_EQ(tree.manager.GetDefaultDisabledColor(), defaulted->GetDisabledTextColor());
}

// With the effect enabled, HTML display has no effect: markup characters are drawn as text.
TEST(Label, effect_drawing_shows_markup_as_literal_text) {
    WindowTree tree(160, 30);
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 160, 30});
    label->SetAttributeList(L"enabledeffect=\"true\" showhtml=\"true\" textcolor=\"#FF000000\" text=\"x\"");
    PixelSurface plain(160, 30, 0xFFFFFFFF);
    tree.root->Paint(plain.dc(), plain.bounds(), nullptr);
    const int plainInk = CountChanged(plain, 0xFFFFFFFF);
    EXPECT_GT(plainInk, 0);
    label->SetText(L"{b}x{/b}");
    PixelSurface marked(160, 30, 0xFFFFFFFF);
    tree.root->Paint(marked.dc(), marked.bounds(), nullptr);
    // "{b}x{/b}" draws seven characters instead of one, so it leaves more than three times the ink
    // of a lone "x".
    EXPECT_GT(CountChanged(marked, 0xFFFFFFFF), 3 * plainInk);
    // The glow, the outline and the shadow all draw.
    label->SetAttributeList(L"text=\"x\" enabledluminous=\"true\" enabledstroke=\"true\" strokecolor=\"#FFFF0000\" "
                            L"enabledshadow=\"true\" shadowoffset=\"3,-90\"");
    PixelSurface effects(160, 30, 0xFFFFFFFF);
    tree.root->Paint(effects.dc(), effects.bounds(), nullptr);
    EXPECT_GT(CountChanged(effects, 0xFFFFFFFF), plainInk);
}
