// The windowless rich edit and its text host over the system's text services, in a hidden test window: text,
// typing, limits, password and read-only modes, Enter and Tab, notifications, default formats and painting.
#include "tests/uilib/ControlFixture.h"
#include "uilib/controls/RichEdit.h"
#include "uilib/controls/RichEditHost.h"
#include "uilib/core/UIScrollBar.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Every edit in these tests sits in this 160 by 60 rectangle; the pixel surfaces use its right and
// bottom as their width and height.
constexpr RECT kEditRect = {0, 0, 160, 60};

// A rich edit in a hidden window, its host created by joining the tree.
struct EditFixture {
    // Attributes are applied in the order given and before the control is placed, so the text host
    // created at placement already sees them.
    explicit EditFixture(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes = {})
        : tree(200, 120), edit(new CRichEditUI) {
        for (const auto& [name, value] : attributes)
            edit->SetAttribute(name, value);
        tree.Place(edit, kEditRect);
    }

    // This dereferences the host without a check, so it is only valid once the control has joined
    // the tree, which the constructor does.
    CTxtWinHost& host() const { return *edit->GetTextHost(); }
    std::wstring text() const { return edit->GetText().GetData(); }
    // Each character goes as its own WM_CHAR with a repeat count of 1, as the window would receive
    // it from the keyboard.
    void Type(const std::wstring& characters) {
        for (wchar_t ch : characters)
            tree.Send(WM_CHAR, ch, 1);
    }
    void Key(WPARAM key) {
        tree.Send(WM_KEYDOWN, key, 1);
        // The key-up lParam sets the previous-state and transition bits with a repeat count of 1,
        // the standard shape of a released key.
        tree.Send(WM_KEYUP, key, 0xC0000001);
    }
    // This counts the notifications of the given type that reached the tree's listener, whichever
    // control sent them.
    size_t Count(const wchar_t* type) const { return SendersOf(tree.listener, type).size(); }

    WindowTree tree;
    CRichEditUI* edit;
};

// Whether pixel leans towards the primary colour rgb (alpha ignored): anti-aliased text drawn in a pure colour
// blends it with the background, so few of its pixels have the exact colour.
bool LeansTo(DWORD pixel, DWORD primary) {
    // The strongest channel among those set in primary is compared with the strongest channel
    // among those clear. For primary 0x00FF00 and pixel 0x20A030, on is 0xA0 (160) and off is 0x30
    // (48), so 112 leans; pixel 0x3080A0 gives 128 against 160 and does not.
    int on = 0;
    int off = 0;
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((pixel >> shift) & 0xFF);
        if (((primary >> shift) & 0xFF) != 0)
            on = std::max(on, channel);
        else
            off = std::max(off, channel);
    }
    // A margin of 40 accepts blended edge pixels yet rejects greys, where every channel is about
    // equal.
    return on - off >= 40;
}

// Every pixel of the surface is tested, so the result is a count over the whole painted area.
int CountLeaning(const PixelSurface& surface, DWORD primary) {
    int count = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x)
            count += LeansTo(surface.At(x, y), primary) ? 1 : 0;
    }
    return count;
}

// The bits start at zero, so a failing call both reports through EXPECT_EQ and reads as no bits
// set.
DWORD PropertyBits(CTxtWinHost& host, DWORD mask) {
    DWORD bits = 0;
    EXPECT_EQ(S_OK, host.TxGetPropertyBits(mask, &bits));
    return bits;
}

} // namespace

TEST(RichEdit, joins_a_tree_with_text_services_and_answers_its_type_and_interfaces) {
    EditFixture fixture;
    CRichEditUI* edit = fixture.edit;
    ASSERT_NE(nullptr, edit->GetTextHost());
    EXPECT_STREQ(L"RichEdit", edit->GetTypeName());
    EXPECT_EQ(edit, edit->AsInterface(L"RichEdit"));
    EXPECT_NE(nullptr, edit->AsInterface(L"IContainer"));
    // The input flags drop to zero once the control is disabled.
    EXPECT_EQ(3u, edit->GetInputFlags());
    edit->SetEnabled(false);
    EXPECT_EQ(0u, edit->GetInputFlags());

    // The host's COM identity: itself for IUnknown and ITextHost, nothing else.
    void* object = &object;
    EXPECT_EQ(S_OK, fixture.host().QueryInterface(kIidITextHost, &object));
    EXPECT_EQ(static_cast<ITextHost*>(&fixture.host()), object);
    // The successful query added a reference; this Release balances it, as COM requires.
    fixture.host().Release();
    EXPECT_EQ(E_NOINTERFACE, fixture.host().QueryInterface(kIidITextServices, &object));
    EXPECT_EQ(nullptr, object);
}

