/*
 * Lays out child controls in a row or a column and lets the layout itself be resized by dragging a
 * separator band at one edge. SetRect works in two passes: the first measures the children that
 * have a size of their own and counts those left over; the second places every child, splitting
 * the rest evenly among the leftovers, and then hands the content size to the scroll bars. The
 * separator is active only while m_separatorSize is non-zero, and its sign picks the edge. A press
 * on the band captures the mouse, each move goes through DragTo into m_newPosition and the fixed
 * size, and release copies m_newPosition into m_rect. In deferred mode the manager calls
 * PostPaint, which draws the band at its pending place.
 */
#include "uilib/core/UILinearLayout.h"

#include "uilib/core/Rectangle.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

// A rectangle or size seen along one axis: "main" runs along the children, "cross" across them. Horizontal
// layouts read x as main, vertical ones y.
struct Axis {
    // True makes y the main axis.
    bool vertical;

    // These overloads return references, so callers can move an edge along whichever axis is main.
    LONG& Lead(RECT& r) const { return vertical ? r.top : r.left; }
    LONG& Trail(RECT& r) const { return vertical ? r.bottom : r.right; }
    LONG Lead(const RECT& r) const { return vertical ? r.top : r.left; }
    LONG Trail(const RECT& r) const { return vertical ? r.bottom : r.right; }
    LONG CrossLead(const RECT& r) const { return vertical ? r.left : r.top; }
    LONG CrossTrail(const RECT& r) const { return vertical ? r.right : r.bottom; }
    LONG Extent(const RECT& r) const { return Trail(r) - Lead(r); }
    LONG CrossExtent(const RECT& r) const { return CrossTrail(r) - CrossLead(r); }
    LONG Main(const SIZE& s) const { return vertical ? s.cy : s.cx; }
    LONG Main(const POINT& p) const { return vertical ? p.y : p.x; }
    LONG Cross(const SIZE& s) const { return vertical ? s.cx : s.cy; }
    // Turns a main and cross length back into a SIZE, e.g. main 30 and cross 10 give {10, 30} when
    // vertical.
    SIZE Size(int main, int cross) const { return vertical ? SIZE{cross, main} : SIZE{main, cross}; }
    RECT Rect(int lead, int crossLead, int trail, int crossTrail) const {
        return vertical ? RECT{crossLead, lead, crossTrail, trail} : RECT{lead, crossLead, trail, crossTrail};
    }
};

// What a layout reads of one child along both axes.
struct ChildAxes {
    // Reads padding and size limits once, so both passes see them along the layout's own axes.
    ChildAxes(const CControlUI& child, const Axis& axis) {
        const RECT padding = child.GetPadding();
        lead = axis.Lead(padding);
        trail = axis.Trail(padding);
        crossLead = axis.CrossLead(padding);
        crossTrail = axis.CrossTrail(padding);
        fixed = axis.vertical ? child.GetFixedHeight() : child.GetFixedWidth();
        min = axis.vertical ? child.GetMinHeight() : child.GetMinWidth();
        max = axis.vertical ? child.GetMaxHeight() : child.GetMaxWidth();
        crossFixed = axis.vertical ? child.GetFixedWidth() : child.GetFixedHeight();
        crossMin = axis.vertical ? child.GetMinWidth() : child.GetMinHeight();
        crossMax = axis.vertical ? child.GetMaxWidth() : child.GetMaxHeight();
    }
    // A fixed size of 1 or more limits the child, else its maximum does.
    int Limit() const { return fixed >= 1 ? fixed : max; }
    int CrossLimit() const { return crossFixed >= 1 ? crossFixed : crossMax; }
    // The minimum is applied first and the maximum last, so the maximum wins when they conflict:
    // min 10, max 5 and size 3 give 5.
    int Clamp(int size) const { return (std::min)((std::max)(size, min), max); }
    int CrossClamp(int size) const { return (std::min)((std::max)(size, crossMin), crossMax); }
    int CrossPadding() const { return crossLead + crossTrail; }
    // The size available to MeasureSize.
    SIZE MeasureLimit(const Axis& axis, int main, int cross) const {
        // Example: main 300 with Limit 100 gives 100; cross 50 less 4+4 of padding with CrossLimit
        // 200 gives 42.
        return axis.Size((std::min)(main, Limit()), (std::min)(cross - CrossPadding(), CrossLimit()));
    }

