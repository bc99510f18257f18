/*
 * Tests the edit control, which opens a native edit window of class EditWnd over its text area
 * while it holds the focus and closes it again when the focus goes. EditTree builds a shown test
 * window with a single edit, Open focuses the edit and returns the hosted window, and Type feeds
 * that window characters. The tests check how the window is placed and clipped, how its text is
 * copied back and reported, how settings become edit styles, how focus loss and removal close it,
 * and how the control paints, measures and names itself when no window is open.
 */
#include "uilib/controls/UIEdit.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A shown test window (a hidden one cannot hold the keyboard focus everywhere) with one edit at (10, 10, 110, 40).
struct EditTree {
    // The edit is placed in the tree before its attribute list is applied. The window is then
    // shown and given the system focus, and the edit still has no hosted window; the first test
    // checks that.
    explicit EditTree(const wchar_t* attributes = L"") : tree(200, 120), edit(new CEditUI) {
        tree.Place(edit, RECT{10, 10, 110, 40});
        edit->SetAttributeList(attributes);
        tree.window.ShowWindow(true, true);
        ::SetFocus(tree.window.GetWindowHandle());
    }
    ~EditTree() { tree.window.ShowWindow(false); }
    // Copying is disabled: a copy would share the edit pointer and the shown window with the
    // original.
    EditTree(const EditTree&) = delete;
    EditTree& operator=(const EditTree&) = delete;

    // Focuses the edit and answers its edit window.
    HWND Open() {
        edit->SetFocus();
        return edit->GetHostedWindow();
    }
    // Sends one WM_CHAR per character with a repeat count of 1. SendMessageW is synchronous, so
    // the text and any notification are in place when Type returns. No WM_KEYDOWN is sent, so only
    // character handling is exercised.
    void Type(HWND window, const wchar_t* text) {
        for (const wchar_t* p = text; *p != L'\0'; ++p)
            ::SendMessageW(window, WM_CHAR, *p, 1);
    }

    WindowTree tree;
    CEditUI* edit;
};

std::wstring WindowText(HWND window) {
    // The zeroed buffer makes a failed read come back as an empty string. Text longer than 511
    // characters is cut.
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// Maps both corners of the window's screen rectangle into its parent's client coordinates, so they
// can be compared with control rectangles.
RECT RectInParent(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

DWORD Style(HWND window) {
    return static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE));
}

} // namespace

// The same checks run with and without autoselall. With the text "hello" (5 characters), the
// selection is (0, 5) when all is selected and (5, 5) otherwise, which is a caret at the end. The
// expected rectangle is (10 + 4, 10 + 3, 110 - 4, 40 - 3) = (14, 13, 106, 37). Neither password,
// read-only nor number style is set by default, and the limit is 255 characters.
TEST(Edit, focus_opens_the_edit_window_over_the_text_area_with_the_caret_at_the_end) {
    for (const bool selectAll : {false, true}) {
        EditTree t(selectAll ? L"autoselall=\"true\" text=\"hello\"" : L"text=\"hello\"");
        EXPECT_EQ(nullptr, t.edit->GetHostedWindow());
        const HWND window = t.Open();
        ASSERT_NE(nullptr, window);
        wchar_t className[32] = {};
        ::GetClassNameW(window, className, 32);
        EXPECT_STREQ(L"EditWnd", className);
        EXPECT_TRUE(::IsWindowVisible(window));
        EXPECT_EQ(window, ::GetFocus());
        // The control's rectangle less the text padding (4, 3, 4, 3).
        EXPECT_TRUE(SameRect(RECT{14, 13, 106, 37}, RectInParent(window))) << ShowRect(RectInParent(window));
        EXPECT_EQ(L"hello", WindowText(window));
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(selectAll ? 0u : 5u, start);
        EXPECT_EQ(5u, end);
        EXPECT_EQ(0u, Style(window) & (ES_PASSWORD | ES_READONLY | ES_NUMBER));
        EXPECT_EQ(255, static_cast<int>(::SendMessageW(window, EM_GETLIMITTEXT, 0, 0)));
        // Opening reports no change.
        EXPECT_TRUE(SendersOf(t.tree.listener, L"textchanged").empty());
    }
}

