/*
 * Implements CButtonUI on top of CLabelUI, along with the push-button handler shared by
 * button-like controls. Mouse and keyboard events pass through HandlePushButtonEvent, which edits
 * the m_state bits (hot, pushed, captured) and sends click, menu and mouse notifications through
 * the window manager; events it leaves unconsumed reach the label's handling. Entering and leaving
 * start a 30 ms control timer whose StepFade moves m_fadeAlpha towards 0 while hot and towards 255
 * otherwise, and the painters read m_state and m_fadeAlpha to choose images, colours and
 * cross-fade weights.
 */
#include "uilib/core/UIButton.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CButtonUI::CButtonUI() {
    m_textStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

void* CButtonUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Button") == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

UINT CButtonUI::GetInputFlags() {
    // Bit 0x1 while keyboard-enabled, bit 0x2 while enabled: a button that is both gives 0x3.
    return (IsKeyboardEnabled() ? 0x1u : 0u) | (IsEnabled() ? 0x2u : 0u);
}

bool CButtonUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    if (m_manager != nullptr)
        m_manager->SendNotification(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enabled) {
    // Setting m_state to 0 drops every bit, a capture in progress included, so a later button-up
    // on the disabled button does not click.
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = 0;
}

void CButtonUI::StartFadeTimer() {
    // With a delta of 0 no timer runs and the painters switch images at once.
    if (m_fadeDelta != 0 && m_manager != nullptr)
        m_manager->SetTimer(this, kFadeTimerId, 30);
}

bool HandlePushButtonEvent(CControlUI& button, UINT& state, const CWideString& cursorName, ControlEvent& event) {
    CControlUI* parent = button.GetParent();
    // Only mouse events are forwarded; keyboard and other events of a mouse-disabled button are
    // still handled below.
    if (!button.IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (parent == nullptr)
            return false;
        parent->OnEvent(event);
        return true;
    }
    CWindowManagerUI* manager = button.GetWindowManager();
    const bool inside = ::PtInRect(&button.GetRect(), event.point) != FALSE;
    switch (event.type) {
    case EventKeyDown:
        if ((event.keyChar == VK_SPACE || event.keyChar == VK_RETURN) && button.IsVisible() &&
            button.IsKeyboardEnabled() && button.IsEnabled()) {
            button.Activate();
            return true;
        }
        return false;
    case EventButtonDown:
    case EventDoubleClick:
        // A double click presses like a first click; a press outside the rect changes nothing but
        // is still consumed.
        if (inside && button.IsEnabled()) {
            state |= StatePushed | StateCaptured;
            button.Invalidate();
        }
        return true;
    case EventMouseMove:
        // Only a captured press follows the pointer, so dragging out and back in toggles the
        // pushed look without clicking.
        if ((state & StateCaptured) != 0) {
            if (inside)
                state |= StatePushed;
            else
                state &= ~StatePushed;
            button.Invalidate();
        }
        return true;
    case EventButtonUp:
        if ((state & StateCaptured) != 0) {
            // The state is cleared first: the click handler may show a modal window or destroy this button.
            const bool activate = inside && button.IsEnabled();
            state &= ~(StatePushed | StateCaptured);
            button.Invalidate();
            if (activate)
                button.Activate();
        }
        return true;
    case EventContextMenu:
        if (button.IsContextMenuEnabled() && button.IsEnabled() && manager != nullptr)
            manager->SendNotification(&button, L"menu", event.wParam, event.lParam);
        return true;
    case EventMouseEnter:
        if (inside) {
            if (button.IsEnabled() && (state & StateHot) == 0) {
                state |= StateHot;
                button.Invalidate();
            }
            if (manager != nullptr)
                manager->SendNotification(&button, L"mouseenter");
        }
        // Returning false lets OnEvent start the fade timer and then run the label's own handling.
        return false;
    case EventMouseLeave:
        if (inside) {
            // The pointer moved onto something inside the button: the real leave comes later, to the listeners.
            if (manager != nullptr)
                manager->AddMouseLeaveListener(&button);
            return true;
        }
        if (button.IsEnabled() && (state & StateHot) != 0) {
            state &= ~StateHot;
            button.Invalidate();
        }
        if (manager != nullptr) {
            manager->SendNotification(&button, L"mouseleave");
            manager->RemoveMouseLeaveListener(&button);
        }
        // Returning false lets OnEvent start the fade back towards the normal image.
        return false;
    case EventSetCursor:
        ::SetCursor(::LoadCursorW(nullptr, cursorName == L"arrow" ? IDC_ARROW : IDC_HAND));
        return true;
    default:
        return false;
    }
}