TEST(RichEdit, text_set_before_and_after_the_host_exists_and_textchanged_only_for_a_change) {
    auto* edit = new CRichEditUI;
    edit->SetText(L"early");
    // Without text services the control holds no text of its own to show.
    EXPECT_TRUE(edit->GetText().IsEmpty());
    EXPECT_EQ(0, edit->GetTextLength());
    // Preset to 7 so the test can see that the result is left untouched when no text services
    // exist yet.
    LRESULT result = 7;
    EXPECT_EQ(S_FALSE, edit->SendTextServicesMessage(WM_CHAR, L'x', 0, &result));
    EXPECT_EQ(7, result);

    // Placing the edit creates its host, which then takes the text that was set early.
    WindowTree tree;
    tree.Place(edit, kEditRect);
    EXPECT_STREQ(L"early", edit->GetText().GetData());
    EXPECT_EQ(5, edit->GetTextLength());

    edit->SetText(L"later text");
    EXPECT_STREQ(L"later text", edit->GetText().GetData());
    // Setting the same text again must not notify, so the listener holds exactly the one
    // textchanged from the first change.
    edit->SetText(L"later text");
    EXPECT_EQ((std::vector<CControlUI*>{edit}), SendersOf(tree.listener, L"textchanged"));
    ASSERT_EQ(1u, tree.listener.seen.size());
    EXPECT_EQ(0u, tree.listener.seen[0].wParam);
    EXPECT_EQ(0, tree.listener.seen[0].lParam);
}

TEST(RichEdit, typing_reaches_the_focused_control_only_and_reports_each_change) {
    EditFixture fixture;
    // Nothing has the focus yet, so these characters are dropped.
    fixture.Type(L"ab");
    EXPECT_EQ(L"", fixture.text());
    fixture.edit->SetFocus();
    fixture.Type(L"abc");
    EXPECT_EQ(L"abc", fixture.text());
    EXPECT_EQ(3u, fixture.Count(L"textchanged"));
    // Backspace goes down as WM_KEYDOWN rather than WM_CHAR, and it still counts as a change: four
    // notifications in all.
    fixture.Key(VK_BACK);
    EXPECT_EQ(L"ab", fixture.text());
    EXPECT_EQ(4u, fixture.Count(L"textchanged"));
}

TEST(RichEdit, selection_replaces_a_range_of_the_text) {
    EditFixture fixture;
    fixture.edit->SetText(L"hello world");
    fixture.edit->SetSel(6, 11);
    CHARRANGE range = {};
    ASSERT_EQ(S_OK, fixture.edit->SendTextServicesMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr));
    EXPECT_EQ(6, range.cpMin);
    EXPECT_EQ(11, range.cpMax);
    fixture.edit->ReplaceSel(L"there", false);
    EXPECT_EQ(L"hello there", fixture.text());
    // The range 0 to -1 selects the whole text, so replacing it with an empty string clears the
    // edit.
    fixture.edit->SetSel(0, -1);
    fixture.edit->ReplaceSel(L"", false);
    EXPECT_EQ(L"", fixture.text());
}

TEST(RichEdit, maxchar_limits_typing_and_a_limit_below_one_means_the_default) {
    EditFixture fixture({{L"maxchar", L"3"}});
    fixture.edit->SetFocus();
    fixture.Type(L"abcdef");
    EXPECT_EQ(L"abc", fixture.text());

    // Both zero and a negative limit make the host report its default length of 0x7FFF.
    for (int count : {0, -5}) {
        fixture.edit->SetMaxChar(count);
        DWORD length = 0;
        EXPECT_EQ(S_OK, fixture.host().TxGetMaxLength(&length));
        EXPECT_EQ(0x7FFFu, length) << count;
    }
    fixture.Type(L"def");
    EXPECT_EQ(L"abcdef", fixture.text());
    // Six characters are already there, so of "ghi" only "g" fits under the limit of 7.
    fixture.edit->SetMaxChar(7);
    fixture.Type(L"ghi");
    EXPECT_EQ(L"abcdefg", fixture.text());
}

