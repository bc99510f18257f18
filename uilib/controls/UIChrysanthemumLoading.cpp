/*
 * Implements the busy indicator. Attributes and setters store the spoke, colour and text settings.
 * RebuildSpokes turns the spoke count and colour into angle and colour tables and renders;
 * RenderFrame advances the head and draws into a GDI+ bitmap, which PaintSelf copies to the
 * window. Timer 100 is started or stopped at init, on every visibility change and on a new
 * interval, and the destructor kills it.
 */
#include "uilib/controls/UIChrysanthemumLoading.h"

#include "uilib/core/UILabel.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cwchar>

namespace SkinUI {

namespace {

// Base-10 text with no digits gives 0; trailing text is ignored.
int ParseDecimal(const wchar_t* value) {
    return static_cast<int>(std::wcstol(value, nullptr, 10));
}

} // namespace

CChrysanthemumLoadingUI::CChrysanthemumLoadingUI() = default;

CChrysanthemumLoadingUI::~CChrysanthemumLoadingUI() {
    // The timer is keyed by this control, so it must stop before the control is gone.
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kSpinTimerId);
}

void* CChrysanthemumLoadingUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ChrysanthemumLoading") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void CChrysanthemumLoadingUI::SetRect(const RECT& rect, bool invalidate) {
    CControlUI::SetRect(rect, invalidate);
    // The centre and the bitmap size depend on the rect, so a new rendering follows.
    RebuildSpokes();
}

void CChrysanthemumLoadingUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    SyncSpinTimer();
}

void CChrysanthemumLoadingUI::SetInheritedVisible(bool visible) {
    CControlUI::SetInheritedVisible(visible);
    SyncSpinTimer();
}

void CChrysanthemumLoadingUI::OnInit() {
    RebuildSpokes();
    SyncSpinTimer();
}

void CChrysanthemumLoadingUI::SyncSpinTimer() {
    if (m_manager == nullptr)
        return;
    if (IsVisible())
        m_manager->SetTimer(this, kSpinTimerId, static_cast<UINT>(m_interval));
    else
        m_manager->KillTimer(this, kSpinTimerId);
}

void CChrysanthemumLoadingUI::OnEvent(ControlEvent& event) {
    // Other timer ids reach the window as "timer" through the base.
    if (event.type == EventTimer && event.wParam == kSpinTimerId) {
        RenderFrame();
        Invalidate();
        return;
    }
    CControlUI::OnEvent(event);
}

void CChrysanthemumLoadingUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    const auto equals = [value](const wchar_t* text) { return std::wcscmp(value, text) == 0; };
    if (is(L"timeinterval")) {
        SetTimeInterval(ParseDecimal(value));
    } else if (is(L"spokenum")) {
        SetSpokeNum(ParseDecimal(value));
    } else if (is(L"thickness")) {
        SetThickness(ParseDecimal(value));
    } else if (is(L"outradius")) {
        SetOutRadius(ParseDecimal(value));
    } else if (is(L"innerradius")) {
        SetInnerRadius(ParseDecimal(value));
    } else if (is(L"bkcolor")) {
        // Stored without rendering; like thickness, radii and text settings, it shows from the
        // next frame on.
        m_bkColor = ParseColorAfterBlanks(value);
    } else if (is(L"spokecolor")) {
        SetSpokeColor(ParseColorAfterBlanks(value));
    } else if (is(L"align")) {
        // Clearing the other flag keeps one horizontal alignment; an unknown value leaves the
        // style unchanged.
        if (equals(L"left"))
            m_textStyle &= ~(DT_CENTER | DT_RIGHT);
        else if (equals(L"center"))
            m_textStyle = (m_textStyle & ~DT_RIGHT) | DT_CENTER;
        else if (equals(L"right"))
            m_textStyle = (m_textStyle & ~DT_CENTER) | DT_RIGHT;
    } else if (is(L"valign")) {
        if (equals(L"top"))
            m_textStyle &= ~(DT_VCENTER | DT_BOTTOM);
        else if (equals(L"vcenter"))
            m_textStyle = (m_textStyle & ~DT_BOTTOM) | DT_VCENTER;
        else if (equals(L"bottom"))
            m_textStyle = (m_textStyle & ~DT_VCENTER) | DT_BOTTOM;
    } else if (is(L"textcolor")) {
        SetTextColor(ParseColor(value));
    } else if (is(L"rhaa")) {
        SetRenderingHint(ParseDecimal(value));
    } else if (is(L"multiline")) {
        // Any value other than "true" means single-line.
        SetMultiLine(equals(L"true"));
    } else if (is(L"font")) {
        SetFont(ParseDecimal(value));
    } else if (is(L"textpadding")) {
        SetTextPadding(ParseRect(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CChrysanthemumLoadingUI::SetTimeInterval(int interval) {
    if (interval == m_interval)
        return;
    m_interval = interval;
    if (m_manager != nullptr) {
        // Killing first and syncing restarts timer 100 at the new interval while visible, and
        // leaves it stopped while hidden.
        m_manager->KillTimer(this, kSpinTimerId);
        SyncSpinTimer();
    }
}

void CChrysanthemumLoadingUI::SetSpokeNum(int count) {
    if (count < 0)
        count = 0;
    if (count == m_spokeCount)
        return;
    m_spokeCount = count;
    RebuildSpokes();
}

void CChrysanthemumLoadingUI::SetSpokeColor(DWORD color) {
    if (color == m_spokeColor)
        return;
    m_spokeColor = color;
    RebuildSpokes();
}

void CChrysanthemumLoadingUI::SetMultiLine(bool multiLine) {
    if (multiLine)
        m_textStyle = (m_textStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else
        m_textStyle |= DT_SINGLELINE;
}

DWORD CChrysanthemumLoadingUI::GetSpokeColorAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_colors.size()) ? m_colors[index] : 0;
}

double CChrysanthemumLoadingUI::GetSpokeAngle(int index) const {
    return index >= 0 && index < static_cast<int>(m_angles.size()) ? m_angles[index] : 0.0;
}

void CChrysanthemumLoadingUI::RebuildSpokes() {
    const int count = m_spokeCount;
    // With no spokes the old tables and bitmap stay; if there is no bitmap yet, nothing gets
    // painted.
    if (count == 0)
        return;
    // For 10 spokes the step is 36 and the angles are 36, 72, …, 360, so the last spoke sits at 0
    // degrees.
    const double step = 360.0 / count;
    m_angles.assign(count, 0.0);
    m_angles[0] = step;
    for (int k = 1; k < count; ++k)
        m_angles[k] = m_angles[k - 1] + step;
    m_colors.assign(count, 0xFF000000);
    m_colors[0] = m_spokeColor;
    // For 10 spokes alphaStep is 25, so spoke j gets alpha j*25 (25 up to 225) in the spoke
    // colour's RGB. Spoke 0 keeps the full spoke colour. Above 255 spokes the step is 0 and every
    // trailing spoke is transparent.
    const DWORD alphaStep = 255u / static_cast<DWORD>(count);
    for (int j = 1; j < count; ++j)
        m_colors[j] = ((static_cast<DWORD>(j) * alphaStep) << 24) | (m_spokeColor & 0x00FFFFFF);
    RenderFrame();
}

void CChrysanthemumLoadingUI::RenderFrame() {
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    // Integer halving: a width of 25 puts the centre at 12.
    m_centerX = static_cast<float>(width / 2);
    m_centerY = static_cast<float>(height / 2);
    // Dropped first, so a failed or empty rendering leaves no stale picture.
    m_bitmap.reset();
    // A control without area has nothing to show: no bitmap, and the paint draws nothing.
    if (width <= 0 || height <= 0)
        return;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return;
    {
        Gdiplus::Graphics graphics(bitmap.get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        const Gdiplus::SolidBrush background{Gdiplus::Color(m_bkColor)};
        graphics.FillRectangle(&background, 0, 0, width, height);

        // Without tables for the current count (none built yet), no spokes are drawn and the head
        // stays.
        const int count = static_cast<int>(m_angles.size()) < m_spokeCount ? 0 : m_spokeCount;
        if (count > 0)
            m_head = (m_head + 1) % count;
        for (int j = 0; j < count; ++j) {
            // Colours go by j and angles by k. The full-colour spoke sits at angle head, and alpha
            // rises along the ring from head, so the most opaque faded spoke is the one just
            // before the head.
            const int k = (m_head + j) % count;
            const double theta = m_angles[k] * 3.14 / 180.0;
            const auto cosine = static_cast<float>(std::cos(theta));
            const auto sine = static_cast<float>(std::sin(theta));
            Gdiplus::Pen pen(Gdiplus::Color(m_colors[j]), static_cast<Gdiplus::REAL>(m_thickness));
            // Round caps stretch each spoke by half the thickness beyond both radii.
            pen.SetStartCap(Gdiplus::LineCapRound);
            pen.SetEndCap(Gdiplus::LineCapRound);
            graphics.DrawLine(&pen, m_centerX + cosine * m_innerRadius, m_centerY + sine * m_innerRadius,
                              m_centerX + cosine * m_outerRadius, m_centerY + sine * m_outerRadius);
        }

        // Text needs the manager, which supplies the device context and the font.
        if (!m_text.IsEmpty() && m_manager != nullptr) {
            // The control area inset by the padding: width 100 with left 10 and right 5 gives a
            // layout 85 wide.
            const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(m_textPadding.left),
                                        static_cast<Gdiplus::REAL>(m_textPadding.top),
                                        static_cast<Gdiplus::REAL>(width - m_textPadding.right - m_textPadding.left),
                                        static_cast<Gdiplus::REAL>(height - m_textPadding.bottom - m_textPadding.top));
            DrawSolidGdiplusText(graphics, m_manager->GetDeviceContext(), m_manager, m_font, m_renderingHint,
                                 m_textStyle, layout, m_textColor, m_text);
        }
    }
    // The inner scope has ended the Graphics drawing into the bitmap before the bitmap is stored.
    m_bitmap = std::move(bitmap);
}

bool CChrysanthemumLoadingUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    if (!IsVisible())
        return true;
    if (!m_bitmap)
        RebuildSpokes();
    if (!m_bitmap)
        return true;
    Gdiplus::Graphics graphics(dc);
    // Drawn at the bitmap's own size; paintArea does not clip or shrink it.
    graphics.DrawImage(m_bitmap.get(), static_cast<INT>(m_rect.left), static_cast<INT>(m_rect.top),
                       static_cast<INT>(m_bitmap->GetWidth()), static_cast<INT>(m_bitmap->GetHeight()));
    return true;
}

} // namespace SkinUI