void ShowCursorIfHovered(CControlUI& control, const CWideString& cursorName) {
    CWindowManagerUI* manager = control.GetWindowManager();
    if (!control.IsEnabled() || manager == nullptr)
        return;
    const POINT mouse = manager->GetMousePos();
    if (!::PtInRect(&control.GetRect(), mouse))
        return;
    // Unlike the set-cursor event, a name other than "arrow" or "hand" leaves the current cursor
    // untouched here.
    if (cursorName == L"arrow")
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    else if (cursorName == L"hand")
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
}

void CButtonUI::OnEvent(ControlEvent& event) {
    // The fade timer is handled before everything else and reaches neither the push-button handler
    // nor the label.
    if (event.type == EventTimer && event.wParam == kFadeTimerId) {
        StepFade();
        return;
    }
    // Focus changes only repaint here and then go on through the normal handling.
    if (event.type == EventSetFocus || event.type == EventKillFocus)
        Invalidate();
    if (HandlePushButtonEvent(*this, m_state, m_cursorName, event))
        return;
    if (event.type == EventMouseEnter || event.type == EventMouseLeave)
        StartFadeTimer();
    CLabelUI::OnEvent(event);
}

void CButtonUI::StepFade() {
    // While hot the alpha falls towards 0, otherwise it rises towards 255, clamped, and the timer
    // is killed at the end: with delta 50 from 255 the hot steps are 205, 155, 105, 55, 5 and then
    // 0, six ticks or about 180 ms.
    if ((m_state & StateHot) != 0) {
        if (m_fadeAlpha > m_fadeDelta) {
            m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha - m_fadeDelta);
        } else {
            m_fadeAlpha = 0;
            if (m_manager != nullptr)
                m_manager->KillTimer(this, kFadeTimerId);
        }
    } else {
        if (m_fadeAlpha < 255 - m_fadeDelta) {
            m_fadeAlpha = static_cast<BYTE>(m_fadeAlpha + m_fadeDelta);
        } else {
            m_fadeAlpha = 255;
            if (m_manager != nullptr)
                m_manager->KillTimer(this, kFadeTimerId);
        }
    }
    Invalidate();
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"normalimage")) {
        SetNormalImage(CWideString(value));
    } else if (is(L"hotimage")) {
        SetHotImage(CWideString(value));
    } else if (is(L"pushedimage")) {
        SetPushedImage(CWideString(value));
    } else if (is(L"focusedimage")) {
        SetFocusedImage(CWideString(value));
    } else if (is(L"disabledimage")) {
        SetDisabledImage(CWideString(value));
    } else if (is(L"foreimage")) {
        SetForeImage(CWideString(value));
    } else if (is(L"hotforeimage")) {
        SetHotForeImage(CWideString(value));
    } else if (is(L"fivestatusimage")) {
        SetFiveStatusImage(CWideString(value));
    } else if (is(L"fadedelta")) {
        SetFadeAlphaDelta(static_cast<BYTE>(std::wcstol(value, nullptr, 10)));
    } else if (is(L"hotbkcolor")) {
        SetHotBkColor(ParseColor(value));
    } else if (is(L"hottextcolor")) {
        SetHotTextColor(ParseColor(value));
    } else if (is(L"pushedtextcolor")) {
        SetPushedTextColor(ParseColor(value));
    } else if (is(L"focusedtextcolor")) {
        SetFocusedTextColor(ParseColor(value));
    } else if (is(L"focusedbkcolor")) {
        SetFocusedBkColor(ParseColor(value));
    } else if (is(L"cursor")) {
        SetCursorName(CWideString(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

SIZE CButtonUI::MeasureSize(SIZE available) {
    return MeasureFontLine(available);
}

// ---- images and colours ---------------------------------------------------------------------------------------------

void CButtonUI::SetNormalImage(const CWideString& description) {
    AssignImage(m_normalImage, description);
}

void CButtonUI::SetHotImage(const CWideString& description) {
    AssignImage(m_hotImage, description);
}

void CButtonUI::SetHotForeImage(const CWideString& description) {
    AssignImage(m_hotForeImage, description);
}

void CButtonUI::SetPushedImage(const CWideString& description) {
    AssignImage(m_pushedImage, description);
}

void CButtonUI::SetFocusedImage(const CWideString& description) {
    AssignImage(m_focusedImage, description);
}

void CButtonUI::SetDisabledImage(const CWideString& description) {
    AssignImage(m_disabledImage, description);
}

void CButtonUI::SetFiveStatusImage(const CWideString& description) {
    // This order is the left-to-right order of the frames in the image.
    ImageDrawInfo* frames[] = {&m_normalImage, &m_pushedImage, &m_hotImage, &m_focusedImage, &m_disabledImage};
    for (int i = 0; i < 5; ++i) {
        ImageDrawInfo& frame = *frames[i];
        frame.Clear();
        frame.description = description;
        // DrawImage fills frame.image from the description, which the frame size below needs; no
        // DC is passed.
        DrawImage(nullptr, frame);
        if (frame.image == nullptr)
            continue;
        // Integer division: a 500x40 image gives frames 100 wide, so the hot frame (i = 2) takes
        // the source {200, 0, 300, 40}; the leftover columns of a width not divisible by 5 are
        // never shown.
        const int width = frame.image->width / 5;
        const int height = frame.image->height;
        frame.source = RECT{i * width, 0, (i + 1) * width, height};
        // A float button takes the size of one frame, directly: the builder is still applying attributes.
        if (i == 0 && m_float && m_fixedWidth == 0 && m_fixedHeight == 0) {
            m_fixedWidth = width;
            m_fixedHeight = height;
        }
    }
    Invalidate();
}

void CButtonUI::SetCursorName(const CWideString& name) {
    m_cursorName = name;
    ShowCursorIfHovered(*this, m_cursorName);
}

// ---- painting -------------------------------------------------------------------------------------------------------

DWORD CButtonUI::StateBackColor() const {
    // Disabled beats focused, focused beats hot, and a focused or hot colour of 0 counts as unset;
    // a disabled colour of 0 also comes back as 0, which leaves the base background.
    if (!IsEnabled())
        return m_disabledBkColor;
    if (IsFocused() && m_focusedBkColor != 0)
        return m_focusedBkColor;
    if ((m_state & StateHot) != 0 && m_hotBkColor != 0)
        return m_hotBkColor;
    return 0;
}

void CButtonUI::PaintBackColor(HDC dc) {
    const DWORD color = StateBackColor();
    if (color != 0) {
        FillBackground(dc, color);
        return;
    }
    CControlUI::PaintBackColor(dc);
}

void CButtonUI::DrawNormalImageWithFade(HDC dc) {
    // When the fade is done (alpha 255) the normal image is drawn opaque; mid-fade the hot image
    // goes under it at 255 - alpha, so alpha 155 draws hot at 100 and normal at 155.
    if (m_fadeDelta != 0 && m_fadeAlpha == 255) {
        m_normalImage.fade = 255;
    } else if (m_fadeDelta != 0 && m_fadeAlpha < 255) {
        m_hotImage.fade = static_cast<BYTE>(255 - m_fadeAlpha);
        DrawImage(dc, m_hotImage);
        m_normalImage.fade = m_fadeAlpha;
    }
    DrawImage(dc, m_normalImage);
}

void CButtonUI::PaintStateImage(HDC dc) {
    RefreshFocusAndDisabledBits(m_state);
    // Disabled beats pushed, pushed beats hot, and hot beats focused; the disabled, pushed,
    // focused and unfaded hot states fall back to the normal image when their own cannot be drawn.
    if ((m_state & StateDisabled) != 0) {
        if (!DrawImage(dc, m_disabledImage))
            DrawNormalImageWithFade(dc);
    } else if ((m_state & StatePushed) != 0) {
        if (!DrawImage(dc, m_pushedImage))
            DrawImage(dc, m_normalImage);
    } else if ((m_state & StateHot) != 0) {
        // Mid-fade the normal image is drawn at alpha and the hot image over it at 255 - alpha; at
        // alpha 0 only the hot image shows, fully opaque.
        if (m_fadeDelta != 0) {
            if (m_fadeAlpha != 0) {
                m_normalImage.fade = m_fadeAlpha;
                DrawImage(dc, m_normalImage);
                m_hotImage.fade = static_cast<BYTE>(255 - m_fadeAlpha);
            } else {
                m_hotImage.fade = 255;
            }
            DrawImage(dc, m_hotImage);
        } else if (!DrawImage(dc, m_hotImage)) {
            DrawImage(dc, m_normalImage);
        }
        // The hot fore image replaces the fore image; without one the fore image below is drawn (once).
        if (DrawImage(dc, m_hotForeImage))
            return;
    } else if ((m_state & StateFocused) == 0 || !DrawImage(dc, m_focusedImage)) {
        DrawNormalImageWithFade(dc);
    }
    DrawImage(dc, m_foreImage);
}

DWORD CButtonUI::StateTextColor() const {
    DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    // Pushed, hot and focused colours override in that order, each only when non-zero; otherwise a
    // disabled button keeps m_disabledTextColor.
    if ((m_state & StatePushed) != 0 && m_pushedTextColor != 0)
        color = m_pushedTextColor;
    else if ((m_state & StateHot) != 0 && m_hotTextColor != 0)
        color = m_hotTextColor;
    else if ((m_state & StateFocused) != 0 && m_focusedTextColor != 0)
        color = m_focusedTextColor;
    return color;
}

void CButtonUI::PaintText(HDC dc) {
    RefreshFocusAndDisabledBits(m_state);
    ResolveDefaultColors();
    if (m_text.IsEmpty())
        return;
    const RECT rect = GetTextRect();
    const DWORD color = StateTextColor();
    if (m_effect)
        DrawEffectTextSolid(dc, rect, color, m_text, m_textStyle);
    else
        DrawPlainText(dc, rect, color);
}

} // namespace SkinUI
