/*
 * Implements the label control: text settings made through setters or layout attributes, a cached
 * measure of the text for the layouts, and painting of the text either through the renderer's
 * plain or HTML drawing or through GDI+ with gradient, glow, stroke and shadow. Setters that
 * change the size of the text raise m_needMeasure, and MeasureSize recomputes only while that flag
 * is set, keeping its answer in m_measured. PaintText first fills unset colours from the manager's
 * defaults, then picks the plain or the effect path. The effect path builds its font, string
 * format and brushes afresh on each paint.
 */
#include "uilib/core/UILabel.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cwchar>
#include <memory>

namespace SkinUI {

namespace {

// The string format of GDI+ text that follows the DrawText alignment flags.
void ApplyTextStyle(Gdiplus::StringFormat& format, UINT style) {
    // DT_VCENTER wins over DT_BOTTOM; with neither bit set the text is top-aligned, since DT_TOP
    // is 0.
    if ((style & DT_VCENTER) != 0)
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    else if ((style & DT_BOTTOM) != 0)
        format.SetLineAlignment(Gdiplus::StringAlignmentFar);
    else
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    // DT_CENTER wins over DT_RIGHT; with neither bit set the text is left-aligned.
    if ((style & DT_CENTER) != 0)
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
    else if ((style & DT_RIGHT) != 0)
        format.SetAlignment(Gdiplus::StringAlignmentFar);
    else
        format.SetAlignment(Gdiplus::StringAlignmentNear);
    // SetFormatFlags replaces all format flags. Without DT_SINGLELINE nothing is set here, and
    // GDI+ wraps the text inside its layout rectangle.
    if ((style & DT_SINGLELINE) != 0)
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
}

// The GDI+ font of a window manager's font id, or of the DC's font when that cannot be read.
std::unique_ptr<Gdiplus::Font> MakeFont(HDC dc, CWindowManagerUI* manager, int fontId) {
    // Falls back to the font selected into the DC when there is no manager, when the font id gives
    // no readable LOGFONT, or when GDI+ rejects the LOGFONT.
    LOGFONTW logFont = {};
    const HFONT font = manager != nullptr ? manager->GetFont(fontId) : nullptr;
    if (font != nullptr && ::GetObjectW(font, sizeof(logFont), &logFont) != 0) {
        auto made = std::make_unique<Gdiplus::Font>(dc, &logFont);
        if (made->GetLastStatus() == Gdiplus::Ok)
            return made;
    }
    return std::make_unique<Gdiplus::Font>(dc);
}

// Converts edges to origin plus size, e.g. {10, 20, 110, 50} becomes x 10, y 20, width 100, height
// 30.
Gdiplus::RectF ToRectF(const RECT& rect) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                          static_cast<Gdiplus::REAL>(rect.right - rect.left),
                          static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
}

// Works on a copy, because ReplaceLanguageTokens edits its argument in place and m_text must keep
// its tokens for later paints.
CWideString TranslatedText(const CWideString& text) {
    CWideString copy(text);
    CWindowManagerUI::ReplaceLanguageTokens(copy);
    return copy;
}

} // namespace

// Answers this for "Label"; every other name goes to the base class.
void* CLabelUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Label") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void CLabelUI::SetText(const CWideString& text) {
    CControlUI::SetText(text);
    m_needMeasure = true;
}

// A fixed width of 0 lets MeasureSize compute the width, so any change here invalidates the cached
// measure.
void CLabelUI::SetFixedWidth(int width) {
    m_needMeasure = true;
    CControlUI::SetFixedWidth(width);
}

void CLabelUI::SetFixedHeight(int height) {
    m_needMeasure = true;
    CControlUI::SetFixedHeight(height);
}

// Set-focus and kill-focus events only flip the focused flag here and are not passed to the base
// handler. Everything else goes through CControlUI::OnEvent.
void CLabelUI::OnEvent(ControlEvent& event) {
    if (!TakeFocusEvent(event))
        CControlUI::OnEvent(event);
}

