#pragma once
// What the control factory and the dialog builder take from the extended controls library: its part of the
// factory table and the two things a layout's tree nodes need beyond the base control's operations. The tree view
// and the tree node are otherwise reached through AsInterface ("TreeView", "TreeNode") and IContainerUI::Add.

#include "uilib/core/UIContainer.h"

namespace SkinUI {

// A new extended control for a layout tag (any letter case), made with its default constructor; NULL for a tag
// that is not an extended control's.
CControlUI* CreateExtendedControl(const wchar_t* tag);

// A new tree node without a parent node, for a "TreeNode" element.
CControlUI* CreateTreeNode();

// The child list of the row layout of the tree node that node (a control answering AsInterface ("TreeNode")) is:
// where ordinary controls declared inside a "TreeNode" element go. NULL when there is none.
IContainerUI* GetTreeNodeRow(CControlUI* node);

} // namespace SkinUI