    int lead, trail, crossLead, crossTrail;
    int fixed, min, max;
    int crossFixed, crossMin, crossMax;
};

bool InRect(const RECT& rect, POINT point) {
    return ::PtInRect(&rect, point) != FALSE;
}

} // namespace

// 0x2 is reported only while the layout is enabled and has a separator.
UINT CLinearLayoutUI::GetInputFlags() {
    return IsEnabled() && m_separatorSize != 0 ? 0x2u : 0u;
}

void CLinearLayoutUI::SetRect(const RECT& rect, bool invalidate) {
    RECT area = {};
    // When this reports false, no child is laid out.
    if (!BeginScrollingLayout(rect, invalidate, area))
        return;
    const Axis axis{m_vertical};
    // A hidden or missing bar has position and range 0, so the terms below fall away without bars.
    const SIZE scrollPos = GetScrollPos();
    const SIZE scrollRange = GetScrollRange();
    // Adding the scroll range lays children out over the whole scrollable extent: an area 200 high
    // with a range of 100 gives 300.
    const int available = axis.Extent(area) + axis.Main(scrollRange);
    const int availableCross = axis.CrossExtent(area) + axis.Cross(scrollRange);
    // Decides which children keep their measured length.
    const auto measures = [&axis](const ChildAxes& sizes) { return axis.vertical || sizes.fixed != 0; };

    // Measuring pass: what the children with a size of their own take, and how many share the rest.
    int placed = 0;
    int adjustable = 0;
    int fixedTotal = 0;
    int neededCross = 0;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (!child->IsVisible() || child->IsFloat())
            continue;
        // Counts only the children that take a slot, for the gaps below.
        ++placed;
        const ChildAxes sizes(*child, axis);
        int main = 0;
        // Unmeasured children start from their fixed cross size.
        int cross = sizes.crossFixed;
        // A horizontal layout measures only children with a fixed width; a vertical one measures every child.
        if (measures(sizes)) {
            const SIZE measured = child->MeasureSize(sizes.MeasureLimit(axis, available, availableCross));
            main = axis.Main(measured);
            cross = axis.Cross(measured);
        }
        // A main length of 0 marks the child as sharing the rest.
        if (main != 0)
            main = sizes.Clamp(main);
        else
            ++adjustable;
        // Padding counts here even for sharing children, so the share excludes it.
        fixedTotal += main + sizes.lead + sizes.trail;
        cross = sizes.CrossClamp((std::max)(cross, 0));
        neededCross = (std::max)(neededCross, cross + sizes.CrossPadding());
    }
    // The gaps lie only between placed children.
    const int gaps = (std::max)(placed - 1, 0) * m_childPadding;
    fixedTotal += gaps;
    // Integer division leaves a remainder, which goes to the last sharer. Example: 301 available,
    // 100 fixed, 2 sharers gives 100 each before the remainder. A negative rest gives 0.
    const int share = adjustable > 0 ? (std::max)((available - fixedTotal) / adjustable, 0) : 0;

    // Placing pass.
    const int crossAlign = m_vertical ? m_childAlign : m_childVAlign;
    const int centre = m_vertical ? 1 : 4;
    const int end = m_vertical ? 2 : 8;
    int remaining = available;
    int remainingFixed = fixedTotal;
    // Scrolling shifts the first child back by the scroll position.
    int position = axis.Lead(area) - axis.Main(scrollPos);
    int needed = 0;
    int index = 0;
    int adjusted = 0;
    PlaceVisibleChildren([&](CControlUI* child, int) {
        // Counts callback calls, so the gap is skipped for the first child.
        ++index;
        const ChildAxes sizes(*child, axis);
        remaining -= sizes.lead;
        const SIZE limit = sizes.MeasureLimit(axis, remaining, availableCross);
        // After this, remainingFixed holds only what later children's fixed parts and gaps need.
        remainingFixed -= sizes.lead + sizes.trail + (index > 1 ? m_childPadding : 0);
        // Every child is measured again against the shrinking remaining length.
        const SIZE measured = child->MeasureSize(limit);
        int main = axis.Main(measured);
        // A child that measures 0 here falls back to sharing, as in the measuring pass.
        if (measures(sizes) && main != 0) {
            main = sizes.Clamp(main);
            remainingFixed -= main;
        } else {
            ++adjusted;
            // The last child that shares takes what the division left over.
            main = adjusted == adjustable ? (std::max)(remaining - sizes.trail - remainingFixed, 0) : share;
            main = sizes.Clamp(main);
        }

        // Across the axis a child takes all the room its maximum and its limit allow, but at least its minimum.
        int cross = sizes.crossMax != 0 ? sizes.crossMax : availableCross - sizes.CrossPadding();
        cross = (std::max)(cross, 0);
        cross = (std::min)(cross, static_cast<int>(axis.Cross(limit)));
        // The minimum is applied last, so a child can overflow the available cross size.
        cross = (std::max)(cross, sizes.crossMin);

        const int lead = position + sizes.lead;
        int crossLead = 0;
        if (crossAlign == centre) {
            // Centres on the scrollable content's middle, not just the visible area.
            const int middle = (axis.CrossLead(area) + axis.CrossTrail(area)) / 2 + axis.Cross(scrollRange) / 2 -
                               axis.Cross(scrollPos);
            crossLead = middle - cross / 2;
        } else if (crossAlign == end) {
            // The trailing padding is kept between the child and the far cross edge.
            crossLead =
                axis.CrossTrail(area) + axis.Cross(scrollRange) - axis.Cross(scrollPos) - sizes.crossTrail - cross;
        } else {
            // Any other alignment value puts the child at the leading cross edge.
            crossLead = axis.CrossLead(area) - axis.Cross(scrollPos) + sizes.crossLead;
        }
        child->SetRect(axis.Rect(lead, crossLead, lead + main, crossLead + cross), false);

        // The gap is added after every child. needed omits it and takes all gaps at once below.
        position += main + m_childPadding + sizes.lead + sizes.trail;
        needed += main + sizes.lead + sizes.trail;
        remaining -= main + m_childPadding + sizes.trail;
    });
    needed += gaps;
    // The cross size is the widest child from the measuring pass, padding included.
    const SIZE required = axis.Size(needed, neededCross);
    UpdateScrollBars(area, required.cx, required.cy);
}

