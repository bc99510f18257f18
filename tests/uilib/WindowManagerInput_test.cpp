// Input routing of the window manager, driven by synthetic messages to a hidden window.
#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Lists only the types a control recorded, in arrival order, so a whole sequence can be compared
// in one expectation.
std::vector<int> EventTypes(const RecordingControl& control) {
    std::vector<int> types;
    for (const ControlEvent& event : control.events)
        types.push_back(event.type);
    return types;
}

// A stand-in for the rich edit: a tab stop that may take Tab characters itself.
class TabTakingEdit : public CControlUI, public IWantTabUI {
public:
    const wchar_t* GetTypeName() const override { return L"RichEdit"; }
    // Like TabStop's 0x1, these flags make the control reachable by Tab, which is why it takes the
    // focus at the first paint below.
    UINT GetInputFlags() override { return 0x3; }
    // Tab stays in this control only while this returns true; the test clears the field to let Tab
    // move on.
    bool IsWantTab() const override { return wantTab; }

    bool wantTab = true;
};

// A tab stop that records its events.
class TabStop : public RecordingControl {
public:
    explicit TabStop(const wchar_t* name) : RecordingControl(name) {}
    // The 0x1 flag makes the control a tab stop; a plain RecordingControl is skipped by Tab, as
    // the tests below show.
    UINT GetInputFlags() override { return 0x1; }
};

// Builds a message for the window and runs it through the static pre-translation step that Tab,
// Alt shortcuts and system keys pass; true means the manager handled the key itself.
bool PreTranslate(HWND window, UINT message, WPARAM wParam) {
    MSG msg = {window, message, wParam, 0, 0, {0, 0}};
    return CWindowManagerUI::PreTranslateWindowMessage(&msg);
}

} // namespace

TEST(Input, the_key_state_flags_follow_the_threads_key_state) {
    // Expected flags: left button 0x01, right button 0x02, Shift 0x04, Control 0x08, Alt 0x20;
    // left button with Shift and Control gives 0x01 | 0x04 | 0x08 = 0x0D.
    const struct {
        std::vector<BYTE> held;
        WORD flags;
    } cases[] = {
        {{}, 0},
        {{VK_LBUTTON}, 0x01},
        {{VK_RBUTTON}, 0x02},
        {{VK_SHIFT}, 0x04},
        {{VK_CONTROL}, 0x08},
        {{VK_MENU}, 0x20},
        {{VK_LBUTTON, VK_SHIFT, VK_CONTROL}, 0x0D},
        // Keys that are not among the flags leave them alone.
        {{VK_MBUTTON, 'A', VK_CAPITAL}, 0},
    };
    // held is rebuilt on each iteration, so its HeldKey objects are destroyed before the next row
    // begins.
    for (const auto& row : cases) {
        std::vector<std::unique_ptr<HeldKey>> held;
        for (BYTE key : row.held)
            held.push_back(std::make_unique<HeldKey>(key));
        EXPECT_EQ(row.flags, CWindowManagerUI::GetKeyStateFlags()) << row.held.size() << " keys held";
    }
}

TEST(Input, hover_follows_the_mouse_with_enter_and_leave) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    auto* b = new RecordingControl(L"b");
    auto* listening = new RecordingControl(L"listening");
    tree.Place(a, RECT{0, 0, 50, 50});
    tree.Place(b, RECT{50, 0, 100, 50});
    tree.Place(listening, RECT{150, 0, 160, 10});
    // As a registered listener this control is told of leaves on other controls, even though the
    // mouse never reaches it.
    tree.manager.AddMouseLeaveListener(listening);

    // The first move into a gives an enter and then a move; the second gives only a move, so a
    // records enter, move, move.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(20, 10));
    EXPECT_EQ((std::vector<int>{EventMouseEnter, EventMouseMove, EventMouseMove}), EventTypes(*a));
    EXPECT_EQ(20, a->events.back().point.x);
    // Moving to x=60 crosses into b: a gets a leave, and b gets an enter and a move.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(60, 10));
    EXPECT_EQ(EventMouseLeave, a->events.back().type);
    EXPECT_EQ((std::vector<int>{EventMouseEnter, EventMouseMove}), EventTypes(*b));
    // Every mouse-leave listener hears the leave first, with the control left as sender.
    ASSERT_EQ(1u, listening->events.size());
    EXPECT_EQ(EventMouseLeave, listening->events[0].type);
    EXPECT_EQ(a, listening->events[0].sender);
    // The manager records the last mouse position, here x=60.
    EXPECT_EQ(60, tree.manager.GetMousePos().x);
}

