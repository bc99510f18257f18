/*
 * Unit tests for CControlUI, the base control. They check how attributes from the layout language
 * and attribute lists are parsed, and how size and geometry setters clamp values and ask the
 * parent for a layout. They also cover how SetRect places float controls and covers, and how
 * visibility, focus, event bubbling, FindControl traversal, hit testing, the manager's name map
 * and invalidation behave. Most tests build a WindowTree fixture, which supplies a window, a
 * window manager, a root container and a notification listener, and place controls in it with
 * Place. The FindControl tests use FiveNodeTree instead. The two globals feed RecordVisit: set
 * them before a search and clear them after it.
 */
#include "uilib/core/UIControl.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The search order of FindControl: every control offered to the callback, by name.
std::vector<std::wstring>* g_visits = nullptr;
// The control that RecordVisit accepts. When it is null, every control is rejected and the search
// runs until the traversal is exhausted.
CControlUI* g_accept = nullptr;

// Appends each offered control's name to g_visits, which must point at a live vector. It returns
// the control only when it is g_accept, and that non-null return is what ends the search in the
// "first answer" row.
CControlUI* CALLBACK RecordVisit(CControlUI* control, void*) {
    g_visits->push_back(control->GetName().GetData());
    return control == g_accept ? control : nullptr;
}

// Matches by exact name, so the void pointer must be a null-terminated wide string. It is used to
// look up the control that RecordVisit should accept.
CControlUI* CALLBACK NamedProc(CControlUI* control, void* name) {
    return control->GetName() == static_cast<const wchar_t*>(name) ? control : nullptr;
}

// Hit-test callback that accepts a control whose rectangle contains the POINT passed through the
// void pointer. As with PtInRect, points on the right and bottom edges do not count.
CControlUI* CALLBACK ContainsPointProc(CControlUI* control, void* point) {
    return ::PtInRect(&control->GetRect(), *static_cast<POINT*>(point)) ? control : nullptr;
}

// Casts each wide character to char, so only ASCII names and values print intact in failure
// messages.
std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text != L'\0'; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

// Records the order of the three destruction steps that outside code can see.
struct DestroyWatcher {
    // Called during DeleteSelf. It records whether the "note" custom attribute is already gone
    // when the destroy listeners run.
    bool OnDestroy(void* control) {
        customAttributeGoneFirst = static_cast<CControlUI*>(control)->GetCustomAttribute(L"note") == nullptr;
        ++calls;
        return true;
    }
    bool customAttributeGoneFirst = false;
    int calls = 0;
};

} // namespace

