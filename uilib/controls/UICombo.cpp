/*
 * Implements the combo box. The closed field paints the selected row: a list item as plain text,
 * and any other control by moving it into the field for the length of the paint. A press or F4
 * opens a CComboWnd drop-down, and keys and the wheel change the selection through SelectItem.
 * m_window is set only while the drop-down is open, and the window clears it through
 * OnDropDownDestroyed. Add, AddAt, RemoveAt and MoveItems keep each row's owner, each row's index
 * and m_currentSelection in step, and they release a row from an open drop-down before it leaves.
 */
#include "uilib/controls/UICombo.h"

#include "uilib/controls/ComboWnd.h"
#include "uilib/controls/ListItemStyleAttributes.h"
#include "uilib/controls/ListOwnerRows.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace SkinUI {

// m_window is cleared before Detach, so any code run during Detach that tests the pointer finds
// the combo already closed.
CComboUI::~CComboUI() {
    if (m_window != nullptr) {
        CComboWnd* window = m_window;
        m_window = nullptr;
        window->Detach();
    }
}

// The IListOwner result points at the IListOwnerUI base, which may sit at a different address from
// this under multiple inheritance. Callers must cast it back to that type, not to CComboUI.
void* CComboUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"IListOwner") == 0)
        return static_cast<IListOwnerUI*>(this);
    if (name != nullptr && std::wcscmp(name, L"Combo") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

// Fails when the base refuses activation. An already open drop-down counts as success and sends no
// second "dropdown".
bool CComboUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    if (m_window != nullptr)
        return true;
    m_window = new CComboWnd;
    if (!m_window->Open(this)) {
        // No window was made, so nothing else will delete the object.
        delete m_window;
        m_window = nullptr;
        return false;
    }
    // "dropdown" is sent only after Open succeeds, so listeners never hear of a drop-down that
    // failed to appear.
    if (m_manager != nullptr)
        m_manager->SendNotification(this, L"dropdown");
    Invalidate();
    return true;
}

// The pushed bit set by a button down is cleared only here, so the field looks pressed for as long
// as the drop-down exists.
void CComboUI::OnDropDownDestroyed() {
    m_window = nullptr;
    m_buttonState &= ~StatePushed;
    Invalidate();
}

CWideString CComboUI::GetText() const {
    // Both a selection of -1 and an index that no longer has a row give an empty string.
    CControlUI* row = m_currentSelection >= 0 ? GetItemAt(m_currentSelection) : nullptr;
    return row != nullptr ? row->GetText() : CWideString();
}

// ---- layout and painting --------------------------------------------------------------------------------------------

void CComboUI::SetRect(const RECT& rect, bool invalidate) {
    // Rows that lie in an open drop-down keep the places its body gave them.
    for (int i = 0; i < GetCount(); ++i) {
        // The rows collapse before the field gets its own rect, so a closed combo's rows take up
        // no part of the field.
        CControlUI* row = GetItemAt(i);
        if (row->GetParent() == this)
            row->SetRect(RECT{0, 0, 0, 0}, false);
    }
    // CControlUI's version, not the container's, so only the field is given a rect and the
    // children are not laid out inside it.
    CControlUI::SetRect(rect, invalidate);
}

void CComboUI::MoveBy(int dx, int dy, bool invalidate) {
    // Skips the container's MoveBy, so neither collapsed rows nor rows placed by an open drop-down
    // are shifted.
    CControlUI::MoveBy(dx, dy, invalidate);
}

void CComboUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // Clearing every button bit drops the hot, pushed and captured looks. The focused and disabled
    // bits are worked out again at paint time.
    if (!IsEnabled())
        m_buttonState = 0;
}

// With no fixed height, a default font whose tmHeight is 16 gives a height of 24. The width is
// m_fixedWidth, which may be 0.
SIZE CComboUI::MeasureSize(SIZE available) {
    if (m_fixedHeight != 0 || m_manager == nullptr)
        return CControlUI::MeasureSize(available);
    return SIZE{m_fixedWidth, m_manager->GetDefaultFontEntry()->metrics.tmHeight + 8};
}

bool CComboUI::PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    return CControlUI::PaintSelf(dc, paintArea, stopControl);
}

void CComboUI::PaintStateImage(HDC dc) {
    // Refreshing first makes the disabled and focused bits match the control's current state
    // before one of them is chosen.
    RefreshFocusAndDisabledBits(m_buttonState);
    // Only the first state that applies is tried; the normal image stands in when its image cannot be drawn.
    ImageDrawInfo* state = nullptr;
    // Disabled outranks pushed, pushed outranks hot, and hot outranks focused. A disabled, hot
    // combo tries only the disabled image and then the normal one.
    if ((m_buttonState & StateDisabled) != 0)
        state = &m_disabledImage;
    else if ((m_buttonState & StatePushed) != 0)
        state = &m_pushedImage;
    else if ((m_buttonState & StateHot) != 0)
        state = &m_hotImage;
    else if ((m_buttonState & StateFocused) != 0)
        state = &m_focusedImage;
    if (state != nullptr && DrawImage(dc, *state))
        return;
    DrawImage(dc, m_normalImage);
}

