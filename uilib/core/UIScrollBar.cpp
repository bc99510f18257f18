/*
 * Implements a scroll bar that either stands alone or serves a container owner. Setters for range,
 * position, unit and button visibility rerun SetRect, which computes the rectangles of the two end
 * buttons and the thumb that painting and hit tests then read. Mouse input runs through Press,
 * TrackMouse, Release and a 50 ms repeat timer. A press starts the timer, and each tick either
 * applies the recorded thumb drag or, once held long enough, repeats the step. With an owner,
 * steps, focus and passed-on events go to the owner rather than to the bar itself.
 */
#include "uilib/core/UIScrollBar.h"

#include "uilib/core/UIContainer.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

// True only when every edge is zero; PaintSelf uses it to tell that the layout left no thumb.
bool IsAllZero(const RECT& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

// The attribute name of each part's images is its prefix followed by the state's suffix.
constexpr const wchar_t* kPartPrefixes[5] = {L"bk", L"button1", L"button2", L"thumb", L"rail"};
// SetAttribute casts an index in each table straight to the part or state enum, so the order here
// has to match those enums.
constexpr const wchar_t* kStateSuffixes[4] = {L"normalimage", L"hotimage", L"pushedimage", L"disabledimage"};

} // namespace

CScrollBarUI::CScrollBarUI() {
    // A fixed width of 16 gives a vertical bar its thickness; SetHorizontal moves the 16 to the
    // fixed height when it turns the bar horizontal.
    m_fixedWidth = 16;
}

void* CScrollBarUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ScrollBar") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

// ---- values ---------------------------------------------------------------------------------------------------------

void CScrollBarUI::LayOutAgain() {
    // Copied so the argument does not alias m_rect while the base SetRect updates it; rerunning
    // SetRect with the same rectangle recomputes the part rectangles after a value change.
    const RECT rect = m_rect;
    SetRect(rect, true);
}

void CScrollBarUI::SetHorizontal(bool horizontal) {
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    // Only a zero fixed size on the new thickness axis is replaced, so a bar with an explicit
    // thickness keeps it. For example, turning horizontal with fixed height 0 gives width 0 and
    // height 16.
    if (horizontal && m_fixedHeight == 0) {
        m_fixedWidth = 0;
        m_fixedHeight = 16;
    } else if (!horizontal && m_fixedWidth == 0) {
        m_fixedWidth = 16;
        m_fixedHeight = 0;
    }
    // An owned bar asks its owner container for a new layout; a standalone bar asks its parent.
    if (m_owner != nullptr)
        m_owner->NeedUpdate();
    else
        NeedParentUpdate();
}

void CScrollBarUI::SetScrollRange(int range) {
    if (m_range == range)
        return;
    // Negative ranges become 0 and the position is pulled into the new range, so range 50 with
    // position 80 leaves position 50.
    m_range = (std::max)(range, 0);
    m_position = (std::min)(m_position, m_range);
    LayOutAgain();
}

void CScrollBarUI::SetScrollPos(int position, bool notify) {
    if (m_position == position)
        return;
    const int old = m_position;
    // Negative requests clamp to 0. With a unit above 1 the position rounds up to the next
    // multiple and then the range caps it: unit 10 turns 23 into 30, and range 25 brings that back
    // to 25. The long long keeps the rounding from overflowing near the int limit.
    long long stored = (std::max)(position, 0);
    if (m_scrollUnit > 1 && stored % m_scrollUnit != 0)
        stored = (stored / m_scrollUnit + 1) * m_scrollUnit;
    // The range need not be a multiple of the unit: the end of the range is always reachable.
    m_position = static_cast<int>((std::min)(stored, static_cast<long long>(m_range)));
    LayOutAgain();
    // The notification carries the new position as wParam and the old position after it.
    if (notify && m_manager != nullptr)
        m_manager->SendNotification(this, L"scroll", static_cast<WPARAM>(m_position), old, true, false);
}

void CScrollBarUI::SetLineSize(int size) {
    if (size >= 0)
        m_lineSize = size;
}

void CScrollBarUI::SetScrollUnit(int unit) {
    // Units 0 and 1 both mean no rounding in SetScrollPos.
    if (unit >= 0)
        m_scrollUnit = unit;
}

void CScrollBarUI::SetShowButton1(bool show) {
    // Relaid out because a hidden button gives its length to the track.
    m_button1.shown = show;
    LayOutAgain();
}

void CScrollBarUI::SetShowButton2(bool show) {
    m_button2.shown = show;
    LayOutAgain();
}

