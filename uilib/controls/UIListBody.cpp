#include "uilib/controls/UIListBody.h"

#include "uilib/controls/UIList.h"
#include "uilib/controls/UIListHeader.h"

#include <algorithm>

namespace SkinUI {

void CListBodyUI::SetScrollPos(SIZE position, bool notify) {
    const SIZE before = GetScrollPos();
    CVerticalLayoutUI::SetScrollPos(position, notify);
    const int dx = GetScrollPos().cx - before.cx;
    if (dx == 0 || m_owner == nullptr || m_owner->GetHeader() == nullptr)
        return;
    // The header items follow the rows sideways (only sideways: the header does not scroll with the rows).
    CListHeaderUI* header = m_owner->GetHeader();
    ListItemStyle* style = m_owner->GetItemStyle();
    style->columnCount = (std::min)(header->GetCount(), kMaxListColumns);
    for (int i = 0; i < style->columnCount; ++i) {
        CControlUI* item = header->GetItemAt(i);
        if (!item->IsVisible() || item->IsFloat())
            continue;
        item->MoveBy(-dx, 0, false);
        style->columns[i] = item->GetRect();
    }
    header->Invalidate();
}

void CListBodyUI::SetRect(const RECT& rect, bool invalidate) {
    CControlUI::SetRect(rect, invalidate);
    const RECT content = GetContentRect();
    const SIZE scrollPos = GetScrollPos();
    // A hidden or missing bar has range 0.
    SIZE available = {content.right - content.left + GetScrollRange().cx, content.bottom - content.top};
    int gap = GetChildPadding();
    const ListItemStyle* style = m_owner != nullptr ? m_owner->GetItemStyle() : nullptr;
    if (style != nullptr) {
        gap += style->hLineSize;
        // Every row spans the columns.
        if (style->columnCount > 0)
            available.cx = style->columns[style->columnCount - 1].right - style->columns[0].left;
    }

    int counted = 0;
    int neededWidth = 0;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* row = Child(i);
        if (!row->IsVisible() || row->IsFloat())
            continue;
        ++counted;
        int width = (std::max)(static_cast<int>(row->MeasureSize(available).cx), 0);
        width = (std::min)((std::max)(width, row->GetMinWidth()), row->GetMaxWidth());
        neededWidth = (std::max)(neededWidth, width);
    }
    // With columns, the header's width decides how far the body scrolls sideways, not the rows.
    CListHeaderUI* header = m_owner != nullptr ? m_owner->GetHeader() : nullptr;
    if (header != nullptr && header->GetCount() > 0) {
        const SIZE headerSize = header->MeasureSize(SIZE{content.right - content.left, content.bottom - content.top});
        neededWidth = (std::max)(static_cast<int>(headerSize.cx), 0);
    }

    const int x = content.left - scrollPos.cx;
    int y = content.top - scrollPos.cy;
    int neededHeight = 0;
    SIZE remaining = available;
    PlaceVisibleChildren([&](CControlUI* row, int) {
        const RECT p = row->GetPadding();
        remaining.cy -= p.top;
        SIZE size = {remaining.cx - p.left - p.right, remaining.cy};
        const int widthLimit = row->GetFixedWidth() > 0 ? row->GetFixedWidth() : row->GetMaxWidth();
        const int heightLimit = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : row->GetMaxHeight();
        size.cx = (std::min)(static_cast<int>(size.cx), widthLimit);
        size.cy = (std::min)(static_cast<int>(size.cy), heightLimit);
        int height = row->MeasureSize(size).cy;
        height = (std::min)((std::max)(height, row->GetMinHeight()), row->GetMaxHeight());
        // Rows with the default maximum width fill the columns' span.
        int width = row->GetMaxWidth() != 0 ? row->GetMaxWidth() : available.cx - p.left - p.right;
        width = (std::max)(width, 0);
        width = (std::min)(width, static_cast<int>(size.cx));
        width = (std::max)(width, row->GetMinWidth());
        // The row ends where its bottom padding begins, so the grid line below it falls into the gap.
        row->SetRect(RECT{x + p.left, y + p.top, x + p.left + width, y + p.top + height}, false);
        y += height + gap + p.top + p.bottom;
        neededHeight += height + p.top + p.bottom;
        remaining.cy -= height + gap + p.bottom;
    });
    if (counted > 0)
        neededHeight += (counted - 1) * gap;
    UpdateScrollBars(content, neededWidth, neededHeight);
}

void CListBodyUI::OnEvent(ControlEvent& event) {
    if (m_owner == nullptr) {
        CControlUI::OnEvent(event);
        return;
    }
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        m_owner->OnEvent(event);
        return;
    }
    // The wheel over the horizontal bar scrolls sideways.
    CScrollBarUI* bar = m_horizontalScrollBar;
    if (event.type == EventScrollWheel && bar != nullptr && bar->IsVisible() && bar->IsEnabled() &&
        ::PtInRect(&bar->GetRect(), event.point) != FALSE) {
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

void CListBodyUI::PaintRowLine(HDC dc, const RECT& paintArea, const CControlUI& row, int size, DWORD color) const {
    const RECT rect = row.GetRect();
    const RECT padding = row.GetPadding();
    const RECT band = {rect.left, rect.bottom + padding.bottom, rect.right, rect.bottom + padding.bottom + size};
    RECT cut = {};
    if (!::IntersectRect(&cut, &band, &paintArea))
        return;
    const int middle = band.top + size / 2;
    CRenderer::DrawLine(dc, RECT{rect.left, middle, rect.right, middle}, size, GetAdjustedColor(color));
}

bool CListBodyUI::PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    const RECT content = GetContentRect();
    RECT inner = {};
    if (::IntersectRect(&inner, &paintArea, &content)) {
        const ListItemStyle* style = m_owner != nullptr ? m_owner->GetItemStyle() : nullptr;
        CClipRegion innerClip;
        CClipRegion::ClipToRect(dc, inner, innerClip);
        int drawIndex = 0;
        for (int i = 0; i < m_children.GetSize(); ++i) {
            CControlUI* child = Child(i);
            if (child == stopControl)
                break;
            if (!child->IsVisible() || child->IsFloat())
                continue;
            // Counted at every paint, whatever the paint area, so alternate colours stay where they are.
            if (auto* row = static_cast<IListItemUI*>(child->AsInterface(L"IListItem")))
                row->SetDrawIndex(drawIndex++);
            if (style != nullptr && style->hLineSize > 0)
                PaintRowLine(dc, paintArea, *child, style->hLineSize, style->hLineColor);
        }
    }
    return CVerticalLayoutUI::PaintChildren(dc, paintArea, stopControl);
}

} // namespace SkinUI
