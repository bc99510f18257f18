#include "uilib/core/UITileLayout.h"

#include "uilib/core/UIParse.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

// The length of count cells of size with gap between neighbours; nothing for no cells.
int Span(int count, int size, int gap) {
    return count > 0 ? count * size + (count - 1) * gap : 0;
}

// The gap that spreads count cells of size over length; never negative, and 0 for a single cell.
int SpreadGap(int length, int count, int size) {
    return count > 1 ? (std::max)((length - count * size) / (count - 1), 0) : 0;
}

} // namespace

void* CTileLayoutUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"TileLayout") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

bool CTileLayoutUI::AddAt(CControlUI* control, int index) {
    if (control == nullptr)
        return false;
    const long long cells = static_cast<long long>(m_columns) * m_rows;
    if (cells > 0 && GetCount() >= cells)
        return false;
    return CContainerUI::AddAt(control, index);
}

void CTileLayoutUI::SetItemSize(int width, int height) {
    if (m_itemSize.cx == width && m_itemSize.cy == height)
        return;
    m_itemSize = SIZE{width, height};
    NeedUpdate();
}

void CTileLayoutUI::SetColumns(int columns) {
    if (columns < 0)
        return;
    m_columns = columns;
    NeedUpdate();
}

void CTileLayoutUI::SetRows(int rows) {
    if (rows < 0)
        return;
    m_rows = rows;
    NeedUpdate();
}

void CTileLayoutUI::SetChildVPadding(int padding) {
    m_childVPadding = (std::max)(padding, 0);
    NeedUpdate();
}

void CTileLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"itemsize")) {
        const SIZE size = ParseSize(value);
        SetItemSize(size.cx, size.cy);
    } else if (is(L"columns")) {
        SetColumns(static_cast<int>(std::wcstol(value, nullptr, 10)));
    } else if (is(L"rows")) {
        SetRows(static_cast<int>(std::wcstol(value, nullptr, 10)));
    } else if (is(L"childvpadding")) {
        SetChildVPadding(static_cast<int>(std::wcstol(value, nullptr, 10)));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTileLayoutUI::SetRect(const RECT& rect, bool invalidate) {
    RECT area = {};
    if (!BeginScrollingLayout(rect, invalidate, area))
        return;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A hidden or missing bar has position and range 0, so the scrolled sizes equal the area's without bars.
    const SIZE scrollPos = GetScrollPos();
    const SIZE scrollRange = GetScrollRange();
    const int scrolledWidth = width + scrollRange.cx;
    const int scrolledHeight = height + scrollRange.cy;
    int placed = 0;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (Child(i)->IsVisible() && !Child(i)->IsFloat())
            ++placed;
    }
    const int itemWidth = m_itemSize.cx;
    const int itemHeight = m_itemSize.cy;
    int totalWidth = 0;
    int totalHeight = 0;

    if (m_rows == 0) {
        // Rows fill from left to right.
        int gapX = m_childPadding;
        int columns = 1;
        if (m_columns == 0) {
            if (width >= itemWidth) {
                // A cell of no width at all gets one column rather than a division by zero.
                columns = itemWidth + gapX > 0 ? (width + gapX) / (itemWidth + gapX) : 1;
                totalWidth = width;
                if (gapX <= 0)
                    gapX = SpreadGap(width, columns, itemWidth);
            } else {
                totalWidth = itemWidth;
            }
        } else {
            columns = m_columns;
            // The cells spread over the area when they fit it, else over the scrolled width.
            if (gapX <= 0)
                gapX = SpreadGap(width >= columns * itemWidth ? width : scrolledWidth, columns, itemWidth);
            totalWidth = Span((std::min)(columns, placed), itemWidth, gapX);
        }
        if (columns <= 1)
            gapX = 0;
        m_computedColumns = columns;
        m_computedRows = placed > 0 ? (placed - 1) / columns + 1 : 0;
        totalHeight = Span(m_computedRows, itemHeight, m_childVPadding);
        int cell = 0;
        PlaceVisibleChildren([&](CControlUI* child, int) {
            PlaceInCell(child, area.left + (itemWidth + gapX) * (cell % columns) - scrollPos.cx,
                        area.top + (itemHeight + m_childVPadding) * (cell / columns) - scrollPos.cy);
            ++cell;
        });
    } else {
        // A fixed row count fills columns from top to bottom; hidden and float children keep their cells empty.
        const int rows = m_rows;
        int gapY = m_childVPadding;
        if (gapY <= 0)
            gapY = SpreadGap(height >= rows * itemHeight ? height : scrolledHeight, rows, itemHeight);
        if (rows <= 1)
            gapY = 0;
        const int columns = m_columns > 0 ? m_columns : (m_children.GetSize() + rows - 1) / rows;
        m_computedRows = rows;
        m_computedColumns = columns;
        totalWidth = Span(columns, itemWidth, m_childPadding);
        totalHeight = height;
        int gapX = m_childPadding;
        if (gapX <= 0)
            gapX = width >= columns * itemWidth ? SpreadGap(width, columns, itemWidth) : 0;
        if (columns <= 1)
            gapX = 0;
        PlaceVisibleChildren([&](CControlUI* child, int i) {
            PlaceInCell(child, area.left + (itemWidth + gapX) * (i / rows) - scrollPos.cx,
                        area.top + (itemHeight + gapY) * (i % rows) - scrollPos.cy);
        });
    }
    UpdateScrollBars(area, totalWidth, totalHeight);
}

void CTileLayoutUI::PlaceInCell(CControlUI* child, int x, int y) {
    const RECT padding = child->GetPadding();
    const int width =
        (std::max)((std::min)(static_cast<int>(m_itemSize.cx - padding.left - padding.right), child->GetMaxWidth()), 0);
    const int height = (std::max)(
        (std::min)(static_cast<int>(m_itemSize.cy - padding.top - padding.bottom), child->GetMaxHeight()), 0);
    int left = x;
    if (m_childAlign == 1)
        left = x + (m_itemSize.cx - width) / 2;
    else if (m_childAlign == 2)
        left = x + m_itemSize.cx - width;
    int top = y;
    if (m_childVAlign == 4)
        top = y + (m_itemSize.cy - height) / 2;
    else if (m_childVAlign == 8)
        top = y + m_itemSize.cy - height;
    // The box already excludes the padding and is shrunk by it once more: layouts are drawn against this.
    child->SetRect(
        RECT{left + padding.left, top + padding.top, left + width - padding.right, top + height - padding.bottom},
        false);
}

} // namespace SkinUI
