/*
 * Tests the combo box control, whose rows live in the combo while it is closed and move into a
 * separate drop-down window with its own manager while it is open. A fixture places a floating
 * combo of label rows in a hidden window and records its notifications. Helpers open it with a
 * press, find the drop-down by its window class, send that window mouse and key messages, and wait
 * for it to close. The tests follow the selection and its itemselect pairs, the drop-down's size
 * and position, where rows and focus end up after closing, row destruction through flags,
 * attribute parsing, and which row-style setters repaint the closed field.
 */
#include "uilib/controls/UICombo.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/controls/UIListElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A label row that tells when it is destroyed.
class Row : public CListLabelElementUI {
public:
    // The flag pointer may be null for rows whose destruction is not watched.
    Row(const wchar_t* text, bool* destroyed) : m_destroyed(destroyed) { SetText(CWideString(text)); }
    ~Row() override {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};

HWND DropDownWindow() {
    // Returns the first top-level window of the drop-down's class, or null when none exists, so a
    // test that opens two drop-downs must close the first.
    return ::FindWindowW(L"ComboWnd", nullptr);
}

using Selects = std::vector<std::pair<int, int>>;

// A combo of `rows` label rows of 20 pixels at (10, 10, 110, 30) of a hidden 300 x 200 window, laid out.
struct ComboWindow {
    explicit ComboWindow(int rows, const wchar_t* attributes = L"")
        : destroyed(static_cast<size_t>(rows), 0), tree(300, 200), combo(new CComboUI) {
        const wchar_t* texts[] = {L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta"};
        // Row texts cycle through six names, so row 3 is delta and a seventh row would be alpha
        // again.
        for (int i = 0; i < rows; ++i)
            EXPECT_TRUE(combo->Add(new Row(texts[i % 6], reinterpret_cast<bool*>(&destroyed[i]))));
        combo->SetAttribute(L"itemheight", L"20");
        // The extra attributes are applied after itemheight, so a case can override it.
        combo->SetAttributeList(attributes);
        // Float, so that the root's layout keeps it where it is placed.
        combo->SetFloat(true);
        // The field is 100 wide and 20 high; the drop-down takes that width by default.
        tree.Place(combo, RECT{10, 10, 110, 30});
        tree.LayOut();
    }
    ~ComboWindow() {
        // A test that fails with the drop-down open must not leave it to the next test.
        if (HWND drop = DropDownWindow())
            ::DestroyWindow(drop);
    }
    CControlUI* RowAt(int index) const { return combo->GetItemAt(index); }
    // The "itemselect" notifications as (wParam, lParam) pairs, then forgets every notification.
    Selects TakeSelects() {
        Selects selects;
        for (const SeenNotification& seen : tree.listener.seen) {
            if (seen.type == L"itemselect")
                selects.emplace_back(static_cast<int>(seen.wParam), static_cast<int>(seen.lParam));
        }
        tree.listener.seen.clear();
        return selects;
    }
    // Opens the drop-down with a press on the combo and lets it lay its rows out.
    HWND Open() {
        // The press and release both land at client (50, 20), inside the field.
        tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 20));
        tree.Send(WM_LBUTTONUP, 0, ClientPoint(50, 20));
        const HWND drop = DropDownWindow();
        EXPECT_NE(nullptr, drop);
        // UpdateWindow paints at once, which lays the rows out in the drop-down.
        if (drop != nullptr)
            ::UpdateWindow(drop);
        return drop;
    }
    bool WaitClosed() {
        // True once no drop-down window is found while PumpUntil waits.
        return PumpUntil([] { return DropDownWindow() == nullptr; });
    }
    // Every row lies in the combo again, collapsed, with the combo's manager.
    void ExpectRowsHome() const {
        for (int i = 0; i < combo->GetCount(); ++i) {
            EXPECT_EQ(&tree.manager, RowAt(i)->GetWindowManager()) << "row " << i;
            EXPECT_EQ(combo, RowAt(i)->GetParent()) << "row " << i;
            EXPECT_TRUE(::IsRectEmpty(&RowAt(i)->GetRect())) << "row " << i;
        }
    }