// Sets one attribute on a fresh control per row and checks it through the getters. The rows cover
// numbers, rectangles, colours, flags and strings, plus the fallback that stores unknown names as
// custom attributes.
TEST(Control, attributes_of_the_layout_language) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        // Predicate run on the control after its single SetAttribute call; returning false fails
        // the row.
        std::function<bool(CControlUI&)> holds;
    };
    // Some rows are easy to misread. "FF0000" without '#' or alpha reads as 0x00FF0000, so the
    // alpha byte is zero. A width of -5 clamps to 0. The mixed-case "True" for enabled leaves the
    // control disabled. shortcut keeps only the first character. An attribute with an empty value
    // is not stored as a custom one.
    const Case cases[] = {
        {L"pos", L"10,20,110,70",
         [](CControlUI& c) {
             // pos gives left, top, right and bottom, and the size comes from the differences: 110
             // - 10 = 100 wide and 70 - 20 = 50 high.
             return c.GetFixedPosition().x == 10 && c.GetFixedPosition().y == 20 && c.GetFixedWidth() == 100 &&
                    c.GetFixedHeight() == 50;
         }},
        // Any single character separates the numbers.
        {L"pos", L"10 20 110 70", [](CControlUI& c) { return c.GetFixedWidth() == 100 && c.GetFixedHeight() == 50; }},
        {L"padding", L"1,2,3,4",
         [](CControlUI& c) {
             return SameRect(c.GetPadding(), RECT{1, 2, 3, 4});
         }},
        {L"bkcolor", L" #FF00FF00", [](CControlUI& c) { return c.GetBkColor() == 0xFF00FF00; }},
        {L"bkcolor1", L"FF0000", [](CControlUI& c) { return c.GetBkColor() == 0x00FF0000; }},
        {L"bkcolor3", L"#80112233", [](CControlUI& c) { return c.GetBkColor3() == 0x80112233; }},
        // Only background colours skip leading blanks.
        {L"bordercolor", L" #FF00FF00", [](CControlUI& c) { return c.GetBorderColor() == 0; }},
        {L"focusbordercolor", L"#FF123456", [](CControlUI& c) { return c.GetFocusBorderColor() == 0xFF123456; }},
        {L"bordersize", L"2",
         [](CControlUI& c) {
             // A single bordersize value applies to all four sides.
             return SameRect(c.GetBorderSizes(), RECT{2, 2, 2, 2});
         }},
        {L"bordersize", L"2,0,2,0",
         [](CControlUI& c) {
             return SameRect(c.GetBorderSizes(), RECT{2, 0, 2, 0});
         }},
        {L"borderround", L"4,6",
         [](CControlUI& c) { return c.GetBorderRound().cx == 4 && c.GetBorderRound().cy == 6; }},
        {L"borderstyle", L"2", [](CControlUI& c) { return c.GetBorderStyle() == PS_DOT; }},
        {L"width", L"-5", [](CControlUI& c) { return c.GetFixedWidth() == 0; }},
        {L"height", L"40", [](CControlUI& c) { return c.GetFixedHeight() == 40; }},
        {L"minwidth", L"50", [](CControlUI& c) { return c.GetMinWidth() == 50; }},
        {L"maxheight", L"30", [](CControlUI& c) { return c.GetMaxHeight() == 30; }},
        {L"enabled", L"True", [](CControlUI& c) { return !c.IsEnabled(); }},
        {L"mouse", L"false", [](CControlUI& c) { return !c.IsMouseEnabled(); }},
        {L"keyboard", L"false", [](CControlUI& c) { return !c.IsKeyboardEnabled(); }},
        {L"visible", L"false", [](CControlUI& c) { return !c.IsVisible(); }},
        {L"float", L"true",
         [](CControlUI& c) {
             // A bare true makes the control float with every anchor percentage left at zero.
             return c.IsFloat() && c.GetFloatPercent().left == 0.0 && c.GetFloatPercent().right == 0.0;
         }},
        {L"float", L"0,0.5,1,1",
         [](CControlUI& c) {
             const FloatPercent p = c.GetFloatPercent();
             // The four numbers are read as left, top, right, bottom.
             return c.IsFloat() && p.left == 0.0 && p.top == 0.5 && p.right == 1.0 && p.bottom == 1.0;
         }},
        {L"shortcut", L"xyz", [](CControlUI& c) { return c.GetShortcut() == L'x'; }},
        {L"tooltip", L"a<n>b<n>c", [](CControlUI& c) { return c.GetToolTip() == L"a\r\nb\r\nc"; }},
        {L"userdata", L"payload", [](CControlUI& c) { return c.GetUserData() == L"payload"; }},
        {L"tag", L"42", [](CControlUI& c) { return c.GetTag() == 42; }},
        {L"menu", L"true", [](CControlUI& c) { return c.IsContextMenuEnabled(); }},
        {L"text", L"hello", [](CControlUI& c) { return c.GetText() == L"hello"; }},
        {L"name", L"login_btn", [](CControlUI& c) { return c.GetName() == L"login_btn"; }},
        {L"colorhsl", L"true", [](CControlUI& c) { return c.IsColorHsl(); }},
        {L"virtualwnd", L"panel", [](CControlUI& c) { return c.GetVirtualWindow() == L"panel"; }},
        {L"skin_note", L"kept",
         [](CControlUI& c) { return std::wstring(c.GetCustomAttribute(L"skin_note")) == L"kept"; }},
        {L"skin_empty", L"", [](CControlUI& c) { return c.GetCustomAttribute(L"skin_empty") == nullptr; }},
        // Names are compared exactly.
        {L"Width", L"40",
         [](CControlUI& c) { return c.GetFixedWidth() == 0 && c.GetCustomAttribute(L"Width") != nullptr; }},
    };
    // A new control per row keeps one row's attributes out of the next.
    for (const Case& row : cases) {
        CControlUI control;
        control.SetAttribute(row.name, row.value);
        // The streamed name and value identify the failing row.
        EXPECT_TRUE(row.holds(control)) << Narrow(row.name) << "=\"" << Narrow(row.value) << "\"";
    }
}

