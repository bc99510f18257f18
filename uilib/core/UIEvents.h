#pragma once
// The vocabulary between a window manager and its controls: input and state events, named notifications,
// control timers, control states and the flags of the tree search.

#include "uilib/core/WideString.h"

#include <windows.h>

namespace SkinUI {

class CControlUI;

// Event codes of ControlEvent; 1, 2, 7, 8 and 20 are never produced.
enum ControlEventType : int {
    EventKeyDown = 3,
    EventKeyUp = 4,
    EventChar = 5,
    EventSysKey = 6,
    EventMouseMove = 9,
    EventMouseLeave = 10,
    EventMouseEnter = 11,
    EventMouseHover = 12,
    EventButtonDown = 13,
    EventButtonUp = 14,
    EventRightButtonDown = 15,
    EventRightButtonUp = 16,
    EventDoubleClick = 17,
    EventContextMenu = 18,
    EventScrollWheel = 19,
    EventKillFocus = 21,
    EventSetFocus = 22,
    EventWindowSize = 23,
    EventSetCursor = 24,
    EventTimer = 25,
};

// Keyboard events are exactly the types 3 to 6.
inline bool IsKeyboardEvent(int type) {
    return type > 2 && type < 7;
}
// Mouse events are exactly the types 9 to 19.
inline bool IsMouseEvent(int type) {
    return type > 8 && type < 20;
}

// One input or state event delivered to CControlUI::HandleEvent; fields not set for a type stay zero.
struct ControlEvent {
    int type = 0;
    // The control the event concerns (for kill focus: the control that gains the focus).
    CControlUI* sender = nullptr;
    DWORD timestamp = 0;
    // Client coordinates of the managed window.
    POINT point = {0, 0};
    WORD keyChar = 0;
    // MK_ bits of a mouse-button message, else the bits of CWindowManagerUI::GetKeyStateFlags.
    WORD keyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A button up that ends the press because another window took the mouse capture (a menu, a drag): no release
    // happened at the event's point.
    bool captureLost = false;
};

// State bits that buttons, options, scroll bars and layout separators keep for themselves.
enum ControlState : unsigned {
    StateFocused = 0x01,
    StateSelected = 0x02,
    StateDisabled = 0x04,
    StateHot = 0x08,
    StatePushed = 0x10,
    StateCaptured = 0x40,
};

// A named notification for the window's listeners; a queued one is a heap copy owned by the manager's queue.
struct ControlNotification {
    CWideString type;
    // The sender's virtual-window name, filled only while the manager uses virtual windows.
    CWideString virtualWindow;
    // NULL when the sender was destroyed while the notification waited in the queue.
    CControlUI* sender = nullptr;
    DWORD timestamp = 0;
    POINT point = {0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// One control timer multiplexed onto a window timer; owned by the manager's timer list.
struct ControlTimer {
    CControlUI* control = nullptr;
    // The id chosen by the control; it comes back in the timer event's wParam.
    UINT controlTimerId = 0;
    HWND window = nullptr;
    // The id under which the timer runs on the window.
    UINT_PTR windowTimerId = 0;
    // A killed timer keeps its record so that the control can restart it under the same window timer id.
    bool killed = false;
};

// Flags of CControlUI::FindControl.
enum FindControlFlags : unsigned {
    FindVisibleOnly = 0x1,
    FindEnabledOnly = 0x2,
    // The data points to a client POINT; only mouse-enabled controls under it are offered to the callback.
    FindHitTest = 0x4,
    // A control accepted by the callback in the pre-test hides its whole subtree.
    FindSkipAccepted = 0x8,
    // Containers visit their children from the last to the first.
    FindTopFirst = 0x10,
    // A control is offered before its cover and children.
    FindSelfFirst = 0x80000000,
};

// The callback of CControlUI::FindControl: a non-NULL answer ends the search with that answer.
using FindControlProc = CControlUI*(CALLBACK*)(CControlUI* control, void* data);

} // namespace SkinUI
