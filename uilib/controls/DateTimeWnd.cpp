/*
 * Shows a native date-picker child window over a CDateTimeUI while its date is being edited. Init
 * creates the window only when none exists yet, sets its font and date, then shows and focuses it.
 * Delete or Backspace ends the edit as cleared and Escape as cancelled; a loss of focus while the
 * state is still open takes the picker's date. The owner's m_updateState tells UpdateText which
 * ending happened, and the object deletes itself when its window is destroyed.
 */
#include "uilib/controls/DateTimeWnd.h"

#include "foundation/Log.h"
#include "uilib/controls/NativeChildHost.h"
#include "uilib/controls/UIDateTime.h"
#include "uilib/core/RuntimeApi.h"
#include "uilib/core/WindowManager.h"

#include <commctrl.h>

namespace SkinUI {

CDateTimeUI* CDateTimeWnd::Owner() const {
    return static_cast<CDateTimeUI*>(m_host);
}

RECT CDateTimeWnd::CalculatePosition() const {
    // The picker covers only the part of the owner that its ancestors leave visible.
    return VisiblePartInAncestors(*Owner(), Owner()->GetRect());
}

bool CDateTimeWnd::Init(CDateTimeUI* owner) {
    m_host = owner;
    owner->m_updateState = DateTimeOpen;
    CWindowManagerUI* manager = Manager();
    if (manager == nullptr)
        return false;
    if (m_hWnd == nullptr) {
        // The picker class exists only once the common controls have registered it.
        (void)InitCommonControlClasses(ICC_DATE_CLASSES);
        if (Create(manager->GetWindowHandle(), nullptr, WS_CHILD, 0, CalculatePosition()) == nullptr) {
            VLOG(L"the date picker could not be created: %lu", ::GetLastError());
            return false;
        }
        const FontEntry* font = manager->GetFontEntry(owner->GetFont());
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->font : nullptr), TRUE);
    }
    // The text is never parsed: an empty one starts from today, any other from the kept date.
    if (owner->GetText().IsEmpty())
        ::GetLocalTime(&owner->m_date);
    // GDT_VALID makes the picker show the date instead of an empty value.
    SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&owner->m_date));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    return true;
}

LRESULT CDateTimeWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // When BeginMessage gives null, none of the handling below runs.
    if (BeginMessage(message) == nullptr)
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    switch (message) {
    case WM_KILLFOCUS:
        return OnKillFocus(wParam, lParam);
    case WM_CLOSE:
        // The flag keeps OnKillFocus from sending a second WM_CLOSE while the window closes.
        m_closing = true;
        break;
    case WM_KEYUP:
        if (wParam == VK_DELETE || wParam == VK_BACK)
            return EndWithKey(wParam, lParam, DateTimeCleared);
        if (wParam == VK_ESCAPE)
            return EndWithKey(wParam, lParam, DateTimeCancelled);
        break;
    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

LRESULT CDateTimeWnd::EndWithKey(WPARAM wParam, LPARAM lParam, int state) {
    // The key gets its default processing first; then the state tells UpdateText how the edit
    // ended.
    const LRESULT result = ::DefWindowProcW(m_hWnd, WM_KEYUP, wParam, lParam);
    Owner()->m_updateState = state;
    Owner()->UpdateText();
    PostMessage(WM_CLOSE);
    return result;
}

LRESULT CDateTimeWnd::OnKillFocus(WPARAM wParam, LPARAM lParam) {
    // Everything needed is read first: closing the window deletes this object.
    const HWND self = m_hWnd;
    const HWND managed = Manager()->GetWindowHandle();
    const bool closing = m_closing;
    const LRESULT result = ::DefWindowProcW(self, WM_KILLFOCUS, wParam, lParam);
    // After Delete, Backspace or Escape the state is no longer open, so the picker's date is not
    // taken.
    if (Owner()->m_updateState == DateTimeOpen) {
        SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&Owner()->m_date));
        Owner()->m_updateState = DateTimeTaken;
        Owner()->UpdateText();
    }
    // A focus that leaves the whole window must reach the manager, which sees no focus loss of its own.
    if (reinterpret_cast<HWND>(wParam) != managed)
        ::SendMessageW(managed, WM_KILLFOCUS, wParam, lParam);
    // SendMessageW closes the window at once, and that can delete this object, so only the values
    // read above are used afterwards.
    if (!closing)
        ::SendMessageW(self, WM_CLOSE, 0, 0);
    return result;
}

void CDateTimeWnd::OnWindowDestroyed(HWND window) {
    // The owner is checked for null before ForgetWindow is called, and the object is deleted in
    // either case.
    if (m_host != nullptr)
        ForgetWindow(window);
    delete this;
}

} // namespace SkinUI
