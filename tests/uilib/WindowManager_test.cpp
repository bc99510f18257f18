/*
 * Exercises the CWindowManagerUI core inside a test window: attaching and replacing the root, the
 * name map, focus, layout on resize and first paint, hit testing, and message filters. It also
 * covers reflection to native child windows, accelerator handling, and the lists of native
 * windows, post-paint and mouse-leave controls. Filter, Accelerator and ReflectingChild are small
 * hooks whose return values show which path a message took. Accelerators go through the static
 * PreTranslateWindowMessage, which matches a message's window against live managers, so a manager
 * must leave that process-wide list when rebound or destroyed.
 */
#include "uilib/core/WindowManager.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SkinUI::CControlUI;
using SkinUI::CWideString;
using SkinUI::CWindowManagerUI;
using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Handles only WM_USER + 5 and answers it with 77, so a result of 77 from the window proves the
// filter ran before normal processing.
struct Filter : IMessageFilterUI {
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
        handled = message == WM_USER + 5;
        return handled ? 77 : 0;
    }
};

// Records every message it is offered and claims only WM_KEYDOWN, so PreTranslateWindowMessage
// reports true for key-downs and false for key-ups that still reached it.
struct Accelerator : ITranslateAccelerator {
    LRESULT HandleAccelerator(MSG* message) override {
        seen.push_back(message->message);
        return message->message == WM_KEYDOWN ? S_OK : S_FALSE;
    }
    std::vector<UINT> seen;
};

// A native child window that answers reflected messages.
class ReflectingChild : public CWindowWnd {
public:
    // A 10 by 10 child of the given window, the span GetChildWindowRect reports below.
    explicit ReflectingChild(HWND parent) { Create(parent, L"", WS_CHILD, 0, 0, 0, 10, 10); }
    const wchar_t* GetWindowClass() const override { return L"SkinUITestReflectingChild"; }
    // Answers WM_COMMAND shifted by 0x2000 with 1234. The manager forwards a WM_COMMAND whose
    // lParam names this child in that form, and 1234 comes back as the window's result.
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND + 0x2000)
            return 1234;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
};

// Collects notification types in the order the listener saw them.
std::vector<std::wstring> Types(const RecordingListener& listener) {
    std::vector<std::wstring> types;
    for (const SeenNotification& seen : listener.seen)
        types.push_back(seen.type);
    return types;
}

} // namespace

// The second AttachRoot drops every old name from the map and queues the old tree for deletion,
// which happens only when the loop runs.
TEST(WindowManager, attaching_a_second_root_swaps_the_names_and_deletes_the_old_tree_on_wm_app_1) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    bool oldDestroyed = false;
    auto* oldRoot = new RecordingContainer(L"old_root", &oldDestroyed);
    auto* oldChild = new RecordingControl(L"old_child");
    ASSERT_TRUE(oldRoot->Add(oldChild));
    ASSERT_TRUE(manager.AttachRoot(oldRoot));
    EXPECT_EQ(oldChild, manager.FindControlByName(L"old_child"));
    // Attaching sets each control's manager and parent.
    EXPECT_EQ(&manager, oldChild->GetWindowManager());
    EXPECT_EQ(oldRoot, oldChild->GetParent());

    auto* newRoot = new RecordingContainer(L"new_root");
    auto* newChild = new RecordingControl(L"new_child");
    ASSERT_TRUE(newRoot->Add(newChild));
    ASSERT_TRUE(manager.AttachRoot(newRoot));
    EXPECT_EQ(newRoot, manager.GetRoot());
    EXPECT_EQ(newChild, manager.FindControlByName(L"new_child"));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"old_child"));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"old_root"));
    EXPECT_FALSE(oldDestroyed);
    EXPECT_TRUE(PumpUntil([&] { return oldDestroyed; }));
    // A null root is refused.
    EXPECT_FALSE(manager.AttachRoot(nullptr));
}

