#include "uilib/controls/UITreeView.h"

#include "uilib/controls/UIListHeader.h"
#include "uilib/core/UIOption.h"

#include <cstdlib>
#include <cwchar>

namespace SkinUI {

namespace {

bool IsSelectChanged(void* notification) {
    return static_cast<ControlNotification*>(notification)->type == L"selectchanged";
}

// The node whose row holds the part that sent the notification (part, row layout, node).
CTreeNodeUI* NodeOfPart(void* notification) {
    CControlUI* part = static_cast<ControlNotification*>(notification)->sender;
    CControlUI* row = part != nullptr ? part->GetParent() : nullptr;
    return row != nullptr ? AsTreeNode(row->GetParent()) : nullptr;
}

} // namespace

CTreeViewUI::CTreeViewUI() {
    GetHeader()->SetVisible(false);
}

void* CTreeViewUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"TreeView") == 0)
        return this;
    return CListUI::AsInterface(name);
}

void CTreeViewUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    // The colours go to the nodes' item buttons; the list's row style keeps its own text colours.
    if (is(L"visiblefolderbtn"))
        ShowFolderButtons(std::wcscmp(value, L"true") == 0);
    else if (is(L"visiblecheckbtn"))
        ShowCheckBoxes(std::wcscmp(value, L"true") == 0);
    else if (is(L"itemminwidth"))
        SetItemMinWidth(static_cast<unsigned>(std::wcstoul(value, nullptr, 10)));
    else if (!ApplyItemTextColorAttribute(*this, name, value))
        CListUI::SetAttribute(name, value);
}

// ---- what the nodes report ------------------------------------------------------------------------------------------

bool CTreeViewUI::OnCheckBoxNotify(void* notification) {
    if (!IsSelectChanged(notification))
        return true;
    if (CTreeNodeUI* node = NodeOfPart(notification))
        CheckSubtree(node->GetCheckBox()->IsChecked(), node);
    return true;
}

bool CTreeViewUI::OnFolderButtonNotify(void* notification) {
    if (!IsSelectChanged(notification))
        return true;
    if (CTreeNodeUI* node = NodeOfPart(notification))
        ShowSubtree(!node->GetFolderButton()->IsChecked(), node);
    return true;
}

bool CTreeViewUI::OnNodeNotify(void* notification) {
    if (!(static_cast<ControlNotification*>(notification)->type == L"itemdbclick"))
        return false;
    CTreeNodeUI* node = AsTreeNode(static_cast<ControlNotification*>(notification)->sender);
    if (node == nullptr)
        return true;
    COptionUI* folder = node->GetFolderButton();
    // With a window manager the folder button's "selectchanged" already showed or hid the subtree.
    folder->SetSelected(!folder->IsSelected(), true);
    ShowSubtree(!folder->IsSelected(), node);
    return true;
}

// ---- checking and expanding -----------------------------------------------------------------------------------------

namespace {

// Calls visit(child) for each child node of node, or for every row of tree when node is NULL: from the top, also the
// rows below a collapsed node are reached.
template <class Visit> void ForEachChildOf(const CTreeViewUI& tree, CTreeNodeUI* node, Visit&& visit) {
    if (node != nullptr) {
        // Visiting may send notifications whose listeners change the list: walk a copy.
        const CPtrArray children = node->GetChildNodes();
        for (int i = 0; i < children.GetSize(); ++i)
            visit(static_cast<CTreeNodeUI*>(children[i]));
        return;
    }
    for (int i = 0; i < tree.GetCount(); ++i) {
        if (CTreeNodeUI* row = AsTreeNode(tree.GetItemAt(i)))
            visit(row);
    }
}

} // namespace

bool CTreeViewUI::CheckSubtree(bool checked, CTreeNodeUI* node) {
    // Each check box that changes reports "selectchanged", which checks its own subtree at once; the walk below
    // then finds nothing left to change there.
    ForEachChildOf(*this, node, [this, checked](CTreeNodeUI* child) {
        child->GetCheckBox()->SetSelected(checked, true);
        if (child->HasChildNodes())
            CheckSubtree(checked, child);
    });
    return true;
}

void CTreeViewUI::ShowSubtree(bool shown, CTreeNodeUI* node) {
    ForEachChildOf(*this, node, [this, shown](CTreeNodeUI* child) {
        child->SetVisible(shown);
        // The rows below a collapsed child stay as they are: hidden.
        if (child->HasChildNodes() && !child->GetFolderButton()->IsSelected())
            ShowSubtree(shown, child);
    });
}

// ---- settings applied to every row ----------------------------------------------------------------------------------

template <class Apply> void CTreeViewUI::ForEachRow(Apply&& apply) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (CTreeNodeUI* node = AsTreeNode(GetItemAt(i)))
            apply(node);
    }
}