TEST(RichEdit, read_only_refuses_typing_and_cannot_be_switched_off_by_the_attribute) {
    // The attributes apply in order, yet the later "false" does not clear read-only. The text set
    // afterwards still lands because only typing is refused.
    EditFixture fixture({{L"readonly", L"true"}, {L"readonly", L"false"}, {L"text", L"fixed"}});
    fixture.edit->SetFocus();
    fixture.Type(L"xy");
    fixture.Key(VK_BACK);
    EXPECT_EQ(L"fixed", fixture.text());
    EXPECT_EQ(TXTBIT_READONLY, PropertyBits(fixture.host(), TXTBIT_READONLY));
    EXPECT_EQ(0u, fixture.Count(L"textchanged"));
}

TEST(RichEdit, enter_goes_into_the_text_or_becomes_return_as_the_settings_say) {
    struct Row {
        const wchar_t* wantReturn;
        const wchar_t* wantCtrlReturn;
        bool ctrl;
        bool intoText;
    };
    // Enter goes into the text unless wantreturn is false, or Ctrl is held while wantctrlreturn is
    // false. Those rows instead send one "return" notification and leave "ab" unchanged.
    const Row rows[] = {
        {L"true", L"true", false, true},  {L"true", L"true", true, true},    {L"true", L"false", false, true},
        {L"true", L"false", true, false}, {L"false", L"true", false, false}, {L"false", L"true", true, false},
    };
    for (const Row& row : rows) {
        EditFixture fixture({{L"wantreturn", row.wantReturn}, {L"wantctrlreturn", row.wantCtrlReturn}});
        fixture.edit->SetText(L"ab");
        fixture.edit->SetSel(2, 2);
        fixture.edit->SetFocus();
        // The setup above may already have notified, so only what the Enter key causes is kept.
        fixture.tree.listener.seen.clear();
        {
            // The inner block holds Ctrl only for the one Enter press and releases it before the
            // text is read.
            HeldKey ctrl(row.ctrl ? VK_CONTROL : 0);
            fixture.Key(VK_RETURN);
        }
        const std::wstring text = fixture.text();
        const std::wstring where =
            std::wstring(row.wantReturn) + L"/" + row.wantCtrlReturn + (row.ctrl ? L" ctrl" : L"");
        if (row.intoText) {
            EXPECT_NE(std::wstring::npos, text.find(L'\r')) << where.c_str();
            EXPECT_EQ(0u, fixture.Count(L"return")) << where.c_str();
        } else {
            EXPECT_EQ(L"ab", text) << where.c_str();
            ASSERT_EQ(std::vector<std::wstring>{L"return"}, NotificationTypes(fixture.tree.listener)) << where.c_str();
            EXPECT_EQ(0u, fixture.tree.listener.seen[0].wParam);
            EXPECT_EQ(0, fixture.tree.listener.seen[0].lParam);
        }
    }
}

TEST(RichEdit, tab_stays_in_a_focused_rich_edit_while_it_wants_tab) {
    WindowTree tree;
    auto* edit = new CRichEditUI;
    auto* next = new CRichEditUI;
    tree.Place(edit, RECT{0, 0, 100, 40});
    tree.Place(next, RECT{0, 50, 100, 90});
    tree.LayOut();
    // The first placed edit holds the focus after layout, so the Tab below starts from it.
    ASSERT_EQ(edit, tree.manager.GetFocusedControl());
    const HWND window = tree.window.GetWindowHandle();
    MSG tab = {window, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // False means the message is not consumed here, so it reaches the edit and is typed as a tab
    // character.
    EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&tab));
    EXPECT_EQ(edit, tree.manager.GetFocusedControl());
    tree.Send(WM_CHAR, L'\t', 1);
    EXPECT_STREQ(L"\t", edit->GetText().GetData());

    edit->SetAttribute(L"wanttab", L"false");
    EXPECT_FALSE(edit->IsWantTab());
    // Without wanttab the manager consumes Tab and moves the focus to the next edit.
    EXPECT_TRUE(CWindowManagerUI::PreTranslateWindowMessage(&tab));
    EXPECT_EQ(next, tree.manager.GetFocusedControl());
}