RECT CLinearLayoutUI::GetSeparatorRect(bool useNewPosition) const {
    const Axis axis{m_vertical};
    const bool dragging = (m_buttonState & StateCaptured) != 0;
    // While dragging, callers can ask for the band at its pending place instead of the committed
    // one.
    RECT band = dragging && useNewPosition ? m_newPosition : m_rect;
    const LONG lead = axis.Lead(band);
    const LONG trail = axis.Trail(band);
    // The vertical band never leaves the rectangle; the horizontal one is not clamped.
    if (m_separatorSize < 0) {
        // Negative size: the band lies at the leading edge. Vertical, top 0, bottom 100, size -5
        // gives bottom 5.
        axis.Trail(band) = m_vertical ? (std::min)(lead - m_separatorSize, trail) : lead - m_separatorSize;
    } else {
        // Positive size: the band lies at the trailing edge. Vertical, top 0, bottom 100, size 5
        // gives top 95.
        axis.Lead(band) = m_vertical ? (std::max)(trail - m_separatorSize, lead) : trail - m_separatorSize;
    }
    return band;
}

void CLinearLayoutUI::SetSeparatorImmediate(bool immediate) {
    if (m_immediate == immediate)
        return;
    // Leaving deferred mode in mid-drag unregisters the post-paint drawing of the band.
    if ((m_buttonState & StateCaptured) != 0 && !m_immediate && m_manager != nullptr)
        m_manager->RemovePostPaint(this);
    m_immediate = immediate;
}

void CLinearLayoutUI::OnEvent(ControlEvent& event) {
    // Without a separator, every event goes straight to the container.
    if (m_separatorSize == 0) {
        CContainerUI::OnEvent(event);
        return;
    }
    const bool captured = (m_buttonState & StateCaptured) != 0;
    switch (event.type) {
    case EventButtonDown:
        if (IsEnabled() && InRect(GetSeparatorRect(false), event.point)) {
            m_buttonState |= StateCaptured;
            m_lastMouse = event.point;
            // The drag starts from the committed rectangle.
            m_newPosition = m_rect;
            // A deferred drag draws the band at its new place after each paint.
            if (!m_immediate && m_manager != nullptr)
                m_manager->AddPostPaint(this);
            // The press is consumed and not passed to the container.
            return;
        }
        break;
    case EventButtonUp:
        if (captured) {
            m_buttonState &= ~StateCaptured;
            // Release commits the pending rectangle, and the parent re-lays the layout out.
            m_rect = m_newPosition;
            if (!m_immediate && m_manager != nullptr)
                m_manager->RemovePostPaint(this);
            NeedParentUpdate();
            return;
        }
        break;
    case EventMouseMove:
        if (captured) {
            DragTo(event.point);
            return;
        }
        break;
    case EventSetCursor:
        if (IsEnabled() && InRect(GetSeparatorRect(false), event.point)) {
            ::SetCursor(::LoadCursorW(nullptr, m_vertical ? IDC_SIZENS : IDC_SIZEWE));
            return;
        }
        break;
    default:
        break;
    }
    CContainerUI::OnEvent(event);
}