TEST(Input, a_leave_with_the_cursor_elsewhere_ends_the_hover) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    tree.Place(a, RECT{0, 0, 200, 120});
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    ASSERT_EQ(EventMouseEnter, a->events.front().type);
    // The hidden window is not the active window, so the cursor cannot be over its client area.
    tree.Send(WM_MOUSELEAVE);
    EXPECT_EQ(EventMouseLeave, a->events.back().type);
}

TEST(Input, press_and_release_go_to_the_pressed_control_under_capture) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    auto* b = new RecordingControl(L"b");
    tree.Place(a, RECT{0, 0, 50, 50});
    tree.Place(b, RECT{50, 0, 100, 50});

    // A release with nothing pressed reaches no control, but the mouse position is still updated
    // to x=10.
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10));
    EXPECT_TRUE(a->events.empty());
    EXPECT_EQ(10, tree.manager.GetMousePos().x);

    // A press captures the mouse and gives the focus to the control under the point, passing the
    // key state from wParam.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    EXPECT_TRUE(tree.manager.IsCaptured());
    EXPECT_EQ(a, tree.manager.GetFocusedControl());
    ASSERT_EQ(EventButtonDown, a->events.back().type);
    EXPECT_EQ(MK_LBUTTON, a->events.back().keyState);
    // While captured the hover stays and moves go to the pressed control.
    tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(60, 10));
    EXPECT_EQ(EventMouseMove, a->events.back().type);
    EXPECT_TRUE(b->events.empty());
    // The release goes to a even though the point is over b, carries x=60 and ends the capture.
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(60, 10));
    EXPECT_FALSE(tree.manager.IsCaptured());
    EXPECT_EQ(EventButtonUp, a->events.back().type);
    EXPECT_EQ(60, a->events.back().point.x);

    // A double click captures and presses without taking the focus; its event carries no wParam or lParam.
    b->events.clear();
    tree.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(60, 10));
    ASSERT_EQ(EventDoubleClick, b->events.back().type);
    EXPECT_EQ(0u, b->events.back().wParam);
    EXPECT_EQ(0, b->events.back().lParam);
    EXPECT_EQ(a, tree.manager.GetFocusedControl());
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(60, 10));
    // The release after the double click goes to b, which the double click pressed.
    EXPECT_EQ(EventButtonUp, b->events.back().type);
}

TEST(Input, a_right_click_sends_menu_from_a_control_with_the_menu_flag) {
    WindowTree tree;
    auto* control = new CControlUI;
    // Enabling the context menu is what makes a right click on this control produce a "menu"
    // notification.
    control->SetContextMenuEnabled(true);
    tree.Place(control, RECT{0, 0, 50, 50});
    const HWND window = tree.window.GetWindowHandle();
    tree.Send(WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(10, 10));
    tree.Send(WM_RBUTTONUP, 0, ClientPoint(10, 10));
    // The system sends WM_CONTEXTMENU after the release; send it here too in case it did not.
    if (SendersOf(tree.listener, L"menu").empty())
        tree.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), ScreenPoint(window, 10, 10));
    // Exactly one menu notification arrives, whether from the real WM_CONTEXTMENU or the one sent
    // above, with the control as sender and its pointer also in lParam.
    ASSERT_EQ(std::vector<CControlUI*>{control}, SendersOf(tree.listener, L"menu"));
    EXPECT_EQ(reinterpret_cast<LPARAM>(control), tree.listener.seen.back().lParam);
    EXPECT_EQ(10, tree.manager.GetMousePos().x);
}

TEST(Input, keys_go_to_the_focused_control) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    tree.Place(a, RECT{0, 0, 50, 50});
    // No control has the focus yet, so the key reaches nobody.
    tree.Send(WM_KEYDOWN, 'Q');
    EXPECT_TRUE(a->events.empty());
    // Events recorded while taking the focus are cleared so that only the three key events remain.
    a->SetFocus();
    a->events.clear();
    // The key code reaches the event as keyChar, and WM_KEYDOWN's lParam is passed through
    // unchanged.
    tree.Send(WM_KEYDOWN, 'Q', 0x10001);
    tree.Send(WM_CHAR, 'q');
    tree.Send(WM_KEYUP, 'Q');
    ASSERT_EQ((std::vector<int>{EventKeyDown, EventChar, EventKeyUp}), EventTypes(*a));
    EXPECT_EQ(L'Q', a->events[0].keyChar);
    EXPECT_EQ(0x10001, a->events[0].lParam);
    EXPECT_EQ(L'q', a->events[1].keyChar);

    // A system key carries the key but no wParam or lParam.
    EXPECT_FALSE(PreTranslate(tree.window.GetWindowHandle(), WM_SYSKEYDOWN, VK_F10));
    EXPECT_EQ(EventSysKey, a->events.back().type);
    EXPECT_EQ(VK_F10, a->events.back().keyChar);
    EXPECT_EQ(0u, a->events.back().wParam);
}

