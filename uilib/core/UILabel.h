#pragma once
// The label: a text in a rectangle, drawn plain, with the library's markup ("showhtml"), or through GDI+ with a
// gradient, an outline, a drop shadow and a glow ("enabledeffect"). It measures itself from its text for the
// layouts and is the base of the push button.

#include "uilib/core/UIControl.h"

namespace Gdiplus {
class Graphics;
class RectF;
} // namespace Gdiplus

namespace SkinUI {

// Draws text (language tokens replaced) with GDI+ in one solid colour: the manager's font of fontId made for
// fontDc, the rendering hint, and the DrawText alignment bits of style (DT_SINGLELINE: no wrapping).
void DrawSolidGdiplusText(Gdiplus::Graphics& graphics, HDC fontDc, CWindowManagerUI* manager, int fontId, int hint,
                          UINT style, const Gdiplus::RectF& layout, DWORD color, const CWideString& text);

class CLabelUI : public CControlUI {
public:
    CLabelUI() = default;

    const wchar_t* GetTypeName() const override { return L"Label"; }
    void* AsInterface(const wchar_t* name) override;
    // The base setter, then a new measurement.
    void SetText(const CWideString& text) override;
    void SetFixedWidth(int width) override;
    void SetFixedHeight(int height) override;
    // Focus changes only set and clear the flag; everything else goes to the base.
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The fixed size where set; otherwise the text's size (single line: one font line plus 8 pixels high).
    SIZE MeasureSize(SIZE available) override;
    // The disabled background colour while disabled, else the base background.
    void PaintBackColor(HDC dc) override;
    void PaintText(HDC dc) override;

    DWORD GetTextColor() const { return m_textColor; }
    // A non-zero colour without alpha gets alpha 0xFF.
    void SetTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return m_disabledTextColor; }
    void SetDisabledTextColor(DWORD color);
    DWORD GetDisabledBkColor() const { return m_disabledBkColor; }
    void SetDisabledBkColor(DWORD color);
    int GetFont() const { return m_font; }
    // A font id of the window manager; -1 is the default font.
    void SetFont(int font);
    UINT GetTextStyle() const { return m_textStyle; }
    // True: word-wrapped lines; false: one line (a word-break flag stays as it was).
    void SetMultiLine(bool multiLine);
    bool IsMultiLine() const { return (m_textStyle & DT_SINGLELINE) == 0; }
    RECT GetTextPadding() const { return m_textPadding; }
    void SetTextPadding(const RECT& padding);
    bool IsShowHtml() const { return m_showHtml; }
    void SetShowHtml(bool showHtml);

    bool IsEnabledEffect() const { return m_effect; }
    void SetEnabledEffect(bool enabled);
    bool IsEnabledLuminous() const { return m_luminous; }
    void SetEnabledLuminous(bool enabled);
    float GetLuminousFuzzy() const { return m_luminousFuzzy; }
    // Values below 0.0001 are ignored.
    void SetLuminousFuzzy(float fuzzy);
    int GetRenderingHint() const { return m_renderingHint; }
    void SetRenderingHint(int hint);
    DWORD GetTextColor1() const { return m_textColor1; }
    void SetTextColor1(DWORD color);
    DWORD GetTextShadowColorA() const { return m_shadowColorA; }
    void SetTextShadowColorA(DWORD color);
    DWORD GetTextShadowColorB() const { return m_shadowColorB; }
    void SetTextShadowColorB(DWORD color);
    int GetGradientAngle() const { return m_gradientAngle; }
    void SetGradientAngle(int angle);
    int GetGradientLength() const { return m_gradientLength; }
    void SetGradientLength(int length);
    bool IsEnabledStroke() const { return m_stroke; }
    void SetEnabledStroke(bool enabled);
    DWORD GetStrokeColor() const { return m_strokeColor; }
    void SetStrokeColor(DWORD color);
    bool IsEnabledShadow() const { return m_shadow; }
    void SetEnabledShadow(bool enabled);
    // The drop shadow's offset from the text, from a distance and an angle in degrees (-180..180).
    void SetShadowOffset(int offset, int angle);
    float GetShadowOffsetX() const { return m_shadowOffsetX; }
    float GetShadowOffsetY() const { return m_shadowOffsetY; }

protected:
    // Hands a mouse event on while the control does not take the mouse: to the parent, or to the label's own
    // handling without one. False (nothing done) for other events and while the mouse is taken.
    bool ForwardWhileMouseDisabled(ControlEvent& event);
    // Replaces colours of 0 by the window manager's defaults, for good.
    void ResolveDefaultColors();
    // The rectangle less the text padding.
    RECT GetTextRect() const;
    // Plain or marked-up text in color, with the label's font and style.
    void DrawPlainText(HDC dc, const RECT& rect, DWORD color);
    // One GDI+ draw of text in a solid colour with the alignment of style (the effect drawing of buttons, options
    // and edits).
    void DrawEffectTextSolid(HDC dc, const RECT& rect, DWORD color, const CWideString& text, UINT style);
    // The fixed size with a fixed height, else (fixed width, one line of the label's font plus 8 pixels): the
    // measure of controls whose text is not measured (buttons, options, edits).
    SIZE MeasureFontLine(SIZE available);
    // The label's full GDI+ drawing: gradient, glow, outline and shadow.
    void DrawEffectText(HDC dc, const RECT& rect);

    DWORD m_textColor = 0;
    DWORD m_disabledTextColor = 0;
    DWORD m_disabledBkColor = 0;
    int m_font = -1;
    UINT m_textStyle = DT_SINGLELINE | DT_VCENTER;
    RECT m_textPadding = {0, 0, 0, 0};
    bool m_showHtml = false;
    SIZE m_lastAvailable = {0, 0};
    SIZE m_measured = {0, 0};
    bool m_needMeasure = true;
    float m_luminousFuzzy = 3.0f;
    int m_gradientLength = 0;
    int m_gradientAngle = 0;
    bool m_effect = false;
    bool m_luminous = false;
    bool m_stroke = false;
    bool m_shadow = false;
    DWORD m_textColor1 = 0xFFFFFFFF;
    DWORD m_shadowColorA = 0xFF000000;
    DWORD m_shadowColorB = 0xFFFFFFFF;
    DWORD m_strokeColor = 0;
    float m_shadowOffsetX = 0.0f;
    float m_shadowOffsetY = 0.0f;
    int m_renderingHint = 4;
};

} // namespace SkinUI
