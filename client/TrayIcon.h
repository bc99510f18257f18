#pragma once
// The notification-area icon of a program's main window: one icon per window, re-added whenever the taskbar
// comes back (for example after Explorer restarts).

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

// The message the shell sends to the owner window for the icon: wParam the icon id, lParam the mouse message.
constexpr UINT WM_TRAYICON = WM_USER + 1000;
// The id of the one icon each owner adds.
constexpr UINT kTrayIconId = 1000;
// The executable's icon resource shown in the notification area (and on the client's windows).
constexpr WORD kAppIconResource = 101;

class TrayIcon {
public:
    // How the icon reaches the shell: Shell_NotifyIconW, or a double that watches the records.
    using NotifyFunction = std::function<BOOL(DWORD message, NOTIFYICONDATAW* record)>;

    // Registers "TaskbarCreated" and loads the executable's icon 101; nothing is shown yet.
    TrayIcon();
    explicit TrayIcon(NotifyFunction notify);
    // Releases the image only: removing the icon from the notification area is the owner's Remove.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Shows the icon for owner with tip (cut to the 127 characters the shell keeps); the shell's answer is not
    // needed: an icon it refused comes back with the next ReAdd.
    void Add(const std::wstring& tip, HWND owner);
    // Takes the icon out of the notification area; nothing before Add.
    void Remove();
    // Shows the icon again as Add filled it; nothing before Add.
    void ReAdd();

    // The registered "TaskbarCreated" message; the owner calls ReAdd when it arrives.
    UINT TaskbarCreatedMessage() const { return taskbarCreatedMessage_; }

private:
    using UniqueIcon = UniqueNullHandle<HICON, &::DestroyIcon>;

    NotifyFunction notify_;
    NOTIFYICONDATAW record_{};
    UniqueIcon icon_;
    UINT taskbarCreatedMessage_ = 0;
};
