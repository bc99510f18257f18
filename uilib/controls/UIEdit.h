#pragma once
// The single-line input field (layout tag "Edit"). Idle, it paints like a label: a state image and its text, or
// one password character per character. With the keyboard focus it opens a system edit window exactly over its
// text area; every change typed there is copied back at once and reported as "textchanged", Enter is reported as
// "return", and the window closes itself when it loses the focus.

#include "uilib/controls/NativeChildHost.h"

namespace SkinUI {

class CEditWnd;

class CEditUI : public CNativeHostUI {
public:
    CEditUI();

    const wchar_t* GetTypeName() const override { return L"Edit"; }
    // A tab stop that wants the set-cursor event while enabled.
    UINT GetInputFlags() override;
    // Also replaces the text of an open edit window.
    void SetText(const CWideString& text) override;
    // Hiding the control (or an ancestor) takes the focus away, which closes an open edit window.
    void SetVisible(bool visible = true) override;
    void SetInheritedVisible(bool visible = true) override;
    // A disabled edit forgets its hot and focused state.
    void SetEnabled(bool enabled = true) override;
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC dc) override;
    void PaintText(HDC dc) override;

    int GetMaxChar() const { return m_maxChar; }
    void SetMaxChar(int maxChar);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // ES_NUMBER for the next edit window.
    void SetNumberOnly(bool numberOnly);
    // The extra styles of the edit window.
    DWORD GetWindowStyle() const { return m_windowStyle; }
    bool IsPasswordMode() const { return m_passwordMode; }
    void SetPasswordMode(bool passwordMode);
    wchar_t GetPasswordChar() const { return m_passwordChar; }
    bool IsAutoSelAll() const { return m_autoSelAll; }
    void SetAutoSelAll(bool autoSelAll) { m_autoSelAll = autoSelAll; }
    // The edit window's background: 0xFFFFFFFF leaves it to the system; an alpha below 0xFF shows what lies
    // beneath the control through it.
    DWORD GetNativeEditBkColor() const { return m_nativeBkColor; }
    void SetNativeEditBkColor(DWORD color) { m_nativeBkColor = color; }
    const CWideString& GetNormalImage() const { return m_normalImage.description; }
    void SetNormalImage(const CWideString& description);
    const CWideString& GetHotImage() const { return m_hotImage.description; }
    void SetHotImage(const CWideString& description);
    const CWideString& GetFocusedImage() const { return m_focusedImage.description; }
    void SetFocusedImage(const CWideString& description);
    const CWideString& GetDisabledImage() const { return m_disabledImage.description; }
    void SetDisabledImage(const CWideString& description);

private:
    friend class CEditWnd;

    // Opens the edit window; false when it cannot be created.
    bool OpenEditWindow();
    // Moves an open edit window to the text area as it now shows.

    int m_maxChar = 255;
    bool m_readOnly = false;
    bool m_passwordMode = false;
    bool m_autoSelAll = false;
    wchar_t m_passwordChar = L'*';
    UINT m_buttonState = 0;
    DWORD m_nativeBkColor = 0xFFFFFFFF;
    DWORD m_windowStyle = 0;
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
};

} // namespace SkinUI