// Returns true when it consumed the event: a mouse event on a mouse-disabled label goes to the
// parent's OnEvent, which bypasses the parent's event listeners, or to the label's own OnEvent
// when it has no parent.
bool CLabelUI::ForwardWhileMouseDisabled(ControlEvent& event) {
    if (IsMouseEnabled() || !IsMouseEvent(event.type))
        return false;
    if (m_parent != nullptr)
        m_parent->OnEvent(event);
    else
        CLabelUI::OnEvent(event);
    return true;
}

// ---- properties -----------------------------------------------------------------------------------------------------

void CLabelUI::SetTextColor(DWORD color) {
    // A colour written with six digits means an opaque one.
    if (color != 0 && color < 0x01000000)
        color |= 0xFF000000;
    // 0 is kept as it is; ResolveDefaultColors replaces it with the manager's default font colour
    // at paint time. Example of the widening above: 0x336699 becomes 0xFF336699.
    m_textColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
    m_disabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledBkColor(DWORD color) {
    m_disabledBkColor = color;
    Invalidate();
}

// The id indexes the manager's font table. A different font changes the line height and the text
// width, so the label is measured again.
void CLabelUI::SetFont(int font) {
    m_font = font;
    m_needMeasure = true;
    Invalidate();
}

// Multi-line clears DT_SINGLELINE and adds DT_WORDBREAK. Single-line only adds DT_SINGLELINE back.
void CLabelUI::SetMultiLine(bool multiLine) {
    if (multiLine) {
        m_textStyle &= ~DT_SINGLELINE;
        m_textStyle |= DT_WORDBREAK;
    } else {
        m_textStyle |= DT_SINGLELINE;
    }
    m_needMeasure = true;
}

void CLabelUI::SetTextPadding(const RECT& padding) {
    m_textPadding = padding;
    m_needMeasure = true;
    Invalidate();
}

void CLabelUI::SetShowHtml(bool showHtml) {
    // Returning on an unchanged value avoids a needless re-measure and repaint.
    if (showHtml == m_showHtml)
        return;
    m_showHtml = showHtml;
    m_needMeasure = true;
    Invalidate();
}

void CLabelUI::SetEnabledEffect(bool enabled) {
    m_effect = enabled;
    Invalidate();
}

void CLabelUI::SetEnabledLuminous(bool enabled) {
    m_luminous = enabled;
    Invalidate();
}

// Rejects 0, negative and tiny values, because DrawEffectText divides the glow bitmap's size by
// this value. Example: fuzzy 4 on a 200×40 text area gives a 50×10 bitmap.
void CLabelUI::SetLuminousFuzzy(float fuzzy) {
    if (fuzzy < 0.0001f)
        return;
    m_luminousFuzzy = fuzzy;
    Invalidate();
}

// Cast to Gdiplus::TextRenderingHint at paint time. For example, 0 is the system default and 4 is
// anti-aliased.
void CLabelUI::SetRenderingHint(int hint) {
    m_renderingHint = hint;
    Invalidate();
}

// The gradient's second colour; 0xFFFFFFFF makes DrawEffectText use m_textColor for both ends.
void CLabelUI::SetTextColor1(DWORD color) {
    m_textColor1 = color;
    Invalidate();
}

void CLabelUI::SetTextShadowColorA(DWORD color) {
    m_shadowColorA = color;
    Invalidate();
}

// As with the text, 0xFFFFFFFF makes the shadow gradient single-coloured with colour A.
void CLabelUI::SetTextShadowColorB(DWORD color) {
    m_shadowColorB = color;
    Invalidate();
}

// The value becomes the x coordinate of the gradient's start point in DrawEffectText.
void CLabelUI::SetGradientAngle(int angle) {
    m_gradientAngle = angle;
    Invalidate();
}

// The y coordinate of the gradient's end point; 0 means the height of the text rectangle.
void CLabelUI::SetGradientLength(int length) {
    m_gradientLength = length;
    Invalidate();
}

void CLabelUI::SetEnabledStroke(bool enabled) {
    m_stroke = enabled;
    Invalidate();
}

void CLabelUI::SetStrokeColor(DWORD color) {
    m_strokeColor = color;
    Invalidate();
}

void CLabelUI::SetEnabledShadow(bool enabled) {
    m_shadow = enabled;
    Invalidate();
}

void CLabelUI::SetShadowOffset(int offset, int angle) {
    if (angle < -180 || angle > 180)
        return;
    // The offset is relative to the text: it starts from 0, not from the control's position, so a label set up
    // after its first layout casts its shadow next to its text and not somewhere across the window.
    float x = 0.0f;
    float y = 0.0f;
    // Examples with offset 2: angle 45 gives (-2, -2), angle 135 gives (-2, 2), angle -45 gives
    // (2, -2). Angle -180 matches no x branch and gives (0, 2).
    if (angle >= 0 && angle <= 180)
        x -= static_cast<float>(offset);
    else if (angle > -180 && angle < 0)
        x += static_cast<float>(offset);
    if (angle > -90 && angle <= 90)
        y -= static_cast<float>(offset);
    else if (angle > 90 || angle < -90)
        y += static_cast<float>(offset);
    m_shadowOffsetX = x;
    m_shadowOffsetY = y;
    Invalidate();
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value is ignored. Names are checked in order, so "multiline" is handled
    // before the text-style attributes.
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"multiline")) {
        // Through the setter, which also asks for a new measure.
        SetMultiLine(ParseFlag(value));
    } else if (ApplyTextStyleAttribute(name, value, m_textStyle)) {
        // "align", "valign" and "endellipsis" change only the bits.
    } else if (is(L"font")) {
        // wcstol gives 0 for a value that does not start with digits, so such a value selects font
        // id 0.
        SetFont(std::wcstol(value, nullptr, 10));
    } else if (is(L"textcolor")) {
        SetTextColor(ParseColor(value));
    } else if (is(L"disabledtextcolor")) {
        SetDisabledTextColor(ParseColor(value));
    } else if (is(L"disabledbkcolor")) {
        SetDisabledBkColor(ParseColor(value));
    } else if (is(L"textpadding")) {
        SetTextPadding(ParseRect(value));
    } else if (is(L"showhtml")) {
        SetShowHtml(ParseFlag(value));
    } else if (is(L"enabledeffect")) {
        SetEnabledEffect(ParseFlag(value));
    } else if (is(L"enabledluminous")) {
        SetEnabledLuminous(ParseFlag(value));
    } else if (is(L"rhaa")) {
        SetRenderingHint(std::wcstol(value, nullptr, 10));
    } else if (is(L"luminousfuzzy")) {
        SetLuminousFuzzy(static_cast<float>(std::wcstod(value, nullptr)));
    } else if (is(L"gradientangle")) {
        SetGradientAngle(std::wcstol(value, nullptr, 10));
    } else if (is(L"enabledstroke")) {
        SetEnabledStroke(ParseFlag(value));
    } else if (is(L"enabledshadow")) {
        SetEnabledShadow(ParseFlag(value));
    } else if (is(L"gradientlength")) {
        SetGradientLength(std::wcstol(value, nullptr, 10));
    } else if (is(L"shadowoffset")) {
        // The two numbers of the size are read as offset and angle, e.g. "3,45".
        const SIZE offset = ParseSize(value);
        SetShadowOffset(offset.cx, offset.cy);
    } else if (is(L"textcolor1")) {
        SetTextColor1(ParseColor(value));
    } else if (is(L"textshadowcolora")) {
        SetTextShadowColorA(ParseColor(value));
    } else if (is(L"textshadowcolorb")) {
        SetTextShadowColorB(ParseColor(value));
    } else if (is(L"strokecolor")) {
        SetStrokeColor(ParseColor(value));
    } else {
        // The base class handles the common attributes and keeps unknown names as custom
        // attributes.
        CControlUI::SetAttribute(name, value);
    }
}

