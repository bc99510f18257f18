// CWindowManagerUI: the message entry points, input routing to the controls, hover, capture, tooltips, focus and
// Tab order, Alt shortcuts, reflected child messages and the lists of controls and native windows.
#include "uilib/core/WindowManager.h"

#include "uilib/core/RuntimeApi.h"
#include "uilib/core/UIControl.h"

#include <cwchar>
#include <cwctype>

namespace SkinUI {

namespace {

// Added to a message id before the message is sent back to the native child that produced it, so
// the child can tell a reflected WM_COMMAND, WM_NOTIFY or colour message from one it received
// directly.
constexpr UINT kReflectedMessageOffset = 0x2000;
// WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP.
constexpr DWORD kToolTipStyle = 0x80000003;

// Null items are refused without touching the list; otherwise the result is whatever Add reports,
// and duplicates are accepted.
bool AppendNonNull(CPtrArray& list, void* item) {
    return item != nullptr && list.Add(item);
}

// Removes the first entry that Find locates, and the result is whatever Remove reports for the
// index that Find returns.
bool RemoveFirst(CPtrArray& list, const void* item) {
    return list.Remove(list.Find(item));
}

// Each coordinate is cast through short so that positions left of or above the client area keep
// their sign: 0xFFF6 becomes -10, not 65526.
POINT PointFromLParam(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// The inverse of PointFromLParam: each coordinate is cut to 16 bits, so -10 travels as 0xFFF6 and
// -1 as 0xFFFF.
LPARAM LParamFromPoint(POINT point) {
    return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

// The search record of Tab navigation and focus requests.
struct TabStopInfo {
    // The control the search starts from; null makes the first tab stop found the answer.
    CControlUI* focus = nullptr;
    // The latest tab stop seen so far, returned for backward steps and used as the fallback when a
    // backward search finds nothing.
    CControlUI* last = nullptr;
    bool forward = true;
    // Set when the search passes the focus in forward mode, so that the next tab stop after it is
    // returned.
    bool nextIsIt = false;
};

// The search record of Alt shortcuts.
struct ShortcutInfo {
    // The pressed character, upper-cased so that it compares with the upper-cased shortcuts.
    wchar_t key = 0;
    // Stays set once a shortcut matched, so that the matching control or the next candidate after
    // it is picked.
    bool pickNext = false;
};

} // namespace

// ---- the message entry point ----------------------------------------------------------------------------------------

bool CWindowManagerUI::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Without a window there is nothing to route, and the caller's default handling takes the
    // message.
    if (m_hWnd == nullptr)
        return false;
    // The count is read again at each step: a filter may remove itself.
    for (int i = 0; i < m_messageFilters.GetSize(); ++i) {
        // A filter claims the message by setting handled; its return value then becomes the
        // result, and no later filter or built-in handling sees the message.
        bool handled = false;
        const LRESULT answer =
            static_cast<IMessageFilterUI*>(m_messageFilters[i])->FilterMessage(message, wParam, lParam, handled);
        if (!handled)
            continue;
        result = answer;
        // A claimed mouse message still records the pointer position, because key events and
        // wheel-driven hover updates read m_lastMousePos; WM_CONTEXTMENU and WM_MOUSEWHEEL carry
        // screen coordinates and are converted first.
        switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            m_lastMousePos = PointFromLParam(lParam);
            break;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL: {
            POINT point = PointFromLParam(lParam);
            ::ScreenToClient(m_hWnd, &point);
            m_lastMousePos = point;
            break;
        }
        default:
            break;
        }
        return true;
    }

    // A layered window has no system frame, so the non-client area is given zero size and
    // non-client painting is swallowed.
    if (m_layered) {
        switch (message) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            result = 0;
            return true;
        case WM_NCACTIVATE:
            if (::IsIconic(m_hWnd))
                break;
            // Unless the window is minimized, the activation change is answered without default
            // frame drawing; TRUE is returned when wParam is 0, which lets the deactivation go
            // ahead.
            result = wParam == 0 ? TRUE : FALSE;
            return true;
        default:
            break;
        }
    }

