/*
 * Tests the list control using Row, a minimal item that implements the list-item interface.
 * ListWindow fills a list with Rows, places it in a WindowTree and lays it out before each test.
 * Each test changes the list through Add, AddAt, Remove, SelectItem, ExpandItem, HandleEvent or
 * window messages. It then checks indexes, selection, expansion, geometry, painted pixels and the
 * notifications recorded by the tree's listener. TakeSelects both reads and clears that record, so
 * each check sees only what happened since the previous call.
 */
#include "uilib/controls/UIList.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/controls/UIListBody.h"
#include "uilib/controls/UIListHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The least a list row does: it keeps its owner, index and selection and selects itself through its owner.
class Row : public CControlUI, public IListItemUI {
public:
    // The 20-pixel default is what the tests' pixel arithmetic relies on; for example, row 15
    // spans 300 to 320 in content coordinates.
    explicit Row(int height = 20) { SetFixedHeight(height); }

    // Only the exact name "IListItem" yields the item interface; every other name, null included,
    // goes to the base control so its own lookups still answer.
    void* AsInterface(const wchar_t* name) override {
        if (name != nullptr && std::wstring(name) == L"IListItem")
            return static_cast<IListItemUI*>(this);
        return CControlUI::AsInterface(name);
    }
    int GetIndex() const override { return index; }
    void SetIndex(int newIndex) override { index = newIndex; }
    int GetDrawIndex() const override { return drawIndex; }
    void SetDrawIndex(int newIndex) override { drawIndex = newIndex; }
    IListOwnerUI* GetOwner() override { return owner; }
    // A null control leaves the previous owner in place; otherwise the owner becomes whatever the
    // control returns for "IListOwner".
    void SetOwner(CControlUI* control) override {
        if (control != nullptr)
            owner = static_cast<IListOwnerUI*>(control->AsInterface(L"IListOwner"));
    }
    bool IsSelected() const override { return selected; }
    // Disabled rows refuse with false, and a request matching the current state returns true
    // without calling the owner. The flag is set before the owner is told, so a re-entrant
    // Select(true) on this row stops at the early return.
    bool Select(bool select, bool notify) override {
        if (!IsEnabled())
            return false;
        if (select == selected)
            return true;
        selected = select;
        if (select && owner != nullptr)
            owner->SelectItem(index, true, notify);
        return true;
    }
    bool IsExpanded() const override { return expanded; }
    // Always accepts; the refusal of a hidden row in the expansion test comes from the list, not
    // from here.
    bool Expand(bool expand) override {
        expanded = expand;
        return true;
    }
    // Nothing is drawn, so painted pixels in the grid-line test come from the list alone.
    void DrawItemText(HDC, const RECT&) override {}

    // Public so tests can compare the index, draw index, expansion and owner that the list
    // assigned with what they expect.
    int index = -1;
    int drawIndex = -1;
    bool selected = false;
    bool expanded = false;
    IListOwnerUI* owner = nullptr;
};

// Returns a new item that the caller passes to the list with Add or AddAt.
CListHeaderItemUI* HeaderItem(int width) {
    auto* item = new CListHeaderItemUI;
    item->SetFixedWidth(width);
    return item;
}

// keyChar carries a virtual-key code such as VK_DOWN or VK_HOME.
ControlEvent Key(WORD key) {
    ControlEvent event;
    event.type = EventKeyDown;
    event.keyChar = key;
    return event;
}

// A nonzero wParam counts as towards the user: from row 1, Wheel(1) moves the selection to 2 and
// Wheel(0) moves it to 0.
ControlEvent Wheel(WPARAM towardsUser) {
    ControlEvent event;
    event.type = EventScrollWheel;
    event.wParam = towardsUser;
    return event;
}

