/*
 * Checks CContainerUI's child list and base behaviour: moving, inserting and removing children,
 * finding selectable rows, the default layout over the content area, hit testing, passing
 * visibility and the manager down, attribute parsing, and how events reach a parent. Order and
 * FourChildren give each move test a fresh W, X, Y, Z container and read the result back as a
 * string such as YZWX. Tests that need a manager place their containers in a WindowTree, and the
 * rest use containers on the stack.
 */
#include "uilib/core/UIContainer.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The children's names in list order.
std::wstring Order(const CContainerUI& container) {
    // Concatenates the names, so four one-letter children read as a four-letter string.
    std::wstring order;
    for (int i = 0; i < container.GetCount(); ++i)
        order += container.GetItemAt(i)->GetName().GetData();
    return order;
}

// A container holding the controls W, X, Y and Z.
struct FourChildren {
    FourChildren() {
        for (const wchar_t* name : {L"W", L"X", L"Y", L"Z"}) {
            auto* child = new CControlUI;
            child->SetName(name);
            (void)container.Add(child);
        }
    }
    // Returns the first child with the name, or nullptr when no child has it.
    CControlUI* Named(const wchar_t* name) const {
        for (int i = 0; i < container.GetCount(); ++i) {
            if (container.GetItemAt(i)->GetName() == name)
                return container.GetItemAt(i);
        }
        return nullptr;
    }
    CContainerUI container;
};

} // namespace

TEST(Container, moving_children_never_drops_one) {
    struct Case {
        const wchar_t* first;
        int count;
        int newIndex;
        bool moved;
        const wchar_t* order;
    };
    // A run of count children starting at first is placed so that its first child ends at newIndex
    // in the result, so newIndex may be 0 to 4 - count. Moving W and X to 3 is refused and the
    // order kept. A count of 0, or moving Y and Z to where they already are, still returns true.
    const Case runs[] = {
        {L"Y", 2, 0, true, L"YZWX"},   {L"W", 2, 3, false, L"WXYZ"},  {L"W", 1, 2, true, L"XYWZ"},
        {L"X", 2, 2, true, L"WZXY"},   {L"Y", 0, 0, true, L"WXYZ"},   {L"Y", 2, 2, true, L"WXYZ"},
        {L"X", -1, 0, false, L"WXYZ"}, {L"X", 1, -1, false, L"WXYZ"},
    };
    for (const Case& row : runs) {
        FourChildren four;
        EXPECT_EQ(row.moved, four.container.MoveItems(four.Named(row.first), row.count, row.newIndex));
        EXPECT_EQ(row.order, Order(four.container));
    }
    // For a single child the highest new index is 3, the last slot among the four.
    const Case singles[] = {
        {L"W", 1, 3, true, L"XYZW"},
        {L"Z", 1, 0, true, L"ZWXY"},
        // A new index past the other children is refused before the child leaves the list.
        {L"X", 1, 4, false, L"WXYZ"},
        {L"X", 1, 99, false, L"WXYZ"},
        {L"X", 1, -1, false, L"WXYZ"},
    };
    for (const Case& row : singles) {
        FourChildren four;
        EXPECT_EQ(row.moved, four.container.MoveItem(four.Named(row.first), row.newIndex));
        EXPECT_EQ(row.order, Order(four.container));
    }
    // A control outside the list and a null first child are both refused.
    FourChildren four;
    CControlUI stranger;
    EXPECT_FALSE(four.container.MoveItem(&stranger, 0));
    EXPECT_FALSE(four.container.MoveItems(nullptr, 1, 0));
}

