/*
 * Checks the text control's inline links: with markup shown as html, text of the form {a
 * name}...{/a} yields link rectangles once the control is painted, and the pointer and clicks are
 * tested against them. TextTree places the control over a 300 x 60 window and paints it once,
 * because the tests read the link count and rectangles only after a paint. The tests cover the
 * hand cursor over links, link notifications, the cap on links, repaints when the pointer crosses
 * a link's edge, and the label defaults the control keeps.
 */
#include "uilib/controls/UIText.h"

#include "tests/uilib/ControlFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

constexpr wchar_t kThreeLinks[] = L"{a one}first{/a} and {a two}second{/a} and {a three}third{/a}";

// A text control over the whole of a 300 x 60 window, painted once so that its links are known.
struct TextTree {
    // The attributes are applied after placing, and the paint that follows fills in the link
    // rectangles that Centre and Click rely on.
    explicit TextTree(const wchar_t* attributes) : tree(300, 60), text(new CTextUI) {
        tree.Place(text, RECT{0, 0, 300, 60});
        text->SetAttributeList(attributes);
        Paint();
    }
    void Paint() {
        PixelSurface surface(300, 60);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    }
    // The centre of link index.
    POINT Centre(int index) const {
        const RECT& rect = text->GetLinkRect(index);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Click(POINT point) {
        tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(point.x, point.y));
        tree.Send(WM_LBUTTONUP, 0, ClientPoint(point.x, point.y));
    }

    WindowTree tree;
    CTextUI* text;
};

std::wstring Attributes(const wchar_t* text, bool html) {
    // Builds the attribute list for a given text and for whether its markup is interpreted.
    return std::wstring(L"text=\"") + text + L"\" showhtml=\"" + (html ? L"true" : L"false") + L"\"";
}

} // namespace

TEST(Text, a_click_on_a_link_reports_its_index) {
    TextTree t(Attributes(kThreeLinks, true).c_str());
    ASSERT_EQ(3, t.text->GetLinkCount());
    EXPECT_EQ(2u, t.text->GetInputFlags());
    // The link text is the name after "a" in the markup, not the words shown on screen.
    EXPECT_EQ(std::wstring(L"two"), t.text->GetLinkText(1).GetData());
    for (int i = 0; i < 3; ++i) {
        ControlEvent cursor;
        cursor.type = EventSetCursor;
        cursor.point = t.Centre(i);
        t.text->HandleEvent(cursor);
        // Each link's centre, passed in an EventSetCursor, gives the standard hand cursor; the
        // corner at (299, 59) gives the arrow.
        EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor()) << i;
    }
    ControlEvent elsewhere;
    elsewhere.type = EventSetCursor;
    elsewhere.point = POINT{299, 59};
    t.text->HandleEvent(elsewhere);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    t.Click(t.Centre(1));
    t.Click(t.Centre(0));
    // Plain text between the links sends nothing.
    t.Click(POINT{t.text->GetLinkRect(0).right + 2, t.Centre(0).y});
    std::vector<WPARAM> indexes;
    for (const SeenNotification& seen : t.tree.listener.seen) {
        if (seen.type == L"link") {
            EXPECT_EQ(t.text, seen.sender);
            EXPECT_EQ(0, seen.lParam);
            indexes.push_back(seen.wParam);
        }
    }
    // Only the two clicks on links report, in click order, each with its index in wParam and 0 in
    // lParam.
    EXPECT_EQ((std::vector<WPARAM>{1, 0}), indexes);
}

TEST(Text, without_markup_or_while_disabled_no_link_is_reported) {
    TextTree plain(Attributes(kThreeLinks, false).c_str());
    EXPECT_EQ(0, plain.text->GetLinkCount());
    EXPECT_EQ(0u, plain.text->GetInputFlags());
    plain.Click(POINT{20, 10});
    EXPECT_TRUE(SendersOf(plain.tree.listener, L"link").empty());

    TextTree disabled(Attributes(kThreeLinks, true).c_str());
    disabled.text->SetEnabled(false);
    // Repainted after disabling, the links are still found, but the input flags drop to 0 and a
    // click reports nothing.
    disabled.Paint();
    ASSERT_EQ(3, disabled.text->GetLinkCount());
    EXPECT_EQ(0u, disabled.text->GetInputFlags());
    disabled.Click(disabled.Centre(1));
    EXPECT_TRUE(SendersOf(disabled.tree.listener, L"link").empty());
}

TEST(Text, at_most_eight_links_are_kept_and_an_empty_text_clears_them) {
    std::wstring many;
    for (int i = 0; i < 10; ++i)
        many += L"{a x}" + std::to_wstring(i) + L"{/a} ";
    TextTree t(Attributes(many.c_str(), true).c_str());
    // Ten links are written, and only kMaxLinks of them are kept.
    EXPECT_EQ(CTextUI::kMaxLinks, t.text->GetLinkCount());
    t.text->SetText(L"");
    // The paint after the empty text is what clears the links.
    t.Paint();
    EXPECT_EQ(0, t.text->GetLinkCount());
    EXPECT_EQ(0u, t.text->GetInputFlags());
}

TEST(Text, the_pointer_repaints_only_when_it_changes_links) {
    TextTree t(Attributes(kThreeLinks, true).c_str());
    const HWND window = t.tree.window.GetWindowHandle();
    // A hidden window collects no update region.
    t.tree.window.ShowWindow(true, false);
    const auto repaintPending = [&] {
        RECT update = {};
        return ::GetUpdateRect(window, &update, FALSE) != FALSE;
    };
    ::ValidateRect(window, nullptr);
    const POINT link = t.Centre(0);
    t.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(link.x, link.y));
    EXPECT_TRUE(repaintPending());
    ::ValidateRect(window, nullptr);
    t.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(link.x + 1, link.y));
    // Moving within the same link does not invalidate, while leaving it for plain text does.
    EXPECT_FALSE(repaintPending());
    t.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(t.text->GetLinkRect(0).right + 2, link.y));
    EXPECT_TRUE(repaintPending());
    t.tree.window.ShowWindow(false);
}

TEST(Text, keeps_the_label_look_with_word_wrap_and_names_itself) {
    CTextUI text;
    EXPECT_EQ(static_cast<UINT>(DT_WORDBREAK), text.GetTextStyle());
    // The defaults checked are the word-break style and 2 pixels of padding on the left and right;
    // the control also answers as a Label.
    EXPECT_TRUE(SameRect(RECT{2, 0, 2, 0}, text.GetTextPadding()));
    EXPECT_STREQ(L"Text", text.GetTypeName());
    EXPECT_EQ(&text, text.AsInterface(L"Text"));
    EXPECT_EQ(&text, text.AsInterface(L"Label"));
}