TEST(RichEdit, a_click_in_the_control_takes_the_focus_and_a_removed_control_leaves_the_filters) {
    EditFixture fixture;
    auto* other = new CRichEditUI;
    fixture.tree.Place(other, RECT{0, 70, 160, 110});
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(20, 20));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(20, 20));
    EXPECT_EQ(fixture.edit, fixture.tree.manager.GetFocusedControl());
    // The point (20, 90) lies inside the second edit's rectangle, which spans 70 to 110.
    fixture.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(20, 90));
    fixture.tree.Send(WM_LBUTTONUP, 0, ClientPoint(20, 90));
    EXPECT_EQ(other, fixture.tree.manager.GetFocusedControl());

    // The destroyed control must no longer see the window's messages.
    ASSERT_TRUE(fixture.tree.root->Remove(fixture.edit));
    // Typing now reaches the edit that still holds the focus, not the removed one.
    fixture.Type(L"still here");
    EXPECT_STREQ(L"still here", other->GetText().GetData());
}

TEST(RichEdit, password_mode_keeps_the_text_and_draws_masking_characters) {
    EditFixture masked({{L"password", L"true"}, {L"text", L"abc"}});
    // The plain edit shows three asterisks. Matching its pixels shows that the masked edit draws
    // one asterisk per character of "abc".
    EditFixture plain({{L"text", L"***"}});
    EditFixture clear({{L"text", L"abc"}});
    EXPECT_EQ(L"abc", masked.text());
    EXPECT_EQ(TXTBIT_USEPASSWORD, PropertyBits(masked.host(), TXTBIT_USEPASSWORD));
    const auto draw = [](CRichEditUI* edit) {
        PixelSurface surface(kEditRect.right, kEditRect.bottom);
        EXPECT_TRUE(edit->Paint(surface.dc(), surface.bounds(), nullptr));
        return surface.Bytes();
    };
    const std::string maskedPixels = draw(masked.edit);
    EXPECT_EQ(draw(plain.edit), maskedPixels);
    // Unmasked "abc" must draw differently, or the equality above would prove nothing.
    EXPECT_NE(draw(clear.edit), maskedPixels);
}

TEST(RichEdit, host_property_bits_and_scroll_styles_follow_the_settings) {
    EditFixture wrapped({{L"readonly", L"true"}});
    EXPECT_EQ(TXTBIT_READONLY, PropertyBits(wrapped.host(), TXTBIT_READONLY));
    // With a full mask the read-only edit reports its complete set of bits, including rich text
    // and word wrap.
    EXPECT_EQ(0x26u | TXTBIT_RICHTEXT | TXTBIT_WORDWRAP, PropertyBits(wrapped.host(), 0xFFFFFFFF));

    EditFixture unwrapped({{L"autohscroll", L"true"}, {L"rich", L"false"}, {L"multiline", L"false"}});
    // Turning off rich text and multiline and turning on autohscroll leaves only hide-selection
    // among all the bits.
    EXPECT_EQ(TXTBIT_HIDESELECTION, PropertyBits(unwrapped.host(), 0xFFFFFFFF));
    unwrapped.edit->SetRichText(true);
    EXPECT_EQ(TXTBIT_RICHTEXT, PropertyBits(unwrapped.host(), TXTBIT_RICHTEXT));

    CTxtWinHost& host = wrapped.host();
    // After the vertical bar is switched on and then off, only the horizontal style remains,
    // reported together with ES_DISABLENOSCROLL.
    host.SetStyle(WS_HSCROLL);
    host.SetVScrollBar(true);
    host.SetVScrollBar(false);
    DWORD bars = 0;
    EXPECT_EQ(S_OK, host.TxGetScrollBars(&bars));
    EXPECT_EQ(static_cast<DWORD>(WS_HSCROLL | ES_DISABLENOSCROLL), bars);
    // Once the horizontal bar is also off, the host reports no scroll styles at all.
    host.SetHScrollBar(false);
    EXPECT_EQ(S_OK, host.TxGetScrollBars(&bars));
    EXPECT_EQ(0u, bars);
}