TEST(Edit, each_change_is_copied_back_at_once_and_reported) {
    EditTree t(L"text=\"ab\"");
    std::vector<std::wstring> textsSeen;
    // Each textchanged notification must carry zero parameters. Its handler records the control's
    // own text at that moment, which proves the text was copied back before the report.
    t.tree.listener.action = [&](ControlNotification& notification) {
        if (notification.type == L"textchanged") {
            EXPECT_EQ(0u, notification.wParam);
            EXPECT_EQ(0, notification.lParam);
            textsSeen.push_back(t.edit->GetText().GetData());
        }
    };
    const HWND window = t.Open();
    ASSERT_NE(nullptr, window);
    t.Type(window, L"c");
    EXPECT_EQ(std::vector<std::wstring>{L"abc"}, textsSeen);
    ::SendMessageW(window, WM_KEYDOWN, VK_BACK, 1);
    ::SendMessageW(window, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ((std::vector<std::wstring>{L"abc", L"ab"}), textsSeen);
    // A text set by the program while the window is open reaches the window and comes back as a change.
    t.edit->SetText(L"new");
    EXPECT_EQ(L"new", WindowText(window));
    EXPECT_EQ(L"new", textsSeen.back());
}

TEST(Edit, enter_is_reported_as_return_and_inserts_nothing) {
    EditTree t(L"text=\"line\"");
    const HWND window = t.Open();
    ASSERT_NE(nullptr, window);
    // A return value of 0 from the key-down counts as handled. The following '\r' character must
    // leave the text unchanged.
    EXPECT_EQ(0, ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 1));
    ::SendMessageW(window, WM_CHAR, L'\r', 1);
    std::vector<CControlUI*> returns = SendersOf(t.tree.listener, L"return");
    EXPECT_EQ(std::vector<CControlUI*>{t.edit}, returns);
    EXPECT_EQ(L"line", WindowText(window));
    EXPECT_EQ(std::wstring(L"line"), t.edit->GetText().GetData());
    for (const SeenNotification& seen : t.tree.listener.seen) {
        if (seen.type == L"return") {
            EXPECT_EQ(0u, seen.wParam);
            EXPECT_EQ(0, seen.lParam);
        }
    }
}

// The button at (120, 10, 180, 40) takes the click at (150, 20). received is cleared after opening
// so that only messages caused by the click are examined. The typed "!" must survive in the
// control's text after the window closes.
TEST(Edit, losing_the_focus_closes_the_window_and_forwards_only_a_loss_to_another_window) {
    {
        // A click elsewhere in the same window.
        EditTree t(L"text=\"kept\"");
        auto* button = new CButtonUI;
        t.tree.Place(button, RECT{120, 10, 180, 40});
        const HWND window = t.Open();
        ASSERT_NE(nullptr, window);
        t.Type(window, L"!");
        t.tree.window.received.clear();
        t.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(150, 20));
        t.tree.Send(WM_LBUTTONUP, 0, ClientPoint(150, 20));
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_EQ(nullptr, t.edit->GetHostedWindow());
        EXPECT_EQ(button, t.tree.manager.GetFocusedControl());
        EXPECT_EQ(std::wstring(L"kept!"), t.edit->GetText().GetData());
        for (const UINT message : t.tree.window.received)
            EXPECT_NE(static_cast<UINT>(WM_KILLFOCUS), message);
    }
    {
        // The focus leaves the window altogether.
        EditTree t;
        const HWND window = t.Open();
        ASSERT_NE(nullptr, window);
        t.tree.window.received.clear();
        ::SetFocus(nullptr);
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_EQ(nullptr, t.edit->GetHostedWindow());
        bool forwarded = false;
        for (const UINT message : t.tree.window.received)
            forwarded = forwarded || message == WM_KILLFOCUS;
        EXPECT_TRUE(forwarded);
        // A press on the edit that still holds the control focus opens a new window.
        t.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 20));
        t.tree.Send(WM_LBUTTONUP, 0, ClientPoint(50, 20));
        EXPECT_NE(nullptr, t.edit->GetHostedWindow());
    }
}