// Invalidate writes the clamped rectangle back: left and top -5 become 0, right -10 becomes 0, and
// bottom 3 stays.
TEST(WindowManager, invalidate_clamps_the_rectangle_in_place) {
    TestWindow window;
    RECT rect = {-5, -5, -10, 3};
    window.manager.Invalidate(rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(0, rect.right);
    EXPECT_EQ(3, rect.bottom);
}

// A bottom of -1 is resolved to the height at the moment it is set, 200, and growing the window to
// 260 leaves it at 200.
TEST(WindowManager, a_caption_bottom_of_minus_one_becomes_the_window_height_once) {
    TestWindow window(nullptr, 300, 200);
    window.manager.SetCaptionRect(RECT{0, 0, 0, -1});
    EXPECT_EQ(200, window.manager.GetCaptionRect().bottom);
    ::SetWindowPos(window.GetWindowHandle(), nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(200, window.manager.GetCaptionRect().bottom);
}

// SetName goes through the manager: the old name leaves the map and the new one points at the
// control. Renaming to the current name succeeds, while a null control or one outside the tree is
// refused.
TEST(WindowManager, renaming_keeps_the_name_map_free_of_stale_entries) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    auto* root = new RecordingContainer(L"root");
    auto* a = new RecordingControl(L"a");
    auto* b = new RecordingControl(L"b");
    ASSERT_TRUE(root->Add(a));
    ASSERT_TRUE(root->Add(b));
    ASSERT_TRUE(manager.AttachRoot(root));

    a->SetName(CWideString(L"c"));
    EXPECT_STREQ(L"c", a->GetName().GetData());
    EXPECT_EQ(a, manager.FindControlByName(L"c"));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"a"));
    EXPECT_TRUE(manager.RenameControl(a, CWideString(L"c")));
    EXPECT_FALSE(manager.RenameControl(nullptr, CWideString(L"x")));
    RecordingControl stranger(L"x");
    EXPECT_FALSE(manager.RenameControl(&stranger, CWideString(L"y")));

    // A name in use is refused; the control bears it anyway and leaves the map, so nothing dangles once it dies.
    a->SetName(CWideString(L"b"));
    EXPECT_STREQ(L"b", a->GetName().GetData());
    EXPECT_EQ(b, manager.FindControlByName(L"b"));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"c"));
    // An empty name takes the control out of the map.
    b->SetName(CWideString(L""));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"b"));
    // After both controls are removed, neither name finds anything.
    EXPECT_TRUE(root->Remove(a));
    EXPECT_TRUE(root->Remove(b));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"b"));
    EXPECT_EQ(nullptr, manager.FindControlByName(L"c"));
}

// WM_SIZE is handled with result 0 and marks the root for layout. Only a focused control also
// receives EventWindowSize, carrying the message's wParam and lParam.
TEST(WindowManager, a_size_change_reaches_the_focused_control_and_asks_for_a_layout) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    auto* root = new RecordingContainer(L"root");
    auto* child = new RecordingControl(L"child");
    ASSERT_TRUE(root->Add(child));
    ASSERT_TRUE(manager.AttachRoot(root));
    root->SetRect(RECT{0, 0, 100, 100});
    ASSERT_FALSE(root->IsUpdateNeeded());

    const LPARAM size = MAKELPARAM(120, 80);
    LRESULT result = -1;
    EXPECT_TRUE(manager.HandleWindowMessage(WM_SIZE, SIZE_RESTORED, size, result));
    EXPECT_EQ(0, result);
    EXPECT_TRUE(root->IsUpdateNeeded());
    EXPECT_TRUE(child->events.empty());

    child->SetFocus();
    // Setting the rect again clears the update flag before the second size message.
    root->SetRect(RECT{0, 0, 100, 100});
    EXPECT_TRUE(manager.HandleWindowMessage(WM_SIZE, SIZE_MAXIMIZED, size, result));
    ASSERT_FALSE(child->events.empty());
    const ControlEvent& event = child->events.back();
    EXPECT_EQ(EventWindowSize, event.type);
    EXPECT_EQ(child, event.sender);
    EXPECT_EQ(static_cast<WPARAM>(SIZE_MAXIMIZED), event.wParam);
    EXPECT_EQ(size, event.lParam);
    EXPECT_TRUE(root->IsUpdateNeeded());
}

// The control losing focus gets EventKillFocus with the new focus as sender, or null when focus is
// cleared. A hidden control cannot take focus, and each change is mirrored by a setfocus or
// killfocus notification from the control concerned.
TEST(WindowManager, focus_changes_send_events_and_notifications) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    auto* root = new RecordingContainer(L"root");
    auto* a = new RecordingControl(L"a");
    auto* b = new RecordingControl(L"b");
    auto* hidden = new RecordingControl(L"hidden");
    ASSERT_TRUE(root->Add(a));
    ASSERT_TRUE(root->Add(b));
    ASSERT_TRUE(root->Add(hidden));
    ASSERT_TRUE(manager.AttachRoot(root));
    hidden->SetVisible(false);
    RecordingListener listener;
    ASSERT_TRUE(manager.AddNotifyListener(&listener));

    a->SetFocus();
    EXPECT_EQ(a, manager.GetFocusedControl());
    EXPECT_TRUE(a->IsFocused());
    EXPECT_EQ(EventSetFocus, a->events.back().type);
    b->SetFocus();
    EXPECT_EQ(EventKillFocus, a->events.back().type);
    EXPECT_EQ(b, a->events.back().sender);
    EXPECT_FALSE(a->IsFocused());
    manager.SetFocusedControl(nullptr, false);
    EXPECT_EQ(EventKillFocus, b->events.back().type);
    EXPECT_EQ(nullptr, b->events.back().sender);
    // hidden takes no focus and sends nothing, so the listener holds four entries.
    hidden->SetFocus();
    EXPECT_EQ(nullptr, manager.GetFocusedControl());
    EXPECT_EQ((std::vector<std::wstring>{L"setfocus", L"killfocus", L"setfocus", L"killfocus"}), Types(listener));
    EXPECT_EQ(a, listener.seen[1].sender);

    // A destroyed control leaves the focus and the name map.
    b->SetFocus();
    EXPECT_TRUE(root->Remove(b));
    EXPECT_EQ(nullptr, manager.GetFocusedControl());
    EXPECT_EQ(nullptr, manager.FindControlByName(L"b"));
}