TEST(RichEdit, default_formats_come_from_the_font_colour_and_alignment_attributes) {
    WindowTree tree;
    tree.manager.AddFont(3, L"Arial", 20, true, false, true, false, false);
    auto* edit = new CRichEditUI;
    edit->SetAttribute(L"font", L"3");
    // Leading blanks and tabs are skipped, and a six-digit colour gets an opaque alpha, giving
    // 0xFF0000FF.
    edit->SetAttribute(L"textcolor", L" \t#0000FF");
    edit->SetAttribute(L"align", L"center");
    tree.Place(edit, kEditRect);
    const CTxtWinHost& host = *edit->GetTextHost();
    const CHARFORMAT2W& format = host.GetCharFormat();
    EXPECT_EQ(116u, format.cbSize);
    EXPECT_EQ(0xF800000Fu, format.dwMask);
    const int dpi = ::GetDeviceCaps(tree.manager.GetDeviceContext(), LOGPIXELSY);
    // The font height in pixels becomes twips, 1440 per inch. At 96 dpi that is 20 * 1440 / 96 =
    // 300.
    EXPECT_EQ(20 * 1440 / dpi, format.yHeight);
    EXPECT_EQ(static_cast<DWORD>(CFE_BOLD | CFE_ITALIC), format.dwEffects);
    EXPECT_STREQ(L"Arial", format.szFaceName);
    EXPECT_EQ(0xFF0000FFu, edit->GetTextColor());
    // The control's ARGB 0xFF0000FF becomes the byte-reversed COLORREF for pure blue.
    EXPECT_EQ(RGB(0, 0, 0xFF), format.crTextColor);
    const PARAFORMAT2& paragraph = host.GetParaFormat();
    EXPECT_EQ(188u, paragraph.cbSize);
    EXPECT_EQ(PFA_CENTER, paragraph.wAlignment);
    EXPECT_EQ(720, paragraph.rgxTabs[0]);

    // Black would read as "no colour": it is drawn as the nearest colour instead.
    edit->SetTextColor(0xFF000000);
    // Opaque black maps to RGB(0, 0, 1) rather than zero.
    EXPECT_EQ(0x00010000u, host.GetCharFormat().crTextColor);
    // An extent is in hundredths of a millimetre.
    EXPECT_EQ(2540, PixelsToHimetric(96, 96));
}

TEST(RichEdit, paints_its_text_in_the_text_colour_and_the_tip_only_while_empty) {
    // The text colour is red and the tip colour green, so the two can be told apart by LeansTo.
    EditFixture fixture({{L"textcolor", L"#FFFF0000"}, {L"tipvalue", L"type here"}, {L"tipcolor", L"#00FF00"}});
    const auto paint = [&fixture](PixelSurface& surface) {
        EXPECT_TRUE(fixture.edit->Paint(surface.dc(), surface.bounds(), nullptr));
    };
    {
        PixelSurface surface(kEditRect.right, kEditRect.bottom);
        paint(surface);
        // The edit is still empty, so the green prompt text must show.
        EXPECT_GT(CountLeaning(surface, 0x00FF00), 10);
    }
    fixture.edit->SetFocus();
    fixture.Type(L"W");
    PixelSurface surface(kEditRect.right, kEditRect.bottom);
    paint(surface);
    // With text present the prompt vanishes completely, and the red text shows instead.
    EXPECT_EQ(0, CountLeaning(surface, 0x00FF00));
    EXPECT_GT(CountLeaning(surface, 0xFF0000), 10);
}

