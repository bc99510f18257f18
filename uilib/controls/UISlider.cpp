/*
 * A progress bar with a thumb. A press jumps the value to the pointer and captures; moves follow
 * the pointer while captured; the release sets the last value and sends "valuechanged". The wheel
 * moves the value by the step through the clamping SetValue and reports each notch. ValueAt turns
 * a point into a value and GetThumbRect turns the value back into a place, both over the track
 * that is the control's length minus the thumb. The paint draws the inherited fill, then the thumb
 * image picked by the captured and hot bits in m_state.
 */
#include "uilib/controls/UISlider.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CSliderUI::CSliderUI() {
    m_textStyle = DT_SINGLELINE | DT_CENTER;
}

void* CSliderUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Slider") == 0)
        return this;
    return CProgressUI::AsInterface(name);
}

UINT CSliderUI::GetInputFlags() {
    return IsEnabled() ? 3u : 0u;
}

void CSliderUI::SetEnabled(bool enabled) {
    CProgressUI::SetEnabled(enabled);
    // Checked after the base call, so the state follows the enabled flag the base actually kept;
    // clearing m_state drops both the hot and the captured bit.
    if (!IsEnabled())
        m_state = 0;
}

void CSliderUI::SetThumbSize(int width, int height) {
    m_thumbWidth = width;
    m_thumbHeight = height;
}

void CSliderUI::SetThumbImage(const CWideString& description) {
    AssignImage(m_thumbImage, description);
}

void CSliderUI::SetThumbHotImage(const CWideString& description) {
    AssignImage(m_thumbHotImage, description);
}

void CSliderUI::SetThumbPushedImage(const CWideString& description) {
    AssignImage(m_thumbPushedImage, description);
}

RECT CSliderUI::GetThumbRect() const {
    const RECT& r = m_rect;
    if (m_horizontal) {
        // Example: width 110, thumb 10, value 50 in 0..100 gives left = 100 * 50 / 100 = 50, so
        // the thumb spans 50..60 and is centred vertically.
        const int left = r.left + ScaleByValue(r.right - r.left - m_thumbWidth);
        const int top = (r.bottom + r.top - m_thumbHeight) / 2;
        return RECT{left, top, left + m_thumbWidth, top + m_thumbHeight};
    }
    const int left = (r.right + r.left - m_thumbWidth) / 2;
    // Vertically the minimum sits at the bottom, so the offset is taken up from the bottom.
    const int top = r.bottom - m_thumbHeight - ScaleByValue(r.bottom - r.top - m_thumbHeight);
    return RECT{left, top, left + m_thumbWidth, top + m_thumbHeight};
}

int CSliderUI::ValueAt(POINT point) const {
    const RECT& r = m_rect;
    if (m_horizontal) {
        const int halfThumb = m_thumbWidth / 2;
        const int track = r.right - r.left - m_thumbWidth;
        // The two ends meet when the track is no longer than the thumb, so the division below never sees 0.
        if (point.x >= r.right - halfThumb)
            return m_max;
        if (point.x <= r.left + halfThumb)
            return m_min;
        // Inverse of GetThumbRect: with width 110 and thumb 10, x = 55 gives 100 * (55 - 5) / 100
        // = 50, the value whose thumb is centred at 55.
        return m_min + (m_max - m_min) * (point.x - r.left - halfThumb) / track;
    }
    const int halfThumb = m_thumbHeight / 2;
    const int track = r.bottom - r.top - m_thumbHeight;
    // Reversed from horizontal: the bottom end gives the minimum.
    if (point.y >= r.bottom - halfThumb)
        return m_min;
    if (point.y <= r.top + halfThumb)
        return m_max;
    return m_min + (m_max - m_min) * (r.bottom - point.y - halfThumb) / track;
}

void CSliderUI::NotifyValueChanged() {
    if (m_manager != nullptr)
        m_manager->SendNotification(this, L"valuechanged");
}

void CSliderUI::OnEvent(ControlEvent& event) {
    if (ForwardWhileMouseDisabled(event))
        return;
    switch (event.type) {
    case EventButtonDown:
    case EventDoubleClick:
        if (IsEnabled()) {
            // A press moves the value without reporting it; "valuechanged" waits for the release,
            // or for moves when immediate notify is on.
            m_state |= StateCaptured;
            const int value = ValueAt(event.point);
            if (value != m_value && value >= m_min && value <= m_max) {
                m_value = value;
                Invalidate();
            }
        }
        return;
    case EventButtonUp:
        if ((m_state & StateCaptured) != 0) {
            // A drag cut off by a lost capture ends where the thumb is; the event's point is no position.
            if (!event.captureLost)
                m_value = ValueAt(event.point);
            // Sent on every captured release, even when the value did not change.
            NotifyValueChanged();
            m_state &= ~StateCaptured;
            Invalidate();
        }
        return;
    case EventContextMenu:
        return;
    case EventScrollWheel:
        // Code 0 adds the step and code 1 subtracts it. SetValue clamps, yet the notification goes
        // out even at a bound where nothing moved; any other code goes to the base.
        if (LOWORD(event.wParam) == 0) {
            SetValue(m_value + m_step);
            NotifyValueChanged();
            return;
        }
        if (LOWORD(event.wParam) == 1) {
            SetValue(m_value - m_step);
            NotifyValueChanged();
            return;
        }
        break;
    case EventMouseMove:
        if ((m_state & StateCaptured) != 0) {
            m_value = ValueAt(event.point);
            if (m_immediateNotify)
                NotifyValueChanged();
            Invalidate();
        }
        return;
    case EventSetCursor: {
        // The hand shows only over the thumb, not over the rest of the track.
        const RECT thumb = GetThumbRect();
        if (IsEnabled() && ::PtInRect(&thumb, event.point)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    }
    case EventMouseEnter:
    case EventMouseLeave:
        if (TrackHot(event, m_state))
            return;
        break;
    default:
        break;
    }
    // Goes straight to CControlUI, past the label's and progress bar's event handling.
    CControlUI::OnEvent(event);
}

void CSliderUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"thumbimage")) {
        SetThumbImage(CWideString(value));
    } else if (is(L"thumbhotimage")) {
        SetThumbHotImage(CWideString(value));
    } else if (is(L"thumbpushedimage")) {
        SetThumbPushedImage(CWideString(value));
    } else if (is(L"thumbsize")) {
        const SIZE size = ParseSize(value);
        SetThumbSize(size.cx, size.cy);
    } else if (is(L"step")) {
        SetStep(std::wcstol(value, nullptr, 10));
    } else if (is(L"imm")) {
        SetImmediateNotify(std::wcscmp(value, L"true") == 0);
    } else {
        CProgressUI::SetAttribute(name, value);
    }
}

void CSliderUI::PaintStateImage(HDC dc) {
    PaintFill(dc);
    RECT thumb = GetThumbRect();
    ::OffsetRect(&thumb, -m_rect.left, -m_rect.top);
    ImageDrawInfo* first = nullptr;
    // Pushed wins over hot. When the chosen image cannot be drawn, the normal thumb image is drawn
    // instead.
    if ((m_state & StateCaptured) != 0)
        first = &m_thumbPushedImage;
    else if ((m_state & StateHot) != 0)
        first = &m_thumbHotImage;
    if (first != nullptr) {
        first->dest = thumb;
        if (DrawImage(dc, *first))
            return;
    }
    m_thumbImage.dest = thumb;
    DrawImage(dc, m_thumbImage);
}

} // namespace SkinUI
