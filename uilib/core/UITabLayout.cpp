/*
 * Keeps a single selected page among the container's children. Adding, removing and moving
 * children adjust m_selected so it keeps naming the same page, with -1 when none is selected.
 * SelectItem shows one page, hides the rest and reports the switch. Layout sizes only the selected
 * page to the inset area.
 */
#include "uilib/core/UITabLayout.h"

#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

void* CTabLayoutUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"TabLayout") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index))
        return false;
    // Only a visible page added while nothing is selected becomes the selection; every later page
    // is hidden, even a visible one.
    if (m_selected == -1 && control->IsVisible()) {
        m_selected = GetItemIndex(control);
        return true;
    }
    control->SetVisible(false);
    // The selected page has moved one place on.
    if (m_selected != -1 && index <= m_selected)
        ++m_selected;
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool keep) {
    if (control == nullptr)
        return false;
    // The index is read before removal, while the child is still in the list.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control, keep))
        return false;
    if (index == m_selected) {
        // The new selection is page 0, made without a notification; an empty layout goes back to
        // -1.
        if (GetCount() > 0) {
            m_selected = 0;
            GetItemAt(0)->SetVisible(true);
        } else {
            m_selected = -1;
        }
        NeedParentUpdate();
    } else if (index < m_selected) {
        --m_selected;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    m_selected = -1;
    CContainerUI::RemoveAll();
    NeedParentUpdate();
}

bool CTabLayoutUI::MoveItems(CControlUI* first, int count, int newIndex) {
    // The selected page is kept by pointer so its index can be found again after the move.
    CControlUI* selected = GetItemAt(m_selected);
    if (!CContainerUI::MoveItems(first, count, newIndex))
        return false;
    if (selected != nullptr)
        m_selected = GetItemIndex(selected);
    return true;
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount())
        return false;
    if (index == m_selected)
        return true;
    const int old = m_selected;
    m_selected = index;
    // Only the new page is shown and focused; every other page is hidden.
    for (int i = 0; i < GetCount(); ++i) {
        if (i == index) {
            GetItemAt(i)->SetVisible(true);
            GetItemAt(i)->SetFocus();
        } else {
            GetItemAt(i)->SetVisible(false);
        }
    }
    NeedParentUpdate();
    Invalidate();
    if (m_manager != nullptr) {
        // With the layout pass pending, the manager moves the focus on from the new page at the next paint.
        m_manager->FocusNextTabStop(true);
        if (notify)
            m_manager->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

void CTabLayoutUI::SetRect(const RECT& rect, bool invalidate) {
    ResetScrollRangesOnResize(rect);
    CControlUI::SetRect(rect, invalidate);
    // Pages cover the whole area less the inset; the tab layout does not scroll.
    const RECT area = {m_rect.left + m_inset.left, m_rect.top + m_inset.top, m_rect.right - m_inset.right,
                       m_rect.bottom - m_inset.bottom};
    // Only the selected page is placed. Its padding is taken off first, and a measured size of 0
    // on an axis means it fills that axis.
    PlaceVisibleChildren([&](CControlUI* child, int i) {
        if (i != m_selected)
            return;
        const RECT padding = child->GetPadding();
        const RECT page = {area.left + padding.left, area.top + padding.top, area.right - padding.right,
                           area.bottom - padding.bottom};
        const SIZE measured = child->MeasureSize(SIZE{page.right - page.left, page.bottom - page.top});
        // A page 300 wide that measures 0 gets width 300, then is clamped to its minimum and
        // maximum width.
        int width = measured.cx != 0 ? measured.cx : (std::max)(static_cast<int>(page.right - page.left), 0);
        width = (std::min)((std::max)(width, child->GetMinWidth()), child->GetMaxWidth());
        int height = measured.cy != 0 ? measured.cy : (std::max)(static_cast<int>(page.bottom - page.top), 0);
        height = (std::min)((std::max)(height, child->GetMinHeight()), child->GetMaxHeight());
        child->SetRect(RECT{page.left, page.top, page.left + width, page.top + height}, false);
    });
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (std::wcscmp(name, L"selectedid") == 0)
        (void)SelectItem(static_cast<int>(std::wcstol(value, nullptr, 10)), true);
    CContainerUI::SetAttribute(name, value);
}

} // namespace SkinUI