    // Each case reports whether the message is finished: true means result is the answer, and
    // false lets the caller run the default procedure even after the manager has handled the
    // message.
    switch (message) {
    case kDeferredWorkMessage:
        HandleDeferredWork();
        return false;
    case WM_CLOSE:
        HandleClose();
        return false;
    // Erasing is reported as done, so the default erase never draws over the window before the
    // paint pass does.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_SIZE:
        HandleSize(wParam, lParam);
        result = 0;
        return true;
    // The message is also left to the default procedure, because false is returned.
    case WM_GETMINMAXINFO:
        HandleGetMinMaxInfo(lParam);
        return false;
    case WM_PAINT:
        HandlePaint();
        result = 0;
        return true;
    case WM_PRINTCLIENT:
        HandlePrintClient(reinterpret_cast<HDC>(wParam), lParam);
        return false;
    case WM_TIMER:
        // The layered repaint timer paints when something waits; other ids belong to the control timers.
        if (m_layered && LOWORD(wParam) == kLayeredRepaintTimer && !::IsRectEmpty(&m_layeredUpdate)) {
            // Nothing is painted while the window is minimized.
            if (!::IsIconic(m_hWnd))
                HandlePaint();
            return false;
        }
        HandleTimer(wParam, lParam);
        return false;
    case WM_MOUSEHOVER:
        if (!HandleMouseHover(wParam, lParam))
            return false;
        result = 0;
        return true;
    case WM_MOUSELEAVE:
        HandleMouseLeave();
        return false;
    case WM_MOUSEMOVE:
        HandleMouseMove(wParam, lParam);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        HandleButtonMessage(message, wParam, lParam);
        return false;
    case WM_CONTEXTMENU:
        HandleContextMenu(wParam, lParam);
        return false;
    case WM_CAPTURECHANGED:
        HandleCaptureChanged(reinterpret_cast<HWND>(lParam));
        return false;
    case WM_MOUSEWHEEL:
        HandleMouseWheel(wParam, lParam);
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        HandleKeyMessage(message, wParam, lParam);
        return false;
    case WM_SETCURSOR:
        if (!HandleSetCursor(wParam, lParam))
            return false;
        result = TRUE;
        return true;
    case WM_KILLFOCUS:
        HandleKillFocus(wParam);
        return false;
    // A window marked not to activate keeps activation where it is when it is clicked.
    case WM_MOUSEACTIVATE:
        if (!m_noActivate)
            return false;
        result = MA_NOACTIVATE;
        return true;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Messages of a native child window go back to the child, which handles its own.
        if (lParam == 0)
            return false;
        // The child receives the original parameters under the offset id, and its answer becomes
        // this window's result.
        result = ::SendMessageW(reinterpret_cast<HWND>(lParam), message + kReflectedMessageOffset, wParam, lParam);
        return true;
    case WM_NOTIFY: {
        // For WM_NOTIFY the sending window is named in the NMHDR header, not in lParam.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr)
            return false;
        result = ::SendMessageW(header->hwndFrom, message + kReflectedMessageOffset, wParam, lParam);
        return true;
    }
    default:
        return false;
    }
}

// Timestamps the event with GetTickCount; calls that pass only four arguments use the declared
// defaults for wParam and lParam.
ControlEvent CWindowManagerUI::MakeEvent(int type, CControlUI* sender, POINT point, WORD keyState, WPARAM wParam,
                                         LPARAM lParam) const {
    ControlEvent event;
    event.type = type;
    event.sender = sender;
    event.timestamp = ::GetTickCount();
    event.point = point;
    event.keyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    return event;
}

// A control found at the point that belongs to another manager counts as no control, so input is
// not delivered to a control through a manager that does not own it.
CControlUI* CWindowManagerUI::OwnControlAt(POINT point) const {
    CControlUI* control = FindControlAt(point);
    return control != nullptr && control->GetWindowManager() == this ? control : nullptr;
}

// ---- mouse ----------------------------------------------------------------------------------------------------------

void CWindowManagerUI::DeactivateToolTip() const {
    // TTM_TRACKACTIVATE with FALSE hides the tracking tooltip; m_toolInfo identifies the one tool
    // that HandleMouseHover registered.
    if (m_toolTipWindow != nullptr)
        ::SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
}