// Each row gives attributes, the style bits they must set, the typed input and the text that must
// result. For example, maxchar 3 cuts "abcdef" to "abc", and numberonly keeps "12" from "a1b2".
// The style check masks only the row's own bits, so for the maxchar row, whose bits are 0, it
// always holds.
TEST(Edit, settings_shape_the_edit_window) {
    struct Case {
        const wchar_t* attributes;
        DWORD styleSet;
        const wchar_t* typed;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"maxchar=\"3\"", 0, L"abcdef", L"abc"},
        {L"readonly=\"true\"", ES_READONLY, L"abc", L""},
        {L"numberonly=\"true\"", ES_NUMBER, L"a1b2", L"12"},
        {L"password=\"true\"", ES_PASSWORD, L"pw", L"pw"},
        {L"align=\"right\"", ES_RIGHT, L"r", L"r"},
        {L"align=\"center\"", ES_CENTER, L"c", L"c"},
    };
    for (const Case& row : cases) {
        EditTree t(row.attributes);
        const HWND window = t.Open();
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(row.styleSet, Style(window) & row.styleSet) << row.attributes;
        t.Type(window, row.typed);
        EXPECT_EQ(std::wstring(row.result), t.edit->GetText().GetData()) << row.attributes;
        if (row.styleSet == ES_PASSWORD) {
            EXPECT_EQ(L'*', static_cast<wchar_t>(::SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0)));
        }
    }
    // Changes while the window is open reach it.
    EditTree t;
    const HWND window = t.Open();
    ASSERT_NE(nullptr, window);
    t.edit->SetMaxChar(2);
    EXPECT_EQ(2, static_cast<int>(::SendMessageW(window, EM_GETLIMITTEXT, 0, 0)));
    t.edit->SetReadOnly(true);
    EXPECT_NE(0u, Style(window) & ES_READONLY);
    t.edit->SetReadOnly(false);
    EXPECT_EQ(0u, Style(window) & ES_READONLY);
    // After SetNumberOnly(true) the control's stored style is exactly ES_NUMBER, and it returns to
    // 0 when the setting is turned off.
    t.edit->SetNumberOnly(true);
    EXPECT_EQ(static_cast<DWORD>(ES_NUMBER), t.edit->GetWindowStyle());
    t.edit->SetNumberOnly(false);
    EXPECT_EQ(0u, t.edit->GetWindowStyle());
}

// The inner edit lives in a container at (0, 50, 200, 120). Its rectangle less the padding is (14,
// 63, 106, 87), and after the move it is (24, 73, 116, 97).
TEST(Edit, the_window_follows_the_layout_and_hides_where_an_ancestor_cuts_it_away) {
    EditTree t;
    auto* box = new CContainerUI;
    t.tree.Place(box, RECT{0, 50, 200, 120});
    auto* inner = new CEditUI;
    (void)box->Add(inner);
    inner->SetRect(RECT{10, 60, 110, 90});
    inner->SetFocus();
    const HWND window = inner->GetHostedWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(SameRect(RECT{14, 63, 106, 87}, RectInParent(window)));
    inner->SetRect(RECT{20, 70, 120, 100});
    EXPECT_TRUE(SameRect(RECT{24, 73, 116, 97}, RectInParent(window)));
    // Half outside the container: cut to what shows.
    inner->SetRect(RECT{150, 100, 250, 130});
    // The padded rectangle (154, 103, 246, 127) is cut at the container's right edge (200) and
    // bottom edge (120).
    EXPECT_TRUE(SameRect(RECT{154, 103, 200, 120}, RectInParent(window))) << ShowRect(RectInParent(window));
    EXPECT_TRUE(::IsWindowVisible(window));
    // Wholly outside: hidden (which also takes the keyboard focus away from it).
    inner->MoveBy(0, 100);
    EXPECT_FALSE(::IsWindowVisible(window));
    inner->SetRect(RECT{10, 60, 110, 90});
    // The focused control is cleared first, so the following SetFocus starts from an unfocused
    // state and a hosted window is expected again.
    t.tree.manager.SetFocusedControl(nullptr, true);
    inner->SetFocus();
    const HWND again = inner->GetHostedWindow();
    ASSERT_NE(nullptr, again);
    // Hiding an ancestor, or the edit, takes the focus away and closes the window.
    box->SetVisible(false);
    EXPECT_FALSE(::IsWindow(again));
    EXPECT_EQ(nullptr, inner->GetHostedWindow());
    const HWND outer = t.Open();
    ASSERT_NE(nullptr, outer);
    t.edit->SetVisible(false);
    EXPECT_FALSE(::IsWindow(outer));
}

TEST(Edit, destroying_the_control_while_editing_closes_its_window) {
    EditTree t;
    const HWND window = t.Open();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(t.tree.root->Remove(t.edit, false));
    EXPECT_FALSE(::IsWindow(window));
    // The manager forgot the window with the control.
    EXPECT_FALSE(t.tree.manager.RemoveNativeWindow(window));
}