// ---- measuring ------------------------------------------------------------------------------------------------------

SIZE CLabelUI::MeasureSize(SIZE available) {
    // With both sizes fixed the cache is neither read nor updated.
    if (m_fixedWidth > 0 && m_fixedHeight > 0)
        return SIZE{m_fixedWidth, m_fixedHeight};
    // The text can only be measured with the window's DC and fonts.
    if (m_manager == nullptr)
        return SIZE{m_fixedWidth, m_fixedHeight};
    const bool multiLine = IsMultiLine();
    // Only wrapped text depends on the available size, so a change of the available size forces a
    // new measure for multi-line labels only.
    if (multiLine && (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_needMeasure = true;
    if (!m_needMeasure)
        return m_measured;
    m_needMeasure = false;
    m_lastAvailable = available;
    SIZE size = {m_fixedWidth, m_fixedHeight};
    // The alignment bits are removed so the measure starts at the rectangle's left edge. The
    // renderer is called with DT_CALCRECT, and the resulting rectangle is read as the text's
    // extent.
    const UINT style = (m_textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    const HDC dc = m_manager->GetDeviceContext();
    const auto measure = [&](RECT& rect) {
        if (m_showHtml) {
            int links = 0;
            CRenderer::DrawHtmlText(dc, m_manager, rect, m_text.GetData(), 0, nullptr, nullptr, links, m_font, style);
        } else {
            CRenderer::DrawText(dc, m_manager, rect, m_text.GetData(), 0, m_font, style);
        }
    };
    if (!multiLine) {
        // The height is the font's line height plus 8 plus the vertical padding. For example,
        // tmHeight 16 with padding 2 and 2 gives 28. An unknown font id counts as height 0.
        if (size.cy == 0) {
            const FontEntry* font = m_manager->GetFontEntry(m_font);
            const LONG lineHeight = font != nullptr ? font->metrics.tmHeight : 0;
            size.cy = lineHeight + 8 + m_textPadding.top + m_textPadding.bottom;
        }
        if (size.cx == 0) {
            // The width is measured in a 9999-wide box, then the horizontal padding is added; text
            // 60 wide with padding 4 and 4 gives 68.
            RECT rect = {0, 0, 9999, size.cy};
            measure(rect);
            size.cx = rect.right - rect.left + m_textPadding.left + m_textPadding.right;
        }
    } else {
        // Text wraps within the fixed width, or else within the available width, less the
        // horizontal padding. size.cy is always overwritten here, so a fixed height given without
        // a fixed width does not survive.
        if (size.cx == 0)
            size.cx = available.cx;
        RECT rect = {m_textPadding.left, 0, size.cx - m_textPadding.right, 9999};
        measure(rect);
        size.cy = rect.bottom - rect.top + m_textPadding.top + m_textPadding.bottom;
    }
    // GDI+ draws text a little wider than GDI measures it.
    if (m_effect)
        size.cx = static_cast<LONG>(size.cx * 1.03);
    // For example, with effects on, a measured width of 100 becomes 103 before it is cached.
    m_measured = size;
    return m_measured;
}

// Height is the font's line height plus 8, with no text padding; the width is the fixed width,
// possibly 0. With a fixed height or no manager, the answer is the base fixed size.
SIZE CLabelUI::MeasureFontLine(SIZE available) {
    if (m_fixedHeight > 0 || m_manager == nullptr)
        return CControlUI::MeasureSize(available);
    const FontEntry* font = m_manager->GetFontEntry(m_font);
    return SIZE{m_fixedWidth, (font != nullptr ? font->metrics.tmHeight : 0) + 8};
}

// ---- painting -------------------------------------------------------------------------------------------------------

void CLabelUI::PaintBackColor(HDC dc) {
    // A disabled-background colour of 0 means the disabled label uses its normal background.
    if (!IsEnabled() && m_disabledBkColor != 0) {
        FillBackground(dc, m_disabledBkColor);
        return;
    }
    CControlUI::PaintBackColor(dc);
}

// The defaults are written into the fields, so after the first paint they stay until a setter is
// called with 0 again.
void CLabelUI::ResolveDefaultColors() {
    if (m_manager == nullptr)
        return;
    if (m_textColor == 0)
        m_textColor = m_manager->GetDefaultFontColor();
    if (m_disabledTextColor == 0)
        m_disabledTextColor = m_manager->GetDefaultDisabledColor();
}

// For example, rect (0, 0, 100, 30) with text padding 5, 2, 5, 2 gives (5, 2, 95, 28).
RECT CLabelUI::GetTextRect() const {
    return RECT{m_rect.left + m_textPadding.left, m_rect.top + m_textPadding.top, m_rect.right - m_textPadding.right,
                m_rect.bottom - m_textPadding.bottom};
}

void CLabelUI::DrawPlainText(HDC dc, const RECT& rect, DWORD color) {
    // The renderer takes the rectangle by reference, so it gets a copy.
    RECT textRect = rect;
    if (m_showHtml) {
        int links = 0;
        CRenderer::DrawHtmlText(dc, m_manager, textRect, m_text.GetData(), color, nullptr, nullptr, links, m_font,
                                m_textStyle);
    } else {
        CRenderer::DrawText(dc, m_manager, textRect, m_text.GetData(), color, m_font, m_textStyle);
    }
}

void CLabelUI::PaintText(HDC dc) {
    ResolveDefaultColors();
    const RECT rect = GetTextRect();
    // The effect path tests for empty text itself and always draws with m_textColor, whether the
    // label is enabled or not.
    if (m_effect) {
        DrawEffectText(dc, rect);
        return;
    }
    if (m_text.IsEmpty())
        return;
    DrawPlainText(dc, rect, IsEnabled() ? m_textColor : m_disabledTextColor);
}

void DrawSolidGdiplusText(Gdiplus::Graphics& graphics, HDC fontDc, CWindowManagerUI* manager, int fontId, int hint,
                          UINT style, const Gdiplus::RectF& layout, DWORD color, const CWideString& text) {
    // Length -1 tells GDI+ that the string is null-terminated.
    const std::unique_ptr<Gdiplus::Font> font = MakeFont(fontDc, manager, fontId);
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(hint));
    Gdiplus::StringFormat format;
    ApplyTextStyle(format, style);
    const Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    const CWideString translated = TranslatedText(text);
    graphics.DrawString(translated.GetData(), -1, font.get(), layout, &format, &brush);
}

void CLabelUI::DrawEffectTextSolid(HDC dc, const RECT& rect, DWORD color, const CWideString& text, UINT style) {
    // The GDI+ Graphics object wraps the caller's DC only for this single draw.
    Gdiplus::Graphics graphics(dc);
    DrawSolidGdiplusText(graphics, dc, m_manager, m_font, m_renderingHint, style, ToRectF(rect), color, text);
}

void CLabelUI::DrawEffectText(HDC dc, const RECT& rect) {
    // Drawing order is glow, stroke, shadow, then the sharp text on top, so each later layer
    // covers the earlier ones.
    if (m_text.IsEmpty())
        return;
    const std::unique_ptr<Gdiplus::Font> font = MakeFont(dc, m_manager, m_font);
    Gdiplus::Graphics graphics(dc);
    const auto hint = static_cast<Gdiplus::TextRenderingHint>(m_renderingHint);
    graphics.SetTextRenderingHint(hint);
    Gdiplus::StringFormat format;
    ApplyTextStyle(format, m_textStyle);

    const Gdiplus::RectF layout = ToRectF(rect);
    Gdiplus::RectF shadowRect = layout;
    shadowRect.Offset(m_shadowOffsetX, m_shadowOffsetY);
    const auto height = static_cast<Gdiplus::REAL>(rect.bottom - rect.top);
    // The gradient runs from (gradient angle, 0) to (0, length or height). Tile wrap repeats it
    // beyond those points.
    const Gdiplus::PointF from(static_cast<Gdiplus::REAL>(m_gradientAngle), 0.0f);
    const Gdiplus::PointF to(0.0f, m_gradientLength == 0 ? height : static_cast<Gdiplus::REAL>(m_gradientLength));
    // 0xFFFFFFFF as the second colour makes the gradient solid m_textColor.
    Gdiplus::LinearGradientBrush textBrush(from, to, Gdiplus::Color(m_textColor),
                                           Gdiplus::Color(m_textColor1 == 0xFFFFFFFF ? m_textColor : m_textColor1));
    textBrush.SetWrapMode(Gdiplus::WrapModeTile);
    Gdiplus::LinearGradientBrush shadowBrush(
        from, to, Gdiplus::Color(m_shadowColorA),
        Gdiplus::Color(m_shadowColorB == 0xFFFFFFFF ? m_shadowColorA : m_shadowColorB));
    shadowBrush.SetWrapMode(Gdiplus::WrapModeTile);
    const CWideString text = TranslatedText(m_text);

    if (m_luminous) {
        // The glow: the text drawn small and blown up again, which blurs it, under the sharp text.
        const int width = (std::max)(1, static_cast<int>(layout.Width));
        const int layoutHeight = (std::max)(1, static_cast<int>(layout.Height));
        Gdiplus::Bitmap sharp(width, layoutHeight, PixelFormat32bppARGB);
        Gdiplus::Graphics sharpGraphics(&sharp);
        sharpGraphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        sharpGraphics.SetTextRenderingHint(hint);
        sharpGraphics.SetCompositingQuality(Gdiplus::CompositingQualityAssumeLinear);
        // Shrinking to 1/fuzzy and scaling back up blurs the text. A minimum of 1 keeps each
        // bitmap valid.
        const int smallWidth = (std::max)(1, static_cast<int>(width / m_luminousFuzzy));
        const int smallHeight = (std::max)(1, static_cast<int>(layoutHeight / m_luminousFuzzy));
        Gdiplus::Bitmap blurred(smallWidth, smallHeight, PixelFormat32bppARGB);
        Gdiplus::Graphics blurredGraphics(&blurred);
        blurredGraphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        blurredGraphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        const Gdiplus::RectF local(0.0f, 0.0f, layout.Width, layout.Height);
        // The text is drawn at the bitmap's own origin; the label's position is applied only at
        // the final DrawImage.
        sharpGraphics.DrawString(text.GetData(), -1, font.get(), local, &format, &textBrush);
        blurredGraphics.DrawImage(&sharp, Gdiplus::RectF(0.0f, 0.0f, static_cast<Gdiplus::REAL>(smallWidth),
                                                         static_cast<Gdiplus::REAL>(smallHeight)));
        // The sharp bitmap is cleared and reused as the canvas for the enlarged blur, shifted by
        // the shadow offset.
        sharpGraphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        sharpGraphics.DrawImage(&blurred,
                                Gdiplus::RectF(m_shadowOffsetX, m_shadowOffsetY, layout.Width, layout.Height));
        graphics.DrawImage(&sharp, layout.X, layout.Y);
    }
    // Four copies shifted by one pixel left, right, up and down form the outline. Both gradient
    // ends share the stroke colour, so the brush is solid.
    if (m_stroke && m_strokeColor != 0) {
        Gdiplus::LinearGradientBrush strokeBrush(from, Gdiplus::PointF(0.0f, height + 2.0f),
                                                 Gdiplus::Color(m_strokeColor), Gdiplus::Color(m_strokeColor));
        const Gdiplus::PointF offsets[] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
        for (const Gdiplus::PointF& offset : offsets) {
            Gdiplus::RectF moved = layout;
            moved.Offset(offset);
            graphics.DrawString(text.GetData(), -1, font.get(), moved, &format, &strokeBrush);
        }
    }
    // The shadow is drawn only when one of its colours is non-zero, and before the main text so
    // the text covers it.
    if (m_shadow && (m_shadowColorA != 0 || m_shadowColorB != 0))
        graphics.DrawString(text.GetData(), -1, font.get(), shadowRect, &format, &shadowBrush);
    graphics.DrawString(text.GetData(), -1, font.get(), layout, &format, &textBrush);
}

} // namespace SkinUI