void CWindowManagerUI::HandleMouseMove(WPARAM wParam, LPARAM lParam) {
    if (m_root == nullptr)
        return;
    // Hover and leave tracking is armed once for each entry into the window; HandleMouseHover and
    // HandleMouseLeave clear the flag so that the next move arms it again, and the delay follows
    // the tooltip's initial delay once the tooltip exists.
    if (!m_mouseTracking) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime =
            m_toolTipWindow == nullptr
                ? m_hoverTime
                : static_cast<DWORD>(::SendMessageW(m_toolTipWindow, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        ::TrackMouseEvent(&track);
        m_mouseTracking = true;
    }
    const POINT point = PointFromLParam(lParam);
    m_lastMousePos = point;
    CControlUI* control = FindControlAt(point);
    // A move over a control of another manager is dropped entirely, with no hover change and no
    // event.
    if (control != nullptr && control->GetWindowManager() != this)
        return;
    ControlEvent event = MakeEvent(EventMouseMove, nullptr, point, GetKeyStateFlags(), wParam, lParam);
    // While the window holds the capture, the hover is frozen, and the move goes to the pressed
    // control or else to the control under the point.
    if (!m_captured) {
        CControlUI* newHover = FindControlAt(point);
        if (newHover != nullptr && newHover->GetWindowManager() != this)
            return;
        // The leave event reaches every registered listener first and then the old hover itself,
        // and the tooltip is hidden.
        if (newHover != m_hover && m_hover != nullptr) {
            CControlUI* oldHover = m_hover;
            ControlEvent leave = event;
            leave.type = EventMouseLeave;
            leave.sender = oldHover;
            // A copy: a listener may leave the list while it hears the event.
            CPtrArray listeners(m_mouseLeaveListeners);
            for (int i = 0; i < listeners.GetSize(); ++i)
                static_cast<CControlUI*>(listeners[i])->HandleEvent(leave);
            // A listener may have destroyed the control that is being left.
            if (m_hover == oldHover)
                oldHover->HandleEvent(leave);
            m_hover = nullptr;
            DeactivateToolTip();
        }
        // The new hover hears the enter event before m_hover points at it.
        if (newHover != m_hover && newHover != nullptr) {
            ControlEvent enter = event;
            enter.type = EventMouseEnter;
            enter.sender = newHover;
            newHover->HandleEvent(enter);
            m_hover = newHover;
        }
        control = m_hover;
    }
    // A pressed control receives every move, even outside its rect, so that a drag follows the
    // pointer.
    CControlUI* target = m_pressed != nullptr ? m_pressed : control;
    if (target == nullptr)
        return;
    event.sender = target;
    target->HandleEvent(event);
}

void CWindowManagerUI::HandleMouseLeave() {
    if (m_root == nullptr)
        return;
    // The tooltip is hidden on every leave, even when tracking was already off.
    DeactivateToolTip();
    if (!m_mouseTracking)
        return;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    // The leave may come while the cursor still lies over the client area (a popup took the tracking): the hover
    // then follows the real cursor instead of ending.
    LPARAM where = -1;
    // The real position is used only when the window is not minimized, is active, and the cursor
    // lies inside its window rect and in its client area by WM_NCHITTEST; otherwise -1 decodes to
    // the point (-1, -1), which lies outside every control and ends the hover.
    if (!::IsIconic(m_hWnd) && ::GetActiveWindow() == m_hWnd && ::PtInRect(&window, cursor) &&
        ::SendMessageW(m_hWnd, WM_NCHITTEST, 0, LParamFromPoint(cursor)) == HTCLIENT) {
        ::ScreenToClient(m_hWnd, &cursor);
        where = LParamFromPoint(cursor);
    }
    ::SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, where);
    // The flag is cleared only after the synthetic move has run, so that move does not arm
    // tracking again; the next real move does.
    m_mouseTracking = false;
}

bool CWindowManagerUI::HandleMouseHover(WPARAM wParam, LPARAM lParam) {
    if (m_root == nullptr)
        return false;
    // The hover notice arrives once for each tracking request, so tracking is cleared and the next
    // mouse move arms it again.
    m_mouseTracking = false;
    const POINT point = PointFromLParam(lParam);
    CControlUI* control = FindControlAt(point);
    if (control == nullptr)
        return false;
    // The hover event goes to m_hover, which need not be the control now under the point.
    if (m_hover != nullptr) {
        ControlEvent hover = MakeEvent(EventMouseHover, m_hover, point, GetKeyStateFlags(), wParam, lParam);
        m_hover->HandleEvent(hover);
    }
    // The hover handler may have destroyed the control.
    control = FindControlAt(point);
    if (control == nullptr)
        return true;
    // A control without tooltip text shows nothing, but the message still counts as handled.
    CWideString toolTip = control->GetToolTip();
    if (toolTip.IsEmpty())
        return true;
    ReplaceLanguageTokens(toolTip);
    // The tooltip window reads the text when TTM_SETTOOLINFOW arrives, so a local copy is enough.
    m_toolInfo = TOOLINFOW{};
    // The V2 size omits the fields that later common-control versions added to TOOLINFOW.
    m_toolInfo.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND and uId set to the window, the whole window is a single tool; text and
    // rect are swapped in for each control.
    m_toolInfo.uFlags = TTF_IDISHWND;
    m_toolInfo.hwnd = m_hWnd;
    m_toolInfo.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    m_toolInfo.hinst = GetInstance();
    m_toolInfo.lpszText = const_cast<wchar_t*>(toolTip.GetData());
    m_toolInfo.rect = control->GetRect();
    const auto toolInfo = reinterpret_cast<LPARAM>(&m_toolInfo);
    // The requested width goes to TTM_SETMAXTIPWIDTH, which wraps longer text into lines of that
    // width.
    const int width = control->GetToolTipWidth();
    // The tooltip window is created at the first hover that has text, then registered with the
    // tool, sized, filled and shown in tracking mode.
    if (m_toolTipWindow == nullptr) {
        // If the common control classes cannot be loaded or the window cannot be created, the
        // hover still counts as handled, only without a tooltip.
        if (!InitCommonControlClasses(ICC_BAR_CLASSES))
            return true;
        m_toolTipWindow = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, kToolTipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                            CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, GetInstance(), nullptr);
        if (m_toolTipWindow == nullptr)
            return true;
        ::SendMessageW(m_toolTipWindow, TTM_ADDTOOLW, 0, toolInfo);
        ::SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
        ::SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, toolInfo);
        ::SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, toolInfo);
    }
    // When no control is remembered, this control is only recorded, and no width or text message
    // is sent here.
    if (m_lastToolTip == nullptr) {
        m_lastToolTip = control;
    } else if (m_lastToolTip == control) {
        // For the same control as last time, the width is sent again only when it differs from
        // m_toolTipWidth.
        if (width != m_toolTipWidth) {
            ::SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
            m_toolTipWidth = width;
        }
        ::SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, toolInfo);
        ::SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, toolInfo);
    } else {
        ::SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
        ::SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, toolInfo);
        ::SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, toolInfo);
    }
    ::SendMessageW(m_toolTipWindow, TTM_TRACKPOSITION, 0, LParamFromPoint(point));
    // lpszText points into the local string, which dies on return, so the member does not keep the
    // pointer.
    m_toolInfo.lpszText = nullptr;
    return true;
}

