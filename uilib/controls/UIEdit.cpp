/*
 * The edit label paints its state image and its text, or one password character per character, and
 * opens a native CEditWnd over itself when it gets the focus or a press. While the window is open,
 * SetText, SetMaxChar and SetReadOnly pass their changes to it straight away. SetNumberOnly only
 * changes m_windowStyle. Hiding the control while the window is open takes the focus away. A press
 * on an already open window places the caret by sending the window a button down at the matching
 * point.
 */
#include "uilib/controls/UIEdit.h"

#include "uilib/controls/EditWnd.h"
#include "uilib/controls/NativeChildHost.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CEditUI::CEditUI() {
    SetTextPadding(RECT{4, 3, 4, 3});
}

UINT CEditUI::GetInputFlags() {
    // The flags are 3 while enabled and 0 while disabled.
    return IsEnabled() ? 3u : 0u;
}

void CEditUI::SetText(const CWideString& text) {
    CLabelUI::SetText(text);
    // The open window gets the same text, so the label and the native edit agree.
    if (m_window != nullptr)
        ::SetWindowTextW(m_window->GetWindowHandle(), m_text.GetData());
    Invalidate();
}

void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    // Hiding the control while its window is open clears the focus.
    if (!IsVisible() && m_window != nullptr && m_manager != nullptr)
        m_manager->SetFocusedControl(nullptr, true);
}

void CEditUI::SetInheritedVisible(bool visible) {
    CLabelUI::SetInheritedVisible(visible);
    // Also applies when a hidden ancestor makes the control invisible.
    if (!IsVisible() && m_window != nullptr && m_manager != nullptr)
        m_manager->SetFocusedControl(nullptr, true);
}

void CEditUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_buttonState = 0;
}

bool CEditUI::OpenEditWindow() {
    if (m_manager == nullptr)
        return false;
    CEditWnd* window = new CEditWnd;
    // m_window is set before Init, so the window can reach and clear it during creation.
    m_window = window;
    if (window->Init(this))
        return true;
    // A window destroyed during its creation has deleted its object and cleared the pointer already.
    delete m_window;
    m_window = nullptr;
    return false;
}

void CEditUI::OnEvent(ControlEvent& event) {
    if (ForwardWhileMouseDisabled(event) || HandleNativeHostEvent(*this, event, m_window != nullptr))
        return;
    switch (event.type) {
    case EventSetFocus:
        if (IsEnabled()) {
            if (m_window != nullptr)
                return;
            OpenEditWindow();
            Invalidate();
        }
        break;
    case EventButtonDown:
    case EventDoubleClick:
    case EventRightButtonDown:
        if (!IsEnabled() || m_manager == nullptr)
            return;
        m_manager->ReleaseCapture();
        if (IsFocused() && m_window == nullptr) {
            OpenEditWindow();
            Invalidate();
        } else if (m_window != nullptr && !m_autoSelAll) {
            // The press places the caret where it would have landed in the edit window itself.
            const HWND window = m_window->GetWindowHandle();
            ::SendMessageW(window, EM_SETSEL, 0, 0);
            // The point is made relative to the text area. A press at x 50 with rect.left 10 and
            // left padding 4 gives 36.
            const int x = event.point.x - (m_rect.left + m_textPadding.left);
            const int y = event.point.y - (m_rect.top + m_textPadding.top);
            ::SendMessageW(window, WM_LBUTTONDOWN, event.wParam,
                           MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        }
        return;
    case EventMouseEnter:
    case EventMouseLeave:
        if (TrackHot(event, m_buttonState))
            return;
        break;
    default:
        break;
    }
    CLabelUI::OnEvent(event);
}

// ---- settings -------------------------------------------------------------------------------------------------------

void CEditUI::SetMaxChar(int maxChar) {
    // The limit is stored even while closed, and it is sent at once to an open window.
    m_maxChar = maxChar;
    if (m_window != nullptr)
        ::SendMessageW(m_window->GetWindowHandle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxChar), 0);
}

