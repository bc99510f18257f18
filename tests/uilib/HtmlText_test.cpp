/*
 * Tests the markup text code: splitting text into tags, escapes and runs, parsing font, image and
 * alignment parameters, and DrawHtmlText measuring, wrapping, reporting links and painting. The
 * fixture owns a hidden test window, whose manager supplies fonts, and a 300 x 120 surface.
 * Expected sizes are GDI measurements of the same fonts on that surface, so they follow whatever
 * default font the manager has. Bold or underlined fonts are looked up only after a draw whose
 * markup made the manager create them.
 */
#include "uilib/core/HtmlText.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include "tests/uilib/PixelSurface.h"
#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using SkinUI::CRenderer;
using SkinUI::CWideString;
using SkinUI::HtmlTokenKind;
using namespace SkinUITest;

namespace {

// Masks off the alpha byte, so pixel checks compare colour only.
constexpr DWORD kRgb = 0x00FFFFFF;

// Renders each token as kind letter, tag letter, length and any start-tag parameters, with a
// trailing blank. For example "{b}bold{/b}" gives "Sb3 T4 /b4 ".
std::string Describe(const wchar_t* text, bool raw) {
    std::string out;
    const int length = static_cast<int>(wcslen(text));
    for (int position = 0; position < length;) {
        const SkinUI::HtmlToken token = SkinUI::ReadHtmlToken(text, position, raw);
        switch (token.kind) {
        case HtmlTokenKind::Text:
            out += "T";
            break;
        case HtmlTokenKind::Blank:
            out += "_";
            break;
        case HtmlTokenKind::LineFeed:
            out += "N";
            break;
        case HtmlTokenKind::Escape:
            out += "E";
            break;
        case HtmlTokenKind::StartTag:
            out += "S";
            break;
        case HtmlTokenKind::EndTag:
            out += "/";
            break;
        }
        if (token.letter != 0)
            out += static_cast<char>(token.letter);
        out += std::to_string(token.length);
        if (token.kind == HtmlTokenKind::StartTag && token.paramLength > 0)
            out += "(" + std::string(text + token.paramStart, text + token.paramStart + token.paramLength) + ")";
        out += " ";
        // The reader is told the raw state by its caller, so this loop switches it on the end and
        // start tags of r, as the renderer must.
        if (token.kind == HtmlTokenKind::EndTag && token.letter == L'r')
            raw = false;
        if (token.kind == HtmlTokenKind::StartTag && token.letter == L'r')
            raw = true;
        position += token.length;
    }
    return out;
}

// A hidden window whose manager measures fonts, and a surface to draw on.
class HtmlTextTest : public testing::Test {
protected:
    HtmlTextTest() : surface(300, 120) {}

    // The manager's default font entry; the fixture reads its face and size to find variants.
    SkinUI::FontEntry& Default() { return *window.manager.GetDefaultFontEntry(); }

    // Finds the bold and/or underlined form of the default font, which the manager has only after
    // markup asked for it. The tests therefore call this after a measure or draw.
    HFONT Variant(bool bold, bool underline) {
        const SkinUI::FontEntry& base = Default();
        return window.manager.FindFont(base.face, base.size, bold, underline, false, false);
    }

    // Width in pixels of text in the given font, or in the default font when none is given.
    int Extent(const wchar_t* text, HFONT font = nullptr) {
        SelectObjectScope selected(surface.dc(), font != nullptr ? font : Default().font);
        SIZE size = {};
        ::GetTextExtentPoint32W(surface.dc(), text, static_cast<int>(wcslen(text)), &size);
        return size.cx;
    }

    // One line's height as the renderer counts it: cell height plus external leading.
    int Height(HFONT font = nullptr) {
        SelectObjectScope selected(surface.dc(), font != nullptr ? font : Default().font);
        TEXTMETRICW metrics = {};
        ::GetTextMetricsW(surface.dc(), &metrics);
        return metrics.tmHeight + metrics.tmExternalLeading;
    }

    // Runs DrawHtmlText with DT_CALCRECT and no link arrays, so rect comes back as the size the
    // text needs.
    RECT Measure(const wchar_t* text, UINT style, RECT rect = RECT{0, 0, 1000, 100}) {
        int noLinks = 0;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, rect, text, 0xFF000000, nullptr, nullptr, noLinks, -1,
                                style | DT_CALCRECT);
        return rect;
    }