TEST(RichEdit, text_in_a_layered_window_comes_out_opaque) {
    EditFixture fixture({{L"textcolor", L"#FF0000FF"}, {L"text", L"WWW"}});
    PaintCounter counter;
    fixture.tree.manager.SetLayered(true);
    ASSERT_TRUE(fixture.tree.manager.IsLayered());
    // The text services draw with GDI, which leaves alpha 0: the layered frame must not lose the text.
    PixelSurface direct(kEditRect.right, kEditRect.bottom, 0);
    // The text must show even when painted straight onto a surface before the layered frame is
    // involved.
    EXPECT_TRUE(fixture.edit->Paint(direct.dc(), direct.bounds(), nullptr));
    ASSERT_GT(CountLeaning(direct, 0x0000FF), 10);
    ASSERT_TRUE(fixture.edit->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    fixture.tree.manager.InvalidateAll();
    // The loop waits until the edit has painted at least once into the manager's offscreen bitmap.
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0 && fixture.tree.manager.GetOffscreenBitmap() != nullptr; }));
    BitmapPixels pixels(fixture.tree.manager.GetOffscreenBitmap());
    int blue = 0;
    for (DWORD pixel : pixels.pixels) {
        // Every bluish pixel of the layered frame must be fully opaque, with alpha 0xFF in the top
        // byte.
        if (LeansTo(pixel, 0x0000FF)) {
            ++blue;
            EXPECT_EQ(0xFFu, pixel >> 24);
        }
    }
    EXPECT_GT(blue, 10);
}

namespace {

// A rich edit with a vertical bar of its own, standing in for the container's bar.
class EditWithBar : public CRichEditUI {
public:
    EditWithBar() { bar.SetFixedWidth(12); }
    // The mutable bar lets this const getter hand out a pointer the text host can change.
    CScrollBarUI* GetVerticalScrollBar() const override { return &bar; }

    mutable CScrollBarUI bar;
};

} // namespace

TEST(RichEdit, the_text_services_show_the_bar_only_for_content_taller_than_the_client_area) {
    WindowTree tree;
    auto* edit = new EditWithBar;
    tree.Place(edit, kEditRect);
    CTxtWinHost& host = *edit->GetTextHost();
    const RECT client = host.GetClientRect();
    const int clientHeight = client.bottom - client.top;
    ASSERT_GT(clientHeight, 0);

    edit->bar.SetScrollRange(40);
    // A range that fits the client height hides the bar and leaves its previous range of 40 alone.
    EXPECT_TRUE(host.TxSetScrollRange(SB_VERT, 0, clientHeight, TRUE));
    EXPECT_FALSE(edit->bar.IsVisible());
    EXPECT_EQ(40, edit->bar.GetScrollRange());
    // One pixel more than the client height shows the bar, and its range becomes that excess of 1.
    EXPECT_TRUE(host.TxSetScrollRange(SB_VERT, 0, clientHeight + 1, TRUE));
    EXPECT_TRUE(edit->bar.IsVisible());
    EXPECT_EQ(1, edit->bar.GetScrollRange());
    EXPECT_TRUE(host.TxSetScrollPos(SB_VERT, 1, TRUE));
    EXPECT_EQ(1, edit->bar.GetScrollPos());
    // The shown bar takes its width from the text area at the next layout.
    edit->SetRect(kEditRect);
    // The 12-pixel bar comes off the right of the text's client area.
    EXPECT_EQ(kEditRect.right - 12, host.GetClientRect().right);
}

TEST(RichEdit, outside_layered_windows_a_caret_move_repaints_its_old_place_only_after_a_resize) {
    EditFixture fixture;
    CTxtWinHost& host = fixture.host();
    const HWND window = fixture.tree.window.GetWindowHandle();
    ASSERT_TRUE(host.TxCreateCaret(nullptr, 2, 10));
    // Only a shown window collects an update region.
    fixture.tree.window.ShowWindow(true, false);
    const auto movedRepaints = [&](int x) {
        ::ValidateRect(window, nullptr);
        (void)host.TxSetCaretPos(x, 5);
        RECT update = {};
        return ::GetUpdateRect(window, &update, FALSE) != FALSE;
    };
    (void)movedRepaints(5);
    EXPECT_FALSE(movedRepaints(20));
    ControlEvent resized;
    resized.type = EventWindowSize;
    // A window-size event arms exactly one repaint of the caret's old place. The move after it
    // invalidates, and the next one does not.
    fixture.edit->HandleEvent(resized);
    EXPECT_TRUE(movedRepaints(30));
    EXPECT_FALSE(movedRepaints(40));
    ::DestroyCaret();
    fixture.tree.window.ShowWindow(false);
}

