/*
 * Implements the list as a vertical layout with two children: a header at index 0 and a body after
 * it that holds the rows. Adds, removes and moves are routed by the kind of control. Headers go to
 * the layout, header items go to the header, and everything else goes to the body; row indexes are
 * renumbered, and m_currentSelection and m_expandedIndex are shifted so they keep naming the same
 * rows. Layout copies the header items' rectangles into m_style.columns for the rows. Scroll and
 * padding calls go to the body, except scroll queries during the list's own layout pass.
 */
#include "uilib/controls/UIList.h"

#include "uilib/controls/ListItemStyleAttributes.h"
#include "uilib/controls/ListOwnerRows.h"
#include "uilib/controls/UIListBody.h"
#include "uilib/controls/UIListHeader.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

// Adding m_header takes the header branch of the routing with nothing to replace, since the
// control is m_header itself.
CListUI::CListUI() : m_body(new CListBodyUI(this)), m_header(new CListHeaderUI) {
    // The header goes through the routing, which makes it child 0; the body is a plain child after it (AddAt of
    // the container itself: its Add would come back to the routing).
    (void)Add(m_header);
    (void)CVerticalLayoutUI::AddAt(m_body, 1);
}

void* CListUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"List") == 0)
        return this;
    if (name != nullptr && std::wcscmp(name, L"IList") == 0)
        return static_cast<IListUI*>(this);
    if (name != nullptr && std::wcscmp(name, L"IListOwner") == 0)
        return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::AsInterface(name);
}

// ---- layout ---------------------------------------------------------------------------------------------------------

void CListUI::UpdateColumnCount() {
    // Header items past kMaxListColumns get no column rectangle.
    m_style.columnCount = (std::min)(m_header->GetCount(), kMaxListColumns);
}

void CListUI::UpdateColumns(const RECT& band, bool placeHeader) {
    UpdateColumnCount();
    // A hidden header still gives the columns: its items are shown for the horizontal layout and hidden again.
    const bool hidden = !m_header->IsVisible();
    if (hidden) {
        for (int i = m_header->GetCount() - 1; i >= 0; --i)
            m_header->GetItemAt(i)->SetInheritedVisible(true);
    }
    // Placing the header with a zero-height band lays its items out across the band. A hidden
    // header is placed even when placeHeader is false.
    if (hidden || placeHeader)
        m_header->SetRect(RECT{band.left, 0, band.right, 0}, false);
    // The body's horizontal scroll offset shifts each column left: with offset 30, a column at 0
    // to 100 becomes -30 to 70.
    const int offset = m_body->GetScrollPos().cx;
    for (int i = 0; i < m_style.columnCount; ++i) {
        CControlUI* item = m_header->GetItemAt(i);
        // Hidden and floating header items leave m_style.columns at their index as it was.
        if (!item->IsVisible() || item->IsFloat())
            continue;
        if (offset > 0) {
            RECT shifted = item->GetRect();
            shifted.left -= offset;
            shifted.right -= offset;
            item->SetRect(shifted, false);
        }
        m_style.columns[i] = item->GetRect();
    }
    if (hidden) {
        for (int i = 0; i < m_header->GetCount(); ++i)
            m_header->GetItemAt(i)->SetInheritedVisible(false);
        // What the list passes down, so that showing the header later makes it visible again.
        m_header->SetInheritedVisible(IsVisible());
    }
}

void CListUI::SetRect(const RECT& rect, bool invalidate) {
    // A new size starts the body from the top (height) or the left edge (width).
    SIZE position = m_body->GetScrollPos();
    const SIZE old = position;
    // GetWidth and GetHeight still give the current size here, because the new rect is applied
    // only by the layout call below.
    if (rect.right - rect.left != GetWidth())
        position.cx = 0;
    if (rect.bottom - rect.top != GetHeight())
        position.cy = 0;
    // The position is set without notification, and only when a coordinate actually changed.
    if (position.cx != old.cx || position.cy != old.cy)
        m_body->SetScrollPos(position, false);

    // The columns first, so that the body lays its rows out across them.
    UpdateColumns(RECT{rect.left + m_inset.left, 0, rect.right - m_inset.right, 0}, true);
    // While this flag is set, GetScrollPos and GetScrollRange answer with the layout's own scroll
    // state instead of the body's, for the layout pass below.
    m_ownLayoutPass = true;
    CVerticalLayoutUI::SetRect(rect, invalidate);
    m_ownLayoutPass = false;
    // The vertical layout placed the header items again (unscrolled).
    UpdateColumns(RECT{m_rect.left + m_inset.left, 0, m_rect.right - m_inset.right, 0}, false);
}