TEST(Input, tab_moves_the_focus_between_tab_stops_and_wraps) {
    WindowTree tree;
    auto* first = new TabStop(L"first");
    auto* plain = new RecordingControl(L"plain");
    auto* second = new TabStop(L"second");
    auto* hidden = new TabStop(L"hidden");
    auto* third = new TabStop(L"third");
    tree.Place(first, RECT{0, 0, 10, 10});
    tree.Place(plain, RECT{10, 0, 20, 10});
    tree.Place(second, RECT{20, 0, 30, 10});
    tree.Place(hidden, RECT{30, 0, 40, 10});
    tree.Place(third, RECT{40, 0, 50, 10});
    // hidden is a tab stop but invisible and plain is no tab stop, so Tab skips both.
    hidden->SetVisible(false);
    const HWND window = tree.window.GetWindowHandle();
    // The first paint gives the focus to the first tab stop.
    tree.LayOut();
    EXPECT_EQ(first, tree.manager.GetFocusedControl());
    // The order follows placement: first, second, third, then back to first.
    EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(second, tree.manager.GetFocusedControl());
    EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(third, tree.manager.GetFocusedControl());
    EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(first, tree.manager.GetFocusedControl());
    {
        // With Shift held the order reverses: from first back to third, then second.
        HeldKey shift(VK_SHIFT);
        EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
        EXPECT_EQ(third, tree.manager.GetFocusedControl());
        EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
        EXPECT_EQ(second, tree.manager.GetFocusedControl());
    }
    // Each focus change notifies the listener with "setfocus", including the one from the first
    // paint, which gives six senders.
    EXPECT_EQ((std::vector<CControlUI*>{first, second, third, first, third, second}),
              SendersOf(tree.listener, L"setfocus"));
}

TEST(Input, tab_stays_in_a_rich_edit_that_wants_it) {
    WindowTree tree;
    auto* edit = new TabTakingEdit;
    auto* next = new TabStop(L"next");
    tree.Place(edit, RECT{0, 0, 10, 10});
    tree.Place(next, RECT{10, 0, 20, 10});
    const HWND window = tree.window.GetWindowHandle();
    tree.LayOut();
    EXPECT_EQ(edit, tree.manager.GetFocusedControl());
    // While the edit wants Tab, pre-translation returns false, leaving the key for the edit and
    // the focus where it is.
    EXPECT_FALSE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(edit, tree.manager.GetFocusedControl());
    edit->wantTab = false;
    // With wantTab cleared, Tab is handled like any other tab stop and moves the focus on.
    EXPECT_TRUE(PreTranslate(window, WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(next, tree.manager.GetFocusedControl());
}

TEST(Input, an_alt_shortcut_of_a_label_activates_the_control_after_it) {
    WindowTree tree;
    auto* label = new CLabelUI;
    auto* disabled = new CButtonUI;
    auto* button = new CButtonUI;
    // The shortcut is 'N' but WM_SYSCHAR below carries 'n', so the match ignores case.
    label->SetShortcut(L'N');
    disabled->SetEnabled(false);
    // The search runs top first, from the last child: label, then the disabled button, then the button.
    tree.Place(button, RECT{20, 0, 30, 10});
    tree.Place(disabled, RECT{10, 0, 20, 10});
    tree.Place(label, RECT{0, 0, 10, 10});
    const HWND window = tree.window.GetWindowHandle();
    // The label itself is not the target: the next enabled control after it takes the focus and is
    // clicked, and the disabled button is skipped.
    EXPECT_TRUE(PreTranslate(window, WM_SYSCHAR, L'n'));
    EXPECT_EQ(button, tree.manager.GetFocusedControl());
    EXPECT_EQ(std::vector<CControlUI*>{button}, SendersOf(tree.listener, L"click"));
    // No control has 'z' as its shortcut, so the message is left unhandled.
    EXPECT_FALSE(PreTranslate(window, WM_SYSCHAR, L'z'));
}

TEST(Input, the_wheel_needs_the_keyboard_focus_and_reports_its_direction) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    tree.Place(a, RECT{0, 0, 200, 120});
    const HWND window = tree.window.GetWindowHandle();
    ::SetFocus(nullptr);
    tree.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), ScreenPoint(window, 10, 10));
    EXPECT_TRUE(a->events.empty());
    tree.window.ShowWindow(true, true);
    ::SetFocus(window);
    ASSERT_EQ(window, ::GetFocus());
    // The high word of wParam holds the delta: -WHEEL_DELTA is reported as direction 1 and +3 *
    // WHEEL_DELTA as 0, so the size of the delta does not change the reported value.
    tree.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), ScreenPoint(window, 10, 10));
    tree.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(3 * WHEEL_DELTA)), ScreenPoint(window, 10, 10));
    std::vector<WPARAM> directions;
    // Only wheel events are kept, because the control may also record others.
    for (const ControlEvent& event : a->events) {
        if (event.type == EventScrollWheel)
            directions.push_back(event.wParam);
    }
    EXPECT_EQ((std::vector<WPARAM>{1, 0}), directions);
}

