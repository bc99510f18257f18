#include "uilib/controls/UITreeNode.h"

#include "uilib/controls/UITreeView.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIOption.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CTreeNodeUI* AsTreeNode(CControlUI* control) {
    return control != nullptr ? static_cast<CTreeNodeUI*>(control->AsInterface(L"TreeNode")) : nullptr;
}

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parent)
    : m_rowLayout(new CHorizontalLayoutUI), m_folderButton(new CCheckBoxUI), m_dottedLine(new CLabelUI),
      m_checkBox(new CCheckBoxUI), m_itemButton(new COptionUI) {
    SetFixedHeight(18);
    SetFixedWidth(250);
    m_folderButton->SetFixedWidth(GetFixedHeight());
    m_dottedLine->SetFixedWidth(2);
    m_checkBox->SetFixedWidth(GetFixedHeight());
    m_itemButton->SetAttribute(L"align", L"left");
    m_dottedLine->SetVisible(false);
    m_checkBox->SetVisible(false);
    // Presses on the text reach the row, which selects itself.
    m_itemButton->SetMouseEnabled(false);
    if (parent != nullptr) {
        m_dottedLine->SetVisible(parent->IsVisible());
        m_dottedLine->SetFixedWidth(parent->m_dottedLine->GetFixedWidth() + kIndentStep);
        m_parentNode = parent;
    }
    (void)m_rowLayout->Add(m_dottedLine);
    (void)m_rowLayout->Add(m_folderButton);
    (void)m_rowLayout->Add(m_checkBox);
    (void)m_rowLayout->Add(m_itemButton);
    (void)CContainerUI::AddAt(m_rowLayout, m_children.GetSize());
}

CTreeNodeUI::~CTreeNodeUI() {
    // The list is emptied first, so that children dying now do not look for themselves in it.
    const CPtrArray children(m_childNodes);
    m_childNodes.Empty();
    for (int i = 0; i < children.GetSize(); ++i) {
        auto* child = static_cast<CTreeNodeUI*>(children[i]);
        child->m_parentNode = nullptr;
        // A detached child has no other owner; an attached one is a row of the body.
        if (child->m_treeView == nullptr)
            child->DeleteSelf();
    }
    LeaveParentNode();
}

void* CTreeNodeUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"TreeNode") == 0)
        return this;
    return CListContainerElementUI::AsInterface(name);
}

void CTreeNodeUI::OnEvent(ControlEvent& event) {
    const bool passedOn = !IsMouseEnabled() && IsMouseEvent(event.type);
    CListContainerElementUI::OnEvent(event);
    if (passedOn)
        return;
    switch (event.type) {
    case EventDoubleClick:
        if (IsEnabled()) {
            if (m_manager != nullptr)
                m_manager->SendNotification(this, L"itemdbclick");
            InvalidateRow();
        }
        return;
    case EventMouseEnter:
        if (!IsEnabled())
            m_itemButton->SetTextColor(m_itemButton->GetDisabledTextColor());
        else if (IsSelected() && m_selectedItemHotTextColor != 0)
            m_itemButton->SetTextColor(m_selectedItemHotTextColor);
        else
            m_itemButton->SetTextColor(m_itemHotTextColor);
        return;
    case EventMouseLeave:
        if (!IsEnabled())
            m_itemButton->SetTextColor(m_itemButton->GetDisabledTextColor());
        else if (!IsSelected())
            m_itemButton->SetTextColor(m_itemTextColor);
        else if (m_selectedItemTextColor != 0)
            m_itemButton->SetTextColor(m_selectedItemTextColor);
        return;
    default:
        return;
    }
}

void CTreeNodeUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"text"))
        m_itemButton->SetText(value);
    else if (is(L"horizattr"))
        m_rowLayout->SetAttributeList(value);
    else if (is(L"dotlineattr"))
        m_dottedLine->SetAttributeList(value);
    else if (is(L"folderattr"))
        m_folderButton->SetAttributeList(value);
    else if (is(L"checkboxattr"))
        m_checkBox->SetAttributeList(value);
    else if (is(L"itemattr"))
        m_itemButton->SetAttributeList(value);
    else if (!ApplyItemTextColorAttribute(*this, name, value))
        CListContainerElementUI::SetAttribute(name, value);
}