void CWindowManagerUI::HandleButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Presses and double clicks give the window keyboard focus unless it is marked not to
    // activate; button-ups never do.
    const bool takesFocus = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN;
    if (takesFocus && !m_noActivate)
        ::SetFocus(m_hWnd);
    if (m_root == nullptr)
        return;
    const POINT point = PointFromLParam(lParam);
    m_lastMousePos = point;
    // The button bits of wParam become the event's key state.
    const WORD buttons = LOWORD(wParam);
    switch (message) {
    case WM_LBUTTONDOWN: {
        CControlUI* control = OwnControlAt(point);
        if (control == nullptr)
            return;
        // m_pressed is set before SetFocus, so the check below can see whether a focus handler
        // cleared it.
        m_pressed = control;
        control->SetFocus();
        // The capture keeps the moves and the button-up coming to this window while the pointer is
        // outside it.
        SetCapture();
        // The focus change may have destroyed the control.
        if (m_pressed != control)
            return;
        ControlEvent event = MakeEvent(EventButtonDown, control, point, buttons, wParam, lParam);
        control->HandleEvent(event);
        return;
    }
    case WM_LBUTTONDBLCLK: {
        CControlUI* control = OwnControlAt(point);
        if (control == nullptr)
            return;
        SetCapture();
        // Pressed from now on; if the event destroys the control, the manager forgets it.
        m_pressed = control;
        ControlEvent event = MakeEvent(EventDoubleClick, control, point, buttons);
        control->HandleEvent(event);
        return;
    }
    // m_pressed is cleared before the event, so a handler that starts a new press is not undone
    // afterwards.
    case WM_LBUTTONUP: {
        if (m_pressed == nullptr)
            return;
        ReleaseCapture();
        CControlUI* control = m_pressed;
        m_pressed = nullptr;
        ControlEvent event = MakeEvent(EventButtonUp, control, point, buttons, wParam, lParam);
        control->HandleEvent(event);
        return;
    }
    // No capture is taken for the right button.
    case WM_RBUTTONDOWN: {
        CControlUI* control = OwnControlAt(point);
        if (control == nullptr)
            return;
        m_pressed = control;
        control->SetFocus();
        // The focus change may have destroyed the control.
        if (m_pressed != control)
            return;
        ControlEvent event = MakeEvent(EventRightButtonDown, control, point, buttons, wParam, lParam);
        control->HandleEvent(event);
        return;
    }
    case WM_RBUTTONUP: {
        // A right button-up without a recorded press is ignored.
        if (m_pressed == nullptr)
            return;
        CControlUI* control = m_pressed;
        m_pressed = nullptr;
        // The system sends WM_CONTEXTMENU only after this message, when the pressed control is gone: it is kept
        // aside so that the context menu still reaches the control that was right-clicked.
        m_contextMenuTarget = control;
        ControlEvent event = MakeEvent(EventRightButtonUp, control, point, buttons, wParam, lParam);
        control->HandleEvent(event);
        return;
    }
    default:
        return;
    }
}

void CWindowManagerUI::HandleContextMenu(WPARAM wParam, LPARAM lParam) {
    // The target is read and the saved right-click target cleared before any early return, so an
    // old target cannot reach a later menu.
    CControlUI* target = m_pressed != nullptr ? m_pressed : m_contextMenuTarget;
    m_contextMenuTarget = nullptr;
    // No context menu is delivered while the window holds the capture.
    if (m_root == nullptr || m_captured)
        return;
    POINT point = PointFromLParam(lParam);
    ::ScreenToClient(m_hWnd, &point);
    m_lastMousePos = point;
    if (target == nullptr)
        return;
    m_pressed = nullptr;
    // The target control also travels in the event's lParam.
    ControlEvent event =
        MakeEvent(EventContextMenu, target, point, LOWORD(wParam), 0, reinterpret_cast<LPARAM>(target));
    target->HandleEvent(event);
}

void CWindowManagerUI::HandleCaptureChanged(HWND newOwner) {
    // Only a capture taken away (a menu, a drag, another window's SetCapture) matters here: ReleaseCapture clears
    // the flag before it lets go, so the manager's own release arrives with the flag already down.
    if (!m_captured || newOwner == m_hWnd)
        return;
    m_captured = false;
    if (m_pressed == nullptr)
        return;
    // The press ends without a click, as with a native button: the release lies outside every control.
    CControlUI* control = m_pressed;
    m_pressed = nullptr;
    // The point (-1, -1) lies outside every control, and captureLost lets the control tell this
    // release from a real one.
    ControlEvent event = MakeEvent(EventButtonUp, control, POINT{-1, -1}, GetKeyStateFlags());
    event.captureLost = true;
    control->HandleEvent(event);
}

