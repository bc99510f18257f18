/*
 * Checks the tab layout, a container that shows its selected child page and hides the rest. Tabs
 * builds a layout filling a 300 x 200 window with numbered pages. It reads the outcome through
 * Shown, which gives the names of the visible pages, and Selects, which finds the selected index
 * because selecting it again succeeds without a tabselect notification. The tests cover how the
 * selection stays on its page as pages are inserted, removed or moved, and which changes are
 * refused. They also cover what a selection shows, focuses and reports, and how the selected page
 * is placed inside the layout's inset.
 */
#include "uilib/core/UITabLayout.h"

#include "tests/uilib/ControlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A tab layout in a hidden window with count pages named "0", "1", ... as they were added.
struct Tabs {
    // The layout is placed in the window before any page is added, so every page arrives in an
    // attached layout.
    explicit Tabs(int count) : tree(300, 200), tabs(new CTabLayoutUI) {
        tree.Place(tabs, RECT{0, 0, 300, 200});
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(tabs->Add(Page(std::to_wstring(i))));
    }
    static CControlUI* Page(const std::wstring& name) {
        auto* page = new CControlUI;
        page->SetName(name.c_str());
        return page;
    }
    // The names of the visible pages, in order.
    std::wstring Shown() const {
        // Joining names works because each page name here is one character, so "2" names exactly
        // one page.
        std::wstring shown;
        for (int i = 0; i < tabs->GetCount(); ++i) {
            if (tabs->GetItemAt(i)->IsVisible())
                shown += tabs->GetItemAt(i)->GetName().GetData();
        }
        return shown;
    }
    // The "tabselect" notifications seen so far (the focus moves are reported too).
    std::vector<SeenNotification> TabSelects() const {
        std::vector<SeenNotification> selects;
        for (const SeenNotification& seen : tree.listener.seen) {
            if (seen.type == L"tabselect")
                selects.push_back(seen);
        }
        return selects;
    }
    // The selected index: selecting it again answers true without a "tabselect".
    bool Selects(int index) {
        // The record is cleared first so that only notifications from this call are counted.
        tree.listener.seen.clear();
        return tabs->SelectItem(index, true) && TabSelects().empty();
    }

    WindowTree tree;
    CTabLayoutUI* tabs;
};

} // namespace

TEST(TabLayout, the_first_visible_page_is_selected_and_the_others_hidden) {
    Tabs three(3);
    // After three adds only page 0 is visible: the first page added became the selection, the
    // later ones are hidden, and no tabselect was sent.
    EXPECT_EQ(L"0", three.Shown());
    EXPECT_TRUE(three.Selects(0));
    EXPECT_FALSE(three.tabs->GetItemAt(1)->IsVisible());
    EXPECT_TRUE(three.TabSelects().empty());
}