// A list of `rows` rows of 20 pixels in a hidden 300 x 200 window, laid out.
struct ListWindow {
    // Every Add must succeed. The list is laid out before any test runs, so rows already have
    // rectangles.
    explicit ListWindow(int rows, const RECT& place = RECT{0, 0, 300, 200}) : tree(300, 200), list(new CListUI) {
        for (int i = 0; i < rows; ++i)
            EXPECT_TRUE(list->Add(new Row));
        tree.Place(list, place);
        tree.LayOut();
    }
    // The cast holds because every body item a test adds is a Row.
    Row* RowAt(int index) const { return static_cast<Row*>(list->GetItemAt(index)); }
    // The "itemselect" notifications as (wParam, lParam) pairs, then forgets every notification.
    std::vector<std::pair<int, int>> TakeSelects() {
        std::vector<std::pair<int, int>> selects;
        // wParam is the new index and lParam the previous one, -1 for none; selecting 3 after 1
        // gives {3, 1}.
        for (const SeenNotification& seen : tree.listener.seen) {
            if (seen.type == L"itemselect")
                selects.emplace_back(static_cast<int>(seen.wParam), static_cast<int>(seen.lParam));
        }
        // Clears every notification, not only "itemselect", so later checks of other types also
        // start empty.
        tree.listener.seen.clear();
        return selects;
    }
    // The selected index, checked against the rows' own flags.
    int Selected() const {
        // Exactly the row at the selected index may have its own flag set; with -1, no row may
        // have it set.
        for (int i = 0; i < list->GetCount(); ++i)
            EXPECT_EQ(i == list->GetSelectedIndex(), RowAt(i)->IsSelected()) << "row " << i;
        return list->GetSelectedIndex();
    }

    WindowTree tree;
    CListUI* list;
};

using Selects = std::vector<std::pair<int, int>>;

} // namespace

TEST(List, children_are_routed_to_the_header_the_header_items_and_the_body) {
    ListWindow w(0);
    CListHeaderUI* defaultHeader = w.list->GetHeader();
    auto* header = new CListHeaderUI;
    EXPECT_TRUE(w.list->Add(header));
    // The empty default header is replaced (and destroyed); the new one is child 0 of the list itself.
    EXPECT_EQ(header, w.list->GetHeader());
    EXPECT_NE(defaultHeader, w.list->GetHeader());
    // Although the header is a child of the list, body rows are not; they are counted separately
    // by GetCount and GetItemAt.
    EXPECT_EQ(0, w.list->GetItemIndex(header));

    CListHeaderItemUI* item = HeaderItem(40);
    EXPECT_TRUE(w.list->Add(item));
    // Header items are counted within the header, so inserting at 0 pushes the first item to index
    // 1.
    EXPECT_TRUE(w.list->AddAt(HeaderItem(50), 0));
    EXPECT_EQ(2, header->GetCount());
    EXPECT_EQ(1, w.list->GetItemIndex(item));
    // The column count follows the header items as soon as they are added.
    EXPECT_EQ(2, w.list->GetItemStyle()->columnCount);

    auto* a = new Row;
    auto* b = new Row;
    EXPECT_TRUE(w.list->Add(a));
    // Inserting at 0 renumbers the existing rows: b takes index 0 and a moves to 1.
    EXPECT_TRUE(w.list->AddAt(b, 0));
    EXPECT_EQ(2, w.list->GetCount());
    EXPECT_EQ(b, w.list->GetItemAt(0));
    EXPECT_EQ(1, a->index);
    EXPECT_EQ(0, b->index);
    EXPECT_EQ(static_cast<IListOwnerUI*>(w.list), a->owner);
    // Rows are parented to the list body, while their owner is the list itself.
    EXPECT_EQ(w.list->GetListBody(), a->GetParent());

    // A second header while the first has items is only an extra child on top.
    auto* extra = new CListHeaderUI;
    EXPECT_TRUE(w.list->Add(extra));
    EXPECT_EQ(header, w.list->GetHeader());
    EXPECT_EQ(0, w.list->GetItemIndex(extra));
    // The header in use cannot be taken away; the extra one can.
    EXPECT_FALSE(w.list->Remove(header));
    EXPECT_TRUE(w.list->Remove(extra));
    EXPECT_EQ(header, w.list->GetHeader());
}

TEST(List, selecting_notifies_once_and_refusals_leave_no_selection) {
    ListWindow w(4);
    // Row 2 is disabled so that selecting it can be refused below.
    w.RowAt(2)->SetEnabled(false);
    EXPECT_TRUE(w.list->SelectItem(1, false, true));
    // The first selection reports -1 as the previous index.
    EXPECT_EQ((Selects{{1, -1}}), w.TakeSelects());
    // The same index again: true and nothing sent.
    EXPECT_TRUE(w.list->SelectItem(1, false, true));
    EXPECT_TRUE(w.TakeSelects().empty());
    EXPECT_TRUE(w.list->SelectItem(3, false, true));
    EXPECT_EQ((Selects{{3, 1}}), w.TakeSelects());
    EXPECT_EQ(3, w.Selected());
    // A disabled row or a missing one is refused, and the previous row is already deselected.
    EXPECT_FALSE(w.list->SelectItem(2, false, true));
    EXPECT_EQ(-1, w.Selected());
    // Selecting without notify sends nothing. The out-of-range indexes -1 and 9 are then refused
    // and leave no selection, and the empty record below shows that refusals send nothing either.
    EXPECT_TRUE(w.list->SelectItem(0, false, false));
    EXPECT_FALSE(w.list->SelectItem(-1, false, true));
    EXPECT_FALSE(w.list->SelectItem(9, false, true));
    EXPECT_EQ(-1, w.Selected());
    EXPECT_TRUE(w.TakeSelects().empty());
}