    // Links of a call with room for capacity entries.
    int Links(const wchar_t* text, UINT style, RECT rect, int capacity, std::vector<RECT>& rects,
              std::vector<CWideString>& texts) {
        // Eight cleared slots, so entries past the returned count can be checked to be untouched.
        rects.assign(8, RECT{});
        texts.assign(8, CWideString());
        // The count goes in as the capacity and comes back as the number of links written.
        int count = capacity;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, rect, text, 0xFF000000, rects.data(), texts.data(),
                                count, -1, style);
        return count;
    }

    TestWindow window;
    PixelSurface surface;
};

} // namespace

// Each case lists the tokens ReadHtmlToken yields for the text, starting outside raw mode.
TEST(HtmlMarkup, tokens_tags_escapes_and_raw_text) {
    struct Case {
        const wchar_t* text;
        const char* tokens;
    };
    const Case cases[] = {
        {L"{b}bold{/b} plain", "Sb3 T4 /b4 _1 T5 "},
        // Angle brackets and braces mix, even within one tag.
        {L"<c #FFFF0000}red</c>", "Sc13(#FFFF0000) T3 /c4 "},
        {L"{a go}text{/a}", "Sa6(go) T4 /a4 "},
        {L"{v   center }x", "Sv13(center ) T1 "},
        // Escapes stand for one bracket; a bracket that starts nothing is text.
        {L"<{>{>}<}>{<}", "E{3 E>3 E}3 E<3 "},
        {L"< b{br}{B}", "T3 T4 T3 "},
        {L"{/bold}x", "/b7 T1 "},
        {L"a b\nc", "T3 N1 T1 "},
        // An unfinished tag runs to the end of the text; a letter must be followed by a blank or a bracket.
        {L"{c FF", "Sc5(FF) "},
        {L"{c", "T2 "},
        // Raw mode: everything up to the end tag of r is text.
        {L"{r}{b} x{/r}{b}", "Sr3 T5 /r4 Sb3 "},
        {L"{r}a\nb{/r", "Sr3 T1 N1 T1 /r3 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tokens, Describe(c.text, false)) << std::wstring(c.text).size();
}

TEST(HtmlMarkup, font_image_and_alignment_parameters) {
    struct FontCase {
        const wchar_t* params;
        bool byId;
        int id;
        const wchar_t* face;
        int size;
        bool bold, underline, italic, strikeout;
    };
    // A bare number selects a font by id. Otherwise the face comes first, a missing size is 10,
    // and style words match in any case.
    const FontCase fonts[] = {
        {L"12", true, 12, L"", 10, false, false, false, false},
        {L"Arial 14 bold italic", false, 0, L"Arial", 14, true, false, true, false},
        {L"Arial", false, 0, L"Arial", 10, false, false, false, false},
        {L"Tahoma UNDERLINE strikeout", false, 0, L"Tahoma", 10, false, true, false, true},
    };
    for (const FontCase& c : fonts) {
        const SkinUI::HtmlFontChoice choice = SkinUI::ParseHtmlFontTag(CWideString(c.params));
        EXPECT_EQ(c.byId, choice.byId);
        if (c.byId) {
            EXPECT_EQ(c.id, choice.id);
            continue;
        }
        EXPECT_STREQ(c.face, choice.face.GetData());
        EXPECT_EQ(c.size, choice.size);
        EXPECT_EQ(c.bold, choice.bold);
        EXPECT_EQ(c.underline, choice.underline);
        EXPECT_EQ(c.italic, choice.italic);
        EXPECT_EQ(c.strikeout, choice.strikeout);
    }

    struct ImageCase {
        const wchar_t* params;
        const wchar_t* name;
        bool fromDescription;
        const wchar_t* type;
        int frames, frame;
    };
    const ImageCase images[] = {
        {L"", L"", false, L"", 1, 0},
        {L"pic.png", L"pic.png", false, L"", 1, 0},
        {L"pic.png 4 2", L"pic.png", false, L"", 4, 2},
        // An index outside the frames is 0; a count below 1 is 1.
        {L"pic.png 4 5", L"pic.png", false, L"", 4, 0},
        {L"pic.png 0 3", L"pic.png", false, L"", 1, 0},
        {L"file='a b.png' 3 1", L"a b.png", true, L"", 3, 1},
        {L"res='102' restype='PNG'", L"102", true, L"PNG", 1, 0},
    };
    for (const ImageCase& c : images) {
        const SkinUI::HtmlImageChoice choice = SkinUI::ParseHtmlImageTag(CWideString(c.params));
        EXPECT_STREQ(c.name, choice.name.GetData());
        EXPECT_EQ(c.fromDescription, choice.fromDescription);
        EXPECT_STREQ(c.type, choice.resourceType.GetData());
        EXPECT_EQ(c.frames, choice.frames);
        EXPECT_EQ(c.frame, choice.frame);
    }

    // Matching ignores case but not blanks. The results equal DT_TOP (0), DT_VCENTER (4) and
    // DT_BOTTOM (8), and anything unrecognised, including "center " and the empty string, gives
    // bottom.
    EXPECT_EQ(4, SkinUI::ParseHtmlVerticalAlign(CWideString(L"Center")));
    EXPECT_EQ(0, SkinUI::ParseHtmlVerticalAlign(CWideString(L"top")));
    EXPECT_EQ(8, SkinUI::ParseHtmlVerticalAlign(CWideString(L"center ")));
    EXPECT_EQ(8, SkinUI::ParseHtmlVerticalAlign(CWideString(L"")));
}

TEST_F(HtmlTextTest, measures_runs_fonts_escapes_and_line_heights) {
    // Fonts that the markup creates are looked up after the first measure.
    Measure(L"{b}x{/b}{u}y{/u}", DT_SINGLELINE);
    const HFONT bold = Variant(true, false);
    ASSERT_NE(nullptr, bold);
    const int h = Height();
    struct Case {
        const wchar_t* text;
        UINT style;
        // Expected values are computed inside the loop with the fixture's fonts, so each case can
        // mix fonts and widths.
        std::function<int()> width;
        std::function<int()> height;
    };
    const Case cases[] = {
        {L"hello", DT_SINGLELINE, [&] { return Extent(L"hello"); }, [&] { return h; }},
        {L"{b}bold{/b} plain", DT_SINGLELINE, [&] { return Extent(L"bold", bold) + Extent(L" ") + Extent(L"plain"); },
         [&] { return std::max(h, Height(bold)); }},
        // The inner b pushes nothing, so the first end tag already leaves bold.
        {L"{b}{b}x{/b}y{/b}", DT_SINGLELINE, [&] { return Extent(L"x", bold) + Extent(L"y"); },
         [&] { return std::max(h, Height(bold)); }},
        {L" ", 0, [&] { return Extent(L" "); }, [&] { return h; }},
        {L"{<}{>}<{><}>", 0, [&] { return Extent(L"<") + Extent(L">") + Extent(L"{") + Extent(L"}"); },
         [&] { return h; }},
        {L"{r}{b}{/r}", 0, [&] { return Extent(L"{b}"); }, [&] { return h; }},
        {L"{br}{B}", 0, [&] { return Extent(L"{br}") + Extent(L"{B}"); }, [&] { return h; }},
        {L"{x 7}a", 0, [&] { return 7 + Extent(L"a"); }, [&] { return h; }},
        {L"{p 5}a", 0, [&] { return Extent(L"a"); }, [&] { return h + 5; }},
        {L"{y 40}a", 0, [&] { return Extent(L"a"); }, [&] { return 40; }},
        // Two line feeds give an empty line of the current height.
        {L"ab\n\nc", 0, [&] { return Extent(L"ab"); }, [&] { return 3 * h; }},
        {L"ab\n\nc", DT_SINGLELINE, [&] { return Extent(L"ab"); }, [&] { return h; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).size() << " chars, style " << c.style);
        const RECT measured = Measure(c.text, c.style);
        EXPECT_EQ(0, measured.left);
        EXPECT_EQ(c.width(), measured.right);
        EXPECT_EQ(c.height(), measured.bottom);
    }
}

TEST_F(HtmlTextTest, wraps_at_word_breaks_or_the_last_fitting_character_and_ends_with_an_ellipsis) {
    const int h = Height();
    // "aaa bbb" does not fit in the width of "aaa b", so it must split into two lines.
    const int width = Extent(L"aaa b");
    // With word breaks the run goes back to its last blank; without, it keeps what fits.
    RECT words = Measure(L"aaa bbb", DT_WORDBREAK, RECT{0, 0, width, 100});
    EXPECT_EQ(2 * h, words.bottom);
    // The measured right edge is the widest line, here "aaa " or "bbb".
    EXPECT_EQ(std::max(Extent(L"aaa "), Extent(L"bbb")), words.right);
    RECT characters = Measure(L"aaa bbb", 0, RECT{0, 0, width, 100});
    EXPECT_EQ(2 * h, characters.bottom);
    // Without word breaks the first line keeps "aaa b", which fills the width exactly.
    EXPECT_EQ(width, characters.right);

    const int narrow = Extent(L"abcdef");
    // The ellipsis keeps the measured width at the rectangle's width and the text on one line.
    RECT ellipsis = Measure(L"abcdefghijkl", DT_SINGLELINE | DT_END_ELLIPSIS, RECT{0, 0, narrow, 100});
    EXPECT_EQ(narrow, ellipsis.right);
    EXPECT_EQ(h, ellipsis.bottom);

    // A rectangle too narrow for a single character with its ellipsis ends instead of looping.
    Measure(L"abc", DT_WORDBREAK | DT_END_ELLIPSIS, RECT{0, 0, 1, 100});
    RECT tiny = {0, 0, 1, 100};
    int noLinks = 0;
    CRenderer::DrawHtmlText(surface.dc(), &window.manager, tiny, L"abc", 0, nullptr, nullptr, noLinks, -1,
                            DT_WORDBREAK | DT_END_ELLIPSIS);
}

TEST_F(HtmlTextTest, links_get_rectangles_per_line_within_the_capacity) {
    std::vector<RECT> rects;
    std::vector<CWideString> texts;
    const int h = Height();
    // Drawing and measuring with DT_CALCRECT both report links the same way.
    for (const UINT mode : {0u, static_cast<UINT>(DT_CALCRECT)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(1, Links(L"{a go}link{/a} tail", mode | DT_SINGLELINE, RECT{0, 0, 300, 60}, 4, rects, texts));
        const HFONT underline = Variant(false, true);
        ASSERT_NE(nullptr, underline);
        EXPECT_STREQ(L"go", texts[0].GetData());
        // A link is drawn underlined, and its rectangle covers only the link's own text, one line
        // high.
        EXPECT_TRUE(SameRect(RECT{0, 0, Extent(L"link", underline), h}, rects[0])) << ShowRect(rects[0]);
    }

    // A link that wraps yields one entry per line while there is room.
    const HFONT underline = Variant(false, true);
    // Wide enough for "aaaa bb" but not "aaaa bbbb", so the link breaks after "aaaa ".
    const RECT narrow = {0, 0, Extent(L"aaaa bb", underline), 100};
    ASSERT_EQ(2, Links(L"{a go}aaaa bbbb{/a}", DT_WORDBREAK, narrow, 4, rects, texts));
    EXPECT_TRUE(SameRect(RECT{0, 0, Extent(L"aaaa ", underline), h}, rects[0])) << ShowRect(rects[0]);
    EXPECT_TRUE(SameRect(RECT{0, h, Extent(L"bbbb", underline), 2 * h}, rects[1])) << ShowRect(rects[1]);
    EXPECT_STREQ(L"go", texts[1].GetData());
    // With capacity 1 only the first line's rectangle is kept and the second slot stays cleared.
    ASSERT_EQ(1, Links(L"{a go}aaaa bbbb{/a}", DT_WORDBREAK, narrow, 1, rects, texts));
    EXPECT_TRUE(SameRect(RECT{0, 0, Extent(L"aaaa ", underline), h}, rects[0])) << ShowRect(rects[0]);
    EXPECT_TRUE(SameRect(RECT{}, rects[1]));

    // Two links with room for one: only the first is reported, and its text is the href "x".
    ASSERT_EQ(1, Links(L"{a x}1{/a}{a y}2{/a}", DT_SINGLELINE, RECT{0, 0, 300, 60}, 1, rects, texts));
    EXPECT_STREQ(L"x", texts[0].GetData());
    EXPECT_TRUE(texts[1].IsEmpty());

    // Centred lines of multi-line text: the rectangles lie where the link is drawn.
    const int linkWidth = Extent(L"ab", underline);
    ASSERT_EQ(1, Links(L"{a go}ab{/a}", DT_CENTER, RECT{0, 0, 200, 60}, 4, rects, texts));
    // For example, if linkWidth is 14, the link lies from 93 to 107.
    EXPECT_TRUE(SameRect(RECT{(200 - linkWidth) / 2, 0, (200 - linkWidth) / 2 + linkWidth, h}, rects[0]))
        << ShowRect(rects[0]);

    // Nothing drawn, no links: the count never keeps the capacity it came with.
    EXPECT_EQ(0, Links(L"{a go}ab{/a}", 0, RECT{10, 10, 10, 40}, 4, rects, texts));
    int count = 4;
    RECT area = {0, 0, 100, 40};
    // Without arrays to fill, the count still comes back 0, just as for null text below.
    CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, L"{a go}ab{/a}", 0, nullptr, nullptr, count, -1, 0);
    EXPECT_EQ(0, count);
    count = 4;
    CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, nullptr, 0, nullptr, nullptr, count, -1, 0);
    EXPECT_EQ(0, count);
}

TEST_F(HtmlTextTest, draws_colours_selection_and_moves_a_centred_single_line) {
    // Fills the surface white, draws in black, and returns the rectangle as DrawHtmlText left it.
    const auto draw = [&](const wchar_t* text, UINT style = DT_SINGLELINE) {
        surface.Fill(0xFFFFFFFF);
        RECT area = {0, 0, 300, 60};
        int noLinks = 0;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, text, 0xFF000000, nullptr, nullptr, noLinks, -1,
                                style);
        return area;
    };
    const auto contains = [&](DWORD rgb) {
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if ((surface.At(x, y) & kRgb) == rgb)
                    return true;
            }
        }
        return false;
    };

    draw(L"{c #FFFF0000}MMMM{/c}");
    EXPECT_TRUE(contains(0xFF0000));
    const std::string braces = surface.Bytes();
    draw(L"<c FFFF0000>MMMM</c>");
    // Angle brackets and a colour without '#' paint exactly the same bytes as the braced form.
    EXPECT_EQ(braces, surface.Bytes());
    draw(L"MMMM");
    // Plain text in the black default colour is expected as 0x000001, and no red remains from the
    // earlier draw.
    EXPECT_TRUE(contains(0x000001));
    EXPECT_FALSE(contains(0xFF0000));

    draw(L"{s}MM{/s} MM");
    // The {s} run fills its background with the manager's selected background colour.
    EXPECT_TRUE(contains(window.manager.GetDefaultSelectedBkColor() & kRgb));

    const int width = Extent(L"abc");
    const RECT moved = draw(L"abc", DT_SINGLELINE | DT_CENTER);
    // A centred single line moves the rectangle onto the text; for example, a width of 21 gives
    // left 140 and right 161.
    EXPECT_EQ(150 - width / 2, moved.left);
    EXPECT_EQ(moved.left + width, moved.right);

    // An empty line between two lines leaves its band blank.
    const int h = Height();
    draw(L"MM\n\nMM", 0);
    EXPECT_GT(surface.CountDifferent(RECT{0, 0, 300, h}, 0xFFFFFFFF), 0);
    // The middle band, from h to 2h, holds the empty line and stays fully white.
    EXPECT_EQ(0, surface.CountDifferent(RECT{0, h, 300, 2 * h}, 0xFFFFFFFF));
    EXPECT_GT(surface.CountDifferent(RECT{0, 2 * h, 300, 3 * h}, 0xFFFFFFFF), 0);
}