void CComboUI::PaintText(HDC dc) {
    // Hidden text, or a selection of -1, leaves the field without text.
    if (!m_showText || m_currentSelection < 0)
        return;
    CControlUI* selected = GetItemAt(m_currentSelection);
    if (selected == nullptr)
        return;
    RECT text = {m_rect.left + m_textPadding.left, m_rect.top + m_textPadding.top, m_rect.right - m_textPadding.right,
                 m_rect.bottom - m_textPadding.bottom};
    // List items are drawn with the combo's own font, colours and text style, not the row style
    // used in the drop-down.
    if (selected->AsInterface(L"IListItem") != nullptr) {
        CRenderer::DrawText(dc, m_manager, text, selected->GetText().GetData(),
                            IsEnabled() ? m_textColor : m_disabledTextColor, m_font, m_textStyle);
        return;
    }
    // Any other control stands in the field itself for the time of this paint.
    const RECT place = selected->GetRect();
    selected->SetRect(text, false);
    selected->Paint(dc, text, nullptr);
    selected->SetRect(place, false);
}

// ---- selection and input --------------------------------------------------------------------------------------------

bool CComboUI::SelectItem(int index, bool takeFocus, bool notify) {
    // Posted: the rest of this call still runs.
    if (m_closeOnSelect && m_window != nullptr)
        m_window->Close(1);
    // Reselecting the current index returns true and sends no notification; only the close request
    // above has happened.
    if (index == m_currentSelection)
        return true;
    const int previous = m_currentSelection;
    // If the previous index no longer resolves to a row, the call returns false and the selection
    // is left unchanged.
    if (previous >= 0) {
        CControlUI* control = GetItemAt(previous);
        if (control == nullptr)
            return false;
        if (auto* row = static_cast<IListItemUI*>(control->AsInterface(L"IListItem")))
            row->Select(false, notify);
        m_currentSelection = -1;
    }
    // The previous row is already deselected at this point, so SelectItem(-1) clears the selection
    // and returns false.
    if (index < 0 || GetCount() == 0)
        return false;
    // The index is clamped to the last row. With 5 rows, index 9 selects row 4.
    index = (std::min)(index, GetCount() - 1);
    CControlUI* control = GetItemAt(index);
    auto* row = static_cast<IListItemUI*>(control->AsInterface(L"IListItem"));
    // A disabled row, or one that is not a list item, returns false with the selection left at -1.
    if (!control->IsEnabled() || row == nullptr)
        return false;
    m_currentSelection = index;
    // While the drop-down is open, the focus follows the selected row even when takeFocus is
    // false.
    if (m_window != nullptr || takeFocus)
        control->SetFocus();
    (void)row->Select(true, notify);
    // The notification carries the new index in wParam and the previous one in lParam; the
    // previous one is -1 when nothing was selected.
    if (m_manager != nullptr && notify)
        m_manager->SendNotification(this, L"itemselect", static_cast<WPARAM>(m_currentSelection),
                                    static_cast<LPARAM>(previous));
    Invalidate();
    return true;
}

void CComboUI::NavigateTo(int index) {
    // Close-on-select is set back to true afterwards, whatever it was before the call.
    SetCloseOnSelect(false);
    SelectItem(index, false, true);
    SetCloseOnSelect(true);
}