// Showing the window paints it, and the first paint lays the root and child out to the client rect
// and sends one windowinit from the root; a later forced repaint sends none.
TEST(WindowManager, the_first_paint_lays_out_the_tree_and_sends_windowinit_once) {
    TestWindow window(nullptr, 240, 160);
    CWindowManagerUI& manager = window.manager;
    auto* root = new RecordingContainer(L"root");
    auto* child = new RecordingControl(L"child");
    ASSERT_TRUE(root->Add(child));
    ASSERT_TRUE(manager.AttachRoot(root));
    RecordingListener listener;
    ASSERT_TRUE(manager.AddNotifyListener(&listener));

    window.ShowWindow(true, false);
    ASSERT_TRUE(PumpUntil([&] { return !listener.seen.empty(); }));
    EXPECT_EQ((std::vector<std::wstring>{L"windowinit"}), Types(listener));
    EXPECT_EQ(root, listener.seen[0].sender);
    RECT client = {};
    ::GetClientRect(window.GetWindowHandle(), &client);
    EXPECT_TRUE(::EqualRect(&client, &root->GetRect()));
    EXPECT_TRUE(::EqualRect(&client, &child->GetRect()));
    EXPECT_FALSE(root->IsUpdateNeeded());

    ::InvalidateRect(window.GetWindowHandle(), nullptr, FALSE);
    ::UpdateWindow(window.GetWindowHandle());
    PumpPending();
    EXPECT_EQ(1u, listener.seen.size());
    window.ShowWindow(false);
}

// Children added later are hit first. Invisible controls and ones with mouse input off are
// skipped, falling through to the root, and a point outside the root finds null.
TEST(WindowManager, hit_tests_find_the_topmost_visible_control) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    auto* root = new RecordingContainer(L"root");
    auto* under = new RecordingControl(L"under");
    auto* over = new RecordingControl(L"over");
    ASSERT_TRUE(root->Add(under));
    ASSERT_TRUE(root->Add(over));
    ASSERT_TRUE(manager.AttachRoot(root));
    root->SetRect(RECT{0, 0, 100, 100});
    EXPECT_EQ(over, manager.FindControlAt(POINT{10, 10}));
    over->SetVisible(false);
    EXPECT_EQ(under, manager.FindControlAt(POINT{10, 10}));
    under->SetMouseEnabled(false);
    EXPECT_EQ(root, manager.FindControlAt(POINT{10, 10}));
    EXPECT_EQ(nullptr, manager.FindControlAt(POINT{150, 10}));
}

// A message filter sees messages before the manager; once it is removed, the same message gets 0,
// and removing it twice fails.
TEST(WindowManager, filters_see_messages_first_and_child_messages_are_reflected) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    Filter filter;
    EXPECT_FALSE(manager.AddMessageFilter(nullptr));
    ASSERT_TRUE(manager.AddMessageFilter(&filter));
    EXPECT_EQ(77, window.SendMessage(WM_USER + 5));
    EXPECT_TRUE(manager.RemoveMessageFilter(&filter));
    EXPECT_FALSE(manager.RemoveMessageFilter(&filter));
    EXPECT_EQ(0, window.SendMessage(WM_USER + 5));

    // The WM_COMMAND names the child in lParam, so the manager reflects it and returns the child's
    // 1234.
    ReflectingChild child(window.GetWindowHandle());
    EXPECT_EQ(1234, window.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(child.GetWindowHandle())));
    LRESULT result = 0;
    // With no child window in lParam, WM_COMMAND is left unhandled, while WM_ERASEBKGND is claimed
    // with result 1.
    EXPECT_FALSE(manager.HandleWindowMessage(WM_COMMAND, 1, 0, result));
    EXPECT_TRUE(manager.HandleWindowMessage(WM_ERASEBKGND, 0, 0, result));
    EXPECT_EQ(1, result);

    // With no-activate set, mouse activation is answered with MA_NOACTIVATE.
    manager.SetNoActivate(true);
    EXPECT_TRUE(manager.HandleWindowMessage(WM_MOUSEACTIVATE, 0, 0, result));
    EXPECT_EQ(MA_NOACTIVATE, result);

    // A manager without a window handles nothing.
    CWindowManagerUI unbound;
    EXPECT_FALSE(unbound.HandleWindowMessage(WM_ERASEBKGND, 0, 0, result));
}