TEST(Container, add_at_refuses_a_bad_index_before_attaching_anything) {
    WindowTree tree;
    auto* control = new CControlUI;
    control->SetName(L"refused");
    // The test expects the refused indexes 5 and -1 to leave the control with no manager and its
    // name unregistered.
    EXPECT_FALSE(tree.root->AddAt(control, 5));
    EXPECT_FALSE(tree.root->AddAt(control, -1));
    EXPECT_EQ(nullptr, control->GetWindowManager());
    EXPECT_EQ(nullptr, tree.manager.FindControlByName(L"refused"));
    // Index 0 is accepted, after which the name is found through the manager and the parent is
    // set.
    EXPECT_TRUE(tree.root->AddAt(control, 0));
    EXPECT_EQ(control, tree.manager.FindControlByName(L"refused"));
    EXPECT_EQ(tree.root, control->GetParent());
    EXPECT_FALSE(tree.root->Add(nullptr));
}

TEST(Container, removal_destroys_unless_kept_or_not_owned) {
    WindowTree tree;
    bool destroyed[4] = {};
    RecordingControl* children[4];
    for (int i = 0; i < 4; ++i) {
        // Each control sets its flag in destroyed when it is deleted, which shows the test which
        // removals destroy.
        children[i] = new RecordingControl(nullptr, &destroyed[i]);
        (void)tree.root->Add(children[i]);
    }
    CControlUI stranger;
    EXPECT_FALSE(tree.root->Remove(&stranger));
    EXPECT_FALSE(tree.root->Remove(nullptr));
    EXPECT_FALSE(tree.root->RemoveAt(9));

    // Passing true keeps the child alive, so the test deletes it itself.
    EXPECT_TRUE(tree.root->Remove(children[0], true));
    EXPECT_FALSE(destroyed[0]);
    delete children[0];
    // With child 0 gone, child 1 sits at index 0, and RemoveAt destroys it at once.
    EXPECT_TRUE(tree.root->RemoveAt(0));
    EXPECT_TRUE(destroyed[1]);

    // With delayed destroy on, the child is deleted only once pending work is pumped.
    tree.root->SetDelayedDestroy(true);
    EXPECT_TRUE(tree.root->Remove(children[2]));
    EXPECT_FALSE(destroyed[2]);
    EXPECT_TRUE(PumpUntil([&] { return destroyed[2]; }));

    // With auto destroy off, RemoveAll empties the list and deletes nothing, so the last child is
    // freed by hand.
    tree.root->SetAutoDestroy(false);
    tree.root->RemoveAll();
    EXPECT_EQ(0, tree.root->GetCount());
    EXPECT_FALSE(destroyed[3]);
    delete children[3];
}

TEST(Container, find_selectable_rows) {
    struct Case {
        int rows;
        std::vector<int> selectable;
        int index;
        bool forward;
        int expected;
    };
    // An index past the end starts from the last row (9 gives 4), and a negative one starts from
    // the first (-3 gives 0). A backward search that finds no row before the index turns forward,
    // so index 3 finds row 4. A forward search from 4, past the last selectable row 3, gives -1.
    const Case cases[] = {
        {5, {0, 1, 2, 3, 4}, 9, true, 4},
        {5, {4}, 3, false, 4},
        {5, {1, 3}, 2, false, 1},
        {5, {1, 3}, 4, true, -1},
        {5, {}, 2, false, -1},
        {0, {}, 0, true, -1},
        {5, {0}, -3, true, 0},
    };
    for (const Case& row : cases) {
        CContainerUI container;
        for (int i = 0; i < row.rows; ++i) {
            const bool listed = std::find(row.selectable.begin(), row.selectable.end(), i) != row.selectable.end();
            // ListRow children count as selectable and plain controls do not.
            CControlUI* child = listed ? new ListRow : new CControlUI;
            (void)container.Add(child);
        }
        EXPECT_EQ(row.expected, container.FindSelectable(row.index, row.forward));
    }
    // Hidden and disabled rows are not selectable.
    CContainerUI container;
    auto* hidden = new ListRow;
    auto* disabled = new ListRow;
    (void)container.Add(hidden);
    (void)container.Add(disabled);
    hidden->SetVisible(false);
    disabled->SetEnabled(false);
    EXPECT_EQ(-1, container.FindSelectable(0, true));
}

