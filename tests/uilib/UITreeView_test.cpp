#include "uilib/controls/UITreeView.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/controls/UIListHeader.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIOption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A node that counts the live nodes of its kind.
class CountedNode : public CTreeNodeUI {
public:
    explicit CountedNode(const wchar_t* text) {
        SetAttribute(L"text", text);
        ++alive;
    }
    ~CountedNode() override { --alive; }
    static int alive;
};
int CountedNode::alive = 0;

std::wstring TextOf(CControlUI* row) {
    auto* node = AsTreeNode(row);
    return node != nullptr ? std::wstring(node->GetItemButton()->GetText().GetData()) : L"?";
}

// Declared first in a fixture, it checks last that no node outlived the window.
struct NoNodeLeft {
    ~NoNodeLeft() { EXPECT_EQ(0, CountedNode::alive); }
};

// A tree view over a hidden 300 x 400 window; rows are named by their text.
struct Tree {
    Tree() : window(300, 400), view(new CTreeViewUI) { window.Place(view, RECT{0, 0, 300, 400}); }

    // The texts of the rows in order; hidden rows in brackets.
    std::wstring Rows() const {
        std::wstring rows;
        for (int i = 0; i < view->GetCount(); ++i) {
            CControlUI* row = view->GetItemAt(i);
            const std::wstring text = TextOf(row);
            rows += (rows.empty() ? L"" : L" ") + (row->IsVisible() ? text : L"(" + text + L")");
        }
        return rows;
    }
    CTreeNodeUI* Row(int index) const { return AsTreeNode(view->GetItemAt(index)); }
    // A left click (or double click) at the middle of a part of the window.
    void Click(CControlUI* part, UINT message = WM_LBUTTONDOWN) {
        const RECT r = part->GetRect();
        const LPARAM point = ClientPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        window.Send(message, MK_LBUTTON, point);
        window.Send(WM_LBUTTONUP, 0, point);
    }
    // The notifications seen so far but the focus changes, "type:sender text" for nodes and their parts, then
    // forgets them. A notification reaches the window after the tree view's delegates, so the ones that a
    // delegate causes come first.
    std::vector<std::wstring> Take() {
        std::vector<std::wstring> seen;
        for (const SeenNotification& n : window.listener.seen) {
            if (n.type == L"setfocus" || n.type == L"killfocus")
                continue;
            CTreeNodeUI* node = AsTreeNode(n.sender);
            if (node == nullptr && n.sender != nullptr && n.sender->GetParent() != nullptr)
                node = AsTreeNode(n.sender->GetParent()->GetParent());
            seen.push_back(n.type + L":" + (node != nullptr ? TextOf(node) : L"-"));
        }
        window.listener.seen.clear();
        return seen;
    }

    NoNodeLeft noNodeLeft;
    WindowTree window;
    CTreeViewUI* view;
};

// a { b { d }, c } built before it joins the tree view.
CountedNode* SmallTree(CountedNode*& b, CountedNode*& c, CountedNode*& d) {
    auto* a = new CountedNode(L"a");
    b = new CountedNode(L"b");
    c = new CountedNode(L"c");
    d = new CountedNode(L"d");
    EXPECT_TRUE(a->Add(b));
    EXPECT_TRUE(b->Add(d));
    EXPECT_TRUE(a->Add(c));
    return a;
}

} // namespace