// Handlers see queued messages for the window or any of its child windows. The key-up still
// reaches the handler, which is why three messages are seen, though only key-downs return true.
TEST(WindowManager, accelerator_handlers_see_queued_messages_of_the_window_and_its_children) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    Accelerator accelerator;
    ASSERT_TRUE(manager.AddAcceleratorHandler(&accelerator));
    MSG keyDown = {window.GetWindowHandle(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    MSG keyUp = {window.GetWindowHandle(), WM_KEYUP, VK_F5, 0, 0, {0, 0}};
    EXPECT_TRUE(CWindowManagerUI::PreTranslateWindowMessage(&keyDown));
    EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&keyUp));

    ReflectingChild child(window.GetWindowHandle());
    MSG childKey = {child.GetWindowHandle(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_TRUE(CWindowManagerUI::PreTranslateWindowMessage(&childKey));
    EXPECT_EQ(3u, accelerator.seen.size());

    // A window with its own manager is not matched to this handler.
    TestWindow stranger;
    MSG strangerKey = {stranger.GetWindowHandle(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&strangerKey));
    // After removal nothing claims the key-down.
    EXPECT_TRUE(manager.RemoveAcceleratorHandler(&accelerator));
    EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&keyDown));
}

// A native window needs a host control and is listed only once; GetChildWindowRect gives the
// child's 0 to 10 span, and removal succeeds once.
TEST(WindowManager, native_windows_and_control_lists) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    RecordingControl host;
    ReflectingChild child(window.GetWindowHandle());
    EXPECT_FALSE(manager.AddNativeWindow(nullptr, child.GetWindowHandle()));
    EXPECT_TRUE(manager.AddNativeWindow(&host, child.GetWindowHandle()));
    EXPECT_FALSE(manager.AddNativeWindow(&host, child.GetWindowHandle()));
    const RECT rect = manager.GetChildWindowRect(child.GetWindowHandle());
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(10, rect.right);
    EXPECT_TRUE(manager.RemoveNativeWindow(child.GetWindowHandle()));
    EXPECT_FALSE(manager.RemoveNativeWindow(child.GetWindowHandle()));

    // A null post-paint control is refused.
    EXPECT_FALSE(manager.AddPostPaint(nullptr));
    EXPECT_TRUE(manager.AddPostPaint(&host));
    EXPECT_TRUE(manager.RemovePostPaint(&host));
    // After the same control is added twice as a mouse-leave listener, one removal succeeds and a
    // second fails.
    manager.AddMouseLeaveListener(&host);
    manager.AddMouseLeaveListener(&host);
    EXPECT_TRUE(manager.RemoveMouseLeaveListener(&host));
    EXPECT_FALSE(manager.RemoveMouseLeaveListener(&host));
}

// Init with a second window rebinds the manager. The child key-up reaches the handler once, so the
// manager is not listed twice, and after the manager is destroyed the key no longer reaches the
// handler at all.
TEST(WindowManager, a_manager_moved_to_another_window_is_listed_once) {
    TestWindow first;
    TestWindow second;
    ReflectingChild child(second.GetWindowHandle());
    Accelerator accelerator;
    MSG childKey = {child.GetWindowHandle(), WM_KEYUP, VK_F5, 0, 0, {0, 0}};
    {
        CWindowManagerUI manager;
        ASSERT_TRUE(manager.AddAcceleratorHandler(&accelerator));
        // The handler is added before Init and keeps working after the rebinding.
        manager.Init(first.GetWindowHandle());
        manager.Init(second.GetWindowHandle());
        EXPECT_EQ(second.GetWindowHandle(), manager.GetWindowHandle());
        EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&childKey));
        EXPECT_EQ(1u, accelerator.seen.size());
    }
    // The destroyed manager left the process-wide list whole: nothing reaches it any more.
    EXPECT_FALSE(CWindowManagerUI::PreTranslateWindowMessage(&childKey));
    EXPECT_EQ(1u, accelerator.seen.size());
}