TEST(List, keys_and_the_wheel_move_the_selection_over_selectable_rows) {
    struct Case {
        const char* name;
        // Rows 0..4; the hidden and the disabled one (-1 for none).
        int hidden;
        int disabled;
        int selectedBefore;
        std::function<ControlEvent()> event;
        bool scrollSelect;
        int selectedAfter;
    };
    // Without a selection, up and down both pick row 0. Home and down skip rows that are disabled
    // or hidden, and at either end the selection stays put.
    const Case cases[] = {
        {"down without selection", -1, -1, -1, [] { return Key(VK_DOWN); }, false, 0},
        {"up without selection", -1, -1, -1, [] { return Key(VK_UP); }, false, 0},
        {"up at the first row", -1, -1, 0, [] { return Key(VK_UP); }, false, 0},
        {"down at the last row", -1, -1, 4, [] { return Key(VK_DOWN); }, false, 4},
        {"down over a disabled row", -1, 2, 1, [] { return Key(VK_DOWN); }, false, 3},
        {"up over a hidden row", 2, -1, 3, [] { return Key(VK_UP); }, false, 1},
        {"home with row 0 disabled", -1, 0, 3, [] { return Key(VK_HOME); }, false, 1},
        {"end", -1, -1, 1, [] { return Key(VK_END); }, false, 4},
        {"end with the last row hidden", 4, -1, 1, [] { return Key(VK_END); }, false, -1},
        {"wheel towards the user with scroll select", -1, -1, 1, [] { return Wheel(1); }, true, 2},
        {"wheel away with scroll select", -1, -1, 1, [] { return Wheel(0); }, true, 0},
        {"wheel without scroll select", -1, -1, 1, [] { return Wheel(1); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w(5);
        if (c.hidden >= 0)
            w.RowAt(c.hidden)->SetVisible(false);
        if (c.disabled >= 0)
            w.RowAt(c.disabled)->SetEnabled(false);
        // Set explicitly in every case, so the three wheel cases differ only by this attribute.
        w.list->SetAttribute(L"scrollselect", c.scrollSelect ? L"true" : L"false");
        if (c.selectedBefore >= 0) {
            // A silent selection, so the event under test is the only source of notifications.
            EXPECT_TRUE(w.list->SelectItem(c.selectedBefore, false, false));
        }
        ControlEvent event = c.event();
        w.list->HandleEvent(event);
        EXPECT_EQ(c.selectedAfter, w.Selected());
    }
}

TEST(List, removing_and_inserting_rows_keeps_indexes_and_selection_right) {
    struct Case {
        const char* name;
        int selected;
        std::function<bool(ListWindow&)> change;
        int selectedAfter;
        Selects notified;
    };
    // Removing the selected row re-selects whichever row now holds its index, or the new last row,
    // and reports -1 as the previous index. Other changes only shift the selected index, silently:
    // removing row 1 moves 3 to 2, and inserting at 2 moves 2 to 3.
    const Case cases[] = {
        {"the selected row 3 removed", 3, [](ListWindow& w) { return w.list->RemoveAt(3); }, 3, {{3, -1}}},
        {"the selected last row removed", 4, [](ListWindow& w) { return w.list->Remove(w.RowAt(4)); }, 3, {{3, -1}}},
        {"a row before the selection removed", 3, [](ListWindow& w) { return w.list->RemoveAt(1); }, 2, {}},
        {"a row after the selection removed", 1, [](ListWindow& w) { return w.list->RemoveAt(3); }, 1, {}},
        {"a row inserted at the selection", 2, [](ListWindow& w) { return w.list->AddAt(new Row, 2); }, 3, {}},
        {"the selected row moved to the end", 1, [](ListWindow& w) { return w.list->MoveItem(w.RowAt(1), 4); }, 4, {}},
        {"rows moved over the selection", 3, [](ListWindow& w) { return w.list->MoveItems(w.RowAt(0), 2, 3); }, 1, {}},
        {"a stranger removed",
         2,
         [](ListWindow& w) {
             // A Row that was never added; Remove must refuse it, so the result is negated and the
             // case expects true with the selection unchanged.
             Row stranger;
             return !w.list->Remove(&stranger);
         },
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w(5);
        EXPECT_TRUE(w.list->SelectItem(c.selected, false, false));
        // The focus is read after the initial selection, so only the change itself could move it.
        CControlUI* focused = w.tree.manager.GetFocusedControl();
        EXPECT_TRUE(c.change(w));
        EXPECT_EQ(c.selectedAfter, w.Selected());
        EXPECT_EQ(c.notified, w.TakeSelects());
        // A re-selection after a removal does not take the focus.
        EXPECT_EQ(focused, w.tree.manager.GetFocusedControl());
        // After every kind of change, each row's stored index must equal its position.
        for (int i = 0; i < w.list->GetCount(); ++i)
            EXPECT_EQ(i, w.RowAt(i)->index);
    }
}

TEST(List, the_expanded_index_follows_its_row_and_forgets_a_removed_one) {
    ListWindow w(4);
    // ExpandItem reaches the row through its Expand method.
    EXPECT_TRUE(w.list->ExpandItem(2, true));
    EXPECT_TRUE(w.RowAt(2)->expanded);
    // Expanding another row collapses the first unless several may stay expanded.
    EXPECT_TRUE(w.list->ExpandItem(1, true));
    EXPECT_FALSE(w.RowAt(2)->expanded);
    EXPECT_EQ(1, w.list->GetExpandedIndex());
    // Inserting before the expanded row shifts the expanded index from 1 to 2, and removing that
    // row again moves it back to 1.
    EXPECT_TRUE(w.list->AddAt(new Row, 0));
    EXPECT_EQ(2, w.list->GetExpandedIndex());
    EXPECT_TRUE(w.list->RemoveAt(0));
    EXPECT_EQ(1, w.list->GetExpandedIndex());
    // Removing the expanded row itself resets the index to -1.
    EXPECT_TRUE(w.list->RemoveAt(1));
    EXPECT_EQ(-1, w.list->GetExpandedIndex());
    w.RowAt(2)->SetVisible(false);
    // A hidden row cannot be expanded.
    EXPECT_FALSE(w.list->ExpandItem(2, true));
}

TEST(List, the_selection_is_scrolled_into_view) {
    ListWindow w(20);
    w.list->SetAttribute(L"vscrollbar", L"true");
    w.list->SetAttribute(L"header", L"hidden");
    // Laid out again so the new attributes take effect before the body rectangle is read.
    w.tree.LayOut();
    const RECT body = w.list->GetListBody()->GetRect();
    ASSERT_NE(nullptr, w.list->GetVerticalScrollBar());
    EXPECT_TRUE(w.list->GetVerticalScrollBar()->IsVisible());
    EXPECT_TRUE(w.list->SelectItem(15, false, false));
    // The list scrolls only as far as needed, so row 15's bottom edge lands on the body's bottom
    // edge.
    EXPECT_EQ(body.bottom, w.RowAt(15)->GetRect().bottom);
    // Row 15 ends at 320 in content, so the offset is 320 minus the body height; a 200-pixel body
    // would give 120.
    EXPECT_EQ(15 * 20 + 20 - (body.bottom - body.top), w.list->GetScrollPos().cy);
    ControlEvent home = Key(VK_HOME);
    w.list->HandleEvent(home);
    // Home selects row 0 and scrolls back to the top.
    EXPECT_EQ(0, w.list->GetScrollPos().cy);
    EXPECT_EQ(body.top, w.RowAt(0)->GetRect().top);
    // The wheel without scroll select scrolls by one line.
    ControlEvent wheel = Wheel(1);
    w.list->HandleEvent(wheel);
    EXPECT_GT(w.list->GetScrollPos().cy, 0);
    EXPECT_EQ(0, w.Selected());
}

TEST(List, columns_follow_the_header_items_also_when_the_header_is_hidden) {
    for (const wchar_t* header : {L"true", L"hidden"}) {
        SCOPED_TRACE(header);
        ListWindow w(2);
        for (int width : {50, 60, 70})
            EXPECT_TRUE(w.list->Add(HeaderItem(width)));
        w.list->SetAttribute(L"header", header);
        // Insets of 5 on the left and right shift every column by 5.
        w.list->SetAttribute(L"inset", L"5,0,5,0");
        w.tree.LayOut();
        const ListItemStyle* style = w.list->GetItemStyle();
        ASSERT_EQ(3, style->columnCount);
        // The columns run 5 to 55, then 55 plus 60 is 115, then 115 plus 70 is 185.
        EXPECT_EQ(5, style->columns[0].left);
        EXPECT_EQ(55, style->columns[0].right);
        EXPECT_EQ(115, style->columns[1].right);
        EXPECT_EQ(185, style->columns[2].right);
        // Every row spans the columns exactly.
        EXPECT_EQ(5, w.RowAt(0)->GetRect().left);
        EXPECT_EQ(185, w.RowAt(0)->GetRect().right);
        const bool shown = std::wstring(header) == L"true";
        EXPECT_EQ(shown, w.list->GetHeader()->IsVisible());
        // A hidden header takes no space, so the body starts at the list's top, 0.
        EXPECT_EQ(shown, w.list->GetListBody()->GetRect().top > 0);
    }
    // A header shown again after a layout while hidden is visible.
    ListWindow w(1);
    EXPECT_TRUE(w.list->Add(HeaderItem(50)));
    w.list->SetAttribute(L"header", L"false");
    w.tree.LayOut();
    w.list->SetAttribute(L"header", L"true");
    w.tree.LayOut();
    EXPECT_TRUE(w.list->GetHeader()->IsVisible());
    EXPECT_TRUE(w.list->GetHeader()->GetItemAt(0)->IsVisible());
    EXPECT_GT(w.list->GetListBody()->GetRect().top, 0);
}

TEST(List, no_more_than_64_columns) {
    ListWindow w(1);
    for (int i = 0; i < 70; ++i)
        EXPECT_TRUE(w.list->Add(HeaderItem(20)));
    w.tree.LayOut();
    // Only the first 64 items become columns, while the header itself keeps all 70.
    EXPECT_EQ(64, w.list->GetItemStyle()->columnCount);
    EXPECT_EQ(70, w.list->GetHeader()->GetCount());
}

TEST(List, horizontal_scrolling_moves_header_items_and_columns_and_a_resize_resets_it) {
    ListWindow w(3);
    for (int width : {200, 200})
        EXPECT_TRUE(w.list->Add(HeaderItem(width)));
    w.list->SetAttribute(L"hscrollbar", L"true");
    w.tree.LayOut();
    // The scroll range follows the header's summed widths, not the rows.
    EXPECT_EQ(400 - 300, w.list->GetScrollRange().cx);
    const RECT item = w.list->GetHeader()->GetItemAt(1)->GetRect();
    // Scrolling by 30 shifts header item 1 and column 1 left by 30 but not vertically, and row 0
    // then starts at -30.
    w.list->SetScrollPos(SIZE{30, 0});
    const RECT moved = w.list->GetHeader()->GetItemAt(1)->GetRect();
    EXPECT_EQ(item.left - 30, moved.left);
    EXPECT_EQ(item.top, moved.top);
    EXPECT_EQ(moved.left, w.list->GetItemStyle()->columns[1].left);
    EXPECT_EQ(-30, w.RowAt(0)->GetRect().left);
    // A layout keeps the columns scrolled; a new width starts from the left again.
    w.tree.LayOut();
    EXPECT_EQ(moved.left, w.list->GetItemStyle()->columns[1].left);
    // With a new width the offset returns to 0, and column 1 starts again after the 200-pixel
    // first column.
    w.list->SetRect(RECT{0, 0, 280, 200});
    EXPECT_EQ(0, w.list->GetScrollPos().cx);
    EXPECT_EQ(200, w.list->GetItemStyle()->columns[1].left);
}

TEST(List, grid_lines_fill_the_gaps_between_rows) {
    ListWindow w(3);
    w.list->SetAttribute(L"header", L"hidden");
    w.list->SetAttribute(L"itemhlinesize", L"2");
    w.list->SetAttribute(L"itemhlinecolor", L"#FF0000FF");
    w.tree.LayOut();
    // Each 2-pixel line follows a 20-pixel row, so rows start at 0, 22 and 44.
    EXPECT_EQ(22, w.RowAt(1)->GetRect().top);
    EXPECT_EQ(44, w.RowAt(2)->GetRect().top);
    PixelSurface surface(300, 200, 0xFFFFFFFF);
    EXPECT_TRUE(w.tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    // Rows 20 to 21 and 42 to 43 are the line gaps, painted in the line colour; a row's own pixels
    // stay white.
    for (int y : {20, 21, 42, 43})
        EXPECT_EQ(Rgb(0x0000FF), Rgb(surface.At(150, y))) << y;
    EXPECT_EQ(Rgb(0xFFFFFF), Rgb(surface.At(150, 10)));
    // Draw indexes count the visible rows from the top.
    w.RowAt(1)->SetVisible(false);
    w.tree.LayOut();
    EXPECT_TRUE(w.tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    // Hidden row 1 is not counted, so row 2 gets draw index 1.
    EXPECT_EQ(0, w.RowAt(0)->drawIndex);
    EXPECT_EQ(1, w.RowAt(2)->drawIndex);
}

TEST(ListHeaderItem, dragging_the_separator_resizes_the_column_down_to_its_minimum) {
    ListWindow w(1);
    CListHeaderItemUI* first = HeaderItem(100);
    EXPECT_TRUE(w.list->Add(first));
    EXPECT_TRUE(w.list->Add(HeaderItem(100)));
    w.tree.LayOut();
    const RECT rect = first->GetRect();
    // The vertical middle of the header item, so every event lands on it.
    const int y = (rect.top + rect.bottom) / 2;
    // The separator band is the last 4 pixels of the item.
    w.tree.Send(WM_MOUSEMOVE, 0, ClientPoint(98, y));
    w.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(98, y));
    // Moving 20 to the left shrinks the width from 100 to 80.
    w.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(78, y));
    EXPECT_EQ(80, first->GetFixedWidth());
    // Beyond the minimum the drag stalls, and resumes from where it stalled; no layout runs between the moves.
    w.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(0, y));
    EXPECT_EQ(80, first->GetFixedWidth());
    // The drag resumes from where it stalled: 88 minus 78 is 10, so the width becomes 80 plus 10,
    // which is 90.
    w.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(88, y));
    EXPECT_EQ(90, first->GetFixedWidth());
    w.tree.Send(WM_LBUTTONUP, 0, ClientPoint(88, y));
    w.tree.LayOut();
    // After the layout, the second column starts where the resized first one ends.
    EXPECT_EQ(90, w.list->GetItemStyle()->columns[0].right);
    EXPECT_EQ(90, w.list->GetItemStyle()->columns[1].left);
    // A press and drag in the band sends no "headerclick".
    EXPECT_TRUE(SendersOf(w.tree.listener, L"headerclick").empty());
    // A press outside the band is a click.
    w.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(40, y));
    w.tree.Send(WM_LBUTTONUP, 0, ClientPoint(40, y));
    EXPECT_EQ((std::vector<CControlUI*>{first}), SendersOf(w.tree.listener, L"headerclick"));
}