void CScrollBarUI::SetPartColor(Part& part, DWORD color) {
    // Repaints only when the colour actually changes.
    if (part.color == color)
        return;
    part.color = color;
    Invalidate();
}

void CScrollBarUI::SetButton1Color(DWORD color) {
    SetPartColor(m_button1, color);
}

void CScrollBarUI::SetButton2Color(DWORD color) {
    SetPartColor(m_button2, color);
}

void CScrollBarUI::SetThumbColor(DWORD color) {
    SetPartColor(m_thumb, color);
}

void CScrollBarUI::SetImage(ScrollBarPart part, ScrollBarImageState state, const CWideString& description) {
    AssignImage(m_images[part][state], description);
}

// ---- state ----------------------------------------------------------------------------------------------------------

void CScrollBarUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Either change of visibility clears the focus flag.
    m_focused = false;
}

void CScrollBarUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // A disabled bar drops its hot and pushed marks so it does not paint a stale highlight;
    // PaintPart adds StateDisabled itself.
    if (!IsEnabled()) {
        m_button1.state = 0;
        m_button2.state = 0;
        m_thumb.state = 0;
    }
}

void CScrollBarUI::SetFocus() {
    // An owned bar hands the focus to its owner container.
    if (m_owner != nullptr)
        m_owner->SetFocus();
    else
        CControlUI::SetFocus();
}

// ---- layout ---------------------------------------------------------------------------------------------------------

void CScrollBarUI::SetRect(const RECT& rect, bool invalidate) {
    // The base call comes first so that m_rect holds the new rectangle read below.
    CControlUI::SetRect(rect, invalidate);
    // Laid out along x as for a horizontal bar; a vertical bar swaps the axes on the way in and out.
    const auto swap = [this](const RECT& r) { return m_horizontal ? r : RECT{r.top, r.left, r.bottom, r.right}; };
    // For a vertical bar, left and right here hold the top and bottom, so length is the bar's
    // height and thickness runs across it.
    const RECT bar = swap(m_rect);
    const int thickness = Thickness();
    const int length = bar.right - bar.left;
    // The track is the length left between the shown buttons. For example, length 200, thickness
    // 16 and both buttons give 168.
    const int track = length - (m_button1.shown ? thickness : 0) - (m_button2.shown ? thickness : 0);
    // Hidden buttons stay empty rectangles at the bar's ends, so button1.right and button2.left
    // mark the track's edges either way.
    RECT button1 = {bar.left, bar.top, bar.left, bar.top};
    RECT button2 = {bar.right, bar.top, bar.right, bar.top};
    RECT thumb = {0, 0, 0, 0};
    // The thumb needs a track longer than one thickness; otherwise the else branch splits the
    // length between the buttons.
    if (thickness < track) {
        if (m_button1.shown)
            button1 = RECT{bar.left, bar.top, bar.left + thickness, bar.top + thickness};
        if (m_button2.shown)
            button2 = RECT{bar.right - thickness, bar.top, bar.right, bar.top + thickness};
        thumb.top = bar.top;
        thumb.bottom = bar.top + thickness;
        // With no range the thumb fills the whole track.
        if (m_range <= 0) {
            thumb.left = button1.right;
            thumb.right = button2.left;
        } else {
            // The size is length*track/(length+range), at least thickness: 200*168/800 = 42. The
            // start moves over track-size in proportion to position/range, so position 300 of 600
            // gives 126*300/600 = 63 past button1.right (16), which is left 79.
            const long long size = (std::max)(static_cast<long long>(length) * track / (length + m_range),
                                              static_cast<long long>(thickness));
            thumb.left = static_cast<LONG>((track - size) * m_position / m_range + button1.right);
            thumb.right = static_cast<LONG>(thumb.left + size);
            // Pins the thumb against button2 if it would run past it.
            if (thumb.right > button2.left) {
                thumb.left = static_cast<LONG>(button2.left - size);
                thumb.right = button2.left;
            }
        }
        thumb = swap(thumb);
    } else {
        // No room for a track: the buttons share the length and there is no thumb.
        const int buttonLength = (std::min)(thickness, length / 2);
        if (m_button1.shown)
            button1 = RECT{bar.left, bar.top, bar.left + buttonLength, bar.top + thickness};
        if (m_button2.shown)
            button2 = RECT{bar.right - buttonLength, bar.top, bar.right, bar.top + thickness};
    }
    m_button1.rect = swap(button1);
    m_button2.rect = swap(button2);
    // The thumb was swapped back in the track branch; without a track it stays all zero, which
    // PaintSelf reads as no thumb.
    m_thumb.rect = thumb;
}