bool CTreeNodeUI::Add(CControlUI* control) {
    if (AsTreeNode(control) != nullptr)
        return AppendChildNode(control);
    // The container's own insertion: its Add would come back to this node's AddAt, which takes nodes only.
    return CContainerUI::AddAt(control, m_children.GetSize());
}

bool CTreeNodeUI::AppendChildNode(CControlUI* control) {
    return AddAt(control, GetChildNodeCount());
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
    CTreeNodeUI* child = AsTreeNode(control);
    if (child == nullptr)
        return false;
    // The child at index is displaced and its rows follow the new child's; without one the new rows go right
    // after the last row of this node's subtree as it is before the child joins.
    CTreeNodeUI* anchor = GetChildNode(index);
    CTreeNodeUI* lastRow = HasChildNodes() ? GetChildNode(GetChildNodeCount() - 1)->GetLastDescendant() : this;
    const bool listed = anchor != nullptr ? m_childNodes.InsertAt(index, child) : m_childNodes.Add(child);
    if (!listed)
        return false;
    PrepareChildNode(child);
    if (m_treeView == nullptr)
        return true;
    const bool inserted = anchor != nullptr ? m_treeView->InsertNodeBefore(child, anchor)
                                            : m_treeView->InsertNodeAt(child, lastRow->GetRowIndex() + 1) >= 0;
    // A child whose rows the tree view refused is no child: keeping it listed would leave a node that is no row
    // among the rows' children, and nobody would own it.
    if (!inserted)
        child->DetachSubtree();
    return inserted;
}

CTreeNodeUI* CTreeNodeUI::PrepareChildNode(CTreeNodeUI* child) {
    child->m_parentNode = this;
    child->m_dottedLine->SetVisible(true);
    child->m_dottedLine->SetFixedWidth(m_dottedLine->GetFixedWidth() + kIndentStep);
    child->m_itemButton->SetGroup(m_itemButton->GetGroup());
    child->m_treeView = m_treeView;
    // A subtree built before it was hung here moves down with it.
    for (int i = 0; i < child->GetChildNodeCount(); ++i)
        child->PrepareChildNode(child->GetChildNode(i));
    return child;
}

CTreeNodeUI* CTreeNodeUI::GetLastDescendant() {
    return HasChildNodes() ? GetChildNode(GetChildNodeCount() - 1)->GetLastDescendant() : this;
}

int CTreeNodeUI::GetRowIndex() const {
    return m_treeView != nullptr ? m_treeView->GetItemIndex(const_cast<CTreeNodeUI*>(this)) : -1;
}

void CTreeNodeUI::ForgetTreeView() {
    m_treeView = nullptr;
    for (int i = 0; i < GetChildNodeCount(); ++i)
        GetChildNode(i)->ForgetTreeView();
}

void CTreeNodeUI::LeaveParentNode() {
    if (m_parentNode == nullptr)
        return;
    const int index = m_parentNode->m_childNodes.Find(this);
    if (index >= 0)
        (void)m_parentNode->m_childNodes.Remove(index);
    m_parentNode = nullptr;
}

void CTreeNodeUI::DetachSubtree() {
    // The children stay listed: the detached node owns them from now on.
    ForgetTreeView();
    LeaveParentNode();
}

bool CTreeNodeUI::Select(bool select, bool notify) {
    const bool result = CListContainerElementUI::Select(select, notify);
    m_itemButton->SetTextColor(IsSelected() ? m_selectedItemTextColor : m_itemTextColor);
    return result;
}

void CTreeNodeUI::ShowFolderButton(bool show) {
    m_folderButton->SetVisible(show);
}

void CTreeNodeUI::ShowCheckBox(bool show) {
    m_checkBox->SetVisible(show);
}

void CTreeNodeUI::SetItemTextColor(DWORD color) {
    m_itemTextColor = color;
    m_itemButton->SetTextColor(color);
}

void CTreeNodeUI::SetItemHotTextColor(DWORD color) {
    m_itemHotTextColor = color;
    InvalidateRow();
}

void CTreeNodeUI::SetSelectedItemTextColor(DWORD color) {
    m_selectedItemTextColor = color;
    InvalidateRow();
}

void CTreeNodeUI::SetSelectedItemHotTextColor(DWORD color) {
    m_selectedItemHotTextColor = color;
    InvalidateRow();
}

} // namespace SkinUI
