/*
 * Implements the behaviour shared by list rows as a template over the plain control and the
 * container, so both kinds of row get it. It supplies the IListItem interface, selection that goes
 * through the owner, the state background, the column lines, and helpers that subclasses call from
 * OnEvent to handle activation, presses and the hot state. Events a row does not consume reach the
 * owner through PassToOwner. The selected and hot state live in m_selected and m_buttonState, and
 * both template instances are made at the end of the file.
 */
#include "uilib/controls/UIListRow.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

template <class Base> void* CListRowUI<Base>::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"IListItem") == 0)
        return static_cast<IListItemUI*>(this);
    return Base::AsInterface(name);
}

template <class Base> bool CListRowUI<Base>::Activate() {
    // When the base refuses activation, no "itemactivate" is sent.
    if (!CControlUI::Activate())
        return false;
    if (this->m_manager != nullptr)
        this->m_manager->SendNotification(this, L"itemactivate");
    return true;
}

template <class Base> void CListRowUI<Base>::SetVisible(bool visible) {
    Base::SetVisible(visible);
    // Hiding a selected row clears its selection and tells the owner to select -1.
    if (this->IsVisible() || !m_selected)
        return;
    m_selected = false;
    if (m_owner != nullptr)
        m_owner->SelectItem(-1, false, true);
}

template <class Base> void CListRowUI<Base>::SetEnabled(bool enabled) {
    Base::SetEnabled(enabled);
    if (!this->IsEnabled())
        m_buttonState = 0;
}

template <class Base> void CListRowUI<Base>::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && value != nullptr && std::wcscmp(name, L"selected") == 0)
        Select(ParseFlag(value), true);
    else
        Base::SetAttribute(name, value);
}

template <class Base> void CListRowUI<Base>::SetOwner(CControlUI* owner) {
    // A NULL control keeps the old owner; a control that answers NULL for "IListOwner" leaves the
    // row with none.
    if (owner != nullptr)
        m_owner = static_cast<IListOwnerUI*>(owner->AsInterface(L"IListOwner"));
}

template <class Base> bool CListRowUI<Base>::Select(bool select, bool notify) {
    // A disabled row refuses any change and reports failure.
    if (!this->IsEnabled())
        return false;
    // The same state returns at once without notifying or repainting; this is what ends the
    // owner's call back into Select.
    if (select == m_selected)
        return true;
    m_selected = select;
    // The owner deselects the previous row and comes back here, where the flag already answers.
    if (select && m_owner != nullptr)
        m_owner->SelectItem(m_index, true, notify);
    // Deselecting only clears the flag and repaints; the owner is not told.
    InvalidateRow();
    return true;
}

template <class Base> void CListRowUI<Base>::InvalidateRow() {
    if (!this->IsVisible())
        return;
    CControlUI* parent = this->GetParent();
    // Outside a container the row repaints as a whole.
    if (parent == nullptr || parent->AsInterface(L"Container") == nullptr) {
        this->Invalidate();
        return;
    }
    // A row scrolled out of the view or lying under the parent's scroll bars causes no repaint.
    const RECT view = parent->GetContentRect();
    RECT area = {};
    if (!::IntersectRect(&area, &this->m_rect, &view))
        return;
    this->InvalidateThroughAncestors(area, false);
}

template <class Base> void CListRowUI<Base>::DrawItemBk(HDC dc, const RECT& item) {
    ListItemStyle* style = Style();
    if (style == nullptr)
        return;
    const bool hot = (m_buttonState & StateHot) != 0;
    const bool disabled = !this->IsEnabled();
    const bool alternate = style->alternateBk && (m_drawIndex % 2) != 0;
    // Later checks win: disabled over selected over hot over plain, so a selected hot row takes
    // selectedBkColor; a colour of 0 paints nothing.
    DWORD color = alternate ? 0 : style->bkColor;
    if (hot)
        color = style->hotBkColor;
    if (m_selected)
        color = style->selectedBkColor;
    if (disabled)
        color = style->disabledBkColor;
    if (color != 0)
        CRenderer::DrawColor(dc, item, this->GetAdjustedColor(color));
    // The images follow the same order and the first one that draws ends the background; the row's
    // own image comes before the style's.
    if (disabled && this->DrawImage(dc, style->disabledImage))
        return;
    if (m_selected && this->DrawImage(dc, style->selectedImage))
        return;
    if (hot && this->DrawImage(dc, style->hotImage))
        return;
    if (this->DrawImage(dc, this->m_bkImage))
        return;
    if (!alternate)
        this->DrawImage(dc, style->bkImage);
}

template <class Base> void CListRowUI<Base>::DrawColumnLine(HDC dc, const ListItemStyle& style, int column) {
    // The line is centred on the column's right edge: right 200 with a 2-pixel line gives x = 199.
    const int x = style.columns[column].right - style.vLineSize / 2;
    CRenderer::DrawLine(dc, RECT{x, this->m_rect.top, x, this->m_rect.bottom}, style.vLineSize,
                        this->GetAdjustedColor(style.vLineColor));
}

template <class Base> void CListRowUI<Base>::PassToOwner(ControlEvent& event) {
    if (m_owner != nullptr)
        m_owner->OnEvent(event);
    else
        Base::OnEvent(event);
}

template <class Base> bool CListRowUI<Base>::HandleActivation(ControlEvent& event) {
    const bool doubleClick = event.type == EventDoubleClick;
    const bool enter =
        event.type == EventKeyDown && event.keyChar == VK_RETURN && this->IsKeyboardEnabled() && this->IsEnabled();
    // A double click on a disabled row is still consumed but does nothing; Enter needs an enabled
    // row.
    if (!doubleClick && !enter)
        return false;
    if (this->IsEnabled()) {
        Activate();
        InvalidateRow();
    }
    return true;
}

template <class Base> bool CListRowUI<Base>::HandlePress(ControlEvent& event) {
    switch (event.type) {
    case EventButtonDown:
    case EventRightButtonDown:
        // "itemclick" goes out before the selection, and the press is consumed also on a disabled
        // row.
        if (this->IsEnabled()) {
            if (this->m_manager != nullptr)
                this->m_manager->SendNotification(this, L"itemclick");
            Select(true, true);
            InvalidateRow();
        }
        return true;
    case EventMouseMove:
    // Moves and button ups are consumed so the owner does not get them.
    case EventButtonUp:
        return true;
    default:
        return false;
    }
}

template <class Base> bool CListRowUI<Base>::TrackHot(ControlEvent& event) {
    const bool inside = ::PtInRect(&this->m_rect, event.point) != FALSE;
    if (event.type == EventMouseEnter) {
        // Entering makes the row hot only when the pointer lies inside and the row is enabled.
        if (inside && this->IsEnabled() && (m_buttonState & StateHot) == 0) {
            m_buttonState |= StateHot;
            this->Invalidate();
        }
        return false;
    }
    if (event.type != EventMouseLeave)
        return false;
    if (inside) {
        // The pointer moved onto something inside the row: the real leave comes later, to the listeners.
        if (this->m_manager != nullptr)
            this->m_manager->AddMouseLeaveListener(this);
        return true;
    }
    // A real leave clears the hot bit and stops listening for the delayed leave.
    if (this->IsEnabled() && (m_buttonState & StateHot) != 0) {
        m_buttonState &= ~StateHot;
        this->Invalidate();
    }
    if (this->m_manager != nullptr)
        this->m_manager->RemoveMouseLeaveListener(this);
    return false;
}

// Both instances are made here, since the template's code exists only in this file.
template class CListRowUI<CControlUI>;
template class CListRowUI<CContainerUI>;

} // namespace SkinUI
