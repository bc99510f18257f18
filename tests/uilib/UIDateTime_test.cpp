/*
 * Tests for CDateTimeUI, a label-like control that hosts a native date picker window over itself
 * while it is edited. DateTree builds a shown window holding the control and a button, clicks
 * arrive as window messages, and the picker is driven with common-control DTM messages. The tests
 * check where the picker opens and how clicking away, Escape, Delete or Backspace close it, with
 * the text each leaves. They also check that a disabled control never opens it, that it follows
 * and is clipped by layout, and that removing the control closes it.
 */
#include "uilib/controls/UIDateTime.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIButton.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cwchar>
#include <string>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A shown test window (the picker needs the keyboard focus) with a date control at (10, 10, 130, 40) and a button
// beside it to click away to.
struct DateTree {
    // Both controls float and are placed through the fixture. The window is then shown and given
    // keyboard focus so the picker can take focus.
    DateTree() : tree(200, 120), date(new CDateTimeUI), button(new CButtonUI) {
        // Float, so that a layout pass while messages are pumped keeps them where they are.
        date->SetFloat(true);
        button->SetFloat(true);
        tree.Place(date, RECT{10, 10, 130, 40});
        tree.Place(button, RECT{140, 10, 190, 40});
        tree.window.ShowWindow(true, true);
        ::SetFocus(tree.window.GetWindowHandle());
    }
    ~DateTree() { tree.window.ShowWindow(false); }
    DateTree(const DateTree&) = delete;
    DateTree& operator=(const DateTree&) = delete;

    // Sends a press and then the matching release at a client point. A right-button press gets a
    // right-button release; any other press gets a left-button release.
    void Click(int x, int y, UINT down = WM_LBUTTONDOWN) {
        tree.Send(down, MK_LBUTTON, ClientPoint(x, y));
        tree.Send(down == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, 0, ClientPoint(x, y));
    }
    // Clicks the middle of the date control and returns the hosted picker, or null if none opened.
    HWND OpenByClick() {
        Click(50, 20);
        return date->GetHostedWindow();
    }
    // Picks a date in the open picker.
    static void Pick(HWND picker, WORD year, WORD month, WORD day) {
        SYSTEMTIME time = {};
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        // DTM_SETSYSTEMTIME with GDT_VALID sets the picker's date, and a zero return fails the
        // test.
        ASSERT_TRUE(::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));
    }

    WindowTree tree;
    CDateTimeUI* date;
    CButtonUI* button;
};

// Formats the local date as a four-digit year, a two-digit month and a two-digit day joined by
// hyphens, the form the control shows.
std::wstring Today() {
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    return text;
}

SYSTEMTIME PickerDate(HWND picker) {
    SYSTEMTIME time = {};
    ::SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time;
}

// Gives a window's rectangle in its parent's client coordinates, for comparison with control
// rectangles.
RECT RectInParent(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The notifications the date control sent beyond the window manager's own focus reports.
size_t OwnNotifications(const RecordingListener& listener, CControlUI* date) {
    size_t count = 0;
    for (const SeenNotification& seen : listener.seen) {
        // Focus moves on every open and close, so only other notification types from the date
        // control count.
        if (seen.sender == date && seen.type != L"setfocus" && seen.type != L"killfocus")
            ++count;
    }
    return count;
}

} // namespace

// A new control shows today's date, answers to both its own interface name and Label, and hosts no
// window.
TEST(DateTime, a_new_control_shows_today_and_names_itself) {
    CDateTimeUI date;
    EXPECT_EQ(Today(), date.GetText().GetData());
    EXPECT_STREQ(L"DateTime", date.GetTypeName());
    EXPECT_EQ(&date, date.AsInterface(L"DateTime"));
    EXPECT_EQ(&date, date.AsInterface(L"Label"));
    EXPECT_EQ(nullptr, date.GetHostedWindow());
}

// Left and right presses both open a visible, focused DateTimeWnd picker that covers the control's
// rectangle and shows the control's date.
TEST(DateTime, any_press_opens_the_picker_exactly_over_the_control) {
    for (const UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        DateTree t;
        t.Click(50, 20, press);
        const HWND picker = t.date->GetHostedWindow();
        ASSERT_NE(nullptr, picker) << press;
        wchar_t className[32] = {};
        ::GetClassNameW(picker, className, 32);
        EXPECT_STREQ(L"DateTimeWnd", className);
        EXPECT_TRUE(::IsWindowVisible(picker));
        EXPECT_EQ(picker, ::GetFocus());
        EXPECT_TRUE(SameRect(RECT{10, 10, 130, 40}, RectInParent(picker))) << ShowRect(RectInParent(picker));
        const SYSTEMTIME shown = PickerDate(picker);
        EXPECT_EQ(t.date->GetDate().wYear, shown.wYear);
        EXPECT_EQ(t.date->GetDate().wDay, shown.wDay);
    }
}

