/*
 * Lays out, paints, scrolls and routes input for the list body, and provides three helpers that
 * the bodies of row owners share. SetRect measures the visible rows against the columns' span,
 * stacks them top to bottom with a gap of child padding plus the grid line size, and passes the
 * needed size to UpdateScrollBars. SetScrollPos moves the header items sideways and rewrites the
 * column rectangles in the owner's ListItemStyle, which the rows read when they are laid out and
 * painted. PaintChildren numbers the rows and draws the lines before the children paint.
 */
#include "uilib/controls/UIListBody.h"

#include "uilib/controls/UIList.h"
#include "uilib/controls/UIListHeader.h"

#include <algorithm>

namespace SkinUI {

void CListBodyUI::SetScrollPos(SIZE position, bool notify) {
    const SIZE before = GetScrollPos();
    CVerticalLayoutUI::SetScrollPos(position, notify);
    // The delta is taken from the position reached after the base call, not from the request, so
    // the header moves exactly as far as the rows did. Example: from cx 40 to a reached cx 70, dx
    // is 30 and each visible non-float header item moves 30 pixels left.
    const int dx = GetScrollPos().cx - before.cx;
    if (dx == 0 || m_owner == nullptr || m_owner->GetHeader() == nullptr)
        return;
    // The header items follow the rows sideways (only sideways: the header does not scroll with the rows).
    CListHeaderUI* header = m_owner->GetHeader();
    ListItemStyle* style = m_owner->GetItemStyle();
    // columnCount is recomputed here, so only the first kMaxListColumns header items count; hidden
    // or float items keep their old rectangle in columns.
    style->columnCount = (std::min)(header->GetCount(), kMaxListColumns);
    for (int i = 0; i < style->columnCount; ++i) {
        CControlUI* item = header->GetItemAt(i);
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // Items are moved without invalidating; the single header Invalidate below repaints the
        // whole band.
        item->MoveBy(-dx, 0, false);
        style->columns[i] = item->GetRect();
    }
    header->Invalidate();
}

void CListBodyUI::SetRect(const RECT& rect, bool invalidate) {
    // Only the body's own rectangle is set; the rows are placed below instead of by the vertical
    // layout.
    CControlUI::SetRect(rect, invalidate);
    const RECT content = GetContentRect();
    const SIZE scrollPos = GetScrollPos();
    // A hidden or missing bar has range 0.
    SIZE available = {content.right - content.left + GetScrollRange().cx, content.bottom - content.top};
    // The gap between rows is the child padding plus the grid line size: padding 2 and hLineSize 1
    // leave 3 pixels between one row's bottom padding and the next row's top padding.
    int gap = GetChildPadding();
    const ListItemStyle* style = m_owner != nullptr ? m_owner->GetItemStyle() : nullptr;
    if (style != nullptr) {
        gap += style->hLineSize;
        // Every row spans the columns.
        if (style->columnCount > 0)
            available.cx = style->columns[style->columnCount - 1].right - style->columns[0].left;
    }

    // A first pass finds the widest row and counts the placed rows; the count is used for the gaps
    // below.
    int counted = 0;
    int neededWidth = 0;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* row = Child(i);
        if (!row->IsVisible() || row->IsFloat())
            continue;
        ++counted;
        int width = (std::max)(static_cast<int>(row->MeasureSize(available).cx), 0);
        // The measured width is clamped into the row's minimum and maximum width.
        width = (std::min)((std::max)(width, row->GetMinWidth()), row->GetMaxWidth());
        neededWidth = (std::max)(neededWidth, width);
    }
    // With columns, the header's width decides how far the body scrolls sideways, not the rows.
    CListHeaderUI* header = m_owner != nullptr ? m_owner->GetHeader() : nullptr;
    if (header != nullptr && header->GetCount() > 0) {
        const SIZE headerSize = header->MeasureSize(SIZE{content.right - content.left, content.bottom - content.top});
        neededWidth = (std::max)(static_cast<int>(headerSize.cx), 0);
    }

    // Rows start at the content origin minus the scroll position: scrolled down by 50, the first
    // row begins 50 pixels above the content top.
    const int x = content.left - scrollPos.cx;
    int y = content.top - scrollPos.cy;
    int neededHeight = 0;
    SIZE remaining = available;
    PlaceVisibleChildren([&](CControlUI* row, int) {
        const RECT p = row->GetPadding();
        // remaining.cy shrinks by each row's height, gap and paddings, which bounds how tall the
        // next row may measure.
        remaining.cy -= p.top;
        SIZE size = {remaining.cx - p.left - p.right, remaining.cy};
        // A fixed size caps the measure; without one, the maximum size does.
        const int widthLimit = row->GetFixedWidth() > 0 ? row->GetFixedWidth() : row->GetMaxWidth();
        const int heightLimit = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : row->GetMaxHeight();
        size.cx = (std::min)(static_cast<int>(size.cx), widthLimit);
        size.cy = (std::min)(static_cast<int>(size.cy), heightLimit);
        int height = row->MeasureSize(size).cy;
        height = (std::min)((std::max)(height, row->GetMinHeight()), row->GetMaxHeight());
        // Rows with the default maximum width fill the columns' span.
        int width = row->GetMaxWidth() != 0 ? row->GetMaxWidth() : available.cx - p.left - p.right;
        width = (std::max)(width, 0);
        // The width is capped by the space left after padding and raised to the minimum width
        // last, so the minimum width wins over both caps.
        width = (std::min)(width, static_cast<int>(size.cx));
        width = (std::max)(width, row->GetMinWidth());
        // The row ends where its bottom padding begins, so the grid line below it falls into the gap.
        row->SetRect(RECT{x + p.left, y + p.top, x + p.left + width, y + p.top + height}, false);
        y += height + gap + p.top + p.bottom;
        neededHeight += height + p.top + p.bottom;
        remaining.cy -= height + gap + p.bottom;
    });
    // Gaps lie only between rows: three rows of height 20 with no padding and a gap of 3 need 60 +
    // 2 * 3 = 66.
    if (counted > 0)
        neededHeight += (counted - 1) * gap;
    UpdateScrollBars(content, neededWidth, neededHeight);
}