TEST(TreeView, a_subtree_joins_in_depth_first_order_and_later_children_go_after_their_parents_subtree) {
    Tree tree;
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    EXPECT_EQ(nullptr, a->GetTreeView());
    ASSERT_TRUE(tree.view->Add(a));
    EXPECT_EQ(L"a b d c", tree.Rows());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.view, tree.Row(i)->GetTreeView()) << i;
    EXPECT_EQ(b, d->GetParentNode());
    EXPECT_EQ(c, a->GetLastDescendant());
    EXPECT_EQ(d, b->GetLastDescendant());
    EXPECT_EQ(2, d->GetRowIndex());

    // c ends the tree: its child is the last row; b sits in the middle: its child follows d.
    EXPECT_TRUE(c->Add(new CountedNode(L"e")));
    EXPECT_TRUE(b->Add(new CountedNode(L"f")));
    EXPECT_EQ(L"a b d f c e", tree.Rows());
    // Inserting before the first child puts the rows before that child's subtree; an index without a child
    // appends.
    EXPECT_TRUE(a->AddAt(new CountedNode(L"g"), 0));
    EXPECT_TRUE(b->AddAt(new CountedNode(L"h"), 7));
    EXPECT_EQ(L"a g b d f h c e", tree.Rows());
    EXPECT_EQ(3, a->GetChildNodeCount());
    EXPECT_STREQ(L"g", TextOf(a->GetChildNode(0)).c_str());
    EXPECT_EQ(nullptr, a->GetChildNode(3));

    // A second top-level node goes after the whole first tree; ordinary controls are no nodes.
    EXPECT_TRUE(tree.view->Add(new CountedNode(L"z")));
    EXPECT_EQ(L"a g b d f h c e z", tree.Rows());
    CControlUI plain;
    EXPECT_FALSE(tree.view->Add(&plain));
    EXPECT_FALSE(tree.view->Add(nullptr));
    EXPECT_FALSE(tree.view->AddAt(&plain, 0));
    EXPECT_FALSE(a->AddAt(&plain, 0));
    EXPECT_FALSE(a->AppendChildNode(&plain));
    EXPECT_EQ(9, tree.view->GetCount());
}

TEST(TreeView, inserting_a_node_with_children_inserts_the_subtree_which_then_takes_children_at_once) {
    Tree tree;
    EXPECT_TRUE(tree.view->Add(new CountedNode(L"x")));
    EXPECT_TRUE(tree.view->Add(new CountedNode(L"y")));
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    // Row index after the inserted rows.
    EXPECT_EQ(5, tree.view->InsertNodeAt(a, 1));
    EXPECT_EQ(L"x a b d c y", tree.Rows());
    EXPECT_TRUE(d->Add(new CountedNode(L"e")));
    EXPECT_EQ(L"x a b d e c y", tree.Rows());
    EXPECT_TRUE(tree.view->InsertNodeBefore(new CountedNode(L"w"), a));
    EXPECT_EQ(L"x w a b d e c y", tree.Rows());

    // Refusals: a row index outside 0..count, no node, an anchor that is no row.
    CountedNode stranger(L"s");
    EXPECT_EQ(-1, tree.view->InsertNodeAt(&stranger, -1));
    EXPECT_EQ(-1, tree.view->InsertNodeAt(&stranger, 9));
    EXPECT_EQ(-1, tree.view->InsertNodeAt(nullptr, 0));
    EXPECT_FALSE(tree.view->InsertNodeBefore(nullptr, nullptr));
    EXPECT_FALSE(tree.view->InsertNodeBefore(&stranger, &stranger));
    EXPECT_EQ(-1, stranger.GetRowIndex());
    EXPECT_EQ(8, tree.view->GetCount());
    // The end of the rows is a valid place.
    EXPECT_TRUE(tree.view->AddAt(new CountedNode(L"v"), 8));
    EXPECT_EQ(L"x w a b d e c y v", tree.Rows());
}

TEST(TreeView, each_level_indents_by_sixteen_pixels_also_for_a_subtree_built_from_the_bottom) {
    Tree tree;
    auto* top = new CountedNode(L"top");
    auto* middle = new CountedNode(L"middle");
    auto* bottom = new CountedNode(L"bottom");
    // The deepest pair first: the middle node only learns its depth when it joins the top one.
    EXPECT_TRUE(middle->Add(bottom));
    EXPECT_TRUE(top->Add(middle));
    EXPECT_TRUE(tree.view->Add(top));
    tree.window.LayOut();
    const int expected[] = {0, 18, 34};
    for (int i = 0; i < 3; ++i) {
        CTreeNodeUI* node = tree.Row(i);
        EXPECT_EQ(expected[i], node->GetFolderButton()->GetRect().left - node->GetRect().left) << i;
        EXPECT_EQ(i > 0, node->GetDottedLine()->IsVisible()) << i;
        EXPECT_EQ(18, node->GetRect().bottom - node->GetRect().top) << i;
    }
}