void CTreeViewUI::ShowFolderButtons(bool show) {
    m_showFolderButtons = show;
    ForEachRow([show](CTreeNodeUI* node) { node->ShowFolderButton(show); });
}

void CTreeViewUI::ShowCheckBoxes(bool show) {
    m_showCheckBoxes = show;
    ForEachRow([show](CTreeNodeUI* node) { node->ShowCheckBox(show); });
}

void CTreeViewUI::SetItemMinWidth(unsigned width) {
    m_itemMinWidth = width;
    ForEachRow([width](CTreeNodeUI* node) { node->SetMinWidth(static_cast<int>(width)); });
    Invalidate();
}

void CTreeViewUI::SetItemTextColor(DWORD color) {
    ForEachRow([color](CTreeNodeUI* node) { node->SetItemTextColor(color); });
}

void CTreeViewUI::SetItemHotTextColor(DWORD color) {
    ForEachRow([color](CTreeNodeUI* node) { node->SetItemHotTextColor(color); });
}

void CTreeViewUI::SetSelectedItemTextColor(DWORD color) {
    ForEachRow([color](CTreeNodeUI* node) { node->SetSelectedItemTextColor(color); });
}

void CTreeViewUI::SetSelectedItemHotTextColor(DWORD color) {
    ForEachRow([color](CTreeNodeUI* node) { node->SetSelectedItemHotTextColor(color); });
}

// ---- rows -----------------------------------------------------------------------------------------------------------

void CTreeViewUI::PrepareRow(CTreeNodeUI* node) {
    // A list holds each delegate once, so a node that joins again is not heard twice.
    (void)node->NotifyListeners.Add(MakeDelegate(this, &CTreeViewUI::OnNodeNotify));
    (void)node->GetFolderButton()->NotifyListeners.Add(MakeDelegate(this, &CTreeViewUI::OnFolderButtonNotify));
    (void)node->GetCheckBox()->NotifyListeners.Add(MakeDelegate(this, &CTreeViewUI::OnCheckBoxNotify));
    node->ShowFolderButton(m_showFolderButtons);
    node->ShowCheckBox(m_showCheckBoxes);
    if (m_itemMinWidth != 0)
        node->SetMinWidth(static_cast<int>(m_itemMinWidth));
}

bool CTreeViewUI::Add(CControlUI* control) {
    CTreeNodeUI* node = AsTreeNode(control);
    if (node == nullptr)
        return false;
    PrepareRow(node);
    if (!CListUI::Add(node))
        return false;
    for (int i = 0; i < node->GetChildNodeCount(); ++i)
        (void)Add(node->GetChildNode(i));
    node->SetTreeView(this);
    return true;
}

bool CTreeViewUI::AddAt(CControlUI* control, int index) {
    return AsTreeNode(control) != nullptr && InsertNodeAt(control, index) >= 0;
}

int CTreeViewUI::InsertNodeAt(CControlUI* control, int index) {
    CTreeNodeUI* node = AsTreeNode(control);
    if (node == nullptr || index < 0 || index > GetCount())
        return -1;
    PrepareRow(node);
    if (!CListUI::AddAt(node, index))
        return -1;
    node->SetTreeView(this);
    int next = index + 1;
    for (int i = 0; i < node->GetChildNodeCount(); ++i) {
        next = InsertNodeAt(node->GetChildNode(i), next);
        if (next < 0)
            return -1;
    }
    return next;
}

bool CTreeViewUI::InsertNodeBefore(CControlUI* node, CTreeNodeUI* anchor) {
    const int index = anchor != nullptr ? GetItemIndex(anchor) : -1;
    return index >= 0 && InsertNodeAt(node, index) >= 0;
}

void CTreeViewUI::RemoveDescendantRows(CTreeNodeUI* node) {
    for (int i = 0; i < node->GetChildNodeCount(); ++i) {
        CTreeNodeUI* child = node->GetChildNode(i);
        RemoveDescendantRows(child);
        (void)CListUI::Remove(child, true);
    }
}

bool CTreeViewUI::Remove(CControlUI* control, bool keep) {
    if (control == nullptr)
        return false;
    CTreeNodeUI* node = AsTreeNode(control);
    if (node == nullptr)
        return CListUI::Remove(control, keep);
    if (GetItemIndex(node) < 0)
        return false;
    // The subtree leaves as one piece: the descendants stay the node's children, and a node that is destroyed
    // takes them along.
    RemoveDescendantRows(node);
    node->DetachSubtree();
    return CListUI::Remove(node, keep);
}

bool CTreeViewUI::RemoveAt(int index, bool keep) {
    CControlUI* row = GetItemAt(index);
    return row != nullptr && Remove(row, keep);
}

} // namespace SkinUI