TEST_F(HtmlTextTest, inline_images_draw_one_frame_at_the_line_bottom) {
    ScratchFolder folder;
    PlainSkinFolder skin(folder.path() + L"\\");
    // The strip is 8 x 2 pixels: four frames, each 2 pixels wide, in these colours.
    const DWORD frames[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    WriteBmpFile(folder.File(L"strip.bmp"), 8, 2, [&](int x, int) { return frames[x / 2]; });
    const int h = Height();

    struct Case {
        const wchar_t* text;
        DWORD colour;
    };
    // Frame index 5 of 4 falls back to frame 0; "file='…'" selects frame 3 the same way as a bare
    // name.
    for (const Case& c : {Case{L"{i strip.bmp 4 5}", frames[0]}, Case{L"{i strip.bmp 4 2}", frames[2]},
                          Case{L"{i file='strip.bmp' 4 3}", frames[3]}}) {
        SCOPED_TRACE(std::wstring(c.text).size());
        // An image adds only its frame's width, 2 pixels, to the line.
        EXPECT_EQ(2, Measure(c.text, DT_SINGLELINE).right);
        surface.Fill(0xFFFFFFFF);
        RECT area = {0, 0, 300, 60};
        int noLinks = 0;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, c.text, 0, nullptr, nullptr, noLinks, -1,
                                DT_SINGLELINE);
        // The 2 x 2 frame sits on the line's bottom rows, h - 2 and h - 1. Column 2 and the row
        // above stay white, so only one frame is drawn.
        EXPECT_EQ(c.colour, surface.At(0, h - 1) & kRgb);
        EXPECT_EQ(c.colour, surface.At(1, h - 2) & kRgb);
        EXPECT_EQ(0xFFFFFFu, surface.At(2, h - 1) & kRgb);
        EXPECT_EQ(0xFFFFFFu, surface.At(0, h - 3) & kRgb);
    }
    // An image that cannot be had is left out; an empty name is the italic tag.
    EXPECT_EQ(Extent(L"a") + Extent(L"b"), Measure(L"a{i none.bmp}b", DT_SINGLELINE).right);
    Measure(L"{i}x{/i}", DT_SINGLELINE);
    const SkinUI::FontEntry& base = Default();
    // {i} with no name makes the default face in italic.
    EXPECT_NE(nullptr, window.manager.FindFont(base.face, base.size, false, false, true, false));
}