TEST(TreeView, collapsing_hides_the_subtree_and_expanding_leaves_collapsed_children_hidden) {
    Tree tree;
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    ASSERT_TRUE(tree.view->Add(a));
    ASSERT_TRUE(tree.view->Add(new CountedNode(L"z")));
    tree.window.LayOut();
    tree.Take();

    // The folder button is clicked as a person would.
    tree.Click(b->GetFolderButton());
    EXPECT_TRUE(b->GetFolderButton()->IsSelected());
    EXPECT_EQ(L"a b (d) c z", tree.Rows());
    EXPECT_EQ((std::vector<std::wstring>{L"click:b", L"selectchanged:b"}), tree.Take());
    tree.Click(a->GetFolderButton());
    EXPECT_EQ(L"a (b) (d) (c) z", tree.Rows());
    tree.window.LayOut();
    // Hidden rows take no room: z follows a directly.
    EXPECT_EQ(a->GetRect().bottom, tree.Row(4)->GetRect().top);
    tree.Take();

    // Expanding a shows its children but not the children of the collapsed b.
    tree.Click(a->GetFolderButton());
    EXPECT_EQ(L"a b (d) c z", tree.Rows());
    tree.window.LayOut();
    tree.Click(b->GetFolderButton());
    EXPECT_EQ(L"a b d c z", tree.Rows());

    // From the top every row is visited: hiding hides them all, and showing shows them all, also the rows below
    // the collapsed b.
    b->GetFolderButton()->SetSelected(true, true);
    EXPECT_EQ(L"a b (d) c z", tree.Rows());
    tree.view->ShowSubtree(false, nullptr);
    EXPECT_EQ(L"(a) (b) (d) (c) (z)", tree.Rows());
    tree.view->ShowSubtree(true, nullptr);
    EXPECT_EQ(L"a b d c z", tree.Rows());
}

TEST(TreeView, a_double_click_toggles_the_folder_button_and_reports_itemdbclick_and_one_selectchanged) {
    Tree tree;
    CountedNode *b, *c, *d;
    ASSERT_TRUE(tree.view->Add(SmallTree(b, c, d)));
    tree.window.LayOut();
    tree.Take();
    // The text does not take the mouse: the press reaches the row.
    tree.Click(b->GetItemButton(), WM_LBUTTONDBLCLK);
    EXPECT_TRUE(b->GetFolderButton()->IsSelected());
    EXPECT_EQ(L"a b (d) c", tree.Rows());
    EXPECT_EQ((std::vector<std::wstring>{L"itemactivate:b", L"selectchanged:b", L"itemdbclick:b"}), tree.Take());
    tree.Click(b->GetItemButton(), WM_LBUTTONDBLCLK);
    EXPECT_EQ(L"a b d c", tree.Rows());
    // A disabled node reports nothing and keeps its state.
    b->SetEnabled(false);
    tree.Take();
    tree.Click(b->GetItemButton(), WM_LBUTTONDBLCLK);
    EXPECT_EQ(L"a b d c", tree.Rows());
    EXPECT_TRUE(tree.Take().empty());
}

TEST(TreeView, checking_a_node_checks_its_subtree_once_per_box_and_nothing_spreads_upwards) {
    Tree tree;
    tree.view->SetAttribute(L"visiblecheckbtn", L"true");
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    ASSERT_TRUE(tree.view->Add(a));
    tree.window.LayOut();
    ASSERT_TRUE(a->GetCheckBox()->IsVisible());
    tree.Take();

    tree.Click(a->GetCheckBox());
    for (CTreeNodeUI* node : {static_cast<CTreeNodeUI*>(a), static_cast<CTreeNodeUI*>(b), static_cast<CTreeNodeUI*>(c),
                              static_cast<CTreeNodeUI*>(d)})
        EXPECT_TRUE(node->GetCheckBox()->IsChecked()) << TextOf(node);
    EXPECT_EQ((std::vector<std::wstring>{L"click:a", L"selectchanged:d", L"selectchanged:b", L"selectchanged:c",
                                         L"selectchanged:a"}),
              tree.Take());

    // Unchecking a child leaves the parent checked; unchecking the top unchecks only what is still checked.
    tree.Click(b->GetCheckBox());
    EXPECT_FALSE(d->GetCheckBox()->IsChecked());
    EXPECT_TRUE(a->GetCheckBox()->IsChecked());
    tree.Take();
    tree.Click(a->GetCheckBox());
    EXPECT_EQ((std::vector<std::wstring>{L"click:a", L"selectchanged:c", L"selectchanged:a"}), tree.Take());
    EXPECT_TRUE(tree.view->CheckSubtree(true, nullptr));
    EXPECT_TRUE(a->GetCheckBox()->IsChecked() && d->GetCheckBox()->IsChecked());
}