void CWindowManagerUI::HandleMouseWheel(WPARAM wParam, LPARAM lParam) {
    // Only a window that has keyboard focus passes the wheel to its controls.
    if (m_root == nullptr || ::GetFocus() != m_hWnd)
        return;
    POINT point = PointFromLParam(lParam);
    ::ScreenToClient(m_hWnd, &point);
    m_lastMousePos = point;
    if (CControlUI* control = OwnControlAt(point)) {
        // The event's wParam is 1 for a negative delta and 0 otherwise; a delta of -120 gives 1
        // and a delta of 120 gives 0.
        const WPARAM towardUser = static_cast<short>(HIWORD(wParam)) < 0 ? 1 : 0;
        ControlEvent event = MakeEvent(EventScrollWheel, control, point, GetKeyStateFlags(), towardUser, lParam);
        control->HandleEvent(event);
    }
    // Content under the cursor may have scrolled: the hover follows.
    ::SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, LParamFromPoint(m_lastMousePos));
}

bool CWindowManagerUI::HandleSetCursor(WPARAM wParam, LPARAM lParam) {
    // Cursors outside the client area are left to the default procedure.
    if (m_root == nullptr || LOWORD(lParam) != HTCLIENT)
        return false;
    // While captured, the current cursor is kept and the message counts as handled.
    if (m_captured)
        return true;
    // The position is read live, because WM_SETCURSOR carries a hit-test code and a mouse message
    // but no coordinates.
    POINT point = {};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    CControlUI* control = FindControlAt(point);
    // Only a control with the 0x2 input flag set chooses its own cursor; any other control gets
    // the default one.
    if (control == nullptr || (control->GetInputFlags() & 0x2) == 0)
        return false;
    ControlEvent event = MakeEvent(EventSetCursor, control, point, GetKeyStateFlags(), wParam, lParam);
    control->HandleEvent(event);
    return true;
}

// ---- keys -----------------------------------------------------------------------------------------------------------

void CWindowManagerUI::HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_root == nullptr)
        return;
    const WORD key = LOWORD(wParam);
    switch (message) {
    case WM_KEYDOWN: {
        if (m_focus == nullptr)
            return;
        CControlUI* control = m_focus;
        ControlEvent event = MakeEvent(EventKeyDown, control, m_lastMousePos, GetKeyStateFlags(), wParam, lParam);
        event.keyChar = key;
        // The control that got the key-down is remembered, so the matching key-up reaches it even
        // if focus moved in between.
        m_keyPressed = control;
        control->HandleEvent(event);
        return;
    }
    case WM_KEYUP: {
        // A key-up without a recorded key-down, such as the release of a key pressed in another
        // window, is dropped.
        if (m_keyPressed == nullptr)
            return;
        CControlUI* control = m_keyPressed;
        m_keyPressed = nullptr;
        ControlEvent event = MakeEvent(EventKeyUp, control, m_lastMousePos, GetKeyStateFlags(), wParam, lParam);
        event.keyChar = key;
        control->HandleEvent(event);
        return;
    }
    // Characters go to the current focus, not to m_keyPressed.
    case WM_CHAR: {
        if (m_focus == nullptr)
            return;
        ControlEvent event = MakeEvent(EventChar, m_focus, m_lastMousePos, GetKeyStateFlags(), wParam, lParam);
        event.keyChar = key;
        m_focus->HandleEvent(event);
        return;
    }
    default:
        return;
    }
}

// Runs before translation and dispatch; for a top-level window PreTranslateWindowMessage returns
// this answer, so true consumes the message.
bool CWindowManagerUI::PreHandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    switch (message) {
    case WM_KEYDOWN: {
        if (wParam != VK_TAB)
            return false;
        // A visible, enabled focused control whose type name contains RichEdit keeps the Tab key
        // when it reports that it wants Tab; in every other case Tab moves focus.
        if (m_focus != nullptr && m_focus->IsVisible() && m_focus->IsEnabled() &&
            std::wcsstr(m_focus->GetTypeName(), L"RichEdit") != nullptr) {
            const auto* richEdit = dynamic_cast<const IWantTabUI*>(m_focus);
            if (richEdit != nullptr && richEdit->IsWantTab())
                return false;
        }
        // GetKeyState is negative while Shift is down, so Shift+Tab steps backward.
        FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    // The focused control hears Alt key-downs, but the message still continues to the window.
    case WM_SYSKEYDOWN: {
        if (m_focus != nullptr) {
            ControlEvent event = MakeEvent(EventSysKey, m_focus, m_lastMousePos, GetKeyStateFlags());
            event.keyChar = LOWORD(wParam);
            m_focus->HandleEvent(event);
        }
        return false;
    }
    case WM_SYSCHAR: {
        if (m_root == nullptr)
            return false;
        ShortcutInfo info;
        // Both the key and each control's shortcut are upper-cased, so Alt+a and Alt+A find the
        // same control.
        info.key = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wParam)));
        CControlUI* control =
            m_root->FindControl(&CWindowManagerUI::ShortcutProc, &info, FindEnabledOnly | FindTopFirst | FindSelfFirst);
        if (control == nullptr)
            return false;
        // The match gets focus first and is then activated.
        control->SetFocus();
        control->Activate();
        return true;
    }
    default:
        return false;
    }
}