void CComboUI::OnEvent(ControlEvent& event) {
    // While mouse input is off, mouse events go to the parent, or to the container base when there
    // is no parent.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CContainerUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case EventSetFocus:
    case EventKillFocus:
        Invalidate();
        break;
    // The press is consumed here and never reaches the base handler. The captured bit marks that
    // the matching button up belongs to the combo.
    case EventButtonDown:
        if (IsEnabled()) {
            Activate();
            m_buttonState |= StatePushed | StateCaptured;
        }
        return;
    case EventButtonUp:
        // Pushed stays until the drop-down is gone.
        if ((m_buttonState & StateCaptured) != 0) {
            m_buttonState &= ~StateCaptured;
            Invalidate();
        }
        return;
    // Mouse moves and context-menu events are swallowed.
    case EventMouseMove:
    case EventContextMenu:
        return;
    case EventKeyDown:
        // With keyboard input or the control disabled, the key falls through to
        // CControlUI::OnEvent.
        if (!IsKeyboardEnabled() || !IsEnabled())
            break;
        switch (event.keyChar) {
        case VK_F4:
            Activate();
            break;
        // Page Up and Page Down move by one row, the same as the arrow keys.
        case VK_UP:
        case VK_PRIOR:
            NavigateTo(FindSelectable(m_currentSelection - 1, false));
            break;
        case VK_DOWN:
        case VK_NEXT:
            NavigateTo(FindSelectable(m_currentSelection + 1, true));
            break;
        case VK_HOME:
            NavigateTo(FindSelectable(0, false));
            break;
        case VK_END:
            NavigateTo(FindSelectable(GetCount() - 1, true));
            break;
        default:
            break;
        }
        return;
    case EventScrollWheel:
        if (!IsEnabled())
            break;
        // The managers set 1 when the wheel turns towards the user. The wheel selects; it never scrolls.
        if (LOWORD(event.wParam) == 1)
            NavigateTo(FindSelectable(m_currentSelection + 1, true));
        else
            NavigateTo(FindSelectable(m_currentSelection - 1, false));
        return;
    case EventMouseEnter:
    case EventMouseLeave:
        // A leave ends here: the combo hears the next change of the hover control while the pointer is inside.
        if (TrackHot(event, m_buttonState) || event.type == EventMouseLeave)
            return;
        break;
    default:
        break;
    }
    CControlUI::OnEvent(event);
}

// ---- attributes -----------------------------------------------------------------------------------------------------

void CComboUI::SetFont(int font) {
    m_font = font;
    Invalidate();
}

void CComboUI::SetTextColor(DWORD color) {
    // Six hexadecimal digits mean an opaque colour.
    if (color != 0 && (color & 0xFF000000) == 0)
        color |= 0xFF000000;
    m_textColor = color;
    Invalidate();
}

void CComboUI::SetDisabledTextColor(DWORD color) {
    m_disabledTextColor = color;
    Invalidate();
}

void CComboUI::SetTextPadding(const RECT& padding) {
    m_textPadding = padding;
    Invalidate();
}

void CComboUI::SetShowText(bool show) {
    m_showText = show;
    Invalidate();
}

void CComboUI::SetTextRenderingHint(int hint) {
    m_textRenderingHint = hint;
    Invalidate();
}

void CComboUI::SetDropBorderSizes(const RECT& sizes) {
    m_dropBorderSizes = sizes;
    Invalidate();
}

void CComboUI::SetDropBorderColor(DWORD color) {
    // An unchanged colour returns without a repaint.
    if (color == m_dropBorderColor)
        return;
    m_dropBorderColor = color;
    Invalidate();
}

void CComboUI::SetItemTextPadding(const RECT& padding) {
    m_style.textPadding = padding;
    Invalidate();
}

void CComboUI::SetItemTextColor(DWORD color) {
    m_style.textColor = color;
    Invalidate();
}

void CComboUI::SetItemShowHtml(bool showHtml) {
    // An unchanged flag returns without a repaint.
    if (showHtml == m_style.showHtml)
        return;
    m_style.showHtml = showHtml;
    Invalidate();
}

void CComboUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value is ignored.
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    // The value is parsed as decimal, and text that is not a number gives 0.
    const auto number = [value]() { return static_cast<int>(std::wcstol(value, nullptr, 10)); };
    if (is(L"textpadding")) {
        SetTextPadding(ParseRect(value));
    } else if (is(L"align")) {
        (void)ApplyTextStyleAttribute(L"align", value, m_textStyle);
    } else if (is(L"font")) {
        SetFont(number());
    } else if (is(L"textcolor")) {
        SetTextColor(ParseColor(value));
    } else if (is(L"disabledtextcolor")) {
        SetDisabledTextColor(ParseColor(value));
    } else if (is(L"rhaa")) {
        SetTextRenderingHint(number());
    } else if (is(L"showtext")) {
        SetShowText(ParseFlag(value));
    } else if (is(L"selectedid")) {
        // Selects with a notification but without taking focus. If the layout gives this attribute
        // before the rows are added, GetCount is 0 and nothing is selected.
        SelectItem(number(), false, true);
    } else if (is(L"normalimage")) {
        SetNormalImage(CWideString(value));
    } else if (is(L"hotimage")) {
        SetHotImage(CWideString(value));
    } else if (is(L"pushedimage")) {
        SetPushedImage(CWideString(value));
    } else if (is(L"focusedimage")) {
        SetFocusedImage(CWideString(value));
    } else if (is(L"disabledimage")) {
        SetDisabledImage(CWideString(value));
    } else if (is(L"dropbox")) {
        SetDropBoxAttributeList(value);
    } else if (is(L"dropboxsize")) {
        SetDropBoxSize(ParseSize(value));
    } else if (is(L"dropbordercolor")) {
        SetDropBorderColor(ParseColor(value));
    } else if (is(L"dropbordersize")) {
        // A single number sets all four sides: "2" gives {2,2,2,2}. A value with a comma is parsed
        // as a rectangle.
        if (std::wcschr(value, L',') == nullptr)
            SetDropBorderSize(number());
        else
            SetDropBorderSizes(ParseRect(value));
    } else if (is(L"itemalign")) {
        (void)ApplyTextStyleAttribute(L"align", value, m_style.textStyle);
    } else if (is(L"vscrollbar")) {
        // The scroll-bar strings are only stored here and are read through the getters.
        m_dropVScrollBar = value;
    } else if (is(L"hscrollbar")) {
        m_dropHScrollBar = value;
    } else if (is(L"vscrollbarstyle")) {
        m_dropVScrollBarStyle = value;
    } else if (is(L"hscrollbarstyle")) {
        m_dropHScrollBarStyle = value;
    } else {
        // Other names go to the row style first. Only names it does not know reach the container.
        switch (ApplyItemStyleAttribute(name, value, m_style)) {
        case ItemStyleChange::Unknown:
            CContainerUI::SetAttribute(name, value);
            break;
        case ItemStyleChange::Stored:
            break;
        case ItemStyleChange::Repaint:
            // As the setters: of the row colours only the text colour repaints the closed field.
            if (is(L"itemtextcolor"))
                Invalidate();
            break;
        case ItemStyleChange::Relayout:
            // The text padding, or "show html" changed: the drop-down lays its rows out when it opens.
            Invalidate();
            break;
        }
    }
}