// ---- input ----------------------------------------------------------------------------------------------------------

void CScrollBarUI::Step(bool forward, bool page) {
    // A standalone bar moves its own position and notifies "scroll". An owned bar leaves the step
    // size to its owner's line and page methods.
    if (m_owner == nullptr) {
        const int step = page ? Length() : GetLineSize();
        SetScrollPos(m_position + (forward ? step : -step), true);
        return;
    }
    using OwnerStep = void (CContainerUI::*)();
    // By axis (vertical, horizontal), size (line, page) and direction (back, forward).
    static constexpr OwnerStep kSteps[2][2][2] = {
        {{&CContainerUI::LineUp, &CContainerUI::LineDown}, {&CContainerUI::PageUp, &CContainerUI::PageDown}},
        {{&CContainerUI::LineLeft, &CContainerUI::LineRight}, {&CContainerUI::PageLeft, &CContainerUI::PageRight}},
    };
    (m_owner->*kSteps[m_horizontal][page][forward])();
}

void CScrollBarUI::PageTowards(const POINT& point) {
    // Compares the point's coordinate along the bar with the thumb's span. A point before the span
    // pages back, one at or past its end pages forward, and one on the thumb does nothing.
    const LONG at = Along(point);
    const LONG start = m_horizontal ? m_thumb.rect.left : m_thumb.rect.top;
    const LONG end = m_horizontal ? m_thumb.rect.right : m_thumb.rect.bottom;
    if (at < start)
        Step(false, true);
    else if (at >= end)
        Step(true, true);
}

void CScrollBarUI::Press(const POINT& point) {
    // Every press resets the drag and repeat counts and starts the 50 ms repeat timer, whatever
    // part was hit.
    m_dragOffset = 0;
    m_repeatTicks = 0;
    if (m_manager != nullptr)
        m_manager->SetTimer(this, kRepeatTimerId, 50);
    // Buttons are tested before the thumb. A point on the track pages towards itself once now, and
    // RepeatTick repeats that while the press is held.
    if (::PtInRect(&m_button1.rect, point)) {
        m_button1.state |= StatePushed;
        Invalidate();
        Step(false, false);
    } else if (::PtInRect(&m_button2.rect, point)) {
        m_button2.state |= StatePushed;
        Invalidate();
        Step(true, false);
    } else if (!::PtInRect(&m_thumb.rect, point)) {
        PageTowards(point);
    } else {
        // Captured marks a thumb drag. The anchor point and position let TrackMouse and RepeatTick
        // measure the drag from where it began.
        m_thumb.state |= StatePushed | StateCaptured;
        m_dragAnchor = point;
        m_dragAnchorPosition = m_position;
        Invalidate();
    }
}

// Stops the timer and clears at most one pressed part, checking the thumb, then button1, then
// button2; with nothing pressed no repaint is needed.
void CScrollBarUI::Release() {
    m_repeatTicks = 0;
    m_dragOffset = 0;
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kRepeatTimerId);
    if ((m_thumb.state & StateCaptured) != 0)
        m_thumb.state &= ~(StateCaptured | StatePushed);
    else if ((m_button1.state & StatePushed) != 0)
        m_button1.state &= ~StatePushed;
    else if ((m_button2.state & StatePushed) != 0)
        m_button2.state &= ~StatePushed;
    else
        return;
    Invalidate();
}

void CScrollBarUI::TrackMouse(const POINT& point) {
    if ((m_thumb.state & StateCaptured) != 0) {
        // The drag only records how far it went; the position follows on the next timer tick.
        const RECT& thumb = m_thumb.rect;
        const int thumbLength = m_horizontal ? thumb.right - thumb.left : thumb.bottom - thumb.top;
        const int thickness = Thickness();
        // free is how far the thumb can travel. Moving 30 px with range 600 and free 126 gives
        // 30*600/126 = 142, clamped to plus or minus the range.
        const int free = Length() - thumbLength - (m_button1.shown ? thickness : 0) - (m_button2.shown ? thickness : 0);
        // A thumb that fills the track leaves free at 0 and the offset unchanged.
        if (free != 0) {
            const long long offset = static_cast<long long>(Along(point) - Along(m_dragAnchor)) * m_range / free;
            m_dragOffset = static_cast<int>(std::clamp<long long>(offset, -m_range, m_range));
        }
        return;
    }
    const bool onThumb = ::PtInRect(&m_thumb.rect, point) != FALSE;
    // Outside a drag only the thumb's hot flag follows the pointer. It is set only while enabled,
    // but cleared on leaving the thumb either way.
    if ((m_thumb.state & StateHot) == 0 && IsEnabled() && onThumb) {
        m_thumb.state |= StateHot;
        Invalidate();
    } else if ((m_thumb.state & StateHot) != 0 && !onThumb) {
        m_thumb.state &= ~StateHot;
        Invalidate();
    }
}