// The list holds name="value" pairs separated by one blank. The expectations show that pairs
// before a malformed one are applied and parsing stops at the malformed pair.
TEST(Control, attribute_lists_stop_at_the_first_malformed_pair) {
    struct Case {
        const wchar_t* list;
        int width;
        int height;
        const wchar_t* custom;
    };
    // A comma separator, an unquoted value and an unclosed quote each keep only the earlier pairs.
    // A bare name sets nothing.
    const Case cases[] = {
        {L"width=\"10\" height=\"20\"", 10, 20, nullptr},
        // A second blank makes the blank part of the next name.
        {L"width=\"10\"  height=\"20\"", 10, 0, L" height"},
        {L"width=\"10\",height=\"20\"", 10, 0, nullptr},
        {L"width=10 height=\"20\"", 0, 0, nullptr},
        {L"width=\"10\" height=\"20", 10, 0, nullptr},
        {L"width", 0, 0, nullptr},
    };
    for (const Case& row : cases) {
        CControlUI control;
        control.SetAttributeList(row.list);
        EXPECT_EQ(row.width, control.GetFixedWidth());
        EXPECT_EQ(row.height, control.GetFixedHeight());
        // Only the double-blank row leaves a custom attribute to check.
        if (row.custom != nullptr) {
            EXPECT_NE(nullptr, control.GetCustomAttribute(row.custom));
        }
    }
}

// AddCustomAttribute ignores both a second value for an existing name and a null name. DeleteSelf
// then clears the custom attributes before it calls the destroy listeners.
TEST(Control, custom_attributes_keep_the_first_value_and_go_before_the_destroy_listeners) {
    auto* control = new CControlUI;
    control->AddCustomAttribute(L"note", L"first");
    control->AddCustomAttribute(L"note", L"second");
    control->AddCustomAttribute(nullptr, L"x");
    EXPECT_STREQ(L"first", control->GetCustomAttribute(L"note"));
    DestroyWatcher watcher;
    ASSERT_TRUE(control->DestroyListeners.Add(MakeDelegate(&watcher, &DestroyWatcher::OnDestroy)));
    // The watcher must still be alive here, and it expects exactly one call.
    control->DeleteSelf();
    EXPECT_EQ(1, watcher.calls);
    EXPECT_TRUE(watcher.customAttributeGoneFirst);
}

TEST(Control, size_setters_and_their_limits) {
    CControlUI control;
    // Negative sizes clamp to zero.
    control.SetFixedWidth(-1);
    EXPECT_EQ(0, control.GetFixedWidth());
    control.SetMinWidth(50);
    control.SetMaxWidth(30);
    // A maximum below the current minimum is raised to it: 30 is less than 50, so the maximum
    // becomes 50.
    EXPECT_EQ(50, control.GetMaxWidth());
    control.SetMinHeight(-3);
    EXPECT_EQ(0, control.GetMinHeight());
    // With no limits set, the maximum height defaults to 9999 and the tooltip width to 300.
    EXPECT_EQ(9999, control.GetMaxHeight());
    EXPECT_EQ(300, control.GetToolTipWidth());
}

