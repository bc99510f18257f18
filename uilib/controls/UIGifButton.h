#pragma once
// A push button drawn over an animation ("GifButton"): the animation control's frames and timer, with the push
// button's mouse and keyboard handling, hot and pushed colours and the "click" notification. The button bodies
// are a template over the animation class, so that every animation format gets the same button.

#include "uilib/controls/UIGifAnim.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

template <class AnimationBase> class CAnimationButtonUI : public AnimationBase {
public:
    CAnimationButtonUI() { this->m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

    // Every animation button answers "GifButton".
    void* AsInterface(const wchar_t* name) override {
        if (name != nullptr && std::wcscmp(name, L"GifButton") == 0)
            return this;
        return AnimationBase::AsInterface(name);
    }
    // A tab stop while keyboard-enabled that wants the set-cursor event while enabled.
    UINT GetInputFlags() override { return (this->IsKeyboardEnabled() ? 0x1u : 0u) | (this->IsEnabled() ? 0x2u : 0u); }
    // Sends "click" when visible and enabled.
    bool Activate() override {
        if (!CControlUI::Activate())
            return false;
        if (this->m_manager != nullptr)
            this->m_manager->SendNotification(this, L"click");
        return true;
    }
    // A button that becomes disabled forgets its hot, pushed and captured state.
    void SetEnabled(bool enabled = true) override {
        CControlUI::SetEnabled(enabled);
        if (!this->IsEnabled())
            m_state = 0;
    }
    void OnEvent(ControlEvent& event) override {
        if (!HandlePushButtonEvent(*this, m_state, m_cursorName, event))
            AnimationBase::OnEvent(event);
    }
    // "cursor", "hotbkcolor", "hottextcolor", "pushedtextcolor"; the rest are the animation's.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override {
        if (name == nullptr || value == nullptr)
            return;
        if (std::wcscmp(name, L"cursor") == 0)
            SetCursor(CWideString(value));
        else if (std::wcscmp(name, L"hotbkcolor") == 0)
            SetHotBkColor(ParseColor(value));
        else if (std::wcscmp(name, L"hottextcolor") == 0)
            SetHotTextColor(ParseColor(value));
        else if (std::wcscmp(name, L"pushedtextcolor") == 0)
            SetPushedTextColor(ParseColor(value));
        else
            AnimationBase::SetAttribute(name, value);
    }
    // The disabled background colour while disabled, the hot one while hot, else the base background.
    void PaintBackColor(HDC dc) override {
        if (!this->IsEnabled() && this->m_disabledBkColor != 0) {
            this->FillBackground(dc, this->m_disabledBkColor);
            return;
        }
        if ((m_state & StateHot) != 0 && m_hotBkColor != 0) {
            CRenderer::DrawColor(dc, this->m_paintRect, m_hotBkColor);
            return;
        }
        CControlUI::PaintBackColor(dc);
    }
    // The text in the colour of the state: pushed, else hot, else normal or disabled.
    void PaintText(HDC dc) override {
        this->RefreshFocusAndDisabledBits(m_state);
        this->ResolveDefaultColors();
        if (this->m_text.IsEmpty())
            return;
        DWORD color = this->IsEnabled() ? this->m_textColor : this->m_disabledTextColor;
        if ((m_state & StatePushed) != 0 && m_pushedTextColor != 0)
            color = m_pushedTextColor;
        else if ((m_state & StateHot) != 0 && m_hotTextColor != 0)
            color = m_hotTextColor;
        const RECT rect = this->GetTextRect();
        if (this->m_effect)
            this->DrawEffectTextSolid(dc, rect, color, this->m_text, this->m_textStyle);
        else
            this->DrawPlainText(dc, rect, color);
    }

    UINT GetState() const { return m_state; }
    const CWideString& GetCursor() const { return m_cursorName; }
    // "arrow" or "hand"; shown at once while the pointer is over the enabled button.
    void SetCursor(const CWideString& name) {
        m_cursorName = name;
        ShowCursorIfHovered(*this, m_cursorName);
    }
    // The colour setters do not repaint.
    void SetHotBkColor(DWORD color) { m_hotBkColor = color; }
    DWORD GetHotBkColor() const { return m_hotBkColor; }
    void SetHotTextColor(DWORD color) { m_hotTextColor = color; }
    DWORD GetHotTextColor() const { return m_hotTextColor; }
    void SetPushedTextColor(DWORD color) { m_pushedTextColor = color; }
    DWORD GetPushedTextColor() const { return m_pushedTextColor; }

protected:
    UINT m_state = 0;
    CWideString m_cursorName{L"hand"};
    DWORD m_hotBkColor = 0;
    DWORD m_hotTextColor = 0xFF000000;
    DWORD m_pushedTextColor = 0;
};

class CGifButtonUI : public CAnimationButtonUI<CGifAnimUI> {
public:
    const wchar_t* GetTypeName() const override { return L"GifButton"; }
};

} // namespace SkinUI
