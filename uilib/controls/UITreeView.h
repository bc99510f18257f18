#pragma once
// The tree view: a list whose rows are tree nodes, the whole tree flattened into the rows in depth-first order.
// It watches every node it shows through delegates: a node's folder button collapses and expands the node's
// subtree, its check box checks the subtree, and a double click on the node toggles the folder button.

#include "uilib/controls/UIList.h"
#include "uilib/controls/UITreeNode.h"
#include "uilib/core/UIInterfaces.h"

namespace SkinUI {

class CTreeViewUI : public CListUI, public INotifyUI {
public:
    // Hides the list header: a tree shows none unless its attributes ask for it.
    CTreeViewUI();

    const wchar_t* GetTypeName() const override { return L"TreeView"; }
    // "TreeView" is the tree view.
    void* AsInterface(const wchar_t* name) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The tree view hears its nodes through delegates, not as a window listener.
    void OnNotify(ControlNotification&) override {}

    // "selectchanged" of a node's check box checks or unchecks the node's subtree. Always true.
    virtual bool OnCheckBoxNotify(void* notification);
    // "selectchanged" of a node's folder button hides (selected) or shows the node's subtree. Always true.
    virtual bool OnFolderButtonNotify(void* notification);
    // "itemdbclick" of a node toggles its folder button: true; false for every other type.
    virtual bool OnNodeNotify(void* notification);
    // Gives every check box below node (below every top-level node for NULL) the state, with notification.
    virtual bool CheckSubtree(bool checked, CTreeNodeUI* node);
    // Shows or hides the nodes below node (below every top-level node, and those, for NULL), descending only into
    // expanded nodes: collapsed subtrees stay hidden.
    virtual void ShowSubtree(bool shown, CTreeNodeUI* node);
    virtual void ShowFolderButtons(bool show);
    virtual bool AreFolderButtonsShown() const { return m_showFolderButtons; }
    virtual void ShowCheckBoxes(bool show);
    virtual bool AreCheckBoxesShown() const { return m_showCheckBoxes; }
    // Every row's minimum width (0 too); rows added later take it when it is not 0.
    virtual void SetItemMinWidth(unsigned width);
    virtual unsigned GetItemMinWidth() const { return m_itemMinWidth; }
    // The colours go to the rows there are now; rows added later keep their own.
    virtual void SetItemTextColor(DWORD color);
    virtual void SetItemHotTextColor(DWORD color);
    virtual void SetSelectedItemTextColor(DWORD color);
    virtual void SetSelectedItemHotTextColor(DWORD color);

    // Tree nodes only: the node becomes the last row and its subtree follows it.
    bool Add(CControlUI* control) override;
    // Tree nodes only, as InsertNodeAt.
    bool AddAt(CControlUI* control, int index) override;
    // A node leaves with the rows of its whole subtree and its parent's child list: destroyed together, or, with
    // keep, kept together as a detached subtree that can be added again.
    bool Remove(CControlUI* control, bool keep = false) override;
    bool RemoveAt(int index, bool keep = false) override;

    // Inserts the node's rows and those of its subtree from row index on (index equal to the row count appends);
    // the row index after the last inserted row, or -1.
    int InsertNodeAt(CControlUI* node, int index);
    // Inserts the node's rows before anchor's row; false when anchor is no row of this tree view.
    bool InsertNodeBefore(CControlUI* node, CTreeNodeUI* anchor);

private:
    // The delegates, the show flags and the minimum width that every row takes when it joins.
    void PrepareRow(CTreeNodeUI* node);
    // Calls apply(node) for every row.
    template <class Apply> void ForEachRow(Apply&& apply) const;
    // Takes the rows of node's descendants out of the body, keeping the nodes.
    void RemoveDescendantRows(CTreeNodeUI* node);

    unsigned m_itemMinWidth = 0;
    bool m_showFolderButtons = true;
    bool m_showCheckBoxes = false;
};

} // namespace SkinUI