// Each row changes one geometry property and checks whether the root container was asked for a
// layout. All rows run in order on the same control, so each sees the state the earlier rows left.
TEST(Control, geometry_setters_ask_the_parent_for_a_layout) {
    WindowTree tree;
    auto* control = new CControlUI;
    // The control needs a parent for its layout requests to reach the root.
    tree.Place(control, RECT{0, 0, 10, 10});
    struct Case {
        const char* what;
        std::function<void(CControlUI&)> change;
        bool relayout;
    };
    // Setting the fixed width to its current value still requests a layout, while the same minimum
    // width does not. A negative fixed height, a repeated SetFloat(true) and new text request
    // none. The "float, unchanged" row depends on the row before it.
    const Case cases[] = {
        {"fixed width, unchanged value", [](CControlUI& c) { c.SetFixedWidth(c.GetFixedWidth()); }, true},
        {"negative fixed height", [](CControlUI& c) { c.SetFixedHeight(-2); }, false},
        {"minimum width, unchanged value", [](CControlUI& c) { c.SetMinWidth(c.GetMinWidth()); }, false},
        {"maximum height", [](CControlUI& c) { c.SetMaxHeight(80); }, true},
        {"padding",
         [](CControlUI& c) {
             c.SetPadding(RECT{1, 1, 1, 1});
         },
         true},
        {"float", [](CControlUI& c) { c.SetFloat(true); }, true},
        {"float, unchanged", [](CControlUI& c) { c.SetFloat(true); }, false},
        {"fixed position", [](CControlUI& c) { c.SetFixedPosition(3, 4); }, true},
        {"text", [](CControlUI& c) { c.SetText(L"t"); }, false},
    };
    for (const Case& row : cases) {
        // Giving the root its own rectangle again must leave no update pending, so the check below
        // sees only this row's change.
        tree.root->SetRect(tree.root->GetRect());
        ASSERT_FALSE(tree.root->IsUpdateNeeded());
        row.change(*control);
        EXPECT_EQ(row.relayout, tree.root->IsUpdateNeeded()) << row.what;
    }
}

// SetRect orders the corners. For a float control with a parent, it also records the fixed
// position, size and percent anchors that a later placement uses.
TEST(Control, set_rect_normalises_and_places_float_controls_from_their_parent) {
    CControlUI plain;
    // Right and bottom below left and top are raised to them, so {20,5,10,3} becomes {20,5,20,5}.
    plain.SetRect(RECT{20, 5, 10, 3});
    EXPECT_TRUE(SameRect(RECT{20, 5, 20, 5}, plain.GetRect()));
    // Without a parent, the rectangle relative to a parent stays empty.
    EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, plain.GetRectInParent()));

    // A float control without a parent keeps its rectangle.
    CControlUI orphan;
    orphan.SetFloat(true);
    orphan.SetRect(RECT{1, 2, 3, 4});
    EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, orphan.GetRect()));

    // A parent is set when the child joins a tree that has a window manager.
    WindowTree tree(400, 200);
    auto* container = new CContainerUI;
    tree.Place(container, RECT{100, 50, 300, 150});
    CContainerUI& parent = *container;
    auto* child = new CControlUI;
    ASSERT_TRUE(parent.Add(child));
    child->SetFloat(true);
    // The left anchor is at half the parent's width and the top anchor at its top; right and
    // bottom repeat them.
    child->SetFloatPercent(FloatPercent{0.5, 0.0, 0.5, 0.0});
    child->SetRect(RECT{10, 10, 60, 30});
    // The child rectangle is taken relative to the parent's origin: {10,10,60,30} shifted by
    // (100,50) gives {110,60,160,80}.
    EXPECT_TRUE(SameRect(RECT{110, 60, 160, 80}, child->GetRect()));
    // Fixed x is measured from the left anchor. The parent is 300 - 100 = 200 wide, half of that
    // is 100, and 10 - 100 = -90. y uses the zero top anchor, so it stays 10.
    EXPECT_EQ(-90, child->GetFixedPosition().x);
    EXPECT_EQ(10, child->GetFixedPosition().y);
    // Width and height are 60 - 10 and 30 - 10.
    EXPECT_EQ(50, child->GetFixedWidth());
    EXPECT_EQ(20, child->GetFixedHeight());
    EXPECT_TRUE(SameRect(RECT{10, 10, 60, 30}, child->GetRectInParent()));
    // Placing it again from those values gives the same rectangle.
    parent.PlaceFloatChild(0);
    // PlaceFloatChild(0) recomputes the child at index 0 from the stored fixed values and anchors
    // and must reproduce the same rectangle.
    EXPECT_TRUE(SameRect(RECT{110, 60, 160, 80}, child->GetRect()));
}