    // One flag per row (vector<bool> has no addressable elements); declared first, as the rows die with the tree.
    std::vector<char> destroyed;
    WindowTree tree;
    CComboUI* combo;
};

LPARAM RowCentre(const CControlUI* row) {
    // While the drop-down is open, row rects are in its client coordinates, so this centre goes
    // straight into messages sent to it; halves are integer, e.g. top 20 and bottom 40 give 30.
    const RECT& rect = row->GetRect();
    return ClientPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

RECT ScreenRect(HWND window) {
    // Zeroed first, so a failed GetWindowRect leaves an empty rect.
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

} // namespace

TEST(Combo, rows_are_owned_numbered_and_follow_the_selection) {
    ComboWindow w(4);
    // While closed, every row carries its index and the combo as owner but has an empty rect,
    // because it is not laid out.
    for (int i = 0; i < 4; ++i) {
        auto* row = static_cast<IListItemUI*>(w.RowAt(i)->AsInterface(L"IListItem"));
        EXPECT_EQ(i, row->GetIndex());
        EXPECT_EQ(static_cast<IListOwnerUI*>(w.combo), row->GetOwner());
        EXPECT_TRUE(::IsRectEmpty(&w.RowAt(i)->GetRect()));
    }
    // "selectedid" past the last row selects the last; a hidden row can be selected.
    w.RowAt(3)->SetVisible(false);
    // Each pair is (new index, old index), with -1 for no previous selection.
    w.combo->SetAttribute(L"selectedid", L"9");
    EXPECT_EQ(3, w.combo->GetSelectedIndex());
    EXPECT_EQ((Selects{{3, -1}}), w.TakeSelects());
    // The field shows the selected row's text, and row 3 cycles to delta.
    EXPECT_EQ(L"delta", std::wstring(w.combo->GetText().GetData()));

    CControlUI* selected = w.RowAt(3);
    // Inserting at 0 pushes the selected row to index 4; the selection follows the row, not the
    // index.
    EXPECT_TRUE(w.combo->AddAt(new Row(L"new", nullptr), 0));
    EXPECT_EQ(selected, w.RowAt(w.combo->GetSelectedIndex()));
    EXPECT_EQ(4, static_cast<IListItemUI*>(selected->AsInterface(L"IListItem"))->GetIndex());
    EXPECT_TRUE(w.combo->MoveItem(selected, 1));
    EXPECT_EQ(1, w.combo->GetSelectedIndex());
    // Removing the selected row selects the selectable row now at its place.
    EXPECT_TRUE(w.combo->Remove(selected));
    // After the move the order is new, delta, alpha, beta, gamma; removing delta leaves alpha at
    // 1, and the old index is -1 because the old row is gone.
    EXPECT_EQ(1, w.combo->GetSelectedIndex());
    EXPECT_EQ((Selects{{1, -1}}), w.TakeSelects());
    // Combo rows do not expand.
    EXPECT_FALSE(w.combo->ExpandItem(0, true));
}

TEST(Combo, keys_and_the_wheel_on_the_closed_combo_move_the_selection) {
    ComboWindow w(4);
    // The disabled row 2 is skipped by the moves below.
    w.RowAt(2)->SetEnabled(false);
    // The manager hands the wheel on only while its window has the focus.
    ::SetFocus(w.tree.window.GetWindowHandle());
    w.combo->SetFocus();
    const auto key = [&w](WPARAM code) {
        w.tree.Send(WM_KEYDOWN, code, 0);
        w.tree.Send(WM_KEYUP, code, 0);
    };
    const auto wheel = [&w](short delta) {
        // The wheel delta sits in the high word of wParam, and the point is given in screen
        // coordinates.
        w.tree.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                    ScreenPoint(w.tree.window.GetWindowHandle(), 50, 20));
    };
    struct Step {
        std::function<void()> act;
        int selected;
        Selects selects;
    };
    // Each step runs one action, then checks the selected index and the itemselect pairs it
    // produced, which TakeSelects clears for the next step; e.g. the wheel up from 3 skips the
    // disabled 2 and lands on 1.
    const Step steps[] = {
        {[&] { key(VK_DOWN); }, 0, {{0, -1}}},
        // At the first row Up keeps it without a notification.
        {[&] { key(VK_UP); }, 0, {}},
        {[&] { key(VK_DOWN); }, 1, {{1, 0}}},
        // The disabled row is passed over.
        {[&] { key(VK_NEXT); }, 3, {{3, 1}}},
        {[&] { key(VK_HOME); }, 0, {{0, 3}}},
        {[&] { key(VK_END); }, 3, {{3, 0}}},
        {[&] { wheel(WHEEL_DELTA); }, 1, {{1, 3}}},
        {[&] { wheel(-WHEEL_DELTA); }, 3, {{3, 1}}},
    };
    int stepIndex = 0;
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(step.selected, w.combo->GetSelectedIndex()) << "step " << stepIndex;
        EXPECT_EQ(step.selects, w.TakeSelects()) << "step " << stepIndex;
        ++stepIndex;
    }
    // None of these keys or wheel turns opens the drop-down.
    EXPECT_EQ(nullptr, DropDownWindow());
    // F4 only opens.
    key(VK_F4);
    EXPECT_NE(nullptr, DropDownWindow());
    EXPECT_EQ(3, w.combo->GetSelectedIndex());
    EXPECT_EQ(Selects{}, w.TakeSelects());
}

