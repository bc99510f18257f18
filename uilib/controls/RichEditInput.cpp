// The rich edit's input: the message filter that decides which window messages go to the text services, the IME
// window placement, the copy-and-paste menu and the control events (focus, cursor, timers).

#include "uilib/controls/RichEdit.h"
#include "uilib/controls/RichEditHost.h"

#include <imm.h>

namespace SkinUI {

namespace {

// Command identifiers that TrackPopupMenu hands back under TPM_RETURNCMD; any other value,
// including 0 when the menu is dismissed, runs neither Copy nor Paste.
constexpr UINT kCopyCommand = 1000;
constexpr UINT kPasteCommand = 1001;

bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

bool IsKeyboardMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// Each half is cast to short first so that positions left of or above the window keep their sign:
// a low word of 0xFFF6 gives x = -10, not 65526.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

// Every early return of 0 leaves handled untouched, so the window manager goes on with the
// message; handled is written only once the message has gone to the text services.
LRESULT CRichEditUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (!IsVisible() || !IsEnabled() || m_manager == nullptr || m_host == nullptr)
        return 0;
    if (IsMouseMessage(message) && !IsMouseEnabled())
        return 0;
    // Only Ctrl+wheel goes to the text services; the plain wheel is left to the container, as in
    // the EventScrollWheel case of OnEvent.
    if (message == WM_MOUSEWHEEL && (LOWORD(wParam) & MK_CONTROL) == 0)
        return 0;
    const HWND window = m_manager->GetWindowHandle();
    bool take = true;
    if (IsMouseMessage(message) || message == WM_SETCURSOR) {
        // A button press over another control is not taken unless the text services hold the
        // capture, so a drag that began in the text keeps reaching them.
        if (!m_host->IsCaptured() && message >= WM_LBUTTONDOWN && message <= WM_RBUTTONUP &&
            m_manager->FindControlAt(PointOf(lParam)) != this)
            return 0;
        if (!m_host->IsCaptured()) {
            POINT point = PointOf(lParam);
            // WM_SETCURSOR carries no point and the wheel carries screen coordinates, so both
            // become client coordinates before the client rectangle test.
            if (message == WM_SETCURSOR) {
                ::GetCursorPos(&point);
                ::ScreenToClient(window, &point);
            } else if (message == WM_MOUSEWHEEL) {
                ::ScreenToClient(window, &point);
            }
            const RECT client = m_host->GetClientRect();
            if (!::PtInRect(&client, point) || m_manager->IsCaptured())
                return 0;
        }
        // The text services still see WM_SETCURSOR, but handled stays false so the window's own
        // cursor handling runs as well.
        if (message == WM_SETCURSOR)
            take = false;
        // Focusing the host window lets the keyboard messages arrive; in a no-activate window only
        // the control takes the focus.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            if (!m_manager->IsNoActivate())
                ::SetFocus(window);
            SetFocus();
        }
    } else if (IsKeyboardMessage(message)) {
        if (!IsFocused())
            return 0;
    } else if (message == WM_IME_STARTCOMPOSITION) {
        // Returning 0 leaves handled false, so the default composition handling still runs after
        // the IME window has been moved.
        if (IsFocused())
            PlaceImeWindow();
        return 0;
    } else if (message == WM_CONTEXTMENU) {
        if (IsContextMenuEnabled()) {
            POINT point = PointOf(lParam);
            ::ScreenToClient(window, &point);
            if (m_manager->FindControlAt(point) != this)
                return 0;
            ShowContextMenu(lParam);
        }
    } else if (message == WM_HELP) {
        take = false;
    } else {
        return 0;
    }

    // A message the text services did not process is still reported handled when it is a keyboard
    // message or a mouse message under capture, so the window does not act on it as well.
    LRESULT result = 0;
    const HRESULT sent = SendTextServicesMessage(message, wParam, lParam, &result);
    if (sent == S_OK)
        handled = take;
    else
        handled = take && (IsKeyboardMessage(message) || (IsMouseMessage(message) && m_host->IsCaptured()));
    return result;
}