void CListUI::MoveBy(int dx, int dy, bool invalidate) {
    CContainerUI::MoveBy(dx, dy, invalidate);
    // A hidden header is moved as well, keeping the rectangles its items give the columns in step
    // with the list.
    if (!m_header->IsVisible())
        m_header->MoveBy(dx, dy, false);
}

// ---- input ----------------------------------------------------------------------------------------------------------

bool CListUI::SelectFrom(int index, bool forward) {
    // The row that FindSelectable returns is selected with focus taken and notification sent.
    return SelectItem(FindSelectable(index, forward), true, true);
}

void CListUI::OnEvent(ControlEvent& event) {
    // With mouse input disabled, mouse events go to the parent, or to the base handler when there
    // is none; the list handles none of them itself.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CVerticalLayoutUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case EventSetFocus:
        // Focus events only set the flag and are not passed on to the layout.
        m_focused = true;
        return;
    case EventKillFocus:
        m_focused = false;
        return;
    case EventKeyDown:
        if (!IsKeyboardEnabled() || !IsEnabled())
            break;
        // Every key down is consumed, also one that matches no row.
        switch (event.keyChar) {
        case VK_UP:
            // With nothing selected (-1), VK_DOWN starts the search at row 0.
            SelectFrom(m_currentSelection - 1, false);
            break;
        case VK_DOWN:
            SelectFrom(m_currentSelection + 1, true);
            break;
        case VK_PRIOR:
            PageUp();
            break;
        case VK_NEXT:
            PageDown();
            break;
        case VK_HOME:
            SelectFrom(0, false);
            break;
        case VK_END:
            SelectFrom(GetCount() - 1, true);
            break;
        case VK_RETURN:
            // Enter activates the selected row; with nothing selected the key is still consumed.
            if (m_currentSelection != -1) {
                if (CControlUI* row = GetItemAt(m_currentSelection))
                    row->Activate();
            }
            break;
        default:
            break;
        }
        return;
    case EventScrollWheel:
        if (!IsEnabled())
            break;
        // The manager sets 0 when the wheel turns away from the user, 1 when it turns towards the user.
        switch (LOWORD(event.wParam)) {
        // Depending on scrollselect, each wheel turn either moves the selection one row or scrolls
        // one line; other wParam values fall through to the layout.
        case 0:
            if (m_scrollSelect)
                SelectFrom(m_currentSelection - 1, false);
            else
                LineUp();
            return;
        case 1:
            if (m_scrollSelect)
                SelectFrom(m_currentSelection + 1, true);
            else
                LineDown();
            return;
        default:
            break;
        }
        break;
    default:
        break;
    }
    CVerticalLayoutUI::OnEvent(event);
}

// ---- attributes -----------------------------------------------------------------------------------------------------

void CListUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"header")) {
        // Any value except "false" or "hidden" shows the header.
        m_header->SetVisible(std::wcscmp(value, L"false") != 0 && std::wcscmp(value, L"hidden") != 0);
        return;
    }
    if (is(L"headerbkimage")) {
        m_header->SetBkImage(CWideString(value));
        return;
    }
    if (is(L"scrollselect")) {
        m_scrollSelect = ParseFlag(value);
        return;
    }
    if (is(L"multiexpanding")) {
        m_style.multiExpanding = ParseFlag(value);
        return;
    }
    // "itemalign", "itemvalign", "itemendellipsis" and "itemmultiline" are the text-style keys behind "item"; the
    // rows read the bits at their next measure and paint.
    if (std::wcsncmp(name, L"item", 4) == 0 && ApplyTextStyleAttribute(name + 4, value, m_style.textStyle))
        return;
    // A key that starts with "item" was first tried without that prefix as a text-style key, so
    // "itemalign" is applied as "align". Other keys go to the shared item-style table. Its answer
    // decides whether nothing more, a repaint or a new layout follows, and unknown keys go to the
    // layout.
    switch (ApplyItemStyleAttribute(name, value, m_style)) {
    case ItemStyleChange::Unknown:
        CVerticalLayoutUI::SetAttribute(name, value);
        break;
    case ItemStyleChange::Stored:
        break;
    case ItemStyleChange::Repaint:
        Invalidate();
        break;
    case ItemStyleChange::Relayout:
        NeedUpdate();
        break;
    }
}