TEST(RichEdit, a_click_on_a_link_is_reported_and_every_record_goes_on_to_the_window_as_wm_notify) {
    EditFixture fixture;
    ENLINK link = {};
    link.msg = WM_LBUTTONDOWN;
    // A selection starting at character 0x201 is not a click.
    SELCHANGE selection = {};
    selection.chrg.cpMin = WM_LBUTTONDOWN;
    selection.chrg.cpMax = WM_LBUTTONDOWN;
    ENLINK hover = {};
    hover.msg = WM_MOUSEMOVE;
    // Only messages caused by the notifications below are kept, so the WM_NOTIFY count below
    // counts only them.
    fixture.tree.window.received.clear();
    // Of these five calls, only the button-down link record makes a "link" notification. The
    // selection change, the hover, the null record and the EN_UPDATE do not.
    fixture.edit->OnTextServicesNotify(EN_SELCHANGE, &selection);
    fixture.edit->OnTextServicesNotify(EN_LINK, &hover);
    fixture.edit->OnTextServicesNotify(EN_LINK, &link);
    fixture.edit->OnTextServicesNotify(EN_LINK, nullptr);
    fixture.edit->OnTextServicesNotify(EN_UPDATE, &link);
    ASSERT_EQ(std::vector<std::wstring>{L"link"}, NotificationTypes(fixture.tree.listener));
    EXPECT_EQ(0u, fixture.tree.listener.seen[0].wParam);
    // The notification carries the address of the link record itself.
    EXPECT_EQ(reinterpret_cast<LPARAM>(&link), fixture.tree.listener.seen[0].lParam);
    // Three of the five calls reach the window as WM_NOTIFY.
    EXPECT_EQ(3, std::count(fixture.tree.window.received.begin(), fixture.tree.window.received.end(), WM_NOTIFY));
    // The clicked link record has its header filled with the window handle and the EN_LINK code.
    EXPECT_EQ(fixture.tree.window.GetWindowHandle(), link.nmhdr.hwndFrom);
    EXPECT_EQ(static_cast<UINT>(EN_LINK), link.nmhdr.code);
}