void CListBodyUI::OnEvent(ControlEvent& event) {
    if (m_owner == nullptr) {
        CControlUI::OnEvent(event);
        return;
    }
    // A mouse-disabled body passes its mouse events straight to the list; every other event not
    // taken below goes there as well.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        m_owner->OnEvent(event);
        return;
    }
    // The wheel over the horizontal bar scrolls sideways.
    CScrollBarUI* bar = m_horizontalScrollBar;
    if (event.type == EventScrollWheel && bar != nullptr && bar->IsVisible() && bar->IsEnabled() &&
        ::PtInRect(&bar->GetRect(), event.point) != FALSE) {
        // A wheel code of 0 scrolls one line left and 1 one line right; any other code falls
        // through to the list.
        switch (LOWORD(event.wParam)) {
        case 0:
            m_owner->LineLeft();
            return;
        case 1:
            m_owner->LineRight();
            return;
        default:
            break;
        }
    }
    m_owner->OnEvent(event);
}

bool CListBodyUI::PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    // Numbering comes first, so every row has its draw index before it paints itself.
    NumberRowsAndDrawLines(*this, dc, paintArea, stopControl, m_owner != nullptr ? m_owner->GetItemStyle() : nullptr);
    return CVerticalLayoutUI::PaintChildren(dc, paintArea, stopControl);
}

void NumberRowsAndDrawLines(const CContainerUI& body, HDC dc, const RECT& paintArea, CControlUI* stopControl,
                            const ListItemStyle* style) {
    const RECT content = body.GetContentRect();
    RECT inner = {};
    // When the paint area misses the content rect, nothing is numbered or drawn.
    if (!::IntersectRect(&inner, &paintArea, &content))
        return;
    CClipRegion innerClip;
    CClipRegion::ClipToRect(dc, inner, innerClip);
    // style is read for the colour only past the lineSize check, and lineSize is 0 when style is
    // null.
    const int lineSize = style != nullptr ? style->hLineSize : 0;
    int drawIndex = 0;
    for (int i = 0; i < body.GetCount(); ++i) {
        CControlUI* child = body.GetItemAt(i);
        if (child == stopControl)
            break;
        if (!child->IsVisible() || child->IsFloat())
            continue;
        // Counted at every paint, whatever the paint area, so alternate colours stay where they are.
        if (auto* row = static_cast<IListItemUI*>(child->AsInterface(L"IListItem")))
            row->SetDrawIndex(drawIndex++);
        if (lineSize <= 0)
            continue;
        // The line lies in the gap below the row's bottom padding.
        const RECT rect = child->GetRect();
        const int top = rect.bottom + child->GetPadding().bottom;
        const RECT band = {rect.left, top, rect.right, top + lineSize};
        RECT cut = {};
        // A row whose line band misses the paint area has still been numbered; only its line is
        // skipped.
        if (!::IntersectRect(&cut, &band, &paintArea))
            continue;
        // The line is centred in its band: top 100 and lineSize 3 give a middle of 101.
        const int middle = top + lineSize / 2;
        CRenderer::DrawLine(dc, RECT{rect.left, middle, rect.right, middle}, lineSize,
                            body.GetAdjustedColor(style->hLineColor));
    }
}

int ScrollToShow(const CContainerUI& body, const RECT& item) {
    const RECT view = body.GetContentRect();
    // An item ending exactly at view.bottom fails this test, yet neither branch below applies, so
    // the result is still 0. Example: view 0..100 and item 90..110 give 10; item -20..0 gives -20.
    if (item.top >= view.top && item.bottom < view.bottom)
        return 0;
    int dy = 0;
    if (item.top < view.top)
        dy = item.top - view.top;
    // A row taller than the view shows its bottom.
    if (item.bottom > view.bottom)
        dy = item.bottom - view.bottom;
    return dy;
}

void ScrollBodyBy(CContainerUI& body, int dx, int dy, bool notify) {
    // The early return spares a SetScrollPos and its notification when nothing would move.
    if (dx == 0 && dy == 0)
        return;
    const SIZE position = body.GetScrollPos();
    body.SetScrollPos(SIZE{position.cx + dx, position.cy + dy}, notify);
}

} // namespace SkinUI