TEST(Input, set_cursor_reaches_only_controls_that_ask_for_it) {
    WindowTree tree;
    auto* plain = new RecordingControl(L"plain");
    auto* button = new CButtonUI;
    tree.Place(plain, RECT{0, 0, 100, 120});
    tree.Place(button, RECT{100, 0, 200, 120});
    const HWND window = tree.window.GetWindowHandle();
    // WM_SETCURSOR carries no point, so the real cursor is moved over the button at client (150,
    // 60).
    POINT cursor = {150, 60};
    ::ClientToScreen(window, &cursor);
    if (!::SetCursorPos(cursor.x, cursor.y))
        GTEST_SKIP() << "the cursor cannot be moved here";
    // The low word holds the hit-test code HTCLIENT and the high word the mouse message that
    // caused the request.
    const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // A button shows the hand cursor by default, and the handled message returns TRUE.
    EXPECT_EQ(TRUE, tree.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), client));
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor());
    // Naming a cursor overrides the button's default.
    button->SetCursorName(L"arrow");
    tree.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), client);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    LRESULT result = 0;
    // With a hit test outside the client area, the manager leaves the message unhandled.
    EXPECT_FALSE(tree.manager.HandleWindowMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCAPTION, WM_MOUSEMOVE), result));
    cursor = POINT{50, 60};
    ::ClientToScreen(window, &cursor);
    ::SetCursorPos(cursor.x, cursor.y);
    // Over plain, which asks for no cursor, the message is unhandled and plain records nothing.
    EXPECT_FALSE(tree.manager.HandleWindowMessage(WM_SETCURSOR, 0, client, result));
    EXPECT_TRUE(plain->events.empty());
}