TEST(Container, the_base_layout_stacks_children_over_the_content_area) {
    WindowTree tree(200, 120);
    auto* container = new CContainerUI;
    // Placed small at first; the SetRect further down gives the sizes that are checked.
    tree.Place(container, RECT{0, 0, 10, 10});
    container->SetInset(RECT{10, 5, 20, 15});
    auto* stretched = new CControlUI;
    auto* limited = new CControlUI;
    auto* floating = new CControlUI;
    auto* hidden = new CControlUI;
    (void)container->Add(stretched);
    (void)container->Add(limited);
    (void)container->Add(floating);
    (void)container->Add(hidden);
    limited->SetMaxWidth(50);
    limited->SetMinHeight(200);
    floating->SetFloat(true);
    floating->SetFixedPosition(2, 3);
    floating->SetFixedWidth(30);
    floating->SetFixedHeight(10);
    hidden->SetVisible(false);
    // An inset of 10, 5, 20, 15 on (100, 20, 200, 120) gives a content area of (110, 25, 180,
    // 105), which a child with no limits fills.
    container->SetRect(RECT{100, 20, 200, 120});
    EXPECT_TRUE(SameRect(RECT{110, 25, 180, 105}, container->GetContentRect()));
    EXPECT_TRUE(SameRect(RECT{110, 25, 180, 105}, stretched->GetRect()));
    // A max width of 50 gives a right edge of 110 + 50 = 160; a min height of 200 runs past the
    // content bottom to 25 + 200 = 225.
    EXPECT_TRUE(SameRect(RECT{110, 25, 160, 225}, limited->GetRect()));
    // Float children are placed from the container's own rectangle, the inset ignored.
    EXPECT_TRUE(SameRect(RECT{102, 23, 132, 33}, floating->GetRect()));
    // A hidden child is not laid out and keeps an empty rectangle.
    EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, hidden->GetRect()));
    // The layout pass leaves the container's update flag cleared.
    EXPECT_FALSE(container->IsUpdateNeeded());
}

TEST(Container, hit_tests_pass_over_children_outside_the_content_area) {
    WindowTree tree(200, 120);
    auto* container = new CContainerUI;
    container->SetName(L"container");
    tree.Place(container, RECT{0, 0, 100, 100});
    container->SetInset(RECT{10, 10, 10, 10});
    auto* under = new CControlUI;
    auto* over = new CControlUI;
    auto* floating = new CControlUI;
    (void)container->Add(under);
    (void)container->Add(over);
    (void)container->Add(floating);
    // An inset of 10 all round leaves a content area of (10, 10, 90, 90).
    container->SetRect(RECT{0, 0, 100, 100});
    // A child that reaches into the inset is not found there; the next child below it is.
    over->SetRect(RECT{0, 0, 100, 100});
    under->SetRect(RECT{0, 0, 5, 5});
    floating->SetFloat(true);
    floating->SetRect(RECT{90, 90, 100, 100});
    // (3, 3) is outside the content area, so the test expects the container itself even though two
    // children cover that point.
    EXPECT_EQ(container, tree.manager.FindControlAt(POINT{3, 3}));
    EXPECT_EQ(over, tree.manager.FindControlAt(POINT{50, 50}));
    // (95, 95) is also outside the content area, yet the float child there is found.
    EXPECT_EQ(floating, tree.manager.FindControlAt(POINT{95, 95}));

    // Turning off mouse input for the children returns the container; turning off its own returns
    // the root below it.
    container->SetMouseChildEnabled(false);
    EXPECT_EQ(container, tree.manager.FindControlAt(POINT{50, 50}));
    container->SetMouseEnabled(false);
    EXPECT_EQ(tree.root, tree.manager.FindControlAt(POINT{50, 50}));
}