// The tree search calls this once for each control in its order, and info carries the match state
// from call to call.
CControlUI* CALLBACK CWindowManagerUI::ShortcutProc(CControlUI* control, void* data) {
    auto* info = static_cast<ShortcutInfo*>(data);
    // Hidden controls neither match nor get picked.
    if (!control->IsVisible())
        return nullptr;
    // If a non-label control matches, it is returned on the same call; if a label matches,
    // pickNext stays set and the next visible non-label control is returned.
    if (static_cast<wchar_t>(std::towupper(static_cast<wint_t>(control->GetShortcut()))) == info->key)
        info->pickNext = true;
    // A label's shortcut names the control that follows it.
    if (std::wcsstr(control->GetTypeName(), L"Label") != nullptr)
        return nullptr;
    return info->pickNext ? control : nullptr;
}

bool CWindowManagerUI::PreTranslateWindowMessage(const MSG* message) {
    CPtrArray& managers = Managers();
    // The style decides between child windows and top-level windows.
    if ((::GetWindowLongW(message->hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        // A child window's message goes to the managers of the windows that contain it, the newest first; their
        // keyboard handling runs for its effects only, so the child still receives the message.
        for (int i = managers.GetSize() - 1; i >= 0; --i) {
            auto* manager = static_cast<CWindowManagerUI*>(managers.GetAt(i));
            if (manager == nullptr)
                continue;
            // A manager contains the window if it is that window or any of its ancestors.
            bool contains = message->hwnd == manager->m_hWnd;
            for (HWND ancestor = ::GetParent(message->hwnd); !contains && ancestor != nullptr;
                 ancestor = ::GetParent(ancestor))
                contains = ancestor == manager->m_hWnd;
            if (!contains)
                continue;
            // An accelerator handler that takes the message ends the walk, and the message is
            // consumed.
            if (manager->TranslateAccelerators(const_cast<MSG*>(message)))
                return true;
            LRESULT result = 0;
            manager->PreHandleMessage(message->message, message->wParam, message->lParam, result);
        }
        return false;
    }
    // For a top-level window only the manager of that exact window is asked, and its
    // PreHandleMessage answer decides whether the message is consumed.
    for (int i = 0; i < managers.GetSize(); ++i) {
        auto* manager = static_cast<CWindowManagerUI*>(managers[i]);
        if (manager->m_hWnd != message->hwnd)
            continue;
        if (manager->TranslateAccelerators(const_cast<MSG*>(message)))
            return true;
        LRESULT result = 0;
        return manager->PreHandleMessage(message->message, message->wParam, message->lParam, result);
    }
    return false;
}

// Handlers are asked in the order they were added, and the first that returns S_OK takes the
// message.
bool CWindowManagerUI::TranslateAccelerators(MSG* message) {
    for (int i = 0; i < m_acceleratorHandlers.GetSize(); ++i) {
        if (static_cast<ITranslateAccelerator*>(m_acceleratorHandlers[i])->HandleAccelerator(message) == S_OK)
            return true;
    }
    return false;
}

// Null is refused; a handler added twice is asked twice and must be removed twice.
bool CWindowManagerUI::AddAcceleratorHandler(ITranslateAccelerator* handler) {
    return AppendNonNull(m_acceleratorHandlers, handler);
}

bool CWindowManagerUI::RemoveAcceleratorHandler(ITranslateAccelerator* handler) {
    return RemoveFirst(m_acceleratorHandlers, handler);
}

// Null is refused; a filter added twice is asked twice and must be removed twice.
bool CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    return AppendNonNull(m_messageFilters, filter);
}

bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return RemoveFirst(m_messageFilters, filter);
}

// ---- focus ----------------------------------------------------------------------------------------------------------

void CWindowManagerUI::SetFocusedControl(CControlUI* control, bool focusWindow) {
    // The window takes keyboard focus only when asked to, when it lacks focus, when the control is
    // changing and when it may activate.
    if (focusWindow && ::GetFocus() != m_hWnd && control != m_focus && !m_noActivate && m_hWnd != nullptr)
        ::SetFocus(m_hWnd);
    // For the same control nothing more happens, so no repeated setfocus notification is sent.
    if (control == m_focus)
        return;
    // The old focus hears kill-focus before the new one hears set-focus; since KillFocus clears
    // m_focus, a control that fails the checks below leaves no control focused.
    KillFocus(control);
    if (control != nullptr && control->GetWindowManager() == this && control->IsVisible() && control->IsEnabled()) {
        m_focus = control;
        ControlEvent event;
        event.type = EventSetFocus;
        event.sender = control;
        event.timestamp = ::GetTickCount();
        control->HandleEvent(event);
        SendNotification(control, L"setfocus");
    }
}