// Registers a size listener before the control joins the tree, then places the control and moves
// it.
TEST(Control, size_listeners_run_once_per_set_rect_with_a_manager) {
    struct Counter {
        bool OnSize(void*) {
            ++calls;
            return true;
        }
        int calls = 0;
    } counter;
    WindowTree tree;
    auto* control = new CControlUI;
    ASSERT_TRUE(control->SizeListeners.Add(MakeDelegate(&counter, &Counter::OnSize)));
    tree.Place(control, RECT{0, 0, 10, 10});
    control->MoveBy(5, 5);
    // Only one call is expected across Place and MoveBy, and MoveBy shifts the rectangle by (5,
    // 5).
    EXPECT_EQ(1, counter.calls);
    EXPECT_TRUE(SameRect(RECT{5, 5, 15, 15}, control->GetRect()));
}

// SetCover makes the control the cover's parent and gives the cover the control's window manager.
// From then on, the cover tracks the control's rectangle.
TEST(Control, covers_follow_their_control_also_outside_the_parent) {
    WindowTree tree;
    auto* holder = new CContainerUI;
    tree.Place(holder, RECT{0, 0, 100, 100});
    auto* control = new CControlUI;
    (void)holder->Add(control);
    auto* cover = new CControlUI;
    control->SetCover(cover);
    EXPECT_EQ(control, cover->GetParent());
    EXPECT_EQ(&tree.manager, cover->GetWindowManager());

    // Scrolled out of the parent's view nothing can be repainted, but the cover still comes along, so it is in
    // place when the control scrolls back.
    control->SetRect(RECT{150, 10, 180, 30}, false);
    // The holder spans 0 to 100 horizontally, so this rectangle lies wholly outside it, yet the
    // cover must still take it.
    control->SetRect(RECT{160, 10, 190, 30});
    EXPECT_TRUE(SameRect(RECT{160, 10, 190, 30}, cover->GetRect()));
    control->MoveBy(10, 0);
    EXPECT_TRUE(SameRect(RECT{170, 10, 200, 30}, cover->GetRect()));
    // Moving back by 150 brings both into the holder: 170 - 150 = 20.
    control->MoveBy(-150, 0);
    EXPECT_TRUE(SameRect(RECT{20, 10, 50, 30}, cover->GetRect()));

    // A hidden control's cover is hidden too and waits for the next layout.
    holder->SetVisible(false);
    EXPECT_FALSE(cover->IsVisible());

    // A non-float cover lies on a float control's own rectangle.
    holder->SetVisible(true);
    control->SetFloat(true);
    control->SetRect(RECT{20, 20, 50, 40});
    EXPECT_TRUE(SameRect(RECT{20, 20, 50, 40}, cover->GetRect()));

    // The same cover again changes nothing; another deletes the old one.
    bool destroyed = false;
    auto* first = new RecordingControl(L"first", &destroyed);
    control->SetCover(first);
    // Passing the current cover again must not destroy it.
    control->SetCover(first);
    EXPECT_FALSE(destroyed);
    // RecordingControl sets the flag it was given when it is destroyed, and replacing the cover
    // triggers that.
    control->SetCover(new CControlUI);
    EXPECT_TRUE(destroyed);
}

// A float cover is positioned inside the control's rectangle from its anchors and fixed values,
// the same way a float child is placed inside a container.
TEST(Control, a_float_cover_is_placed_from_its_fixed_values_inside_the_control) {
    WindowTree tree;
    auto* control = new CControlUI;
    tree.Place(control, RECT{10, 10, 110, 60});
    auto* cover = new CControlUI;
    cover->SetFloat(true);
    // Both the left and right anchors sit at the control's right edge.
    cover->SetFloatPercent(FloatPercent{1.0, 0.0, 1.0, 0.0});
    cover->SetFixedPosition(-20, 5);
    cover->SetFixedWidth(15);
    cover->SetFixedHeight(10);
    control->SetCover(cover);
    // The cover is placed when the control's rectangle is set, so SetRect runs again after
    // SetCover.
    control->SetRect(RECT{10, 10, 110, 60});
    // The control is 100 wide at x = 10, so the right-edge anchor is at 110 and fixed x of -20
    // gives 90. y is 10 + 5 = 15. The 15 by 10 size gives right 105 and bottom 25.
    EXPECT_TRUE(SameRect(RECT{90, 15, 105, 25}, cover->GetRect()));
}

