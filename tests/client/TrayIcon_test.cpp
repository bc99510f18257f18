/*
 * Tests TrayIcon against a fake shell first, then against the real shell. WatchedTrayIcon hands
 * the icon a function that logs each message with a copy of its record, so the exact
 * NOTIFYICONDATAW can be compared. The tests check that Add fills the record and that ReAdd and
 * Remove reuse it, doing nothing before Add. TrayOwner is a hidden window that collects
 * WM_TRAYICON messages. ShellHasIcon probes the shell for the icon, and WineTrayIconWindows finds
 * the icon windows a click can be posted to.
 */
#include "client/TrayIcon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAW record;
};

// A tray icon whose shell is a list of the calls it would have made.
struct WatchedTrayIcon {
    std::vector<ShellCall> calls;
    // The record is copied into the log when the call is made, so later changes to it leave the
    // log as it was. Returning TRUE reports success for every call.
    TrayIcon tray{[this](DWORD message, NOTIFYICONDATAW* record) {
        calls.push_back({message, *record});
        return TRUE;
    }};
};

// The raw bytes are compared, so padding and every unused field must also match, not just the
// named members.
bool SameRecord(const NOTIFYICONDATAW& a, const NOTIFYICONDATAW& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A hidden window that keeps the tray messages it receives.
class TrayOwner {
public:
    TrayOwner() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TrayOwner::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VelkaroTrayOwnerTest";
        RegisterClassW(&windowClass); // a second registration fails harmlessly
        // this is passed as the creation parameter, so the procedure can store it during
        // WM_NCCREATE.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"tray owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, windowClass.hInstance, this);
    }
    ~TrayOwner() { DestroyWindow(window_); }
    TrayOwner(const TrayOwner&) = delete;
    TrayOwner& operator=(const TrayOwner&) = delete;

    HWND window() const { return window_; }

    // Pumps this thread's messages until a tray message came or timeoutMs passed.
    bool WaitForTrayMessage(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
        while (received.empty() && GetTickCount() - start < timeoutMs) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
        return !received.empty();
    }

    struct Message {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Before WM_NCCREATE the user data is still zero, so self is null and early messages only
        // reach DefWindowProcW.
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<TrayOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_TRAYICON && self != nullptr)
            self->received.push_back({wParam, lParam});
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Whether the shell shows an icon of owner with our id: only a shown icon can be modified.
bool ShellHasIcon(HWND owner) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = owner;
    probe.uID = kTrayIconId;
    // NIM_MODIFY with no flags changes nothing on a shown icon, yet it fails when no icon of this
    // owner and id exists.
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// WINE: without a system tray on the X display, each icon is a child window of Wine's stand-alone tray window,
// which turns the mouse messages it receives into the icon's callback message.
std::vector<HWND> WineTrayIconWindows() {
    std::vector<HWND> icons;
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    for (HWND child = tray ? GetWindow(tray, GW_CHILD) : nullptr; child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        icons.push_back(child);
    return icons;
}

} // namespace

TEST(TrayIcon, tray_icon_record_names_owner_id_flags_callback_icon_and_cut_tip) {
    const std::wstring longTip(200, L'托');
    const struct {
        std::wstring tip;
        std::wstring shown;
    } cases[] = {
        {L"Korvessa", L"Korvessa"},
        {L"卸载向导", L"卸载向导"},
        {std::wstring(127, L'x'), std::wstring(127, L'x')},
        {longTip, longTip.substr(0, 127)},
        {L"", L""},
    };
    // The owner handle is never used as a window, since the fake shell only records it.
    HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
    for (const auto& c : cases) {
        WatchedTrayIcon watched;
        watched.tray.Add(c.tip, owner);
        ASSERT_EQ(watched.calls.size(), 1u);
        EXPECT_EQ(watched.calls[0].message, static_cast<DWORD>(NIM_ADD));
        const NOTIFYICONDATAW& record = watched.calls[0].record;
        EXPECT_EQ(record.cbSize, sizeof(NOTIFYICONDATAW));
        EXPECT_EQ(record.hWnd, owner);
        EXPECT_EQ(record.uID, 1000u);
        // 7 is NIF_MESSAGE | NIF_ICON | NIF_TIP, so the shell is sent the callback message, the
        // icon and the tip.
        EXPECT_EQ(record.uFlags, 7u);
        EXPECT_EQ(record.uCallbackMessage, 2024u);
        EXPECT_NE(record.hIcon, nullptr) << "icon 101 of the executable";
        EXPECT_EQ(std::wstring(record.szTip), c.shown);

        // Everything else stays zero.
        NOTIFYICONDATAW expected{};
        expected.cbSize = record.cbSize;
        expected.hWnd = record.hWnd;
        expected.uID = record.uID;
        expected.uFlags = record.uFlags;
        expected.uCallbackMessage = record.uCallbackMessage;
        expected.hIcon = record.hIcon;
        // szTip holds 128 characters, so at most 127 fit with the terminator. The rest of the
        // array stays zero from value-initialisation.
        c.shown.copy(expected.szTip, 127);
        EXPECT_TRUE(SameRecord(record, expected)) << "tip of " << c.tip.size() << " characters";
    }
}

TEST(TrayIcon, tray_icon_re_adds_and_removes_only_what_add_filled) {
    WatchedTrayIcon watched;
    watched.tray.ReAdd();
    watched.tray.Remove();
    EXPECT_TRUE(watched.calls.empty()) << "nothing to show before Add";

    HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x5678));
    watched.tray.Add(L"Korvessa", owner);
    watched.tray.ReAdd();
    watched.tray.Remove();
    watched.tray.ReAdd();
    ASSERT_EQ(watched.calls.size(), 4u);
    // ReAdd after Remove adds the icon again, so a shell that lost its icons can be given it back.
    const DWORD expected[] = {NIM_ADD, NIM_ADD, NIM_DELETE, NIM_ADD};
    for (size_t i = 0; i < watched.calls.size(); ++i) {
        EXPECT_EQ(watched.calls[i].message, expected[i]) << i;
        EXPECT_TRUE(SameRecord(watched.calls[i].record, watched.calls[0].record)) << i;
    }
}