TEST(Container, visibility_and_the_manager_pass_down) {
    WindowTree tree;
    auto* container = new CContainerUI;
    auto* child = new RecordingControl(L"child");
    (void)container->Add(child);
    // Before placement neither the container nor the child has a manager.
    EXPECT_EQ(nullptr, child->GetWindowManager());
    tree.Place(container, RECT{0, 0, 50, 50});
    EXPECT_EQ(&tree.manager, child->GetWindowManager());
    EXPECT_EQ(child, tree.manager.FindControlByName(L"child"));

    // Hiding the container hides its current and later children, and showing it shows both again.
    container->SetVisible(false);
    EXPECT_FALSE(child->IsVisible());
    auto* late = new CControlUI;
    (void)container->Add(late);
    EXPECT_FALSE(late->IsVisible());
    container->SetVisible(true);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_TRUE(late->IsVisible());

    // The child was laid out to the full 50 x 50, and MoveBy shifts it by 10 and 5.
    container->MoveBy(10, 5, false);
    EXPECT_TRUE(SameRect(RECT{10, 5, 60, 55}, child->GetRect()));
    // AsInterface answers for the container's own names and the base control, and gives nullptr
    // for Button.
    EXPECT_EQ(static_cast<IContainerUI*>(container), container->AsInterface(L"IContainer"));
    EXPECT_EQ(container, container->AsInterface(L"Container"));
    EXPECT_EQ(container, container->AsInterface(L"Control"));
    EXPECT_EQ(nullptr, container->AsInterface(L"Button"));
}

TEST(Container, attributes_of_containers) {
    CContainerUI container;
    container.SetAttribute(L"inset", L"1,2,3,4");
    container.SetAttribute(L"childpadding", L"-4");
    container.SetAttribute(L"childalign", L"center");
    container.SetAttribute(L"childvalign", L"bottom");
    container.SetAttribute(L"mousechild", L"false");
    container.SetAttribute(L"vscrollbarstyle", L"width=\"8\"");
    container.SetAttribute(L"bkcolor", L"#FF010203");
    EXPECT_TRUE(SameRect(RECT{1, 2, 3, 4}, container.GetInset()));
    // A negative padding of -4 reads back as 0.
    EXPECT_EQ(0, container.GetChildPadding());
    // The test expects center and middle to give the same alignment value.
    EXPECT_EQ(1, container.GetChildAlign());
    EXPECT_EQ(8, container.GetChildVAlign());
    EXPECT_FALSE(container.IsMouseChildEnabled());
    // The scroll bar style is not stored as a custom attribute.
    EXPECT_EQ(nullptr, container.GetCustomAttribute(L"vscrollbarstyle"));
    EXPECT_EQ(0xFF010203u, container.GetBkColor());
    container.SetAttribute(L"childalign", L"middle");
    EXPECT_EQ(1, container.GetChildAlign());
}

TEST(Container, mouse_events_of_a_container_without_mouse_input_go_to_its_parent) {
    // Records the events that reach its OnEvent, bubbled ones included.
    struct EventLog : CContainerUI {
        void OnEvent(ControlEvent& event) override {
            types.push_back(event.type);
            senders.push_back(event.sender);
        }
        std::vector<int> types;
        std::vector<CControlUI*> senders;
    };
    WindowTree tree;
    auto* parent = new EventLog;
    tree.Place(parent, RECT{0, 0, 50, 50});
    auto* container = new CContainerUI;
    (void)parent->Add(container);
    // With mouse input off the container still takes focus. The mouse move and the key reach the
    // parent's OnEvent with the container as sender, while the focus event does not.
    container->SetMouseEnabled(false);
    ControlEvent focus;
    focus.type = EventSetFocus;
    container->HandleEvent(focus);
    EXPECT_TRUE(container->IsFocused());
    ControlEvent move;
    move.type = EventMouseMove;
    move.sender = container;
    container->HandleEvent(move);
    ControlEvent key;
    key.type = EventKeyDown;
    key.sender = container;
    container->HandleEvent(key);
    EXPECT_EQ((std::vector<int>{EventMouseMove, EventKeyDown}), parent->types);
    EXPECT_EQ(container, parent->senders[0]);
}