TEST(Combo, drop_down_opens_under_the_combo_as_wide_as_it_and_no_higher_than_the_drop_size) {
    // The width defaults to the combo's 100 and the height is rows times 20, capped by the second
    // dropboxsize value: 3 rows under a cap of 50 give 50, 2 rows under 150 give 40. A zero first
    // value keeps the combo's width, and no rows give a height of 0.
    const struct {
        const wchar_t* attributes;
        int rows;
        int width;
        int height;
    } cases[] = {
        {L"", 3, 100, 60},
        {L"dropboxsize=\"0,50\"", 3, 100, 50},
        {L"dropboxsize=\"180,150\"", 2, 180, 40},
        {L"", 0, 100, 0},
    };
    for (const auto& c : cases) {
        ComboWindow w(c.rows, c.attributes);
        const HWND drop = w.Open();
        ASSERT_NE(nullptr, drop) << c.rows;
        // Client (10, 30) is the combo's bottom-left corner, where the drop-down's top-left must
        // sit.
        POINT corner = {10, 30};
        ::ClientToScreen(w.tree.window.GetWindowHandle(), &corner);
        const RECT rect = ScreenRect(drop);
        EXPECT_EQ(corner.x, rect.left);
        EXPECT_EQ(corner.y, rect.top);
        EXPECT_EQ(c.width, rect.right - rect.left);
        EXPECT_EQ(c.height, rect.bottom - rect.top);
        // Each fresh fixture sees exactly one dropdown notification for its single open.
        EXPECT_EQ(1, static_cast<int>(SendersOf(w.tree.listener, L"dropdown").size()));
        // The rows live in the drop-down's own manager while it is open.
        if (c.rows > 0) {
            CWindowManagerUI* manager = w.RowAt(0)->GetWindowManager();
            ASSERT_NE(nullptr, manager);
            EXPECT_EQ(drop, manager->GetWindowHandle());
            // Rows keep their 20-pixel item height once laid out in the drop-down.
            EXPECT_EQ(20, w.RowAt(0)->GetHeight());
        }
    }
}

TEST(Combo, drop_down_opens_above_the_combo_without_room_below) {
    ComboWindow w(3);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(w.tree.window.GetWindowHandle(), MONITOR_DEFAULTTONEAREST), &monitor);
    // The combo's bottom edge 20 pixels above the bottom of the work area.
    ::SetWindowPos(w.tree.window.GetWindowHandle(), nullptr, 40, monitor.rcWork.bottom - 50, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    POINT top = {10, 10};
    ::ClientToScreen(w.tree.window.GetWindowHandle(), &top);
    const RECT rect = ScreenRect(drop);
    // Without room below, the drop-down's bottom meets the combo's top at client y 10, and it
    // keeps the full 60 of three rows.
    EXPECT_EQ(top.y, rect.bottom);
    EXPECT_EQ(60, rect.bottom - rect.top);
    EXPECT_EQ(top.x, rect.left);
}