// Hiding a focused control, or one of its ancestors, takes focus away from the manager. Showing it
// again does not restore focus, and a disabled control also reports itself keyboard-disabled.
TEST(Control, visibility_and_focus) {
    WindowTree tree;
    auto* control = new RecordingControl(L"focused");
    tree.Place(control, RECT{0, 0, 10, 10});
    control->SetFocus();
    ASSERT_EQ(control, tree.manager.GetFocusedControl());
    control->SetVisible(false);
    EXPECT_EQ(nullptr, tree.manager.GetFocusedControl());
    EXPECT_FALSE(control->IsFocused());
    control->SetVisible(true);
    EXPECT_FALSE(control->IsFocused());
    control->SetFocus();
    // Hiding the root makes the descendant report itself hidden and drops its focus; showing the
    // root makes it visible again.
    tree.root->SetVisible(false);
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(nullptr, tree.manager.GetFocusedControl());
    tree.root->SetVisible(true);
    EXPECT_TRUE(control->IsVisible());
    control->SetEnabled(false);
    EXPECT_FALSE(control->IsKeyboardEnabled());
}

// Events the child leaves unhandled pass to its parent. The listener should record a timer
// notification, and a context-menu notification only once the menu flag is set, but never the
// button press.
TEST(Control, unhandled_events_bubble_to_the_parent_and_menus_need_the_flag) {
    WindowTree tree;
    auto* parent = new RecordingContainer(L"parent");
    tree.Place(parent, RECT{0, 0, 100, 100});
    auto* child = new CControlUI;
    (void)parent->Add(child);

    ControlEvent click;
    click.type = EventButtonDown;
    click.sender = child;
    child->HandleEvent(click);
    ControlEvent menu;
    menu.type = EventContextMenu;
    menu.sender = child;
    child->HandleEvent(menu);
    // Neither the button press nor the context menu sent before SetContextMenuEnabled produced a
    // notification.
    EXPECT_TRUE(tree.listener.seen.empty());

    child->SetContextMenuEnabled(true);
    menu.lParam = 77;
    child->HandleEvent(menu);
    ControlEvent timer;
    timer.type = EventTimer;
    timer.wParam = 9;
    child->HandleEvent(timer);
    // The notifications keep the sender and carry lParam and wParam through unchanged: 77 and 9.
    ASSERT_EQ((std::vector<std::wstring>{L"menu", L"timer"}), NotificationTypes(tree.listener));
    EXPECT_EQ(child, tree.listener.seen[0].sender);
    EXPECT_EQ(77, tree.listener.seen[0].lParam);
    EXPECT_EQ(9u, tree.listener.seen[1].wParam);

    // A control without a parent drops what it does not handle.
    CControlUI orphan;
    // This only checks that dropping the event does not fail.
    orphan.HandleEvent(click);
}

// An event listener that returns false stops the event before the control's own handling, while
// true lets it through.
TEST(Control, event_listeners_can_stop_an_event) {
    struct Gate {
        bool OnEvent(void* event) {
            seen = static_cast<ControlEvent*>(event)->type;
            return open;
        }
        bool open = false;
        int seen = 0;
    } gate;
    RecordingControl control;
    ASSERT_TRUE(control.EventListeners.Add(MakeDelegate(&gate, &Gate::OnEvent)));
    ControlEvent event;
    event.type = EventKeyDown;
    control.HandleEvent(event);
    EXPECT_EQ(EventKeyDown, gate.seen);
    // RecordingControl collects the events it handled, and none arrived while the gate was closed.
    EXPECT_TRUE(control.events.empty());
    gate.open = true;
    control.HandleEvent(event);
    EXPECT_EQ(1u, control.events.size());
}

