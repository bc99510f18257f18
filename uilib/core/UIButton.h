#pragma once
// The push button: a label that tracks the mouse and the keyboard, shows one image per state (normal, hot,
// pushed, focused, disabled) with an optional cross-fade between normal and hot, changes its colours with its
// state, and reports a click as the notification "click".

#include "uilib/core/UILabel.h"

namespace SkinUI {

// The push-button handling that every button-like control shares, on the control's ControlState bits: a mouse
// event of a control that takes no mouse input goes to the parent; Space and Return click; a press inside
// captures, dragging out and back releases and re-presses, a release inside clicks; the context menu sends "menu";
// entering and leaving set the hot bit and send "mouseenter" and "mouseleave"; the cursor follows cursorName.
// False when the event is not consumed and goes on to the control's base handling (entering, leaving, the rest).
bool HandlePushButtonEvent(CControlUI& button, UINT& state, const CWideString& cursorName, ControlEvent& event);
// Shows the cursor named "arrow" or "hand" at once while the pointer is over the enabled control.
void ShowCursorIfHovered(CControlUI& control, const CWideString& cursorName);

class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    const wchar_t* GetTypeName() const override { return L"Button"; }
    void* AsInterface(const wchar_t* name) override;
    // A tab stop while keyboard-enabled that wants the set-cursor event while enabled.
    UINT GetInputFlags() override;
    // Sends "click" when visible and enabled.
    bool Activate() override;
    // A button that becomes disabled forgets its hot, pushed and captured state.
    void SetEnabled(bool enabled = true) override;
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The fixed size with a fixed height, else (fixed width, one font line plus 8 pixels); the text is not measured.
    SIZE MeasureSize(SIZE available) override;
    void PaintBackColor(HDC dc) override;
    void PaintStateImage(HDC dc) override;
    void PaintText(HDC dc) override;

    UINT GetState() const { return m_state; }
    const CWideString& GetNormalImage() const { return m_normalImage.description; }
    void SetNormalImage(const CWideString& description);
    const CWideString& GetHotImage() const { return m_hotImage.description; }
    void SetHotImage(const CWideString& description);
    const CWideString& GetHotForeImage() const { return m_hotForeImage.description; }
    void SetHotForeImage(const CWideString& description);
    const CWideString& GetPushedImage() const { return m_pushedImage.description; }
    void SetPushedImage(const CWideString& description);
    const CWideString& GetFocusedImage() const { return m_focusedImage.description; }
    void SetFocusedImage(const CWideString& description);
    const CWideString& GetDisabledImage() const { return m_disabledImage.description; }
    void SetDisabledImage(const CWideString& description);
    // One image of five equal frames side by side: normal, pushed, hot, focused, disabled.
    void SetFiveStatusImage(const CWideString& description);

    DWORD GetHotBkColor() const { return m_hotBkColor; }
    void SetHotBkColor(DWORD color) { m_hotBkColor = color; }
    DWORD GetHotTextColor() const { return m_hotTextColor; }
    void SetHotTextColor(DWORD color) { m_hotTextColor = color; }
    DWORD GetPushedTextColor() const { return m_pushedTextColor; }
    void SetPushedTextColor(DWORD color) { m_pushedTextColor = color; }
    DWORD GetFocusedTextColor() const { return m_focusedTextColor; }
    void SetFocusedTextColor(DWORD color) { m_focusedTextColor = color; }
    DWORD GetFocusedBkColor() const { return m_focusedBkColor; }
    void SetFocusedBkColor(DWORD color) { m_focusedBkColor = color; }
    // The alpha step of the normal-hot cross-fade every 30 ms; 0 switches at once.
    BYTE GetFadeAlphaDelta() const { return m_fadeDelta; }
    void SetFadeAlphaDelta(BYTE delta) { m_fadeDelta = delta; }
    BYTE GetFadeAlpha() const { return m_fadeAlpha; }
    const CWideString& GetCursorName() const { return m_cursorName; }
    // "arrow" or "hand" (any other name shows the hand).
    void SetCursorName(const CWideString& name);

protected:
    // The control timer of the fade.
    static constexpr UINT kFadeTimerId = 11;

    // The normal image, cross-faded with the hot image while the fade runs.
    void DrawNormalImageWithFade(HDC dc);
    // The text colour of the current state.
    DWORD StateTextColor() const;
    // The state's background colour (disabled, focused, hot), or 0 for the base background.
    DWORD StateBackColor() const;
    void StartFadeTimer();
    // One step of the normal-hot cross-fade towards the current state; the timer stops at either end.
    void StepFade();

    UINT m_state = 0;
    CWideString m_cursorName{L"hand"};
    DWORD m_hotBkColor = 0;
    DWORD m_hotTextColor = 0;
    DWORD m_pushedTextColor = 0;
    DWORD m_focusedTextColor = 0;
    DWORD m_focusedBkColor = 0;
    BYTE m_fadeAlpha = 255;
    BYTE m_fadeDelta = 0;
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_hotForeImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
};

} // namespace SkinUI
