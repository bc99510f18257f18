/*
 * Implements the selectable button and its radio-group bookkeeping. An option with a group name
 * registers itself with its window manager under that name, and selecting it walks that list to
 * deselect the other members. SetWindowManager, SetGroup and the destructor keep the manager's
 * list in step with the option's manager and group name. The selection is kept twice, in
 * m_selected and in the Selected bit of m_state, and SetSelected updates both together. The
 * painting overrides use the selected colours and images while the option is selected, and
 * otherwise paint the base button as if it were never pushed.
 */
#include "uilib/core/UIOption.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

// The group list lives in the manager, so an option without one has nothing to leave.
COptionUI::~COptionUI() {
    if (!m_group.IsEmpty() && m_manager != nullptr)
        m_manager->RemoveOptionGroup(m_group.GetData(), this);
}

void* COptionUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Option") == 0)
        return this;
    return CButtonUI::AsInterface(name);
}

// In a group a click only turns the option on: clicking an already selected member returns early
// in SetSelected, so no second "selectchanged" is sent.
bool COptionUI::Activate() {
    if (!CButtonUI::Activate())
        return false;
    if (!m_group.IsEmpty())
        SetSelected(true, true);
    else
        SetSelected(!m_selected, true);
    return true;
}

void COptionUI::SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // A group lists its members by pointer: an option taken from its manager (a replaced tree waiting for deletion)
    // leaves the group there, or selecting another member later would reach it after it is gone.
    if (m_manager != nullptr && manager != m_manager && !m_group.IsEmpty())
        m_manager->RemoveOptionGroup(m_group.GetData(), this);
    CButtonUI::SetWindowManager(manager, parent, init);
    // Only an option that has just joined its group goes on to settle a preselected state against
    // the other members.
    if (!init || m_group.IsEmpty() || m_manager == nullptr || !m_manager->AddOptionGroup(m_group.GetData(), this))
        return;
    // The builder lets every option leave its group once its attributes are applied, so two options of a layout
    // that both say "selected" meet only here, in layout order: the later one stays selected, as if the layout had
    // selected them one after the other.
    if (m_selected)
        DeselectOtherMembers(false);
}

void COptionUI::DeselectOtherMembers(bool notify) {
    CPtrArray* members = m_manager->GetOptionGroup(m_group.GetData());
    if (members == nullptr)
        return;
    for (int i = 0; i < members->GetSize(); ++i) {
        auto* member = static_cast<COptionUI*>(static_cast<CControlUI*>(members->GetAt(i)));
        // The option itself is skipped, so its own selection stands. Members that are already
        // deselected return early in SetSelected and send nothing.
        if (member != this)
            member->SetSelected(false, notify);
    }
}

void COptionUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state &= StateSelected;
}

void COptionUI::SetGroup(const CWideString& group) {
    // An unchanged name does nothing, so the option does not leave the group and join it again.
    if (m_group == group.GetData())
        return;
    if (!m_group.IsEmpty() && m_manager != nullptr)
        m_manager->RemoveOptionGroup(m_group.GetData(), this);
    m_group = group;
    if (!m_group.IsEmpty() && m_manager != nullptr)
        m_manager->AddOptionGroup(m_group.GetData(), this);
}

void COptionUI::SetSelected(bool selected, bool notify) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (selected)
        m_state |= StateSelected;
    else
        m_state &= ~StateSelected;
    // Without a manager there is no group list and no one to notify, so only the repaint is asked
    // for.
    if (m_manager == nullptr) {
        Invalidate();
        return;
    }
    if (!m_group.IsEmpty()) {
        // Deselection inside a group is silent: it returns before the notification. That is why
        // only the newly selected member of a group reports the change.
        if (!selected) {
            Invalidate();
            return;
        }
        DeselectOtherMembers(notify);
    }
    if (notify)
        m_manager->SendNotification(this, L"selectchanged");
    Invalidate();
}

void COptionUI::SetSelectedImage(const CWideString& description) {
    AssignImage(m_selectedImage, description);
}

void COptionUI::SetSelectedHotImage(const CWideString& description) {
    AssignImage(m_selectedHotImage, description);
}

void COptionUI::SetForeImage(const CWideString& description) {
    AssignImage(m_optionForeImage, description);
}

void COptionUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"group"))
        SetGroup(CWideString(value));
    else if (is(L"selected"))
        SetSelected(ParseFlag(value), true);
    else if (is(L"selectedimage"))
        SetSelectedImage(CWideString(value));
    else if (is(L"selectedhotimage"))
        SetSelectedHotImage(CWideString(value));
    else if (is(L"foreimage"))
        SetForeImage(CWideString(value));
    else if (is(L"selectedbkcolor"))
        SetSelectedBkColor(ParseColor(value));
    else if (is(L"selectedtextcolor"))
        SetSelectedTextColor(ParseColor(value));
    else
        CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintBackColor(HDC dc) {
    DWORD color = StateBackColor();
    // The state colour wins and the selected colour is only a fallback; 0 means unset. For
    // example, a hot option with a hot colour paints that colour even while selected.
    if (color == 0 && m_selected)
        color = m_selectedBkColor;
    if (color != 0) {
        FillBackground(dc, color);
        return;
    }
    CControlUI::PaintBackColor(dc);
}

void COptionUI::PaintStateImage(HDC dc) {
    const bool selectedDrawn =
        IsEnabled() && m_selected &&
        (((m_state & StateHot) != 0 && DrawImage(dc, m_selectedHotImage)) || DrawImage(dc, m_selectedImage));
    if (!selectedDrawn) {
        // An option never shows the pushed look.
        const UINT pushed = m_state & StatePushed;
        m_state &= ~StatePushed;
        CButtonUI::PaintStateImage(dc);
        m_state |= pushed;
    }
    DrawImage(dc, m_optionForeImage);
}

void COptionUI::PaintText(HDC dc) {
    if (!IsEnabled() || !m_selected) {
        const UINT pushed = m_state & StatePushed;
        m_state &= ~StatePushed;
        CButtonUI::PaintText(dc);
        m_state |= pushed;
        return;
    }
    // Colour chain: selected text colour, else the normal text colour, else the manager's default
    // font colour.
    DWORD color = m_selectedTextColor != 0 ? m_selectedTextColor : m_textColor;
    if (color == 0 && m_manager != nullptr)
        color = m_manager->GetDefaultFontColor();
    if (m_disabledTextColor == 0 && m_manager != nullptr)
        m_disabledTextColor = m_manager->GetDefaultDisabledColor();
    // The colours are resolved before this check, so the disabled-colour default is cached even
    // when there is no text to draw.
    if (m_text.IsEmpty())
        return;
    const RECT rect = GetTextRect();
    if (m_effect)
        DrawEffectTextSolid(dc, rect, color, m_text, m_textStyle);
    else
        DrawPlainText(dc, rect, color);
}

void* CCheckBoxUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"CheckBox") == 0)
        return this;
    return COptionUI::AsInterface(name);
}

} // namespace SkinUI