// The kill-focus event's sender is the control about to receive focus, or null when focus is only
// dropped, not the control that loses it.
void CWindowManagerUI::KillFocus(CControlUI* next) {
    if (m_focus == nullptr)
        return;
    CControlUI* old = m_focus;
    ControlEvent event;
    event.type = EventKillFocus;
    event.sender = next;
    event.timestamp = ::GetTickCount();
    old->HandleEvent(event);
    SendNotification(old, L"killfocus");
    // m_focus is cleared only after the handlers run, so they still see the old focus.
    m_focus = nullptr;
}

void CWindowManagerUI::RequestFocus(CControlUI* control) {
    if (!m_noActivate)
        ::SetFocus(m_hWnd);
    // A null request cancels a request that is still pending.
    if (control == nullptr) {
        m_focusNeeded = false;
        return;
    }
    KillFocus(control);
    if (m_root == nullptr)
        return;
    // The tab stop before the control stands in as the focus, so that the next paint's forward step lands on the
    // control itself when it is a tab stop, else on the next one after it.
    TabStopInfo info;
    info.focus = control;
    info.forward = false;
    // A backward search stops at the control and returns the tab stop seen just before it: with
    // stops A, B, C and a request for C, m_focus becomes B, and the next forward step lands on C.
    m_focus =
        m_root->FindControl(&CWindowManagerUI::TabStopProc, &info, FindSelfFirst | FindVisibleOnly | FindEnabledOnly);
    m_focusNeeded = true;
    m_root->NeedUpdate();
}

bool CWindowManagerUI::FocusNextTabStop(bool forward) {
    if (m_layoutNeeded && forward) {
        // The tree is laid out first: the paint pass comes back here.
        m_focusNeeded = true;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        // Every path returns true, so a Tab that reaches this point is always consumed.
        return true;
    }
    if (m_root != nullptr) {
        const UINT flags = FindSelfFirst | FindVisibleOnly | FindEnabledOnly;
        TabStopInfo info;
        info.focus = m_focus;
        info.forward = forward;
        CControlUI* next = m_root->FindControl(&CWindowManagerUI::TabStopProc, &info, flags);
        // Forward wraps round to the first tab stop; backward falls back to info.last, the latest
        // tab stop the search recorded.
        if (next == nullptr) {
            if (forward) {
                TabStopInfo wrap;
                wrap.forward = true;
                next = m_root->FindControl(&CWindowManagerUI::TabStopProc, &wrap, flags);
            } else {
                next = info.last;
            }
        }
        if (next != nullptr)
            SetFocusedControl(next, true);
    }
    // Any pending focus request is settled by this step.
    m_focusNeeded = false;
    return true;
}

CControlUI* CALLBACK CWindowManagerUI::TabStopProc(CControlUI* control, void* data) {
    auto* info = static_cast<TabStopInfo*>(data);
    // In backward mode the answer at the focus is the tab stop seen before it, which is null when
    // the focus is the first stop.
    if (control == info->focus) {
        if (info->forward) {
            info->nextIsIt = true;
            return nullptr;
        }
        return info->last;
    }
    // Only controls with the 0x1 input flag set are tab stops.
    if ((control->GetInputFlags() & 0x1) == 0)
        return nullptr;
    info->last = control;
    // With no focus the first tab stop wins; otherwise the first tab stop after the focus wins in
    // forward mode.
    return info->nextIsIt || info->focus == nullptr ? control : nullptr;
}

void CWindowManagerUI::HandleKillFocus(WPARAM wParam) {
    // wParam names the window gaining focus; 0 means no window gains it, and nothing follows.
    if (wParam == 0)
        return;
    // The focus went to a window inside this one: the control hosting that window takes the control focus.
    HWND child = ::GetFocus();
    // Climbs to the ancestor whose parent is this window; only that window is looked up among the
    // native windows.
    while (child != nullptr && ::GetParent(child) != m_hWnd)
        child = ::GetParent(child);
    if (child == nullptr)
        return;
    const int index = m_nativeWindows.Find(child);
    if (index < 0)
        return;
    // m_nativeWindowHosts runs parallel to m_nativeWindows, so the same index gives the host.
    auto* host = static_cast<CControlUI*>(m_nativeWindowHosts[index]);
    // Passing false leaves keyboard focus in the child window.
    if (host != m_focus)
        SetFocusedControl(host, false);
}