// Each row names a background setting and the brush it must produce. No setting means no brush.
// The opaque #FF102030 gives a solid brush of RGB(0x10, 0x20, 0x30) and sets the text colour from
// textcolor. The six-digit #102030 only has to give a brush that is not solid. tree.Send delivers
// the WM_CTLCOLOREDIT message to the test window, as the edit's parent would receive it.
TEST(Edit, the_native_background_colour_decides_the_edit_brush) {
    struct Case {
        const wchar_t* attributes;
        bool brush;
        UINT brushStyle;
        COLORREF color;
    };
    const Case cases[] = {
        {L"", false, 0, 0},
        {L"nativebkcolor=\"#FF102030\" textcolor=\"#FF0000FF\"", true, BS_SOLID, RGB(0x10, 0x20, 0x30)},
        {L"nativebkcolor=\"#102030\"", true, BS_DIBPATTERN, 0},
    };
    for (const Case& row : cases) {
        EditTree t(row.attributes);
        const HWND window = t.Open();
        ASSERT_NE(nullptr, window);
        const HDC dc = ::GetDC(window);
        const auto brush = reinterpret_cast<HBRUSH>(
            t.tree.Send(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
        if (!row.brush) {
            EXPECT_EQ(nullptr, brush) << row.attributes;
        } else {
            ASSERT_NE(nullptr, brush) << row.attributes;
            LOGBRUSH info = {};
            ASSERT_NE(0, ::GetObjectW(brush, sizeof(info), &info));
            if (row.brushStyle == BS_SOLID) {
                EXPECT_EQ(static_cast<UINT>(BS_SOLID), info.lbStyle);
                EXPECT_EQ(row.color, info.lbColor);
                EXPECT_EQ(RGB(0, 0, 0xFF), ::GetTextColor(dc));
                // Created once per window.
                EXPECT_EQ(brush, reinterpret_cast<HBRUSH>(t.tree.Send(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                                      reinterpret_cast<LPARAM>(window))));
            } else {
                EXPECT_NE(static_cast<UINT>(BS_SOLID), info.lbStyle);
            }
            EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
        }
        ::ReleaseDC(window, dc);
    }
}

TEST(Edit, idle_painting_shows_the_state_image_and_masks_a_password) {
    struct Case {
        const char* state;
        // The captureless lambdas convert to plain function pointers, so each row carries its own
        // way of entering the state.
        void (*enter)(EditTree&);
        DWORD color;
    };
    const Case cases[] = {
        {"normal", [](EditTree&) {}, 0x102030},
        {"hot", [](EditTree& t) { t.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(50, 20)); }, 0x405060},
        {"focused", [](EditTree& t) { t.edit->SetFocus(); }, 0x708090},
        {"disabled", [](EditTree& t) { t.edit->SetEnabled(false); }, 0xA0B0C0},
    };
    for (const Case& row : cases) {
        EditTree t(L"normalimage=\"color='#FF102030'\" hotimage=\"color='#FF405060'\" "
                   L"focusedimage=\"color='#FF708090'\" disabledimage=\"color='#FFA0B0C0'\"");
        row.enter(t);
        PixelSurface surface(200, 120, 0xFFFFFFFF);
        t.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        // Pixel (12, 12) lies inside the edit at (10, 10, 110, 40), so it shows the state image.
        EXPECT_EQ(row.color, Rgb(surface.At(12, 12))) << row.state;
    }
    // Without a disabled image the normal one shows.
    EditTree plain(L"normalimage=\"color='#FF102030'\"");
    plain.edit->SetEnabled(false);
    PixelSurface surface(200, 120, 0xFFFFFFFF);
    plain.tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0x102030u, Rgb(surface.At(12, 12)));

    // A password shows one '*' per character: the same pixels as the text "***".
    EditTree password(L"password=\"true\" text=\"abc\"");
    EditTree stars(L"text=\"***\"");
    PixelSurface masked(200, 120, 0xFFFFFFFF);
    PixelSurface shown(200, 120, 0xFFFFFFFF);
    password.tree.root->Paint(masked.dc(), masked.bounds(), nullptr);
    stars.tree.root->Paint(shown.dc(), shown.bounds(), nullptr);
    // Checking that something was drawn prevents two blank surfaces from passing the byte
    // comparison below.
    EXPECT_NE(0, masked.CountDifferent(masked.bounds(), 0xFFFFFFFF));
    EXPECT_EQ(shown.Bytes(), masked.Bytes());
}

TEST(Edit, measures_one_font_line_plus_eight_and_names_itself) {
    EditTree t;
    const FontEntry* font = t.tree.manager.GetFontEntry(-1);
    ASSERT_NE(nullptr, font);
    // The edit's preferred height is the text height of the default font entry plus 8, until a
    // fixed height overrides it.
    EXPECT_EQ(font->metrics.tmHeight + 8, t.edit->MeasureSize(SIZE{500, 500}).cy);
    t.edit->SetFixedHeight(31);
    EXPECT_EQ(31, t.edit->MeasureSize(SIZE{500, 500}).cy);
    EXPECT_STREQ(L"Edit", t.edit->GetTypeName());
    EXPECT_EQ(t.edit, t.edit->AsInterface(L"Edit"));
    EXPECT_EQ(t.edit, t.edit->AsInterface(L"Label"));
    EXPECT_EQ(3u, t.edit->GetInputFlags());
    t.edit->SetEnabled(false);
    EXPECT_EQ(0u, t.edit->GetInputFlags());
    // A disabled edit opens no window.
    t.edit->SetFocus();
    EXPECT_EQ(nullptr, t.edit->GetHostedWindow());
}