TEST(RichEdit, paints_its_children_over_the_text_and_stops_at_the_stop_control) {
    EditFixture fixture;
    auto* badge = new CControlUI;
    badge->SetFloat(true);
    badge->SetFixedPosition(120, 10);
    badge->SetFixedWidth(30);
    badge->SetFixedHeight(30);
    badge->SetBkColor(0xFF0000FF);
    ASSERT_TRUE(fixture.edit->Add(badge));
    fixture.edit->SetRect(kEditRect);
    // The fixed position (120, 10) with size 30 by 30 gives the rectangle 120, 10, 150, 40, which
    // contains the pixel (135, 25) checked below.
    ASSERT_TRUE(SameRect(RECT{120, 10, 150, 40}, badge->GetRect())) << ShowRect(badge->GetRect());

    PixelSurface surface(kEditRect.right, kEditRect.bottom);
    EXPECT_TRUE(fixture.edit->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(0xFF0000FFu, surface.At(135, 25));

    PixelSurface stopped(kEditRect.right, kEditRect.bottom);
    // Passing the badge as the stop control makes Paint return false and leaves the badge undrawn.
    EXPECT_FALSE(fixture.edit->Paint(stopped.dc(), stopped.bounds(), badge));
    EXPECT_NE(0xFF0000FFu, stopped.At(135, 25));
}

// The input fields of the client's windows: light text over the dark picture of the field. Whatever the state, the
// field keeps its own background (the text services must not paint theirs over it) and what it shows stands out.
TEST(RichEdit, light_text_reads_on_a_dark_field_in_every_state) {
    constexpr DWORD kField = 0xFF1E1C26;
    const struct {
        const char* state;
        bool password;
        bool focused;
        const wchar_t* typed;
    } cases[] = {
        {"empty with its prompt", false, false, L""},
        {"focused with its prompt", false, true, L""},
        {"typed", false, true, L"demo"},
        {"typed, focus gone", false, false, L"demo"},
        {"password dots", true, true, L"demo123"},
    };
    // Each case builds a fresh edit with the same dark-field look; only the password mode, the
    // typed text and the focus differ.
    for (const auto& row : cases) {
        EditFixture fixture({{L"bkcolor", L"#FF1E1C26"},
                             {L"textcolor", L"#FFFFFFFF"},
                             {L"tipcolor", L"#FF6E6C8A"},
                             {L"tipvalue", L"WWWW"},
                             {L"textpadding", L"12,11,12,8"},
                             {L"multiline", L"false"},
                             {L"password", row.password ? L"true" : L"false"}});
        fixture.edit->SetFocus();
        fixture.Type(row.typed);
        if (!row.focused)
            fixture.tree.manager.SetFocusedControl(nullptr, false);
        PixelSurface surface(kEditRect.right, kEditRect.bottom);
        EXPECT_TRUE(fixture.edit->Paint(surface.dc(), surface.bounds(), nullptr));
        const int area = kEditRect.right * kEditRect.bottom;
        const int marked = surface.CountDifferent(kEditRect, kField);
        // Fewer than a quarter of the 160 * 60 = 9600 pixels, so under 2400, may differ from the
        // field colour. Any more would mean a background was painted over it.
        EXPECT_LT(marked, area / 4) << row.state << ": the field's own colour must stay behind the text";
        EXPECT_GT(marked, 20) << row.state << ": nothing readable is drawn";
        // Bright pixels: the light text (or the prompt's lighter grey) over the dark field.
        int bright = 0;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                const DWORD pixel = surface.At(x, y);
                // A pixel counts as bright when both its red and green bytes exceed 0x60, which
                // holds for the white text and the grey prompt but not for the dark field.
                bright += ((pixel >> 16) & 0xFF) > 0x60 && ((pixel >> 8) & 0xFF) > 0x60 ? 1 : 0;
            }
        }
        EXPECT_GT(bright, 10) << row.state;
    }
}

// Scrolled so that a line is cut at the top and the bottom, the text stays inside its area: the text padding keeps
// the control's background.
TEST(RichEdit, scrolled_text_stays_out_of_the_text_padding) {
    constexpr DWORD kField = 0xFF1E1C26;
    EditFixture fixture({{L"bkcolor", L"#FF1E1C26"},
                         {L"textcolor", L"#FFFFFFFF"},
                         {L"textpadding", L"10,12,10,12"},
                         {L"multiline", L"true"},
                         {L"vscrollbar", L"true"}});
    std::wstring text;
    // Thirty lines are far taller than the 60-pixel edit, so the vertical bar gets a range above
    // 30.
    for (int line = 0; line < 30; ++line)
        text += L"WWWW WWWW\r\n";
    fixture.edit->SetText(CWideString(text.c_str()));
    fixture.tree.LayOut();
    CScrollBarUI* bar = fixture.edit->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_GT(bar->GetScrollRange(), 30);
    // Positions 0, 7 and 23 are meant to cut lines at the top and bottom edges; each is checked
    // separately through SCOPED_TRACE.
    for (int position : {0, 7, 23}) {
        SCOPED_TRACE(position);
        fixture.edit->SetScrollPos(SIZE{0, position});
        const RECT edit = fixture.edit->GetRect();
        PixelSurface surface(edit.right, edit.bottom);
        EXPECT_TRUE(fixture.edit->Paint(surface.dc(), surface.bounds(), nullptr));
        // The text area is the edit minus its padding of 10 at the sides and 12 above and below,
        // minus the bar's width on the right.
        const RECT area = {edit.left + 10, edit.top + 12, edit.right - 10 - bar->GetFixedWidth(), edit.bottom - 12};
        EXPECT_GT(surface.CountDifferent(area, kField), 20) << "no text shows";
        // The strips between the edit's edges and the text area must stay entirely in the field
        // colour.
        EXPECT_TRUE(surface.AllEqual(RECT{area.left, edit.top, area.right, area.top}, kField))
            << "text in the top padding";
        EXPECT_TRUE(surface.AllEqual(RECT{area.left, area.bottom, area.right, edit.bottom}, kField))
            << "text in the bottom padding";
    }
}