void CLinearLayoutUI::DragTo(POINT point) {
    const Axis axis{m_vertical};
    const int pointer = axis.Main(point);
    // Only movement along the main axis counts.
    const int delta = pointer - axis.Main(m_lastMouse);
    m_lastMouse = point;
    const int minSize = m_vertical ? GetMinHeight() : GetMinWidth();
    const int maxSize = m_vertical ? GetMaxHeight() : GetMaxWidth();
    RECT moved = m_newPosition;
    const int oldSize = axis.Extent(moved);
    // The band at the trailing edge moves the trailing edge, the one at the leading edge the leading edge. A move
    // away from the band while the pointer is not on it yet is ignored, so the band waits for the pointer.
    const bool trailing = m_separatorSize >= 0;
    LONG& edge = trailing ? axis.Trail(moved) : axis.Lead(moved);
    const LONG other = trailing ? axis.Lead(moved) : axis.Trail(moved);
    // Example of a trailing band at bottom 100 with size 5: inner 95, outer 100. A leading band
    // spans from edge to edge plus the size.
    const int inner = trailing ? edge - m_separatorSize : edge;
    const int outer = trailing ? edge : edge - m_separatorSize;
    if ((delta > 0 && pointer < inner) || (delta < 0 && pointer > outer))
        return;
    // Sizes are measured away from the unmoved edge: downwards or rightwards for a trailing band,
    // the other way for a leading one.
    const int direction = trailing ? 1 : -1;
    edge += delta;
    // Already at the minimum, the move is dropped. Otherwise the edge snaps to it: other 0, min 50
    // and an extent of 40 put the trailing edge at 50.
    if (axis.Extent(moved) <= minSize) {
        if (oldSize <= minSize)
            return;
        edge = other + direction * minSize;
    }
    // The maximum is handled the same way.
    if (axis.Extent(moved) >= maxSize) {
        if (oldSize >= maxSize)
            return;
        edge = other + direction * maxSize;
    }

    // Captures the band's pending place before the move, for invalidation.
    CRectangle area = GetSeparatorRect(true);
    m_newPosition = moved;
    // Stored directly: the parent lays the layout out with it on release (or now, when immediate).
    (m_vertical ? m_fixedHeight : m_fixedWidth) = axis.Extent(moved);
    if (m_immediate) {
        m_rect = moved;
        NeedParentUpdate();
        return;
    }
    // Repaints the band's old and new pending places and its committed place.
    area.UnionWith(GetSeparatorRect(true));
    area.UnionWith(GetSeparatorRect(false));
    if (m_manager != nullptr)
        m_manager->Invalidate(area);
}

void CLinearLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    // The attribute name follows the orientation, so the other name falls through to the
    // container. A leading '-' puts the band at the leading edge, and non-numeric text gives 0,
    // which means no separator.
    if (std::wcscmp(name, m_vertical ? L"sepheight" : L"sepwidth") == 0)
        SetSeparatorSize(std::wcstol(value, nullptr, 10));
    else if (std::wcscmp(name, L"sepimm") == 0)
        SetSeparatorImmediate(std::wcscmp(value, L"true") == 0);
    else
        CContainerUI::SetAttribute(name, value);
}

bool CLinearLayoutUI::PostPaint(HDC dc, const RECT& paintArea) {
    if ((m_buttonState & StateCaptured) != 0 && !m_immediate)
        CRenderer::DrawColor(dc, GetSeparatorRect(true), 0xAA000000);
    return CContainerUI::PostPaint(dc, paintArea);
}

void* CHorizontalLayoutUI::AsInterface(const wchar_t* name) {
    // Only an exact name match returns this layout. Any other name goes to the container.
    if (name != nullptr && std::wcscmp(name, L"HorizontalLayout") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

void* CVerticalLayoutUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"VerticalLayout") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

} // namespace SkinUI