TEST(Combo, pressing_a_row_in_the_drop_down_selects_it_and_closes) {
    ComboWindow w(3);
    w.combo->SelectItem(0);
    w.TakeSelects();
    const HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    // Opening moves the keyboard focus to the drop-down window.
    EXPECT_EQ(drop, ::GetFocus());
    CControlUI* row = w.RowAt(2);
    ::SendMessageW(drop, WM_LBUTTONDOWN, MK_LBUTTON, RowCentre(row));
    ::SendMessageW(drop, WM_LBUTTONUP, 0, RowCentre(row));
    // Row 2 replaces row 0 as the selection with a single notification.
    EXPECT_EQ((Selects{{2, 0}}), w.TakeSelects());
    ASSERT_TRUE(w.WaitClosed());
    w.ExpectRowsHome();
    EXPECT_EQ(2, w.combo->GetSelectedIndex());
    // After closing, the focus is back on the combo in its own window.
    EXPECT_EQ(w.combo, w.tree.manager.GetFocusedControl());
    // The row's click came to the combo's window after the press, with the row as its sender.
    PumpUntil([&w] { return !SendersOf(w.tree.listener, L"itemclick").empty(); }, 500);
    EXPECT_EQ(std::vector<CControlUI*>{row}, SendersOf(w.tree.listener, L"itemclick"));

    // A press on the row that is already selected closes without "itemselect".
    w.tree.listener.seen.clear();
    const HWND again = w.Open();
    ASSERT_NE(nullptr, again);
    ::SendMessageW(again, WM_LBUTTONDOWN, MK_LBUTTON, RowCentre(w.RowAt(2)));
    ::SendMessageW(again, WM_LBUTTONUP, 0, RowCentre(w.RowAt(2)));
    ASSERT_TRUE(w.WaitClosed());
    EXPECT_EQ(Selects{}, w.TakeSelects());
    w.ExpectRowsHome();
}