TEST(TreeView, selecting_rows_reports_through_the_list_and_colours_the_item_text) {
    Tree tree;
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    ASSERT_TRUE(tree.view->Add(a));
    tree.view->SetAttribute(L"itemtextcolor", L"#FF000010");
    tree.view->SetAttribute(L"selitemtextcolor", L"FF000020");
    tree.window.LayOut();
    tree.Take();

    tree.Click(c->GetItemButton());
    EXPECT_EQ(3, tree.view->GetSelectedIndex());
    EXPECT_EQ((std::vector<std::wstring>{L"itemclick:c", L"itemselect:-"}), tree.Take());
    EXPECT_EQ(0xFF000020u, c->GetItemButton()->GetTextColor());
    tree.Click(d->GetItemButton());
    EXPECT_EQ(0xFF000010u, c->GetItemButton()->GetTextColor());
    EXPECT_EQ(0xFF000020u, d->GetItemButton()->GetTextColor());
    // Collapsing hides the selected row, which leaves the tree without a selection.
    tree.Click(b->GetFolderButton());
    EXPECT_EQ(-1, tree.view->GetSelectedIndex());

    // Hot colours: the selected-hot one only for a selected node that has one.
    a->SetItemHotTextColor(0xFF000030);
    a->SetSelectedItemHotTextColor(0xFF000040);
    ControlEvent enter;
    enter.type = EventMouseEnter;
    enter.point = POINT{a->GetRect().left + 1, a->GetRect().top + 1};
    a->HandleEvent(enter);
    EXPECT_EQ(0xFF000030u, a->GetItemButton()->GetTextColor());
    ASSERT_TRUE(a->Select(true, false));
    a->HandleEvent(enter);
    EXPECT_EQ(0xFF000040u, a->GetItemButton()->GetTextColor());
    ControlEvent leave;
    leave.type = EventMouseLeave;
    leave.point = POINT{-5, -5};
    a->HandleEvent(leave);
    EXPECT_EQ(0xFF000020u, a->GetItemButton()->GetTextColor());
}

TEST(TreeView, attributes_reach_the_rows_there_are_and_later_rows_take_only_the_flags_and_width) {
    Tree tree;
    const DWORD listTextColor = tree.view->GetItemStyle()->textColor;
    EXPECT_FALSE(tree.view->GetHeader()->IsVisible());
    ASSERT_TRUE(tree.view->Add(new CountedNode(L"a")));
    tree.view->SetAttribute(L"visiblefolderbtn", L"True");
    tree.view->SetAttribute(L"visiblecheckbtn", L"true");
    tree.view->SetAttribute(L"itemminwidth", L"320");
    tree.view->SetAttribute(L"itemtextcolor", L"#FF112233");
    EXPECT_FALSE(tree.view->AreFolderButtonsShown());
    EXPECT_TRUE(tree.view->AreCheckBoxesShown());
    EXPECT_EQ(320u, tree.view->GetItemMinWidth());
    EXPECT_EQ(listTextColor, tree.view->GetItemStyle()->textColor);

    ASSERT_TRUE(tree.view->Add(new CountedNode(L"b")));
    for (int i = 0; i < 2; ++i) {
        CTreeNodeUI* node = tree.Row(i);
        EXPECT_FALSE(node->GetFolderButton()->IsVisible()) << i;
        EXPECT_TRUE(node->GetCheckBox()->IsVisible()) << i;
        EXPECT_EQ(320, node->GetMinWidth()) << i;
    }
    EXPECT_EQ(0xFF112233u, tree.Row(0)->GetItemTextColor());
    EXPECT_EQ(0u, tree.Row(1)->GetItemTextColor());

    // The node's own attributes reach its parts.
    CTreeNodeUI* node = tree.Row(1);
    node->SetAttribute(L"itemattr", L"textcolor=\"#FF445566\"");
    node->SetAttribute(L"horizattr", L"name=\"row_b\"");
    node->SetAttribute(L"itemhottextcolor", L"FF000001");
    EXPECT_EQ(0xFF445566u, node->GetItemButton()->GetTextColor());
    EXPECT_EQ(L"row_b", std::wstring(node->GetRowLayout()->GetName().GetData()));
    EXPECT_EQ(0xFF000001u, node->GetItemHotTextColor());
    EXPECT_NE(nullptr, node->AsInterface(L"IListItem"));
    EXPECT_EQ(tree.view, tree.view->AsInterface(L"TreeView"));
    EXPECT_NE(nullptr, tree.view->AsInterface(L"IList"));
}