void CScrollBarUI::RepeatTick() {
    ++m_repeatTicks;
    if ((m_thumb.state & StateCaptured) != 0) {
        // Each tick adds the latest offset to the anchor position rather than to the current one,
        // so ticks do not compound.
        const int target = m_dragAnchorPosition + m_dragOffset;
        if (m_owner != nullptr) {
            // An owned bar scrolls through its owner, changing only this bar's axis.
            SIZE position = m_owner->GetScrollPos();
            (m_horizontal ? position.cx : position.cy) = target;
            m_owner->SetScrollPos(position, true);
        } else {
            SetScrollPos(target, true);
        }
        Invalidate();
        return;
    }
    // A held press repeats from the sixth tick on: 300 ms after the press, then every 50 ms.
    if (m_repeatTicks <= 5)
        return;
    if ((m_button1.state & StatePushed) != 0) {
        Step(false, false);
    } else if ((m_button2.state & StatePushed) != 0) {
        Step(true, false);
    } else if (m_manager != nullptr) {
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(m_manager->GetWindowHandle(), &cursor);
        PageTowards(cursor);
    }
}

void CScrollBarUI::PassOn(ControlEvent& event) {
    // Events the bar does not consume go to the owner when there is one, else to the base control.
    if (m_owner != nullptr)
        m_owner->OnEvent(event);
    else
        CControlUI::OnEvent(event);
}

void CScrollBarUI::OnEvent(ControlEvent& event) {
    // With mouse input off, mouse events skip the bar entirely.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassOn(event);
        return;
    }
    const bool inside = ::PtInRect(&m_rect, event.point) != FALSE;
    switch (event.type) {
    case EventSetFocus:
    case EventKillFocus:
    case EventContextMenu:
        // Focus and context-menu events stop here and reach neither the owner nor the base.
        return;
    case EventButtonDown:
    // A double click acts as one more press.
    case EventDoubleClick:
        if (IsEnabled())
            Press(event.point);
        return;
    case EventButtonUp:
        Release();
        return;
    case EventMouseMove:
        TrackMouse(event.point);
        return;
    case EventTimer:
        // Timer events with other ids fall through to PassOn.
        if (event.wParam != kRepeatTimerId)
            break;
        RepeatTick();
        return;
    case EventMouseEnter:
        if (inside && IsEnabled()) {
            // Entering marks both buttons hot, but the thumb only when it is under the pointer;
            // the event still passes on.
            m_button1.state |= StateHot;
            m_button2.state |= StateHot;
            if (::PtInRect(&m_thumb.rect, event.point))
                m_thumb.state |= StateHot;
            Invalidate();
        }
        break;
    case EventMouseLeave:
        if (inside) {
            // The pointer moved onto something inside the bar: the real leave comes later, to the listeners.
            if (m_manager != nullptr)
                m_manager->AddMouseLeaveListener(this);
            return;
        }
        // A real leave clears every hot flag and stops listening for later leaves.
        if (IsEnabled()) {
            m_button1.state &= ~StateHot;
            m_button2.state &= ~StateHot;
            m_thumb.state &= ~StateHot;
            Invalidate();
        }
        if (m_manager != nullptr)
            m_manager->RemoveMouseLeaveListener(this);
        break;
    default:
        break;
    }
    PassOn(event);
}

void CScrollBarUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"hor")) {
        SetHorizontal(ParseFlag(value));
    } else if (is(L"range")) {
        // wcstol yields 0 for text that is not a number.
        SetScrollRange(std::wcstol(value, nullptr, 10));
    } else if (is(L"value")) {
        SetScrollPos(std::wcstol(value, nullptr, 10), true);
    } else if (is(L"linesize")) {
        SetLineSize(std::wcstol(value, nullptr, 10));
    } else if (is(L"scrollunit")) {
        SetScrollUnit(std::wcstol(value, nullptr, 10));
    } else if (is(L"showbutton1")) {
        SetShowButton1(ParseFlag(value));
    } else if (is(L"showbutton2")) {
        SetShowButton2(ParseFlag(value));
    } else if (is(L"button1color")) {
        SetButton1Color(ParseColorAfterBlanks(value));
    } else if (is(L"button2color")) {
        SetButton2Color(ParseColorAfterBlanks(value));
    } else if (is(L"thumbcolor")) {
        SetThumbColor(ParseColorAfterBlanks(value));
    } else {
        // Other names are matched as a part prefix plus a state suffix: "thumbhotimage" sets the
        // thumb's hot image and "bknormalimage" the background's normal one. Names matching
        // neither go to the base control.
        for (int part = 0; part < 5; ++part) {
            const size_t prefix = std::wcslen(kPartPrefixes[part]);
            if (std::wcsncmp(name, kPartPrefixes[part], prefix) != 0)
                continue;
            for (int state = 0; state < 4; ++state) {
                if (std::wcscmp(name + prefix, kStateSuffixes[state]) == 0) {
                    SetImage(static_cast<ScrollBarPart>(part), static_cast<ScrollBarImageState>(state),
                             CWideString(value));
                    return;
                }
            }
        }
        CControlUI::SetAttribute(name, value);
    }
}

// ---- painting -------------------------------------------------------------------------------------------------------

void CScrollBarUI::DrawPartImage(HDC dc, ScrollBarPart part, UINT state, const RECT* place) {
    // Disabled takes priority over pushed, and pushed over hot. If no flag applies or the chosen
    // image does not draw, the normal image is drawn.
    ImageDrawInfo* images = m_images[part];
    ImageDrawInfo* chosen = nullptr;
    if ((state & StateDisabled) != 0)
        chosen = &images[ScrollBarDisabled];
    else if ((state & StatePushed) != 0)
        chosen = &images[ScrollBarPushed];
    else if ((state & StateHot) != 0)
        chosen = &images[ScrollBarHot];
    const auto draw = [&](ImageDrawInfo& info) {
        if (place == nullptr)
            return DrawImage(dc, info);
        // Loaded first, so that the part's place wins over a destination in the description.
        DrawImage(nullptr, info);
        // The part's rectangle is made relative to the control's origin before drawing.
        info.dest = *place;
        ::OffsetRect(&info.dest, -m_rect.left, -m_rect.top);
        return DrawImage(dc, info);
    };
    if (chosen == nullptr || !draw(*chosen))
        draw(images[ScrollBarNormal]);
}

void CScrollBarUI::PaintPart(HDC dc, ScrollBarPart part, Part& fields) {
    // Syncs the disabled flag with the control before picking an image.
    if (IsEnabled())
        fields.state &= ~StateDisabled;
    else
        fields.state |= StateDisabled;
    // A colour of 0 means no fill.
    if (fields.color != 0)
        CRenderer::DrawColor(dc, fields.rect, GetAdjustedColor(fields.color));
    DrawPartImage(dc, part, fields.state, &fields.rect);
}

bool CScrollBarUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    // Drawn back to front: back colour and image, bar background, buttons, thumb and grip, then
    // the border.
    PaintBackColor(dc);
    PaintBackImage(dc);
    if (IsEnabled())
        m_thumb.state &= ~StateDisabled;
    else
        m_thumb.state |= StateDisabled;
    // The background follows the thumb's state.
    DrawPartImage(dc, ScrollBarBackground, m_thumb.state, nullptr);
    if (m_button1.shown)
        PaintPart(dc, ScrollBarButton1, m_button1);
    if (m_button2.shown)
        PaintPart(dc, ScrollBarButton2, m_button2);
    // An all-zero thumb means the layout found no track.
    if (!IsAllZero(m_thumb.rect)) {
        PaintPart(dc, ScrollBarThumb, m_thumb);
        // The grip: a square of the bar's thickness in the middle of the thumb.
        const int thickness = Thickness();
        RECT rail = m_thumb.rect;
        if (m_horizontal) {
            // A thumb from 79 to 121 with thickness 16 has centre 100 and a grip from 92 to 108;
            // an odd thickness puts the extra pixel after the centre.
            const LONG centre = (rail.left + rail.right) / 2;
            rail.left = centre - thickness / 2;
            rail.right = centre + thickness - thickness / 2;
        } else {
            const LONG centre = (rail.top + rail.bottom) / 2;
            rail.top = centre - thickness / 2;
            rail.bottom = centre + thickness - thickness / 2;
        }
        DrawPartImage(dc, ScrollBarRail, m_thumb.state, &rail);
    }
    PaintBorder(dc);
    return true;
}

} // namespace SkinUI