// ---- the rows -------------------------------------------------------------------------------------------------------

void CComboUI::ReleaseFromDropDown(CControlUI* row) {
    // With the drop-down closed, no row lies outside the combo, so there is nothing to release.
    if (m_window != nullptr)
        m_window->ReleaseRow(row);
}

bool CComboUI::Add(CControlUI* control) {
    if (control == nullptr)
        return false;
    // GetCount() before the append is the index the row will have once the base Add places it
    // last.
    AdoptRow(control, this, GetCount());
    return CContainerUI::Add(control);
}

bool CComboUI::AddAt(CControlUI* control, int index) {
    // The row is adopted only after the base insert succeeds. Every later row is renumbered one
    // up.
    if (!CContainerUI::AddAt(control, index))
        return false;
    AdoptRow(control, this, index);
    RenumberRows(*this, index + 1, GetCount() - 1);
    // Inserting at or before the selection shifts it. A selection of 2 with an insert at 1 becomes
    // 3.
    if (m_currentSelection >= index)
        ++m_currentSelection;
    return true;
}

bool CComboUI::Remove(CControlUI* control, bool keep) {
    // A control that is not a row gives -1 and returns false.
    const int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index, keep);
}

bool CComboUI::RemoveAt(int index, bool keep) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr)
        return false;
    // An open drop-down must not keep a row that dies here.
    ReleaseFromDropDown(control);
    // Not the container's RemoveAt, which comes back through Remove.
    if (!CContainerUI::Remove(control, keep))
        return false;
    RenumberRows(*this, index, GetCount() - 1);
    FollowRemovedRow(*this, *this, m_currentSelection, index);
    return true;
}

void CComboUI::RemoveAll() {
    // The selection is cleared first, so nothing refers to a deleted row. Each row is released
    // from an open drop-down before the base deletes it.
    m_currentSelection = -1;
    for (int i = 0; i < GetCount(); ++i)
        ReleaseFromDropDown(GetItemAt(i));
    CContainerUI::RemoveAll();
}

bool CComboUI::MoveItem(CControlUI* control, int newIndex) {
    return MoveItems(control, 1, newIndex);
}

bool CComboUI::MoveItems(CControlUI* first, int count, int newIndex) {
    // A count of 0 passes these checks and goes on to the base move.
    if (first == nullptr || count < 0 || newIndex < 0)
        return false;
    const int old = GetItemIndex(first);
    if (old < 0)
        return false;
    // Moving to the current index returns true without touching the rows.
    if (old == newIndex)
        return true;
    // The block must fit at both places. With 5 rows, old index 3 and count 3 fail because 6 is
    // greater than 5.
    if (old + count > GetCount() || newIndex + count > GetCount())
        return false;
    // The selected row is remembered by pointer, because its index may change during the move.
    CControlUI* selected = m_currentSelection >= 0 ? GetItemAt(m_currentSelection) : nullptr;
    if (!CContainerUI::MoveItems(first, count, newIndex))
        return false;
    // The renumbered span covers both places. Old 1, new 3 and count 2 renumber rows 1 to 4.
    RenumberRows(*this, (std::min)(old, newIndex), (std::max)(old, newIndex) + count - 1);
    // The selection follows its row.
    if (selected != nullptr)
        m_currentSelection = GetItemIndex(selected);
    return true;
}

} // namespace SkinUI