void CEditUI::SetReadOnly(bool readOnly) {
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (m_window != nullptr)
        ::SendMessageW(m_window->GetWindowHandle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    Invalidate();
}

void CEditUI::SetNumberOnly(bool numberOnly) {
    // Only the style bit changes; an open window is not told.
    if (numberOnly)
        m_windowStyle |= ES_NUMBER;
    else
        m_windowStyle &= ~static_cast<DWORD>(ES_NUMBER);
}

void CEditUI::SetPasswordMode(bool passwordMode) {
    if (m_passwordMode == passwordMode)
        return;
    m_passwordMode = passwordMode;
    Invalidate();
}

void CEditUI::SetNormalImage(const CWideString& description) {
    AssignImage(m_normalImage, description);
}

void CEditUI::SetHotImage(const CWideString& description) {
    AssignImage(m_hotImage, description);
}

void CEditUI::SetFocusedImage(const CWideString& description) {
    AssignImage(m_focusedImage, description);
}

void CEditUI::SetDisabledImage(const CWideString& description) {
    AssignImage(m_disabledImage, description);
}

void CEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    // Any value other than exactly "true" counts as false.
    const bool yes = std::wcscmp(value, L"true") == 0;
    if (is(L"readonly"))
        SetReadOnly(yes);
    else if (is(L"numberonly"))
        SetNumberOnly(yes);
    else if (is(L"password"))
        SetPasswordMode(yes);
    else if (is(L"autoselall"))
        SetAutoSelAll(yes);
    else if (is(L"maxchar"))
        SetMaxChar(std::wcstol(value, nullptr, 10));
    else if (is(L"normalimage"))
        SetNormalImage(CWideString(value));
    else if (is(L"hotimage"))
        SetHotImage(CWideString(value));
    else if (is(L"focusedimage"))
        SetFocusedImage(CWideString(value));
    else if (is(L"disabledimage"))
        SetDisabledImage(CWideString(value));
    else if (is(L"nativebkcolor"))
        // Stored as written: six digits give alpha 0, which shows what lies beneath the edit window.
        SetNativeEditBkColor(ParseColor(value));
    else
        CLabelUI::SetAttribute(name, value);
}

SIZE CEditUI::MeasureSize(SIZE available) {
    return MeasureFontLine(available);
}

// ---- painting -------------------------------------------------------------------------------------------------------

void CEditUI::PaintStateImage(HDC dc) {
    // Disabled outranks focused, which outranks hot; the normal image is drawn when the chosen one
    // cannot be.
    RefreshFocusAndDisabledBits(m_buttonState);
    ImageDrawInfo* stateImage = nullptr;
    if ((m_buttonState & StateDisabled) != 0)
        stateImage = &m_disabledImage;
    else if ((m_buttonState & StateFocused) != 0)
        stateImage = &m_focusedImage;
    else if ((m_buttonState & StateHot) != 0)
        stateImage = &m_hotImage;
    if (stateImage != nullptr && DrawImage(dc, *stateImage))
        return;
    DrawImage(dc, m_normalImage);
}

void CEditUI::PaintText(HDC dc) {
    ResolveDefaultColors();
    if (m_text.IsEmpty())
        return;
    CWideString shown;
    // CharNextW steps one character at a time, so a surrogate pair yields a single password
    // character.
    if (m_passwordMode) {
        for (const wchar_t* p = m_text.GetData(); *p != L'\0'; p = ::CharNextW(p))
            shown += m_passwordChar;
    } else {
        shown = m_text;
    }
    RECT rect = GetTextRect();
    // DT_SINGLELINE is always added to the style, so the text never wraps.
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    if (m_effect)
        DrawEffectTextSolid(dc, rect, color, shown, m_textStyle | DT_SINGLELINE);
    else
        CRenderer::DrawText(dc, m_manager, rect, shown.GetData(), color, m_font, m_textStyle | DT_SINGLELINE);
}

} // namespace SkinUI