// ---- forwarded to the body ------------------------------------------------------------------------------------------

int CListUI::GetChildPadding() const {
    return m_body->GetChildPadding();
}

void CListUI::SetChildPadding(int padding) {
    m_body->SetChildPadding(padding);
}

SIZE CListUI::GetScrollPos() const {
    // During the list's own SetRect, the vertical layout positions header and body by its own
    // scroll state; at all other times callers see the body's.
    return m_ownLayoutPass ? CVerticalLayoutUI::GetScrollPos() : m_body->GetScrollPos();
}

SIZE CListUI::GetScrollRange() const {
    return m_ownLayoutPass ? CVerticalLayoutUI::GetScrollRange() : m_body->GetScrollRange();
}

// Setting always goes to the body, even during the list's own layout pass.
void CListUI::SetScrollPos(SIZE position, bool notify) {
    m_body->SetScrollPos(position, notify);
}

void CListUI::LineUp() {
    m_body->LineUp();
}

void CListUI::LineDown() {
    m_body->LineDown();
}

void CListUI::PageUp() {
    m_body->PageUp();
}

void CListUI::PageDown() {
    m_body->PageDown();
}

void CListUI::ScrollToTop() {
    m_body->ScrollToTop();
}

void CListUI::ScrollToBottom() {
    m_body->ScrollToBottom();
}

void CListUI::LineLeft() {
    m_body->LineLeft();
}

void CListUI::LineRight() {
    m_body->LineRight();
}

void CListUI::PageLeft() {
    m_body->PageLeft();
}

void CListUI::PageRight() {
    m_body->PageRight();
}

void CListUI::ScrollToLeft() {
    m_body->ScrollToLeft();
}

void CListUI::ScrollToRight() {
    m_body->ScrollToRight();
}

