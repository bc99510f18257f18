/*
 * Exercises CWindowWnd through PlainWindow, a subclass whose ProcessMessage runs a per-test
 * onMessage hook before falling back to the base class, and whose OnWindowDestroyed records what
 * it saw. The tests cover class registration shared by several windows, superclassing the system
 * edit control, modal loops ended by a result or by WM_QUIT, centring against an owner or the work
 * area, exceptions and messages that reach the window procedure after the object is gone, and
 * calls made before any window exists.
 */
#include "uilib/core/WindowWnd.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using SkinUI::CWindowWnd;
using namespace SkinUITest;

namespace {

// Private messages in the WM_USER range that the tests post or send to trigger actions from inside
// a running message loop; kThrow makes ProcessMessage throw.
constexpr UINT kRunDialog = WM_USER + 2;
constexpr UINT kPostQuit = WM_USER + 3;
constexpr UINT kCloseCommand = WM_USER + 4;
constexpr UINT kThrow = WM_USER + 9;

// A window of a class of its own whose messages can be intercepted.
class PlainWindow : public CWindowWnd {
public:
    explicit PlainWindow(const wchar_t* className = L"SkinUITestPlain") : m_className(className) {}
    // The handle is destroyed with the object unless destroyWithObject is cleared, which the
    // late-message test does so the HWND outlives its object.
    ~PlainWindow() override {
        if (destroyWithObject && ::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }

    HWND CreatePopup(HWND owner = nullptr, int width = 200, int height = 100) {
        return Create(owner, L"plain", WS_POPUP, WS_EX_TOOLWINDOW, 10, 10, width, height);
    }
    const wchar_t* GetWindowClass() const override { return m_className; }
    // kThrow is checked before the hook so it always throws; a hook that returns true supplies the
    // result through its LRESULT&, and returning false hands the message to CWindowWnd's default
    // handling.
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kThrow)
            throw std::runtime_error("handler failed");
        if (onMessage) {
            LRESULT result = 0;
            if (onMessage(message, wParam, lParam, result))
                return result;
        }
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
    // Records both the handle passed in and m_hWnd at that moment, so tests can check that m_hWnd
    // is already cleared when the callback runs.
    void OnWindowDestroyed(HWND window) override {
        destroyedHandle = window;
        handleAtDestroy = m_hWnd;
        ++destroyedCalls;
    }

    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;
    bool destroyWithObject = true;
    HWND destroyedHandle = nullptr;
    // Starts non-null so an expected nullptr proves the destroy callback actually wrote it.
    HWND handleAtDestroy = reinterpret_cast<HWND>(1);
    int destroyedCalls = 0;

private:
    const wchar_t* m_className;
};

// A superclass of the system edit control.
class EditWindow : public PlainWindow {
public:
    EditWindow() : PlainWindow(L"SkinUITestEdit") {}
    // Messages the hook declines reach the system edit class through the base handler, which is
    // why text and selection work on this window.
    const wchar_t* GetSuperclass() const override { return L"Edit"; }
};

// Work rectangle of the nearest monitor, used to compute where CenterWindow should place windows
// without an owner.
RECT WorkArea(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

} // namespace

TEST(WindowWnd, windows_of_one_class_register_it_once) {
    PlainWindow first;
    PlainWindow second;
    const HWND a = first.CreatePopup();
    const HWND b = second.CreatePopup();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, first.GetWindowHandle());
}

TEST(WindowWnd, a_superclass_forwards_what_the_object_leaves_to_the_system_class) {
    // Two rounds create a window of the same superclass again after the first object is gone, so
    // registration has to hold up on reuse.
    for (int round = 0; round < 2; ++round) {
        EditWindow edit;
        int setTexts = 0;
        edit.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message == WM_SETTEXT)
                ++setTexts;
            return false;
        };
        const HWND window = edit.CreatePopup();
        ASSERT_NE(nullptr, window) << "round " << round;
        ::SetWindowTextW(window, L"hello");
        wchar_t text[16] = {};
        ::GetWindowTextW(window, text, 16);
        EXPECT_STREQ(L"hello", text);
        // The hook sees WM_SETTEXT exactly once and still returns false, so the edit class stores
        // the text that GetWindowTextW reads back.
        EXPECT_EQ(1, setTexts);
        edit.SendMessage(EM_SETSEL, 1, 3);
        DWORD start = 0;
        DWORD end = 0;
        edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(1u, start);
        EXPECT_EQ(3u, end);
    }
}

TEST(WindowWnd, close_with_a_result_ends_the_modal_loop_and_reenables_the_owner) {
    PlainWindow owner;
    ASSERT_NE(nullptr, owner.CreatePopup());
    PlainWindow dialog(L"SkinUITestDialog");
    const HWND window = dialog.CreatePopup(owner.GetWindowHandle());
    ASSERT_NE(nullptr, window);
    bool ownerDisabledInLoop = false;
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == kCloseCommand)
            ownerDisabledInLoop = !::IsWindowEnabled(owner.GetWindowHandle());
        return false;
    };
    // kCloseCommand is posted before Close(2), yet it is expected to run while the owner is
    // disabled, so Close does not end the window at once and the modal loop still handles it.
    dialog.PostMessage(kCloseCommand);
    dialog.Close(2);
    EXPECT_EQ(2, dialog.RunModal(false, false));
    EXPECT_TRUE(ownerDisabledInLoop);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(nullptr, dialog.GetWindowHandle());
    EXPECT_EQ(1, dialog.destroyedCalls);
    EXPECT_EQ(window, dialog.destroyedHandle);
    // m_hWnd is cleared before OnWindowDestroyed runs, while the callback still receives the old
    // handle.
    EXPECT_EQ(nullptr, dialog.handleAtDestroy);

    // Closed by the close command (a sent WM_CLOSE), the dialog returns the result stored before.
    ASSERT_NE(nullptr, dialog.CreatePopup(owner.GetWindowHandle()));
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == kCloseCommand)
            dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return false;
    };
    dialog.PostMessage(kCloseCommand);
    // No Close call this time; the sent SC_CLOSE ends the loop and RunModal still returns 2, the
    // result stored by the earlier Close.
    EXPECT_EQ(2, dialog.RunModal(false, false));
    EXPECT_EQ(2, dialog.destroyedCalls);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
}

