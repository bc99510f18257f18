/*
 * Keeps a range and a value and paints the fore image over the part of the rectangle that the
 * value covers. The setters only store and repaint. The paint first repairs the range and the
 * value, then builds the fill rectangle relative to the control and hands it to DrawImage.
 */
#include "uilib/controls/UIProgress.h"

#include <cwchar>

namespace SkinUI {

CProgressUI::CProgressUI() {
    SetFixedHeight(12);
}

void* CProgressUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Progress") == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

void CProgressUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    // Attributes apply in layout order, so "value" is clamped against the bounds set so far: with
    // the default 0..100, value 150 given before max 200 becomes 100.
    if (is(L"foreimage"))
        SetForeImage(CWideString(value));
    else if (is(L"hor"))
        SetHorizontal(std::wcscmp(value, L"true") == 0);
    else if (is(L"min"))
        SetMinimum(std::wcstol(value, nullptr, 10));
    else if (is(L"max"))
        SetMaximum(std::wcstol(value, nullptr, 10));
    else if (is(L"value"))
        SetValue(std::wcstol(value, nullptr, 10));
    else
        CLabelUI::SetAttribute(name, value);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    Invalidate();
}

void CProgressUI::SetMinimum(int minimum) {
    m_min = minimum;
    Invalidate();
}

void CProgressUI::SetMaximum(int maximum) {
    m_max = maximum;
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // If min exceeds max, min wins: with min 10, max 5 and value 7, the value goes to 5 and then
    // to 10.
    m_value = value;
    if (m_value > m_max)
        m_value = m_max;
    if (m_value < m_min)
        m_value = m_min;
    Invalidate();
}

void CProgressUI::SetForeImage(const CWideString& description) {
    AssignImage(m_fillImage, description);
}

int CProgressUI::ScaleByValue(int length) const {
    // An empty range, possible until the first paint repairs it, counts as the value standing at the minimum.
    if (m_max <= m_min)
        return 0;
    // Example: length 200, min 0, max 100, value 30 gives 200 * 30 / 100 = 60.
    return length * (m_value - m_min) / (m_max - m_min);
}

void CProgressUI::PaintFill(HDC dc) {
    if (m_max <= m_min)
        m_max = m_min + 1;
    if (m_value > m_max)
        m_value = m_max;
    if (m_value < m_min)
        m_value = m_min;
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    // Coordinates are relative to the control and not to the window, so the fill starts at 0, 0.
    RECT fill = {0, 0, 0, height};
    if (m_horizontal) {
        fill.right = ScaleByValue(width);
    } else {
        // A vertical fill grows up from the bottom: height 100, range 0..100 and value 25 give top
        // 100 * 75 / 100 = 75, so the lowest quarter is filled.
        fill.top = height * (m_max - m_value) / (m_max - m_min);
        fill.right = width;
    }
    // An all-zero destination would mean the whole control.
    if (fill.right <= fill.left || fill.bottom <= fill.top)
        return;
    m_fillImage.dest = fill;
    DrawImage(dc, m_fillImage);
}

void CProgressUI::PaintStateImage(HDC dc) {
    PaintFill(dc);
}

} // namespace SkinUI