void CListUI::EnableScrollBar(bool vertical, bool horizontal) {
    m_body->EnableScrollBar(vertical, horizontal);
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const {
    return m_body->GetVerticalScrollBar();
}

CScrollBarUI* CListUI::GetHorizontalScrollBar() const {
    return m_body->GetHorizontalScrollBar();
}

// ---- the row routing ------------------------------------------------------------------------------------------------

bool CListUI::IsHeader(CControlUI* control) const {
    // Headers are recognized by interface, so any control that answers "ListHeader" counts as one.
    return control->AsInterface(L"ListHeader") != nullptr;
}

bool CListUI::IsHeaderItem(CControlUI* control) const {
    // Header items are matched by a substring of the type name, so any type name containing
    // "ListHeaderItem" is routed to the header.
    return std::wcsstr(control->GetTypeName(), L"ListHeaderItem") != nullptr;
}

IListItemUI* CListUI::RowAt(int index) const {
    CControlUI* row = GetItemAt(index);
    // Gives null for an index out of range or for a row that does not answer "IListItem".
    return row != nullptr ? static_cast<IListItemUI*>(row->AsInterface(L"IListItem")) : nullptr;
}

CControlUI* CListUI::GetItemAt(int index) const {
    return m_body->GetItemAt(index);
}

int CListUI::GetCount() const {
    return m_body->GetCount();
}

int CListUI::GetItemIndex(CControlUI* control) const {
    // A header gives its index among the list's own children, a header item its column index, and
    // anything else its row index in the body.
    if (control == nullptr)
        return -1;
    if (IsHeader(control))
        return CVerticalLayoutUI::GetItemIndex(control);
    if (IsHeaderItem(control))
        return m_header->GetItemIndex(control);
    return m_body->GetItemIndex(control);
}

bool CListUI::Add(CControlUI* control) {
    if (control == nullptr)
        return false;
    if (IsHeader(control)) {
        // Inserted first: an empty header in use is replaced only by one that really became a child.
        const bool replaces = control != m_header && m_header->GetCount() == 0;
        if (!CVerticalLayoutUI::AddAt(control, 0))
            return false;
        if (replaces) {
            CListHeaderUI* old = m_header;
            // m_header is switched before the old header leaves, so the routing already sees the
            // new one.
            m_header = static_cast<CListHeaderUI*>(control->AsInterface(L"ListHeader"));
            (void)CVerticalLayoutUI::Remove(old, false);
        }
        UpdateColumnCount();
        return true;
    }
    if (IsHeaderItem(control)) {
        const bool added = m_header->Add(control);
        UpdateColumnCount();
        // A hidden header asks for no layout itself, but the rows must take the new columns.
        NeedUpdate();
        return added;
    }
    // AdoptRow runs before the body's Add, with the index the row will get: with 5 rows, the new
    // row is adopted as index 5.
    AdoptRow(control, this, GetCount());
    return m_body->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
    // A header ignores index and always goes to position 0 through Add.
    if (control == nullptr || IsHeader(control))
        return Add(control);
    if (IsHeaderItem(control)) {
        const bool added = m_header->AddAt(control, index);
        UpdateColumnCount();
        NeedUpdate();
        return added;
    }
    if (!m_body->AddAt(control, index))
        return false;
    AdoptRow(control, this, index);
    // Only the rows after the insert point are renumbered: inserting at 2 into 5 rows renumbers
    // rows 3 to 5.
    RenumberRows(*this, index + 1, GetCount() - 1);
    // The same rows stay selected and expanded.
    if (m_currentSelection >= index)
        ++m_currentSelection;
    if (m_expandedIndex >= index)
        ++m_expandedIndex;
    return true;
}

bool CListUI::Remove(CControlUI* control, bool keep) {
    // m_header itself cannot be removed this way.
    if (control == nullptr || control == m_header)
        return false;
    if (IsHeader(control))
        return CVerticalLayoutUI::Remove(control, keep);
    if (IsHeaderItem(control))
        return m_header->Remove(control, keep);
    const int index = m_body->GetItemIndex(control);
    // A control that is not in the body gives -1, and the call returns false.
    return index >= 0 && RemoveRowAt(index, keep);
}

bool CListUI::RemoveAt(int index, bool keep) {
    return RemoveRowAt(index, keep);
}

bool CListUI::RemoveRowAt(int index, bool keep) {
    if (!m_body->RemoveAt(index, keep))
        return false;
    // Removing row 2 of 6 leaves 5 rows, and rows 2 to 4 are renumbered.
    RenumberRows(*this, index, GetCount() - 1);
    // An index that pointed at the removed row must not name its successor.
    if (m_expandedIndex == index)
        m_expandedIndex = -1;
    else if (m_expandedIndex > index)
        --m_expandedIndex;
    FollowRemovedRow(*this, *this, m_currentSelection, index);
    return true;
}

void CListUI::RemoveAll() {
    // Selection and expansion are cleared before the rows go.
    m_currentSelection = -1;
    m_expandedIndex = -1;
    m_body->RemoveAll();
}

bool CListUI::MoveItem(CControlUI* control, int newIndex) {
    if (control == nullptr)
        return false;
    if (IsHeader(control))
        return CVerticalLayoutUI::MoveItem(control, newIndex);
    if (IsHeaderItem(control))
        return m_header->MoveItem(control, newIndex);
    return MoveItems(control, 1, newIndex);
}

bool CListUI::MoveItems(CControlUI* first, int count, int newIndex) {
    if (first == nullptr || count < 0 || newIndex < 0)
        return false;
    if (IsHeader(first))
        return CVerticalLayoutUI::MoveItems(first, count, newIndex);
    if (IsHeaderItem(first))
        return m_header->MoveItems(first, count, newIndex);
    const int old = m_body->GetItemIndex(first);
    if (old < 0)
        return false;
    // Moving to the same position succeeds without touching anything.
    if (old == newIndex)
        return true;
    // Both the block and its destination must fit: with 5 rows, moving 2 rows from 3 to 4 fails
    // because 4+2 is more than 5.
    if (old + count > GetCount() || newIndex + count > GetCount())
        return false;
    // The selected and the expanded row keep their state wherever they go.
    IListItemUI* selected = m_currentSelection >= 0 ? RowAt(m_currentSelection) : nullptr;
    IListItemUI* expanded = m_expandedIndex >= 0 ? RowAt(m_expandedIndex) : nullptr;
    if (!m_body->MoveItems(first, count, newIndex))
        return false;
    // The span touched by the move is renumbered: moving 2 rows from 1 to 3 renumbers rows 1 to 5.
    RenumberRows(*this, (std::min)(old, newIndex), (std::max)(old, newIndex) + count);
    if (selected != nullptr)
        m_currentSelection = selected->GetIndex();
    if (expanded != nullptr)
        m_expandedIndex = expanded->GetIndex();
    return true;
}

// ---- selection, expansion and scrolling -----------------------------------------------------------------------------

bool CListUI::SelectItem(int index, bool takeFocus, bool notify) {
    // Selecting the current index again succeeds at once without notifying. An index below 0
    // clears the selection and returns false.
    if (index == m_currentSelection)
        return true;
    const int previous = m_currentSelection;
    if (previous >= 0) {
        if (IListItemUI* row = RowAt(previous))
            row->Select(false, notify);
        // The old selection is cleared before the new one is checked, so any failure below leaves
        // nothing selected.
        m_currentSelection = -1;
    }
    if (index < 0)
        return false;
    CControlUI* control = GetItemAt(index);
    IListItemUI* row = RowAt(index);
    // Only a visible, enabled IListItem row can be selected.
    if (row == nullptr || !control->IsVisible() || !control->IsEnabled())
        return false;
    m_currentSelection = index;
    // The index is set before Select and reset to -1 when the row refuses.
    if (!row->Select(true, notify)) {
        m_currentSelection = -1;
        return false;
    }
    EnsureVisible(m_currentSelection);
    if (takeFocus)
        control->SetFocus();
    // "itemselect" carries the new index in wParam and the previous one, -1 if none, in lParam.
    if (m_manager != nullptr && notify)
        m_manager->SendNotification(this, L"itemselect", static_cast<WPARAM>(m_currentSelection),
                                    static_cast<LPARAM>(previous));
    return true;
}

bool CListUI::ExpandItem(int index, bool expand) {
    // Without multiexpanding, the expanded row is collapsed first, even when expand is false or
    // the new row then fails.
    if (m_expandedIndex >= 0 && !m_style.multiExpanding) {
        const int expanded = m_expandedIndex;
        m_expandedIndex = -1;
        if (IListItemUI* row = RowAt(expanded))
            row->Expand(false);
    }
    if (expand) {
        CControlUI* control = GetItemAt(index);
        IListItemUI* row = RowAt(index);
        if (row == nullptr || !control->IsVisible())
            return false;
        m_expandedIndex = index;
        if (!row->Expand(true)) {
            m_expandedIndex = -1;
            return false;
        }
    }
    // A plain collapse also returns true and asks for a new layout.
    NeedUpdate();
    return true;
}

void CListUI::EnsureVisible(int index) {
    // Nothing scrolls while no row is selected, whatever index is passed.
    if (m_currentSelection < 0)
        return;
    // Only a vertical scroll is made, by the amount ScrollToShow gives for the row's rectangle.
    if (CControlUI* row = GetItemAt(index))
        ScrollBy(0, ScrollToShow(*m_body, row->GetRect()));
}

void CListUI::ScrollBy(int dx, int dy, bool notify) {
    ScrollBodyBy(*m_body, dx, dy, notify);
}

} // namespace SkinUI