void CRichEditUI::PlaceImeWindow() const {
    const HWND window = m_manager->GetWindowHandle();
    // The composition window goes just right of the caret, at its x plus the caret width: caret
    // (40, 12) with width 2 puts it at (42, 12). The IME font follows the control's font when that
    // can be read.
    const HIMC context = ::ImmGetContext(window);
    if (context == nullptr)
        return;
    POINT caret = {0, 0};
    ::GetCaretPos(&caret);
    COMPOSITIONFORM form = {};
    form.dwStyle = CFS_FORCE_POSITION;
    form.ptCurrentPos.x = caret.x + m_host->GetCaretWidth();
    form.ptCurrentPos.y = caret.y;
    ::ImmSetCompositionWindow(context, &form);
    LOGFONTW font = {};
    if (::GetObjectW(m_manager->GetFont(m_font), sizeof(font), &font) != 0)
        ::ImmSetCompositionFontW(context, &font);
    ::ImmReleaseContext(window, context);
}

// The lParam point is not used: the menu opens at the cursor's current position and blocks until a
// command is chosen or the menu is dismissed.
void CRichEditUI::ShowContextMenu(LPARAM) {
    const HWND window = m_manager->GetWindowHandle();
    const HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return;
    ::AppendMenuW(menu, MF_STRING, kCopyCommand, L"复制(&C)");
    ::AppendMenuW(menu, MF_STRING, kPasteCommand, L"粘贴(&P)");
    POINT cursor = {0, 0};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(window);
    const UINT command =
        static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, window, nullptr));
    ::DestroyMenu(menu);
    if (command == kCopyCommand)
        Copy();
    else if (command == kPasteCommand)
        Paste();
}

void CRichEditUI::OnEvent(ControlEvent& event) {
    // The container passes mouse events of a control without mouse input on to the parent.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        CContainerUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case EventSetCursor:
        if (IsEnabled() && m_host != nullptr && m_host->DoSetCursor(nullptr, &event.point))
            return;
        break;
    case EventWindowSize:
        if (m_host != nullptr)
            m_host->NeedFreshCaret();
        break;
    case EventSetFocus:
    case EventKillFocus: {
        // Both focus events ask for in-place activation first, then WM_SETFOCUS or WM_KILLFOCUS
        // tells the text services which way the focus went.
        const bool gaining = event.type == EventSetFocus;
        if (m_host != nullptr) {
            (void)m_host->ActivateInPlace(nullptr);
            (void)TxMessage(gaining ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        }
        m_focused = gaining;
        Invalidate();
        return;
    }
    case EventTimer:
        // The blink timer is the control's own; any other id is handed to the text services as
        // WM_TIMER.
        if (event.wParam == kCaretBlinkTimerId) {
            BlinkCaret();
            return;
        }
        if (m_host != nullptr) {
            (void)TxMessage(WM_TIMER, event.wParam, event.lParam);
            return;
        }
        break;
    case EventScrollWheel:
        // Ctrl+wheel went to the text services through the filter; the plain wheel scrolls the container.
        if ((event.keyState & MK_CONTROL) != 0)
            return;
        break;
    case EventButtonDown:
    case EventDoubleClick:
    case EventMouseMove:
    case EventButtonUp:
    case EventKeyDown:
    case EventKeyUp:
    case EventChar:
    // Returning here keeps the container from acting on input the filter has already delivered.
    case EventSysKey:
        // The filter has already given these to the text services.
        return;
    default:
        break;
    }
    CContainerUI::OnEvent(event);
}

// Only a focused control in a layered window with the keyboard focus blinks. The caret's area is
// clipped to the control and then to each ancestor in turn, and only what is left is invalidated;
// a caret outside any of them repaints nothing.
void CRichEditUI::BlinkCaret() {
    if (m_host == nullptr || m_manager == nullptr || !m_manager->IsLayered() || !IsFocused() ||
        ::GetFocus() != m_manager->GetWindowHandle())
        return;
    m_caretBlinkOn = !m_caretBlinkOn;
    POINT caret = {0, 0};
    ::GetCaretPos(&caret);
    RECT area = {caret.x, caret.y, caret.x + m_host->GetCaretWidth(), caret.y + m_host->GetCaretHeight()};
    const RECT own = GetRect();
    if (!::IntersectRect(&area, &area, &own))
        return;
    for (CControlUI* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
        const RECT outer = ancestor->GetRect();
        if (!::IntersectRect(&area, &area, &outer))
            return;
    }
    m_manager->Invalidate(area);
}

} // namespace SkinUI