void CWindowManagerUI::HandleClose() {
    const WORD keyState = GetKeyStateFlags();
    // The hover and pressed controls get closing events so that neither is left in a hover or
    // pressed state; m_hover and m_pressed themselves are not cleared here.
    if (m_hover != nullptr) {
        ControlEvent event = MakeEvent(EventMouseLeave, m_hover, m_lastMousePos, keyState);
        m_hover->HandleEvent(event);
    }
    if (m_pressed != nullptr) {
        ControlEvent event = MakeEvent(EventButtonUp, m_pressed, m_lastMousePos, keyState);
        m_pressed->HandleEvent(event);
    }
    SetFocusedControl(nullptr, true);
    // If this window is active, focus goes to its parent when it is a child window, or to its
    // owner when it is a top-level one.
    if (::GetActiveWindow() == m_hWnd) {
        const bool child = (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
        const HWND next = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        if (next != nullptr)
            ::SetFocus(next);
    }
    if (m_toolTipWindow != nullptr) {
        ::DestroyWindow(m_toolTipWindow);
        m_toolTipWindow = nullptr;
    }
}

// ---- look-up and capture --------------------------------------------------------------------------------------------

CControlUI* CALLBACK CWindowManagerUI::HitTestProc(CControlUI* control, void* data) {
    // data points at the POINT; the search returns the first control, in its own order, whose rect
    // contains the point.
    const RECT& rect = control->GetRect();
    return ::PtInRect(&rect, *static_cast<const POINT*>(data)) ? control : nullptr;
}

CControlUI* CWindowManagerUI::FindControlAt(POINT point) const {
    if (m_root == nullptr)
        return nullptr;
    return m_root->FindControl(&CWindowManagerUI::HitTestProc, &point, FindVisibleOnly | FindHitTest | FindTopFirst);
}

CControlUI* CWindowManagerUI::FindControlByName(const wchar_t* name) const {
    if (name == nullptr)
        return nullptr;
    // A null name finds nothing; otherwise the name table maps the name to its control.
    return static_cast<CControlUI*>(m_names.Find(name));
}

void CWindowManagerUI::SetCapture() {
    ::SetCapture(m_hWnd);
    // The flag is raised after the capture call, and HandleCaptureChanged lowers it when another
    // window takes the capture.
    m_captured = true;
}

void CWindowManagerUI::ReleaseCapture() {
    // Down first: the release sends WM_CAPTURECHANGED at once, which must not read as a capture taken away.
    m_captured = false;
    ::ReleaseCapture();
}

WORD CWindowManagerUI::GetKeyStateFlags() {
    // The thread's key state read once, not key by key: under Wine every GetKeyState is a round trip to the
    // wineserver, and every timer tick and mouse move asks for these flags.
    BYTE keys[256] = {};
    // If the keyboard state cannot be read, no flags are reported.
    if (!::GetKeyboardState(keys))
        return 0;
    // Each key whose high bit is set in the state table adds its bit: Shift with the left button
    // held gives 0x04 | 0x01 = 0x05.
    constexpr struct {
        int key;
        WORD flag;
    } kFlags[] = {{VK_LBUTTON, 0x01}, {VK_RBUTTON, 0x02}, {VK_SHIFT, 0x04}, {VK_CONTROL, 0x08}, {VK_MENU, 0x20}};
    WORD state = 0;
    for (const auto& entry : kFlags) {
        if ((keys[entry.key] & 0x80) != 0)
            state |= entry.flag;
    }
    return state;
}

// ---- control lists --------------------------------------------------------------------------------------------------

void CWindowManagerUI::AddMouseLeaveListener(CControlUI* control) {
    // A control is listed at most once, unlike the entries of the other lists here.
    if (control != nullptr && m_mouseLeaveListeners.Find(control) < 0)
        (void)m_mouseLeaveListeners.Add(control);
}

bool CWindowManagerUI::RemoveMouseLeaveListener(CControlUI* control) {
    return RemoveFirst(m_mouseLeaveListeners, control);
}

bool CWindowManagerUI::AddPostPaint(CControlUI* control) {
    return AppendNonNull(m_postPaintControls, control);
}

bool CWindowManagerUI::RemovePostPaint(CControlUI* control) {
    return RemoveFirst(m_postPaintControls, control);
}

bool CWindowManagerUI::AddNativeWindow(CControlUI* host, HWND child) {
    if (host == nullptr || child == nullptr)
        return false;
    // The child's area is invalidated before the checks, so even a duplicate add repaints it.
    RECT rect = GetChildWindowRect(child);
    Invalidate(rect);
    if (m_nativeWindows.Find(child) >= 0)
        return false;
    if (!m_nativeWindows.Add(child))
        return false;
    // The two lists must stay the same length, so the window just added is removed again when its
    // host cannot be added.
    if (!m_nativeWindowHosts.Add(host)) {
        m_nativeWindows.Remove(m_nativeWindows.GetSize() - 1);
        return false;
    }
    return true;
}

// Both lists lose the same index, which keeps each window paired with its host.
bool CWindowManagerUI::RemoveNativeWindow(HWND child) {
    const int index = m_nativeWindows.Find(child);
    if (index < 0)
        return false;
    m_nativeWindows.Remove(index);
    m_nativeWindowHosts.Remove(index);
    return true;
}

// The child's screen rect is turned into this window's client coordinates one corner at a time.
RECT CWindowManagerUI::GetChildWindowRect(HWND child) const {
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    POINT topLeft = {rect.left, rect.top};
    POINT bottomRight = {rect.right, rect.bottom};
    ::ScreenToClient(m_hWnd, &topLeft);
    ::ScreenToClient(m_hWnd, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

} // namespace SkinUI