TEST(WindowWnd, wm_quit_in_a_dialog_ends_every_enclosing_loop) {
    PlainWindow main(L"SkinUITestMain");
    ASSERT_NE(nullptr, main.CreatePopup());
    PlainWindow dialog(L"SkinUITestDialog");
    ASSERT_NE(nullptr, dialog.CreatePopup(main.GetWindowHandle()));
    bool dialogReturned = false;
    main.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != kRunDialog)
            return false;
        // A modal loop nested inside the main window's loop; it returns only after the dialog's
        // quit reaches it.
        dialog.RunModal(false, false);
        dialogReturned = true;
        return true;
    };
    dialog.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == kPostQuit)
            ::PostQuitMessage(7);
        return false;
    };
    main.PostMessage(kRunDialog);
    dialog.PostMessage(kPostQuit);
    // Returns only once the quit posted inside the nested dialog loop has also ended this outer
    // loop.
    main.RunModal(false, false);
    EXPECT_TRUE(dialogReturned);
    EXPECT_TRUE(::IsWindow(main.GetWindowHandle()));
    // The outermost loop posted the quit again for whoever encloses it.
    MSG quit = {};
    // PM_REMOVE takes the reposted WM_QUIT off the thread queue; its wParam carries the exit code
    // 7 given to PostQuitMessage.
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, quit.wParam);
}

TEST(WindowWnd, centring_uses_the_owner_or_the_work_area_and_stays_inside_it) {
    PlainWindow owner(L"SkinUITestOwner");
    ASSERT_NE(nullptr, owner.Create(nullptr, L"owner", WS_POPUP, WS_EX_TOOLWINDOW, 100, 100, 400, 300));
    PlainWindow dialog(L"SkinUITestDialog");
    ASSERT_NE(nullptr, dialog.CreatePopup(owner.GetWindowHandle(), 200, 100));
    dialog.CenterWindow();
    RECT rect = {};
    ::GetWindowRect(dialog.GetWindowHandle(), &rect);
    // Owner spans 100..500 by 100..400, centre (300, 250); the 200x100 dialog gets left
    // 300-100=200 and top 250-50=200.
    EXPECT_EQ(200, rect.left);
    EXPECT_EQ(200, rect.top);

    PlainWindow loose(L"SkinUITestLoose");
    ASSERT_NE(nullptr, loose.CreatePopup(nullptr, 200, 100));
    const RECT work = WorkArea(loose.GetWindowHandle());
    loose.CenterWindow();
    ::GetWindowRect(loose.GetWindowHandle(), &rect);
    // Without an owner the work area's centre is used, minus half the window's 200x100 size.
    EXPECT_EQ((work.left + work.right) / 2 - 100, rect.left);
    EXPECT_EQ((work.top + work.bottom) / 2 - 50, rect.top);

    PlainWindow huge(L"SkinUITestHuge");
    // Larger than the work area by 200 and 100, so centring would push it past the top-left edge;
    // it is expected clamped to the work area's corner.
    ASSERT_NE(nullptr, huge.CreatePopup(nullptr, work.right - work.left + 200, work.bottom - work.top + 100));
    huge.CenterWindow();
    ::GetWindowRect(huge.GetWindowHandle(), &rect);
    EXPECT_EQ(work.left, rect.left);
    EXPECT_EQ(work.top, rect.top);
}

TEST(WindowWnd, late_messages_and_failing_handlers_stay_inside_the_window_procedure) {
    auto* window = new PlainWindow(L"SkinUITestShortLived");
    const HWND handle = window->CreatePopup();
    ASSERT_NE(nullptr, handle);
    window->destroyWithObject = false;
    // The exception from kThrow does not leave the window procedure; SendMessageW returns 0.
    EXPECT_EQ(0, ::SendMessageW(handle, kThrow, 0, 0));
    delete window;
    ASSERT_TRUE(::IsWindow(handle));
    // After delete the handle still exists, and messages to it return 0 without reaching the freed
    // object.
    EXPECT_EQ(0, ::SendMessageW(handle, WM_USER, 0, 0));
    ::DestroyWindow(handle);
}

TEST(WindowWnd, operations_without_a_window_do_nothing) {
    PlainWindow never;
    // With no window ShowWindow returns false, Close does nothing and RunModal returns 0.
    EXPECT_FALSE(never.ShowWindow(true));
    never.Close(3);
    EXPECT_EQ(0, never.RunModal());
    EXPECT_EQ(nullptr, never.GetWindowHandle());
    // A null control gives false, while a control added to a container gives true even though no
    // window exists.
    EXPECT_FALSE(never.IsPassiveControl(nullptr));
    RecordingContainer parent;
    RecordingControl child;
    EXPECT_TRUE(parent.Add(&child));
    EXPECT_TRUE(never.IsPassiveControl(&child));
    parent.Remove(&child, true);

    PlainWindow shown(L"SkinUITestIcon");
    ASSERT_NE(nullptr, shown.CreatePopup());
    // An icon id the test expects to load nothing, so no big icon is set and WM_GETICON returns 0.
    shown.SetIcon(4242);
    EXPECT_EQ(0, shown.SendMessage(WM_GETICON, ICON_BIG, 0));
}
