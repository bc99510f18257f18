/*
 * Implements the container rows. CListContainerElementUI answers its own interface name before the
 * shared row template, tries activation, press and hot tracking in that order and passes all else
 * to its owner, takes its height from the owner's item height when none is fixed, and expands only
 * through the owner's ExpandItem. CListHBoxElementUI places its children into the column
 * rectangles held in the owner's ListItemStyle and draws the lines between the columns over its
 * state background.
 */
#include "uilib/controls/UIListContainerElement.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

void* CListContainerElementUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ListContainerElement") == 0)
        return this;
    return CListRowUI<CContainerUI>::AsInterface(name);
}

void CListContainerElementUI::OnEvent(ControlEvent& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    // The first handler that takes the event stops the others, so an event taken as a press is
    // never also used for the hot state.
    if (HandleActivation(event) || HandlePress(event) || TrackHot(event))
        return;
    PassToOwner(event);
}

void CListContainerElementUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && value != nullptr && std::wcscmp(name, L"expandable") == 0)
        SetExpandable(ParseFlag(value));
    else
        CListRowUI<CContainerUI>::SetAttribute(name, value);
}

SIZE CListContainerElementUI::MeasureSize(SIZE) {
    int height = m_fixedHeight;
    // Example: no fixed height and an item height of 24 give (fixed width, 24); without a style
    // the height is 0.
    if (height == 0) {
        const ListItemStyle* style = Style();
        height = style != nullptr ? style->itemHeight : 0;
    }
    return SIZE{m_fixedWidth, height};
}

bool CListContainerElementUI::PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    DrawItemBk(dc, m_rect);
    return CContainerUI::PaintSelf(dc, paintArea, stopControl);
}

bool CListContainerElementUI::Expand(bool expand) {
    if (m_owner == nullptr)
        return false;
    // Asking for the current state returns true at once; a row that is not expandable only records
    // the state, and an expandable one sends its notification only after the owner accepts.
    if (expand == m_expanded)
        return true;
    m_expanded = expand;
    if (!m_expandable)
        return true;
    if (!m_owner->ExpandItem(m_index, expand))
        return false;
    if (m_manager != nullptr)
        m_manager->SendNotification(this, expand ? L"itemexpand" : L"itemcollapse");
    return true;
}

void* CListHBoxElementUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ListHBoxElement") == 0)
        return this;
    return CListContainerElementUI::AsInterface(name);
}

void CListHBoxElementUI::SetRect(const RECT& rect, bool invalidate) {
    if (m_owner == nullptr) {
        CContainerUI::SetRect(rect, invalidate);
        return;
    }
    // Only the row's own rectangle is set; the container layout is bypassed so that the children
    // can be placed by column.
    CControlUI::SetRect(rect, invalidate);
    const ListItemStyle* style = Style();
    if (style == nullptr)
        return;
    const RECT& r = m_rect;
    int column = 0;
    PlaceVisibleChildren([&](CControlUI* child, int) {
        const RECT p = child->GetPadding();
        // Without columns, each child fills the whole row less its padding.
        if (style->columnCount <= 0) {
            child->SetRect(RECT{r.left + p.left, r.top + p.top, r.right - p.right, r.bottom - p.bottom}, false);
            return;
        }
        // Children beyond the columns stay where they are.
        if (column >= style->columnCount)
            return;
        const RECT& cell = style->columns[column];
        LONG right = cell.right - p.right;
        // Every column except the last gives up vLineSize on its right for the column line: a
        // column 0..100 with no padding and vLineSize 1 gives the child 0..99.
        if (style->vLineSize > 0 && column != style->columnCount - 1)
            right -= style->vLineSize;
        child->SetRect(RECT{cell.left + p.left, r.top + p.top, right, r.bottom - p.bottom}, false);
        // column counts only the children that were placed, so skipped children take no column.
        ++column;
    });
}

bool CListHBoxElementUI::PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    const ListItemStyle* style = Style();
    // Without a style nothing is drawn, not even the children.
    if (style == nullptr)
        return true;
    DrawItemBk(dc, m_rect);
    if (style->vLineSize > 0) {
        // Lines are drawn between columns only, columnCount - 1 of them.
        for (int i = 0; i < style->columnCount - 1; ++i)
            DrawColumnLine(dc, *style, i);
    }
    return CContainerUI::PaintSelf(dc, paintArea, stopControl);
}

} // namespace SkinUI