TEST_F(HtmlTextTest, vertical_alignment_places_text_in_the_measured_line) {
    const int h = Height();
    struct Case {
        const wchar_t* text;
        int top; // where the text cell starts in a 60-pixel line
    };
    // Each case gives where the h-high text cell should start in a 60-pixel line. A trailing blank
    // in "center " is not recognised, so that case falls back to the bottom like plain text.
    for (const Case& c : {Case{L"{y 60}{v top}MM{/v}", 0}, Case{L"{y 60}{v center}MM", (60 - h) / 2},
                          Case{L"{y 60}MM", 60 - h}, Case{L"{y 60}{v center }MM", 60 - h}}) {
        SCOPED_TRACE(std::wstring(c.text).size());
        surface.Fill(0xFFFFFFFF);
        RECT area = {0, 0, 300, 120};
        int noLinks = 0;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, c.text, 0, nullptr, nullptr, noLinks, -1, 0);
        int first = -1;
        int last = -1;
        for (int y = 0; y < surface.height(); ++y) {
            if (surface.CountDifferent(RECT{0, y, 300, y + 1}, 0xFFFFFFFF) > 0) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        // Every non-white row must lie inside the expected cell.
        EXPECT_GE(first, c.top);
        EXPECT_LT(last, c.top + h);
    }
}