TEST(ListHeaderItem, a_left_separator_widens_the_column_when_dragged_left_and_is_never_a_click) {
    ListWindow w(1);
    EXPECT_TRUE(w.list->Add(HeaderItem(100)));
    CListHeaderItemUI* second = HeaderItem(100);
    // A negative width moves the band to the item's left edge, 100 to 104 for an item starting at
    // 100.
    second->SetAttribute(L"sepwidth", L"-4");
    // While dragging is off, a press in the band changes nothing and still sends no click.
    second->SetAttribute(L"dragable", L"false");
    EXPECT_TRUE(w.list->Add(second));
    w.tree.LayOut();
    const int y = (second->GetRect().top + second->GetRect().bottom) / 2;
    const RECT band = second->GetSeparatorRect();
    EXPECT_EQ(100, band.left);
    EXPECT_EQ(104, band.right);
    w.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(101, y));
    w.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(91, y));
    w.tree.Send(WM_LBUTTONUP, 0, ClientPoint(91, y));
    EXPECT_EQ(100, second->GetFixedWidth());
    EXPECT_TRUE(SendersOf(w.tree.listener, L"headerclick").empty());
    second->SetAttribute(L"dragable", L"true");
    w.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(101, y));
    w.tree.Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(91, y));
    w.tree.Send(WM_LBUTTONUP, 0, ClientPoint(91, y));
    // Dragging the left band 10 pixels to the left widens the item from 100 to 110.
    EXPECT_EQ(110, second->GetFixedWidth());
}