TEST(TrayIcon, tray_icon_knows_the_taskbar_created_message) {
    WatchedTrayIcon watched;
    // Registered window messages always fall in the range 0xC000 to 0xFFFF.
    EXPECT_GE(watched.tray.TaskbarCreatedMessage(), 0xC000u);
    EXPECT_EQ(watched.tray.TaskbarCreatedMessage(), RegisterWindowMessageW(L"TaskbarCreated"));
}

TEST(TrayIcon, tray_icon_in_the_shell_reports_a_click_to_its_owner_and_goes_with_remove) {
    TrayOwner owner;
    ASSERT_NE(owner.window(), nullptr);
    {
        // The default-constructed icon talks to the real shell, not a fake one.
        TrayIcon tray;
        tray.Add(L"Korvessa", owner.window());
        ASSERT_TRUE(ShellHasIcon(owner.window()));

        const std::vector<HWND> icons = WineTrayIconWindows();
        ASSERT_EQ(icons.size(), 1u) << "this test's icon is the only one";
        // A mouse message is posted to the icon's child window. Wine's stand-alone tray turns it
        // into the owner's callback message.
        PostMessageW(icons[0], WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        ASSERT_TRUE(owner.WaitForTrayMessage(3000));
        // The callback carries the icon id in wParam and the mouse message in lParam.
        EXPECT_EQ(owner.received[0].wParam, 1000u);
        EXPECT_EQ(owner.received[0].lParam, WM_LBUTTONUP);

        // A taskbar that lost its icons gets the same icon back.
        tray.Remove();
        EXPECT_FALSE(ShellHasIcon(owner.window()));
        tray.ReAdd();
        EXPECT_TRUE(ShellHasIcon(owner.window()));
        tray.Remove();
    }
    EXPECT_FALSE(ShellHasIcon(owner.window())) << "removed and destroyed: no icon left";
    EXPECT_TRUE(WineTrayIconWindows().empty());
}