// Runs FindControl from the root with each flag combination and compares the order in which
// controls were offered to the callback.
TEST(Control, find_control_flags_on_the_five_node_tree) {
    struct Case {
        const char* what;
        UINT flags;
        std::function<void(FiveNodeTree&)> setup;
        std::vector<std::wstring> visits;
        const wchar_t* accept;
    };
    // The default order a, c, d, b, root shows that root holds a then b, that b holds c then d,
    // and that children are offered before their container. FindTopFirst reverses sibling order,
    // and FindSelfFirst offers a container before its children. Hiding or disabling b under the
    // matching flag removes b and its children from the search.
    const Case cases[] = {
        {"children before their container", 0, nullptr, {L"a", L"c", L"d", L"b", L"root"}, nullptr},
        {"top first", FindTopFirst, nullptr, {L"d", L"c", L"b", L"a", L"root"}, nullptr},
        {"self first", FindSelfFirst, nullptr, {L"root", L"a", L"b", L"c", L"d"}, nullptr},
        {"self and top first", FindSelfFirst | FindTopFirst, nullptr, {L"root", L"b", L"d", L"c", L"a"}, nullptr},
        {"visible only", FindVisibleOnly, [](FiveNodeTree& t) { t.b->SetVisible(false); }, {L"a", L"root"}, nullptr},
        {"enabled only", FindEnabledOnly, [](FiveNodeTree& t) { t.b->SetEnabled(false); }, {L"a", L"root"}, nullptr},
        {"hidden controls without the flag",
         0,
         [](FiveNodeTree& t) { t.c->SetVisible(false); },
         {L"a", L"c", L"d", L"b", L"root"},
         nullptr},
        // The pre-test asks the callback first; an accepted container hides its subtree.
        {"skip accepted", FindSkipAccepted | FindSelfFirst, nullptr, {L"root", L"root", L"a", L"a", L"b"}, L"b"},
        {"the first answer ends the search", FindSelfFirst, nullptr, {L"root", L"a", L"b"}, L"b"},
    };
    for (const Case& row : cases) {
        FiveNodeTree tree;
        if (row.setup)
            row.setup(tree);
        std::vector<std::wstring> visits;
        g_visits = &visits;
        // The control to accept is found by name in a separate search, which runs before g_visits
        // collects anything and so stays out of the log.
        g_accept =
            row.accept == nullptr ? nullptr : tree.root->FindControl(&NamedProc, const_cast<wchar_t*>(row.accept), 0);
        POINT unused = {0, 0};
        // RecordVisit never reads the point. In the skip-accepted row, root and a are each offered
        // twice, while b is accepted on its first offer and the search stops there.
        tree.root->FindControl(&RecordVisit, &unused, row.flags);
        EXPECT_EQ(row.visits, visits) << row.what;
        g_visits = nullptr;
        g_accept = nullptr;
    }
}

TEST(Control, hit_tests_on_the_five_node_tree) {
    struct Case {
        const char* what;
        POINT point;
        std::function<void(FiveNodeTree&)> setup;
        const wchar_t* expected;
    };
    // A point resolves to the deepest mouse-enabled control under it. A mouse-disabled leaf, a
    // container that refuses mouse input for its children, or a hidden leaf each yield the
    // container b. With c, b and root all mouse-disabled, the point finds nothing.
    const Case cases[] = {
        {"a leaf", {60, 10}, nullptr, L"c"},
        {"the other leaf", {60, 60}, nullptr, L"d"},
        {"left half", {10, 10}, nullptr, L"a"},
        {"outside", {150, 10}, nullptr, nullptr},
        {"a leaf without mouse input gives its container",
         {60, 10},
         [](FiveNodeTree& t) { t.c->SetMouseEnabled(false); },
         L"b"},
        {"a container without mouse children",
         {60, 10},
         [](FiveNodeTree& t) { t.b->SetMouseChildEnabled(false); },
         L"b"},
        {"nothing mouse enabled",
         {60, 10},
         [](FiveNodeTree& t) {
             t.c->SetMouseEnabled(false);
             t.b->SetMouseEnabled(false);
             t.root->SetMouseEnabled(false);
         },
         nullptr},
        {"a hidden leaf", {60, 60}, [](FiveNodeTree& t) { t.d->SetVisible(false); }, L"b"},
    };
    for (const Case& row : cases) {
        FiveNodeTree tree;
        if (row.setup)
            row.setup(tree);
        POINT point = row.point;
        CControlUI* found =
            tree.root->FindControl(&ContainsPointProc, &point, FindVisibleOnly | FindHitTest | FindTopFirst);
        if (row.expected == nullptr)
            EXPECT_EQ(nullptr, found) << row.what;
        else
            EXPECT_TRUE(found != nullptr && found->GetName() == row.expected) << row.what;
    }
}

