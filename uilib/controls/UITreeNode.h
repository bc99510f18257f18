#pragma once
// A row of a tree view: a list container row that builds its own content, one horizontal row holding the
// indentation (the dotted line), the folder button, the check box and the item button that shows the text, and
// that keeps the list of its child nodes. The tree view flattens the tree into its rows in depth-first order; a
// node's depth shows only as the width of its dotted line.

#include "uilib/controls/UIListContainerElement.h"
#include "uilib/core/PtrArray.h"
#include "uilib/core/UIParse.h"

#include <cwchar>

namespace SkinUI {

class CCheckBoxUI;
class CHorizontalLayoutUI;
class CLabelUI;
class COptionUI;
class CTreeViewUI;

class CTreeNodeUI : public CListContainerElementUI {
public:
    // Builds the row; with a parent node the row is indented one level below it (the parent does not list it).
    explicit CTreeNodeUI(CTreeNodeUI* parent = nullptr);
    // Leaves its parent's child list. A detached node (no tree view) owns the child nodes it collected and deletes
    // the detached ones; the rows of an attached node belong to the tree view's body.
    ~CTreeNodeUI() override;

    const wchar_t* GetTypeName() const override { return L"TreeNode"; }
    // "TreeNode" is the node.
    void* AsInterface(const wchar_t* name) override;
    // The row's events, then "itemdbclick" on a double click and the item button's hot text colours.
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // A tree node becomes a child node (its rows go into the tree view at once when this node is attached); any
    // other control joins the node's container children beside the row layout.
    bool Add(CControlUI* control) override;
    // Tree nodes only: inserted before the child node at index, or appended when there is none at index.
    bool AddAt(CControlUI* control, int index) override;
    // The row's selection, then the item button takes the selected or the normal item text colour.
    bool Select(bool select = true, bool notify = true) override;

    bool HasChildNodes() const { return !m_childNodes.IsEmpty(); }
    int GetChildNodeCount() const { return m_childNodes.GetSize(); }
    // NULL out of range.
    CTreeNodeUI* GetChildNode(int index) const { return static_cast<CTreeNodeUI*>(m_childNodes.GetAt(index)); }
    CPtrArray GetChildNodes() const { return m_childNodes; }
    // Appends a tree node to the child nodes; false, with nothing recorded, for other controls or when the tree
    // view refuses its rows.
    bool AppendChildNode(CControlUI* control);
    // Makes child one level deeper than this node (its subtree follows), records this node as its parent, puts
    // its item button into this node's item-button group and gives it this node's tree view.
    CTreeNodeUI* PrepareChildNode(CTreeNodeUI* child);
    // The last node of this node's subtree in depth-first order (the node itself without children).
    CTreeNodeUI* GetLastDescendant();
    // This node's row in its tree view, -1 without one.
    int GetRowIndex() const;
    CTreeNodeUI* GetParentNode() const { return m_parentNode; }
    CTreeViewUI* GetTreeView() const { return m_treeView; }
    void SetTreeView(CTreeViewUI* treeView) { m_treeView = treeView; }
    // Forgets the tree view in the whole subtree and leaves the parent's child list: the node and its descendants
    // are no rows any more.
    void DetachSubtree();

    void ShowFolderButton(bool show);
    void ShowCheckBox(bool show);
    // Given to the item button at once.
    void SetItemTextColor(DWORD color);
    DWORD GetItemTextColor() const { return m_itemTextColor; }
    void SetItemHotTextColor(DWORD color);
    DWORD GetItemHotTextColor() const { return m_itemHotTextColor; }
    void SetSelectedItemTextColor(DWORD color);
    DWORD GetSelectedItemTextColor() const { return m_selectedItemTextColor; }
    void SetSelectedItemHotTextColor(DWORD color);
    DWORD GetSelectedItemHotTextColor() const { return m_selectedItemHotTextColor; }

    // The parts of the row; they are destroyed with the node.
    CHorizontalLayoutUI* GetRowLayout() const { return m_rowLayout; }
    // Selected means collapsed.
    CCheckBoxUI* GetFolderButton() const { return m_folderButton; }
    // Its fixed width is the indentation.
    CLabelUI* GetDottedLine() const { return m_dottedLine; }
    CCheckBoxUI* GetCheckBox() const { return m_checkBox; }
    COptionUI* GetItemButton() const { return m_itemButton; }

private:
    // One level of indentation, in pixels.
    static constexpr int kIndentStep = 16;

    void ForgetTreeView();
    void LeaveParentNode();

    DWORD m_itemTextColor = 0;
    DWORD m_itemHotTextColor = 0;
    DWORD m_selectedItemTextColor = 0;
    DWORD m_selectedItemHotTextColor = 0;
    // Not owned.
    CTreeViewUI* m_treeView = nullptr;
    // The node's first container child; the four parts are its children.
    CHorizontalLayoutUI* m_rowLayout;
    CCheckBoxUI* m_folderButton;
    CLabelUI* m_dottedLine;
    CCheckBoxUI* m_checkBox;
    COptionUI* m_itemButton;
    // Not owned.
    CTreeNodeUI* m_parentNode = nullptr;
    // CTreeNodeUI pointers in order; owned only while they are detached.
    CPtrArray m_childNodes;
};

// The node that control is (through AsInterface ("TreeNode")), or NULL.
CTreeNodeUI* AsTreeNode(CControlUI* control);

// The four item text colours, which a node and a tree view take under the same names and setters; false for any
// other attribute.
template <class Target> bool ApplyItemTextColorAttribute(Target& target, const wchar_t* name, const wchar_t* value) {
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"itemtextcolor"))
        target.SetItemTextColor(ParseColor(value));
    else if (is(L"itemhottextcolor"))
        target.SetItemHotTextColor(ParseColor(value));
    else if (is(L"selitemtextcolor"))
        target.SetSelectedItemTextColor(ParseColor(value));
    else if (is(L"selitemhottextcolor"))
        target.SetSelectedItemHotTextColor(ParseColor(value));
    else
        return false;
    return true;
}

} // namespace SkinUI