TEST_F(HtmlTextTest, the_link_under_the_mouse_takes_the_hover_colour) {
    std::vector<RECT> rects;
    std::vector<CWideString> texts;
    // The first draw supplies the link's rectangle for placing the mouse.
    ASSERT_EQ(1, Links(L"{a go}MMMM{/a}", DT_SINGLELINE, RECT{0, 0, 300, 60}, 4, rects, texts));
    // The manager follows the mouse only while it has a control tree.
    ASSERT_TRUE(window.manager.AttachRoot(new RecordingContainer));
    const auto drawnWith = [&](POINT mouse, DWORD rgb) {
        ::SendMessageW(window.GetWindowHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(mouse.x, mouse.y));
        surface.Fill(0xFFFFFFFF);
        RECT area = {0, 0, 300, 60};
        int count = 4;
        // Each draw gets a fresh copy of the first call's rectangles, so what one draw writes back
        // cannot change the next.
        std::vector<RECT> previous = rects;
        CRenderer::DrawHtmlText(surface.dc(), &window.manager, area, L"{a go}MMMM{/a}", 0, previous.data(),
                                texts.data(), count, -1, DT_SINGLELINE);
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if ((surface.At(x, y) & kRgb) == rgb)
                    return true;
            }
        }
        return false;
    };
    const DWORD hover = window.manager.GetDefaultLinkHoverFontColor() & kRgb;
    const DWORD link = window.manager.GetDefaultLinkFontColor() & kRgb;
    // The centre of the link's rectangle, so the mouse lies inside it.
    const POINT inside = {(rects[0].left + rects[0].right) / 2, (rects[0].top + rects[0].bottom) / 2};
    EXPECT_TRUE(drawnWith(inside, hover));
    // A point far from the link: normal link colour and no hover colour.
    EXPECT_TRUE(drawnWith(POINT{250, 50}, link));
    EXPECT_FALSE(drawnWith(POINT{250, 50}, hover));
}