// The manager's FindControlAt offers the cover before its control. A mouse-disabled cover lets the
// control answer, and a mouse-disabled control still lets its enabled cover answer.
TEST(Control, a_cover_is_found_before_its_control_but_a_mouse_disabled_control_never_under_a_hit_test) {
    WindowTree tree;
    auto* control = new CControlUI;
    control->SetName(L"control");
    tree.Place(control, RECT{0, 0, 50, 50});
    auto* cover = new CControlUI;
    cover->SetName(L"cover");
    control->SetCover(cover);
    // Setting the rectangle again after SetCover places the cover over the control.
    control->SetRect(RECT{0, 0, 50, 50});
    EXPECT_EQ(cover, tree.manager.FindControlAt(POINT{5, 5}));
    cover->SetMouseEnabled(false);
    EXPECT_EQ(control, tree.manager.FindControlAt(POINT{5, 5}));
    control->SetMouseEnabled(false);
    cover->SetMouseEnabled(true);
    // The control's own mouse flag does not keep its cover out of the hit test.
    EXPECT_EQ(cover, tree.manager.FindControlAt(POINT{5, 5}));
}

// The manager maps names to controls, and renaming through the name attribute replaces the old
// key.
TEST(Control, renaming_moves_the_name_map_entry) {
    WindowTree tree;
    auto* control = new CControlUI;
    control->SetName(L"before");
    tree.Place(control, RECT{0, 0, 10, 10});
    EXPECT_EQ(control, tree.manager.FindControlByName(L"before"));
    control->SetAttribute(L"name", L"after");
    EXPECT_EQ(control, tree.manager.FindControlByName(L"after"));
    EXPECT_EQ(nullptr, tree.manager.FindControlByName(L"before"));
    // Removed controls leave the map.
    EXPECT_TRUE(tree.root->Remove(control));
    // Removing the control from the root also removes its map entry.
    EXPECT_EQ(nullptr, tree.manager.FindControlByName(L"after"));
}

// Invalidate adds the control's rectangle to the window's update region, except when that
// rectangle lies outside the parent or an ancestor is hidden.
TEST(Control, invalidation_stops_at_hidden_or_clipping_ancestors) {
    WindowTree tree;
    // Only a shown window keeps an update region.
    tree.window.ShowWindow(true, false);
    ::ValidateRect(tree.window.GetWindowHandle(), nullptr);
    auto* holder = new CContainerUI;
    tree.Place(holder, RECT{0, 0, 50, 50});
    auto* inside = new CControlUI;
    (void)holder->Add(inside);
    // The holder spans 0 to 50, so {60,60,80,80} lies entirely outside it. The region is cleared
    // again right after.
    inside->SetRect(RECT{60, 60, 80, 80}, false);
    ::ValidateRect(tree.window.GetWindowHandle(), nullptr);
    RECT update = {};
    // Outside the parent's rectangle nothing can show.
    inside->Invalidate();
    // GetUpdateRect returns false when the update region is empty.
    EXPECT_FALSE(::GetUpdateRect(tree.window.GetWindowHandle(), &update, FALSE));
    inside->SetRect(RECT{10, 10, 20, 20}, false);
    inside->Invalidate();
    ASSERT_TRUE(::GetUpdateRect(tree.window.GetWindowHandle(), &update, FALSE));
    // Only the control's own rectangle is invalidated.
    EXPECT_TRUE(SameRect(RECT{10, 10, 20, 20}, update));
    ::ValidateRect(tree.window.GetWindowHandle(), nullptr);
    holder->SetVisible(false);
    ::ValidateRect(tree.window.GetWindowHandle(), nullptr);
    inside->Invalidate();
    // With the holder hidden, its child's invalidation adds nothing.
    EXPECT_FALSE(::GetUpdateRect(tree.window.GetWindowHandle(), &update, FALSE));
    // Hides the window again before the fixture is torn down.
    tree.window.ShowWindow(false);
}
