/*
 * Runs the system edit window that stands over a CEditUI while it is edited. Init sets m_host
 * first, since Manager and CalculatePosition read through it, then builds the window style from
 * the owner, creates the window and copies font, limits, text and selection into it; m_initialised
 * is set last. ProcessMessage passes every message through BeginMessage, then sends the reflected
 * command and colour messages, printing, the caret timer, Enter and focus loss to the handlers
 * below. Focus loss ends in WM_CLOSE, and the window's destruction deletes the object in
 * OnWindowDestroyed.
 */
#include "uilib/controls/EditWnd.h"

#include "foundation/Log.h"
#include "uilib/controls/NativeChildHost.h"
#include "uilib/controls/UIEdit.h"
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/WindowManager.h"

#include <vector>

namespace SkinUI {

namespace {

// WM_COMMAND, WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC as the window manager reflects them to the child.
constexpr UINT kReflectedCommand = 0x2000 + WM_COMMAND;
constexpr UINT kReflectedColorEdit = 0x2000 + WM_CTLCOLOREDIT;
constexpr UINT kReflectedColorStatic = 0x2000 + WM_CTLCOLORSTATIC;

// The "no colour" value of the native background colour.
constexpr DWORD kNoColor = 0xFFFFFFFF;

} // namespace

bool CEditWnd::IsLayered() const {
    const CWindowManagerUI* manager = Manager();
    return manager != nullptr && manager->IsLayered();
}

CEditUI* CEditWnd::Owner() const {
    return static_cast<CEditUI*>(m_host);
}

// The owner's rectangle shrunk by its text padding: rect (10, 10, 110, 40) with padding (2, 3, 2,
// 3) gives (12, 13, 108, 37), which is then cut by the ancestors.
RECT CEditWnd::CalculatePosition() const {
    const RECT& rect = Owner()->GetRect();
    const RECT padding = Owner()->GetTextPadding();
    const RECT text = {rect.left + padding.left, rect.top + padding.top, rect.right - padding.right,
                       rect.bottom - padding.bottom};
    return VisiblePartInAncestors(*Owner(), text);
}

bool CEditWnd::Init(CEditUI* owner) {
    m_host = owner;
    CWindowManagerUI* manager = Manager();
    if (manager == nullptr)
        return false;
    const RECT rect = CalculatePosition();
    DWORD style = owner->GetWindowStyle() | WS_CHILD | ES_AUTOHSCROLL;
    const UINT textStyle = owner->GetTextStyle();
    // DT_CENTER wins over DT_RIGHT when both are set; with neither, the edit keeps its default
    // left alignment.
    if ((textStyle & DT_CENTER) != 0)
        style |= ES_CENTER;
    else if ((textStyle & DT_RIGHT) != 0)
        style |= ES_RIGHT;
    if (owner->IsPasswordMode())
        style |= ES_PASSWORD;
    if (Create(manager->GetWindowHandle(), nullptr, style, 0, rect) == nullptr) {
        VLOG(L"the edit window could not be created: %lu", ::GetLastError());
        return false;
    }
    // An owner font of -1 skips the lookup; when that or the lookup gives no font, the manager's
    // default entry is used, and with neither the window gets a null font.
    HFONT font = owner->GetFont() != -1 ? manager->GetFont(owner->GetFont()) : nullptr;
    if (font == nullptr && manager->GetDefaultFontEntry() != nullptr)
        font = manager->GetDefaultFontEntry()->font;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(owner->GetMaxChar()));
    if (owner->IsPasswordMode())
        SendMessage(EM_SETPASSWORDCHAR, owner->GetPasswordChar());
    ::SetWindowTextW(m_hWnd, owner->GetText().GetData());
    // Clears the modified flag after the text was placed, so the opening text does not count as an
    // edit.
    SendMessage(EM_SETMODIFY, FALSE);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    ::EnableWindow(m_hWnd, owner->IsEnabled() ? TRUE : FALSE);
    SendMessage(EM_SETREADONLY, owner->IsReadOnly() ? TRUE : FALSE);
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // Auto-select selects the whole text, 0 to 3 for "abc", and 0 to 1 when the text is empty;
    // otherwise the caret goes to the end, 3 to 3 for "abc".
    if (owner->IsAutoSelAll())
        SendMessage(EM_SETSEL, 0, length == 0 ? 1 : length);
    else
        SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
    // Only from here on does EN_CHANGE copy text back to the owner.
    m_initialised = true;
    return true;
}