TEST(Input, hovering_shows_the_tooltip_with_its_language_tokens_replaced) {
    WindowTree tree;
    // Registers the text for id 7101, which replaces the tooltip's %{7101} token.
    CWindowManagerUI::AddMultiLanguageString(7101, L"translated");
    auto* a = new RecordingControl(L"a");
    a->SetToolTip(L"%{7101}");
    tree.Place(a, RECT{0, 0, 50, 50});
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    // The hover message returns 0 and gives the control a hover event.
    EXPECT_EQ(0, tree.Send(WM_MOUSEHOVER, 0, ClientPoint(10, 10)));
    EXPECT_EQ(EventMouseHover, a->events.back().type);
    // Tooltip windows are top-level, so the search walks every one on the desktop and keeps the
    // one owned by this window.
    const HWND toolTip = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
    HWND owned = nullptr;
    for (HWND candidate = toolTip; candidate != nullptr;
         candidate = ::FindWindowExW(nullptr, candidate, TOOLTIPS_CLASSW, nullptr)) {
        if (::GetWindow(candidate, GW_OWNER) == tree.window.GetWindowHandle())
            owned = candidate;
    }
    ASSERT_NE(nullptr, owned);
    wchar_t text[64] = {};
    // The tool is looked up with this window's handle as both hwnd and uId.
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = tree.window.GetWindowHandle();
    info.uId = reinterpret_cast<UINT_PTR>(tree.window.GetWindowHandle());
    info.lpszText = text;
    ::SendMessageW(owned, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(L"translated", text);
    // Nothing under the point: not handled.
    LRESULT result = 0;
    EXPECT_FALSE(tree.manager.HandleWindowMessage(WM_MOUSEHOVER, 0, ClientPoint(500, 500), result));
}

TEST(Input, closing_releases_the_hover_the_press_and_the_focus) {
    WindowTree tree;
    auto* a = new RecordingControl(L"a");
    tree.Place(a, RECT{0, 0, 50, 50});
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    // Events from the setup are cleared so that only the ones caused by closing remain.
    a->events.clear();
    LRESULT result = 0;
    // WM_CLOSE is not reported as handled, so the window's own close handling still runs; the
    // control first gets a leave for the hover, a button-up for the press and a kill-focus, in
    // that order.
    EXPECT_FALSE(tree.manager.HandleWindowMessage(WM_CLOSE, 0, 0, result));
    EXPECT_EQ((std::vector<int>{EventMouseLeave, EventButtonUp, EventKillFocus}), EventTypes(*a));
    EXPECT_EQ(nullptr, tree.manager.GetFocusedControl());
}

TEST(Input, a_native_child_taking_the_focus_gives_the_control_focus_to_its_host) {
    WindowTree tree;
    auto* host = new RecordingControl(L"host");
    tree.Place(host, RECT{0, 0, 50, 50});
    const HWND window = tree.window.GetWindowHandle();
    const HWND child =
        ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, child);
    // Registering the edit under host ties the native child's focus to that control.
    ASSERT_TRUE(tree.manager.AddNativeWindow(host, child));
    ::SetFocus(child);
    if (::GetFocus() != child) {
        ::DestroyWindow(child);
        GTEST_SKIP() << "the hidden window cannot take the focus here";
    }
    LRESULT result = 0;
    // The window losing the focus to the child, named in wParam, is what moves the control focus
    // to host.
    tree.manager.HandleWindowMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(child), 0, result);
    EXPECT_EQ(host, tree.manager.GetFocusedControl());
    ::DestroyWindow(child);
}

TEST(Input, a_focus_request_lands_on_the_first_tab_stop_at_or_after_the_control) {
    WindowTree tree;
    auto* first = new TabStop(L"first");
    auto* plain = new RecordingControl(L"plain");
    auto* second = new TabStop(L"second");
    tree.Place(first, RECT{0, 0, 10, 10});
    tree.Place(plain, RECT{10, 0, 20, 10});
    tree.Place(second, RECT{20, 0, 30, 10});
    tree.manager.RequestFocus(plain);
    // Right after the request the focus is on first; the requested move happens later.
    EXPECT_EQ(first, tree.manager.GetFocusedControl());
    // The request marks the tree for an update, which runs once the shown window lays out.
    EXPECT_TRUE(tree.root->IsUpdateNeeded());
    tree.window.ShowWindow(true, false);
    // PumpUntil runs messages until the focus reaches second, the first tab stop after plain,
    // since plain is no tab stop.
    EXPECT_TRUE(PumpUntil([&] { return tree.manager.GetFocusedControl() == second; }));
    tree.window.ShowWindow(false);
}