TEST(TabLayout, the_selection_follows_its_page_as_pages_come_and_go) {
    struct Row {
        const char* name;
        std::function<bool(Tabs&)> change;
        // The page shown afterwards and the index that is then selected.
        const wchar_t* shown;
        int selected;
    };
    const Row rows[] = {
        {"a page inserted before it", [](Tabs& t) { return t.tabs->AddAt(Tabs::Page(L"n"), 0); }, L"2", 3},
        {"a page inserted at it", [](Tabs& t) { return t.tabs->AddAt(Tabs::Page(L"n"), 2); }, L"2", 3},
        {"a page appended", [](Tabs& t) { return t.tabs->AddAt(Tabs::Page(L"n"), 4); }, L"2", 2},
        {"a page added", [](Tabs& t) { return t.tabs->Add(Tabs::Page(L"n")); }, L"2", 2},
        {"a page removed before it", [](Tabs& t) { return t.tabs->Remove(t.tabs->GetItemAt(0)); }, L"2", 1},
        {"a page removed after it", [](Tabs& t) { return t.tabs->Remove(t.tabs->GetItemAt(3)); }, L"2", 2},
        {"the selected page removed", [](Tabs& t) { return t.tabs->Remove(t.tabs->GetItemAt(2)); }, L"0", 0},
        {"a page removed by index before it", [](Tabs& t) { return t.tabs->RemoveAt(1); }, L"2", 1},
        {"the selected page moved to the front", [](Tabs& t) { return t.tabs->MoveItem(t.tabs->GetItemAt(2), 0); },
         L"2", 0},
        {"another page moved behind it", [](Tabs& t) { return t.tabs->MoveItem(t.tabs->GetItemAt(0), 3); }, L"2", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tabs four(4);
        // The setup selects without a notification and then clears the record, so it does not
        // count in the check that follows.
        ASSERT_TRUE(four.tabs->SelectItem(2, false));
        four.tree.listener.seen.clear();
        EXPECT_TRUE(row.change(four));
        // No change of pages sends "tabselect" or moves the focus.
        EXPECT_TRUE(four.tree.listener.seen.empty());
        EXPECT_EQ(row.shown, four.Shown());
        // Selects passes only if the expected index already holds the selection, and the shown
        // page must stay the same afterwards.
        EXPECT_TRUE(four.Selects(row.selected));
        EXPECT_EQ(row.shown, four.Shown());
    }
}

TEST(TabLayout, refused_changes_keep_the_selection) {
    Tabs two(2);
    ASSERT_TRUE(two.tabs->SelectItem(1, false));
    CControlUI stranger;
    // A control that is not a page, a null pointer, an index past the end and an insert at 7 with
    // only 2 pages all fail without touching the selection.
    EXPECT_FALSE(two.tabs->Remove(&stranger));
    EXPECT_FALSE(two.tabs->Remove(nullptr));
    EXPECT_FALSE(two.tabs->RemoveAt(5));
    CControlUI* late = Tabs::Page(L"late");
    EXPECT_FALSE(two.tabs->AddAt(late, 7));
    // The refused insert leaves the page unowned, so the test deletes it.
    delete late;
    EXPECT_FALSE(two.tabs->AddAt(nullptr, 0));
    EXPECT_EQ(L"1", two.Shown());
    EXPECT_TRUE(two.Selects(1));
}

TEST(TabLayout, emptying_the_layout_clears_the_selection) {
    for (const bool removeAll : {false, true}) {
        Tabs one(1);
        if (removeAll)
            one.tabs->RemoveAll();
        else
            EXPECT_TRUE(one.tabs->Remove(one.tabs->GetItemAt(0)));
        EXPECT_EQ(0, one.tabs->GetCount());
        // With nothing selected the next visible page becomes the selection.
        EXPECT_TRUE(one.tabs->Add(Tabs::Page(L"a")));
        EXPECT_TRUE(one.tabs->Add(Tabs::Page(L"b")));
        // Emptying clears the selection, so the first page added afterwards becomes selected and b
        // stays hidden.
        EXPECT_EQ(L"a", one.Shown());
    }
}

TEST(TabLayout, selecting_a_page_shows_and_focuses_it_and_reports_the_switch) {
    Tabs three(3);
    // The new page is already the only one shown when the listeners hear of it.
    std::wstring shownAtNotification;
    // The action runs inside the notification, which shows that the switch of pages is complete
    // before listeners are told.
    three.tree.listener.action = [&three, &shownAtNotification](ControlNotification& notification) {
        if (notification.type == L"tabselect")
            shownAtNotification = three.Shown();
    };
    EXPECT_TRUE(three.tabs->SelectItem(1, true));
    EXPECT_EQ(L"1", shownAtNotification);
    EXPECT_EQ(L"1", three.Shown());
    EXPECT_EQ(three.tabs->GetItemAt(1), three.tree.manager.GetFocusedControl());
    std::vector<SeenNotification> selects = three.TabSelects();
    ASSERT_EQ(1u, selects.size());
    EXPECT_EQ(three.tabs, selects[0].sender);
    // wParam is the new index, 1, and lParam is the previous one, 0.
    EXPECT_EQ(1u, selects[0].wParam);
    EXPECT_EQ(0, selects[0].lParam);

    three.tree.listener.seen.clear();
    EXPECT_TRUE(three.tabs->SelectItem(2, false));
    EXPECT_EQ(L"2", three.Shown());
    // With false no tabselect is sent, yet the focus still moves to the new page.
    EXPECT_EQ(three.tabs->GetItemAt(2), three.tree.manager.GetFocusedControl());
    EXPECT_FALSE(three.tabs->SelectItem(-1, true));
    // -1 and 3 are out of range for three pages; both fail, and page 2 stays shown.
    EXPECT_FALSE(three.tabs->SelectItem(3, true));
    EXPECT_EQ(L"2", three.Shown());
    EXPECT_TRUE(three.TabSelects().empty());

    // "selectedid" selects with a notification and is kept as a custom attribute too.
    three.tabs->SetAttribute(L"selectedid", L"0");
    EXPECT_EQ(L"0", three.Shown());
    selects = three.TabSelects();
    ASSERT_EQ(1u, selects.size());
    EXPECT_EQ(0u, selects[0].wParam);
    // lParam is 2, the page selected before.
    EXPECT_EQ(2, selects[0].lParam);
    EXPECT_STREQ(L"0", three.tabs->GetCustomAttribute(L"selectedid"));
}

TEST(TabLayout, pages_added_to_a_hidden_layout_stay_hidden) {
    CTabLayoutUI tabs;
    // The layout is hidden before any page is added.
    tabs.SetVisible(false);
    for (const wchar_t* name : {L"a", L"b"})
        EXPECT_TRUE(tabs.Add(Tabs::Page(name)));
    tabs.SetVisible(true);
    // Showing the layout again does not show a page by itself; only a selection does.
    EXPECT_FALSE(tabs.GetItemAt(0)->IsVisible());
    EXPECT_FALSE(tabs.GetItemAt(1)->IsVisible());
    EXPECT_TRUE(tabs.SelectItem(0, false));
    EXPECT_TRUE(tabs.GetItemAt(0)->IsVisible());
    EXPECT_FALSE(tabs.GetItemAt(1)->IsVisible());
}

TEST(TabLayout, the_selected_page_fills_the_area_less_the_inset) {
    struct Row {
        const char* name;
        SIZE fixed;
        RECT padding;
        RECT expected;
    };
    const Row rows[] = {
        {"stretched", {0, 0}, {0, 0, 0, 0}, {20, 30, 200, 110}},
        {"fixed size", {50, 30}, {0, 0, 0, 0}, {20, 30, 70, 60}},
        {"padded", {0, 0}, {5, 6, 7, 8}, {25, 36, 193, 102}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTabLayoutUI tabs;
        tabs.SetInset(RECT{10, 10, 10, 10});
        CControlUI* page = Tabs::Page(L"page");
        page->SetFixedWidth(row.fixed.cx);
        page->SetFixedHeight(row.fixed.cy);
        page->SetPadding(row.padding);
        CControlUI* hidden = Tabs::Page(L"hidden");
        auto* badge = new CControlUI;
        badge->SetFloat(true);
        badge->SetFixedPosition(2, 3);
        badge->SetFixedWidth(4);
        badge->SetFixedHeight(5);
        ASSERT_TRUE(tabs.Add(page));
        ASSERT_TRUE(tabs.Add(hidden));
        ASSERT_TRUE(tabs.Add(badge));
        // A float child is placed against its parent, which a window manager would have set.
        tabs.SetWindowManager(nullptr, nullptr, false);
        // A float child stays visible beside the selected page.
        badge->SetVisible(true);
        tabs.SetRect(RECT{10, 20, 210, 120});
        EXPECT_TRUE(SameRect(row.expected, page->GetRect())) << ShowRect(page->GetRect());
        EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, hidden->GetRect()));
        // The badge sits at its fixed offset (2, 3) from the layout's corner (10, 20) and is 4 x 5
        // in size; the unselected page gets no rectangle.
        EXPECT_TRUE(SameRect(RECT{12, 23, 16, 28}, badge->GetRect())) << ShowRect(badge->GetRect());
    }
}

TEST(TabLayout, answers_its_own_interface_name) {
    CTabLayoutUI tabs;
    EXPECT_EQ(&tabs, tabs.AsInterface(L"TabLayout"));
    // The IContainer answer is compared through the IContainerUI pointer that the cast yields from
    // the layout.
    EXPECT_EQ(static_cast<IContainerUI*>(&tabs), tabs.AsInterface(L"IContainer"));
    EXPECT_STREQ(L"TabLayout", tabs.GetTypeName());
}