TEST(TreeView, removing_a_node_takes_its_subtree_along_destroyed_or_kept_together) {
    Tree tree;
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    ASSERT_TRUE(tree.view->Add(a));
    ASSERT_TRUE(tree.view->Add(new CountedNode(L"z")));

    // Removed with keep by index: b and d leave, b stays alive with d, a no longer lists b.
    EXPECT_TRUE(tree.view->RemoveAt(1, true));
    EXPECT_EQ(L"a c z", tree.Rows());
    EXPECT_EQ(1, a->GetChildNodeCount());
    EXPECT_EQ(nullptr, b->GetParentNode());
    EXPECT_EQ(nullptr, b->GetTreeView());
    EXPECT_EQ(nullptr, d->GetTreeView());
    EXPECT_EQ(5, CountedNode::alive);
    // The kept subtree can join again, and c still takes children right after its row.
    EXPECT_TRUE(c->Add(b));
    EXPECT_EQ(L"a c b d z", tree.Rows());
    EXPECT_EQ(34, b->GetDottedLine()->GetFixedWidth());

    // Destroyed: the whole subtree of a goes.
    EXPECT_TRUE(tree.view->Remove(a));
    EXPECT_EQ(L"z", tree.Rows());
    EXPECT_EQ(1, CountedNode::alive);
    EXPECT_FALSE(tree.view->RemoveAt(3));
    EXPECT_FALSE(tree.view->Remove(nullptr));

    // A kept node that is deleted later takes its detached subtree along.
    auto* p = new CountedNode(L"p");
    EXPECT_TRUE(p->Add(new CountedNode(L"q")));
    ASSERT_TRUE(tree.view->Add(p));
    EXPECT_TRUE(tree.view->Remove(p, true));
    EXPECT_EQ(3, CountedNode::alive);
    p->DeleteSelf();
    EXPECT_EQ(1, CountedNode::alive);
    tree.view->RemoveAll();
    EXPECT_EQ(0, tree.view->GetCount());
}

TEST(TreeView, a_detached_node_deletes_the_children_it_collected) {
    CountedNode *b, *c, *d;
    CountedNode* a = SmallTree(b, c, d);
    // A child deleted on its own leaves its parent's list.
    d->DeleteSelf();
    EXPECT_FALSE(b->HasChildNodes());
    a->DeleteSelf();
    EXPECT_EQ(0, CountedNode::alive);
}

TEST(TreeView, nodes_built_from_a_layout_into_a_shown_tree_collapse_and_check_on_clicks) {
    Tree tree;
    tree.view->SetAttribute(L"visiblecheckbtn", L"true");
    CDialogBuilder builder;
    // Nodes are never the first control: the builder answers NULL and the nodes belong to the tree view.
    EXPECT_EQ(nullptr, builder.Build(L"<Window><TreeNode text=\"a\"><TreeNode text=\"b\"><Label name=\"in_row\"/>"
                                     L"</TreeNode></TreeNode><TreeNode text=\"c\"/></Window>",
                                     nullptr, nullptr, &tree.window.manager, tree.view));
    ASSERT_EQ(L"a b c", tree.Rows());
    tree.window.LayOut();
    CTreeNodeUI* a = tree.Row(0);
    CTreeNodeUI* b = tree.Row(1);
    EXPECT_EQ(b->GetRowLayout(), tree.window.manager.FindControlByName(L"in_row")->GetParent());
    tree.Click(a->GetCheckBox());
    EXPECT_TRUE(b->GetCheckBox()->IsChecked());
    EXPECT_FALSE(tree.Row(2)->GetCheckBox()->IsChecked());
    tree.Click(a->GetFolderButton());
    EXPECT_EQ(L"a (b) c", tree.Rows());
}