// Clicking the button closes and destroys the picker and stores the picked date as text, without
// any notification of the control's own.
TEST(DateTime, clicking_elsewhere_takes_the_picked_date) {
    DateTree t;
    const HWND picker = t.OpenByClick();
    ASSERT_NE(nullptr, picker);
    DateTree::Pick(picker, 2024, 2, 29);
    t.Click(160, 20);
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_EQ(nullptr, t.date->GetHostedWindow());
    EXPECT_EQ(std::wstring(L"2024-02-29"), t.date->GetText().GetData());
    EXPECT_EQ(2024, t.date->GetDate().wYear);
    EXPECT_EQ(0u, OwnNotifications(t.tree.listener, t.date));
    // The next opening starts from the kept date.
    const HWND again = t.OpenByClick();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2024, PickerDate(again).wYear);
    EXPECT_EQ(29, PickerDate(again).wDay);
}

// After a key release in the picker, Escape keeps the earlier text, while Delete and Backspace
// clear it. The picker closes asynchronously, so messages are pumped until it is gone.
TEST(DateTime, escape_keeps_the_text_and_delete_or_backspace_clear_it) {
    struct Case {
        WPARAM key;
        bool cleared;
    };
    for (const Case row : {Case{VK_ESCAPE, false}, Case{VK_DELETE, true}, Case{VK_BACK, true}}) {
        DateTree t;
        const HWND picker = t.OpenByClick();
        ASSERT_NE(nullptr, picker);
        const std::wstring before = t.date->GetText().GetData();
        DateTree::Pick(picker, 2001, 5, 6);
        ::SendMessageW(picker, WM_KEYUP, row.key, 0);
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(picker); })) << row.key;
        EXPECT_EQ(nullptr, t.date->GetHostedWindow());
        EXPECT_EQ(row.cleared ? std::wstring() : before, t.date->GetText().GetData()) << row.key;
        EXPECT_EQ(0u, OwnNotifications(t.tree.listener, t.date));
        if (!row.cleared)
            continue;
        // After a clear the next opening starts from today, whatever was kept.
        const HWND again = t.OpenByClick();
        ASSERT_NE(nullptr, again);
        SYSTEMTIME now = {};
        ::GetLocalTime(&now);
        EXPECT_EQ(now.wYear, PickerDate(again).wYear);
        EXPECT_EQ(now.wDay, PickerDate(again).wDay);
    }
}

// While the control is disabled, neither button press nor a direct SetFocus opens the picker.
TEST(DateTime, a_disabled_control_never_opens_the_picker) {
    DateTree t;
    t.date->SetEnabled(false);
    t.Click(50, 20);
    t.Click(50, 20, WM_RBUTTONDOWN);
    t.date->SetFocus();
    EXPECT_EQ(nullptr, t.date->GetHostedWindow());
}

// The picker tracks the control's rectangle, clipped to the box that holds it, and is hidden once
// the control moves fully out of the box.
TEST(DateTime, the_picker_follows_the_layout_and_hides_where_an_ancestor_cuts_it_away) {
    DateTree t;
    auto* box = new CContainerUI;
    t.tree.Place(box, RECT{0, 50, 200, 120});
    auto* inner = new CDateTimeUI;
    (void)box->Add(inner);
    inner->SetRect(RECT{10, 60, 130, 90});
    // Focusing the control is enough to open its picker.
    inner->SetFocus();
    const HWND picker = inner->GetHostedWindow();
    ASSERT_NE(nullptr, picker);
    EXPECT_TRUE(SameRect(RECT{10, 60, 130, 90}, RectInParent(picker)));
    inner->SetRect(RECT{150, 100, 250, 130});
    // The box ends at x 200 and y 120, so {150,100,250,130} is cut to {150,100,200,120}.
    EXPECT_TRUE(SameRect(RECT{150, 100, 200, 120}, RectInParent(picker))) << ShowRect(RectInParent(picker));
    inner->MoveBy(0, 100);
    // Moved down to y 200, the control lies wholly below the box.
    EXPECT_FALSE(::IsWindowVisible(picker));
}

// Removing the control from the tree while its picker is open destroys the picker and unregisters
// it from the manager.
TEST(DateTime, destroying_the_control_while_picking_closes_its_picker) {
    DateTree t;
    const HWND picker = t.OpenByClick();
    ASSERT_NE(nullptr, picker);
    EXPECT_TRUE(t.tree.root->Remove(t.date, false));
    EXPECT_FALSE(::IsWindow(picker));
    // A false return shows the picker was already off the manager's native-window list.
    EXPECT_FALSE(t.tree.manager.RemoveNativeWindow(picker));
    // Flushes messages posted during teardown before the fixture goes away.
    PumpPending();
}