TEST(Combo, escape_and_focus_elsewhere_close_the_drop_down) {
    ComboWindow w(4);
    w.combo->SelectItem(1);
    w.TakeSelects();
    // Navigation in the drop-down selects but keeps it open; Escape goes back to the selection it opened with.
    HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    ::SendMessageW(drop, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(drop, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // Pending messages are processed so the drop-down's reaction to the keys is seen before the
    // checks.
    PumpPending();
    EXPECT_EQ(drop, DropDownWindow());
    EXPECT_EQ(3, w.combo->GetSelectedIndex());
    ::SendMessageW(drop, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(w.WaitClosed());
    EXPECT_EQ(1, w.combo->GetSelectedIndex());
    // Down gives (2, 1), the wheel gives (3, 2), and Escape restores 1 with (1, 3).
    EXPECT_EQ((Selects{{2, 1}, {3, 2}, {1, 3}}), w.TakeSelects());
    w.ExpectRowsHome();

    // The focus going to another window closes without a change.
    drop = w.Open();
    ASSERT_NE(nullptr, drop);
    TestWindow other;
    other.ShowWindow(true, true);
    ::SetFocus(other.GetWindowHandle());
    ASSERT_TRUE(w.WaitClosed());
    EXPECT_EQ(1, w.combo->GetSelectedIndex());
    EXPECT_EQ(Selects{}, w.TakeSelects());
    w.ExpectRowsHome();
}

TEST(Combo, wheel_in_an_overflowing_drop_down_keeps_the_selected_row_in_view) {
    // Six rows of 20 under a cap of 60 leave three rows in view, so the later rows overflow.
    ComboWindow w(6, L"dropboxsize=\"0,60\" vscrollbar=\"true\"");
    const HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    auto* body = static_cast<CContainerUI*>(w.RowAt(0)->GetParent());
    ASSERT_NE(nullptr, body->GetVerticalScrollBar());
    // Five downward turns from no selection walk from 0 to 4.
    for (int i = 0; i < 5; ++i)
        ::SendMessageW(drop, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(4, w.combo->GetSelectedIndex());
    const RECT view = body->GetContentRect();
    const RECT row = w.RowAt(4)->GetRect();
    // Row 4 lies below the first view, so these bounds show the body scrolled to it.
    EXPECT_GE(row.top, view.top) << ShowRect(row);
    EXPECT_LE(row.bottom, view.bottom) << ShowRect(row);
    EXPECT_EQ(drop, DropDownWindow());

    // Without "vscrollbar" the overflowing drop-down has no bar.
    ComboWindow plain(6, L"dropboxsize=\"0,60\"");
    ::DestroyWindow(drop);
    ASSERT_NE(nullptr, plain.Open());
    EXPECT_EQ(nullptr, static_cast<CContainerUI*>(plain.RowAt(0)->GetParent())->GetVerticalScrollBar());
}

TEST(Combo, closed_field_draws_the_selected_rows_text_in_the_text_colour) {
    // Left padding 4 puts the text from x 14 on, since the field starts at x 10.
    ComboWindow w(3, L"textcolor=\"FF0000\" disabledtextcolor=\"00FF00\" textpadding=\"4,0,4,0\"");
    PixelSurface surface(300, 200);
    const RECT field = {10, 10, 110, 30};
    w.combo->Paint(surface.dc(), field, nullptr);
    EXPECT_EQ(0, CountRgb(surface, 0xFF0000)) << "nothing selected, nothing drawn";
    w.combo->SelectItem(1);
    w.combo->Paint(surface.dc(), field, nullptr);
    EXPECT_GT(CountRgb(surface, 0xFF0000), 5);
    // The text starts after the padding, and no row paints anything.
    EXPECT_EQ(0, surface.CountDifferent(RECT{0, 0, 14, 200}, 0xFFFFFFFF));
    // The rows stay collapsed, so nothing appears below y 40.
    EXPECT_TRUE(surface.AllEqual(RECT{0, 40, 300, 200}, 0xFFFFFFFF));
    // A disabled combo draws in its disabled colour.
    surface.Fill(0xFFFFFFFF);
    // Disabled, the text is drawn in the disabled colour, so no red pixel is left.
    w.combo->SetEnabled(false);
    w.combo->Paint(surface.dc(), field, nullptr);
    EXPECT_EQ(0, CountRgb(surface, 0xFF0000));
}

TEST(Combo, deleting_the_combo_while_open_destroys_the_drop_down_and_rows_cleanly) {
    ComboWindow w(3);
    const HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    // The press queues "itemclick" in the combo's window; the combo goes before it is delivered.
    CControlUI* row = w.RowAt(1);
    ::SendMessageW(drop, WM_LBUTTONDOWN, MK_LBUTTON, RowCentre(row));
    // Removing the combo from the root deletes it, which destroys the open drop-down window and
    // every row, as all the flags show.
    EXPECT_TRUE(w.tree.root->Remove(w.combo));
    EXPECT_FALSE(::IsWindow(drop));
    for (char destroyed : w.destroyed)
        EXPECT_TRUE(destroyed);
    // Pumping delivers whatever was queued, and no notification may name the freed row as its
    // sender.
    PumpPending();
    for (const SeenNotification& seen : w.tree.listener.seen)
        EXPECT_NE(row, seen.sender);
}

TEST(Combo, rows_leaving_an_open_combo_leave_its_drop_down) {
    ComboWindow w(3);
    const HWND drop = w.Open();
    ASSERT_NE(nullptr, drop);
    // While the drop-down is open, the rows' parent is the drop-down's body container.
    auto* body = static_cast<CContainerUI*>(w.RowAt(0)->GetParent());
    EXPECT_TRUE(w.combo->RemoveAt(0));
    EXPECT_TRUE(w.destroyed[0]);
    EXPECT_EQ(2, body->GetCount());
    ::InvalidateRect(drop, nullptr, FALSE);
    ::UpdateWindow(drop);
    // Removal from the combo reaches the open body: first one row, then all; the repaints around
    // it check that the drop-down still draws with fewer rows and with none.
    w.combo->RemoveAll();
    EXPECT_EQ(0, body->GetCount());
    ::InvalidateRect(drop, nullptr, FALSE);
    ::UpdateWindow(drop);
    ::SendMessageW(drop, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(w.WaitClosed());
}

TEST(Combo, destroying_the_combos_window_while_open_gives_the_rows_back) {
    ComboWindow w(3);
    ASSERT_NE(nullptr, w.Open());
    // The owned drop-down goes first, without WM_CLOSE; the rows die later with the combo's tree.
    ::DestroyWindow(w.tree.window.GetWindowHandle());
    EXPECT_EQ(nullptr, DropDownWindow());
    // The combo still owns its rows, with the original manager and parent, after the drop-down
    // vanished with its owner.
    for (int i = 0; i < w.combo->GetCount(); ++i) {
        EXPECT_EQ(&w.tree.manager, w.RowAt(i)->GetWindowManager());
        EXPECT_EQ(w.combo, w.RowAt(i)->GetParent());
    }
}

TEST(Combo, attributes_are_consumed_by_the_combo) {
    CComboUI combo;
    // Every name here but unknown is handled by the combo and is not kept as a custom attribute.
    combo.SetAttribute(L"font", L"3");
    combo.SetAttribute(L"dropbordersize", L"2");
    combo.SetAttribute(L"itemhotbkcolor", L"#FF112233");
    combo.SetAttribute(L"itemalign", L"center");
    combo.SetAttribute(L"vscrollbar", L"true");
    combo.SetAttribute(L"unknown", L"x");
    EXPECT_EQ(nullptr, combo.GetCustomAttribute(L"font"));
    EXPECT_EQ(nullptr, combo.GetCustomAttribute(L"vscrollbar"));
    EXPECT_STREQ(L"x", combo.GetCustomAttribute(L"unknown"));
    // vscrollbar gives the combo itself no scroll bar; the overflowing drop-down test shows it
    // applies to the drop-down body.
    EXPECT_EQ(nullptr, combo.GetVerticalScrollBar());
    // A single dropbordersize value sets all four sides, and a list of four with a trailing comma
    // sets them in order.
    EXPECT_TRUE(SameRect(RECT{2, 2, 2, 2}, combo.GetDropBorderSizes()));
    combo.SetAttribute(L"dropbordersize", L"1,2,3,4,");
    EXPECT_TRUE(SameRect(RECT{1, 2, 3, 4}, combo.GetDropBorderSizes()));
    EXPECT_EQ(0xFF112233u, combo.GetItemStyle()->hotBkColor);
    // itemalign center adds DT_CENTER to the row style's vertically centred, single-line text
    // flags.
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE | DT_CENTER), combo.GetItemStyle()->textStyle);
    EXPECT_STREQ(L"Combo", combo.GetTypeName());
    EXPECT_EQ(&combo, combo.AsInterface(L"Combo"));
}

TEST(Combo, row_style_setters_write_the_shared_row_style_and_repaint_only_for_what_the_field_shows) {
    ComboWindow box(2);
    CComboUI& combo = *box.combo;
    const ListItemStyle& style = *combo.GetItemStyle();
    const CWideString image(L"file='row.png'");
    // Each case calls one setter, checks that the value landed in the shared row style, and checks
    // whether the combo's window gained an update region. Only text padding, text colour and a
    // real change of the HTML flag repaint, since the closed field draws the selected row's text.
    const struct {
        const char* setter;
        std::function<void()> call;
        std::function<bool()> stored;
        bool repaints;
    } cases[] = {
        {"SetItemTextPadding",
         [&] {
             combo.SetItemTextPadding(RECT{1, 2, 3, 4});
         },
         [&] {
             return SameRect(RECT{1, 2, 3, 4}, style.textPadding);
         },
         true},
        {"SetItemTextColor", [&] { combo.SetItemTextColor(0x00123456); },
         [&] { return style.textColor == 0x00123456u; }, true},
        {"SetItemBkColor", [&] { combo.SetItemBkColor(0x11223344); },
         [&] { return style.bkColor == 0x11223344u && combo.GetItemBkColor() == 0x11223344u; }, false},
        {"SetItemBkImage", [&] { combo.SetItemBkImage(image); },
         [&] { return style.bkImage.description == image.GetData(); }, false},
        {"SetAlternateBk", [&] { combo.SetAlternateBk(true); }, [&] { return style.alternateBk; }, false},
        {"SetSelectedItemTextColor", [&] { combo.SetSelectedItemTextColor(0xFF000001); },
         [&] { return style.selectedTextColor == 0xFF000001u; }, false},
        {"SetSelectedItemBkColor", [&] { combo.SetSelectedItemBkColor(0xFF000002); },
         [&] { return style.selectedBkColor == 0xFF000002u; }, false},
        {"SetSelectedItemImage", [&] { combo.SetSelectedItemImage(image); },
         [&] { return style.selectedImage.description == image.GetData(); }, false},
        {"SetHotItemTextColor", [&] { combo.SetHotItemTextColor(0xFF000003); },
         [&] { return style.hotTextColor == 0xFF000003u; }, false},
        {"SetHotItemBkColor", [&] { combo.SetHotItemBkColor(0xFF000004); },
         [&] { return style.hotBkColor == 0xFF000004u; }, false},
        {"SetHotItemImage", [&] { combo.SetHotItemImage(image); },
         [&] { return style.hotImage.description == image.GetData(); }, false},
        {"SetDisabledItemTextColor", [&] { combo.SetDisabledItemTextColor(0xFF000005); },
         [&] { return style.disabledTextColor == 0xFF000005u; }, false},
        {"SetDisabledItemBkColor", [&] { combo.SetDisabledItemBkColor(0xFF000006); },
         [&] { return style.disabledBkColor == 0xFF000006u; }, false},
        {"SetDisabledItemImage", [&] { combo.SetDisabledItemImage(image); },
         [&] { return style.disabledImage.description == image.GetData(); }, false},
        {"SetItemHLineSize", [&] { combo.SetItemHLineSize(2); }, [&] { return style.hLineSize == 2; }, false},
        {"SetItemHLineColor", [&] { combo.SetItemHLineColor(0xFF000007); },
         [&] { return style.hLineColor == 0xFF000007u; }, false},
        {"SetItemVLineSize", [&] { combo.SetItemVLineSize(3); }, [&] { return style.vLineSize == 3; }, false},
        {"SetItemVLineColor", [&] { combo.SetItemVLineColor(0xFF000008); },
         [&] { return style.vLineColor == 0xFF000008u; }, false},
        {"SetItemShowHtml changing", [&] { combo.SetItemShowHtml(true); }, [&] { return style.showHtml; }, true},
        {"SetItemShowHtml unchanged", [&] { combo.SetItemShowHtml(true); }, [&] { return style.showHtml; }, false},
    };
    // Only a shown window keeps an update region.
    const HWND window = box.tree.window.GetWindowHandle();
    box.tree.window.ShowWindow(true, false);
    for (const auto& row : cases) {
        ::ValidateRect(window, nullptr);
        row.call();
        EXPECT_TRUE(row.stored()) << row.setter;
        RECT update = {};
        // GetUpdateRect returns nonzero only while a region is waiting to be painted.
        EXPECT_EQ(row.repaints, ::GetUpdateRect(window, &update, FALSE) != FALSE) << row.setter;
    }
    // The rows draw with the style the setters wrote.
    auto* row = static_cast<IListItemUI*>(box.RowAt(0)->AsInterface(L"IListItem"));
    ASSERT_NE(nullptr, row);
    // The rows' owner hands out the very style object the setters wrote, so the rows and the combo
    // share one style.
    EXPECT_EQ(&style, row->GetOwner()->GetItemStyle());
}