namespace {

// Counts the post-paint steps it is given.
class PostPaintCounter : public RecordingControl {
public:
    explicit PostPaintCounter(const wchar_t* name) : RecordingControl(name) {}
    bool PostPaint(HDC, const RECT&) override {
        ++postPaints;
        return true;
    }
    // Counts the calls, so a test can see whether the manager still runs this control's post-paint
    // step.
    int postPaints = 0;
};

// A second window of this thread that takes the mouse capture, as a menu or a drag would.
HWND MakeCaptureThief() {
    // An unowned popup; it only has to exist to take the capture, so it is never shown.
    return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST(Input, the_capture_ends_when_the_pressed_control_goes_mid_press) {
    struct Row {
        const char* what;
        // Each row takes the pressed control out of the tree in a different way: direct removal,
        // removal with delayed destroy, or replacing the whole root.
        void (*removePressed)(WindowTree& tree, CControlUI* pressed);
    };
    const Row rows[] = {
        {"removed at once", [](WindowTree& tree, CControlUI* pressed) { (void)tree.root->Remove(pressed); }},
        {"removed with delayed destroy",
         [](WindowTree& tree, CControlUI* pressed) {
             // With delayed destroy the removed control still lives for a while, so the capture
             // has to end on removal rather than on deletion.
             tree.root->SetDelayedDestroy(true);
             (void)tree.root->Remove(pressed);
         }},
        {"the tree replaced", [](WindowTree& tree, CControlUI*) { (void)tree.manager.AttachRoot(new CContainerUI); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row builds its own tree, so rows share no capture, hover or controls.
        WindowTree tree;
        auto* row0 = new RecordingControl(L"row0");
        auto* other = new RecordingControl(L"other");
        tree.Place(row0, RECT{0, 0, 50, 50});
        tree.Place(other, RECT{50, 0, 100, 50});
        tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
        ASSERT_TRUE(tree.manager.IsCaptured());
        ASSERT_EQ(tree.window.GetWindowHandle(), ::GetCapture());

        // Removal alone ends the manager's capture and releases the system capture of the window.
        row.removePressed(tree, row0);
        EXPECT_FALSE(tree.manager.IsCaptured());
        EXPECT_NE(tree.window.GetWindowHandle(), ::GetCapture()) << "the window lets the mouse go";
        tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10)); // reaches nobody
        // Runs pending work, including any deferred deletion, before the tree of this row is
        // destroyed.
        PumpPending();
    }
}

TEST(Input, a_capture_taken_away_ends_the_press_without_a_click) {
    WindowTree tree;
    auto* button = new CButtonUI;
    button->SetName(L"button");
    auto* other = new RecordingControl(L"other");
    tree.Place(button, RECT{0, 0, 50, 50});
    tree.Place(other, RECT{50, 0, 100, 50});
    // The move makes the button the hovered control before the press.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    ASSERT_TRUE(tree.manager.IsCaptured());

    const HWND thief = MakeCaptureThief();
    ASSERT_NE(nullptr, thief);
    ::SetCapture(thief); // the system sends WM_CAPTURECHANGED to the window that loses it
    // Losing the system capture to another window ends the manager's capture as well.
    EXPECT_FALSE(tree.manager.IsCaptured());
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10)); // the release went to the thief, but arrives here too
    PumpPending();
    EXPECT_TRUE(SendersOf(tree.listener, L"click").empty()) << "a press cut off by a lost capture clicks nothing";
    // The hover is no longer frozen: it follows the mouse again.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(60, 10));
    ASSERT_FALSE(other->events.empty());
    EXPECT_EQ(EventMouseEnter, other->events.front().type);
    ::ReleaseCapture();
    ::DestroyWindow(thief);

    // The manager's own release is not mistaken for a lost capture: a full click still clicks.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10));
    PumpPending();
    // Exactly one click results from the full press and release.
    EXPECT_EQ(1u, SendersOf(tree.listener, L"click").size());
}

TEST(Input, a_control_queued_for_deletion_leaves_the_leave_listeners_and_the_post_paint_list) {
    WindowTree tree;
    auto* hovered = new RecordingControl(L"hovered");
    auto* other = new RecordingControl(L"other");
    auto* doomed = new PostPaintCounter(L"doomed");
    tree.Place(hovered, RECT{0, 0, 50, 50});
    tree.Place(other, RECT{50, 0, 100, 50});
    tree.Place(doomed, RECT{150, 0, 160, 10});
    tree.manager.AddMouseLeaveListener(doomed);
    // doomed is both a mouse-leave listener and in the post-paint list, the two lists its removal
    // has to clear.
    ASSERT_TRUE(tree.manager.AddPostPaint(doomed));
    tree.LayOut();
    // Shows that the post-paint step ran for doomed before its removal.
    ASSERT_GT(doomed->postPaints, 0);

    tree.root->SetDelayedDestroy(true);
    ASSERT_TRUE(tree.root->Remove(doomed));
    // Until the deferred deletion runs the control still lives, so the lists' use of it shows; afterwards it would
    // be freed memory.
    const size_t eventsBefore = doomed->events.size();
    const int paintsBefore = doomed->postPaints;
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(60, 10)); // a hover change: the leave listeners hear it
    ::InvalidateRect(tree.window.GetWindowHandle(), nullptr, FALSE);
    tree.LayOut();
    // No new events and no new post-paint calls show that removal alone already took doomed out of
    // both lists.
    EXPECT_EQ(eventsBefore, doomed->events.size());
    EXPECT_EQ(paintsBefore, doomed->postPaints);
    PumpPending(); // the deletion
    // After the deletion the same hover change and paint run again with no expectations; they only
    // have to complete with doomed gone.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    ::InvalidateRect(tree.window.GetWindowHandle(), nullptr, FALSE);
    tree.LayOut();
}