LRESULT CEditWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowManagerUI* manager = BeginMessage(message);
    if (manager == nullptr)
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    switch (message) {
    // Layered windows get a blink timer at the system's caret blink rate, because the caret is
    // then drawn in HandlePrint.
    case WM_CREATE:
        if (manager->IsLayered())
            ::SetTimer(m_hWnd, kCaretTimerId, ::GetCaretBlinkTime(), nullptr);
        break;
    case WM_KILLFOCUS:
        return HandleKillFocus(wParam, lParam);
    case kReflectedCommand:
        if (HIWORD(wParam) == EN_CHANGE)
            return HandleEditChange();
        if (HIWORD(wParam) == EN_UPDATE)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        if (LOWORD(wParam) != VK_RETURN)
            break;
        // Enter is the window's to act on; the edit never sees it.
        manager->SendNotification(Owner(), L"return");
        return 0;
    case kReflectedColorEdit:
    case kReflectedColorStatic:
        return HandleControlColor(reinterpret_cast<HDC>(wParam));
    case WM_PRINT:
        if (manager->IsLayered())
            return HandlePrint(wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam != kCaretTimerId)
            break;
        m_caretOn = !m_caretOn;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    // Returning 0 swallows the menu when the owner disables it; otherwise the base handler gets
    // the message.
    case WM_CONTEXTMENU:
        if (!Owner()->IsContextMenuEnabled())
            return 0;
        break;
    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

LRESULT CEditWnd::HandleKillFocus(WPARAM wParam, LPARAM lParam) {
    // Everything needed is read first: closing the window deletes this object.
    const HWND self = m_hWnd;
    const HWND managed = Manager()->GetWindowHandle();
    const LRESULT result = ::DefWindowProcW(self, WM_KILLFOCUS, wParam, lParam);
    // A focus that leaves the whole window must reach the manager, which sees no focus loss of its own.
    if (reinterpret_cast<HWND>(wParam) != managed)
        ::SendMessageW(managed, WM_KILLFOCUS, wParam, lParam);
    ::SendMessageW(self, WM_CLOSE, 0, 0);
    return result;
}

LRESULT CEditWnd::HandleEditChange() {
    // The text set while the window opens is the control's own.
    if (!m_initialised || Owner() == nullptr)
        return 0;
    // One extra element holds the terminator: "abc" needs 4, and GetWindowTextW writes at most
    // size() characters including it.
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
    Owner()->m_text = text.data();
    if (IsLayered())
        Owner()->Invalidate();
    // Last: the handler may close the window or destroy the control.
    Manager()->SendNotification(Owner(), L"textchanged");
    return 0;
}

LRESULT CEditWnd::HandleControlColor(HDC dc) {
    CWindowManagerUI* manager = Manager();
    // In a layered window the edit is handed to the manager again, but not while the manager is
    // painting.
    if (manager->IsLayered() && !manager->IsPainting())
        manager->AddNativeWindow(Owner(), m_hWnd);
    DWORD color = Owner()->GetNativeEditBkColor();
    if (color == 0xFF000000)
        color = 0xFF000001;
    if (color == kNoColor)
        return 0;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(VisibleColor(Owner()->GetTextColor())));
    // The top byte is read as alpha: below 0xFF the colour is translucent.
    if ((color >> 24) < 0xFF) {
        // A translucent colour shows what lies beneath the control, taken afresh each time.
        m_brush.reset();
        const RECT rect = manager->GetChildWindowRect(m_hWnd);
        const UniqueGdiObject<HBITMAP> capture(CRenderer::CaptureToBitmap(manager, rect, Owner(), color));
        if (capture)
            m_brush.reset(::CreatePatternBrush(capture.get()));
    } else if (!m_brush) {
        m_brush.reset(::CreateSolidBrush(ToColorRef(color)));
    }
    return reinterpret_cast<LRESULT>(m_brush.get());
}

LRESULT CEditWnd::HandlePrint(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CWindowWnd::ProcessMessage(WM_PRINT, wParam, lParam);
    // The caret is drawn only while the owner is enabled and the blink timer has it in its on
    // phase, as a one-pixel vertical line at the caret's x, from one pixel below the caret's top
    // down to the client height less one.
    if (Owner()->IsEnabled() && m_caretOn) {
        POINT caret = {};
        RECT client = {};
        ::GetCaretPos(&caret);
        ::GetClientRect(m_hWnd, &client);
        const RECT line = {caret.x, caret.y + 1, caret.x, caret.y + client.bottom - 1};
        CRenderer::DrawLine(reinterpret_cast<HDC>(wParam), line, 1, 0xFF000000, PS_SOLID);
    }
    return result;
}

void CEditWnd::OnWindowDestroyed(HWND window) {
    // m_host is null after Detach, which has already cleared the host's pointer, so only a window
    // with a living host repaints and unregisters it.
    if (m_host != nullptr) {
        m_host->Invalidate();
        ForgetWindow(window);
    }
    delete this;
}

} // namespace SkinUI
