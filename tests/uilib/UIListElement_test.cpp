/*
 * Tests list rows of four kinds: label, text, container and horizontal-box elements. Each is
 * hosted in a CListUI built by the Rows fixture and driven with window messages through its
 * WindowTree. The tests check the notifications the tree's listener recorded, selection and
 * expansion state, painted pixels and child rectangles. Rows adds and lays out its rows once, so
 * tests that add header items afterwards must lay the tree out again before columns take effect.
 */
#include "uilib/controls/UIListElement.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/controls/UIList.h"
#include "uilib/controls/UIListContainerElement.h"
#include "uilib/controls/UIListHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A list of rows 20 pixels high with a hidden header in a hidden 300 x 200 window, laid out.
struct Rows {
    // Hiding the header and fixing the item height at 20 make row i span y = 20 * i to 20 * i +
    // 20, which the painting test samples.
    explicit Rows(std::vector<CControlUI*> rows) : tree(300, 200), list(new CListUI) {
        list->SetAttribute(L"header", L"hidden");
        list->SetAttribute(L"itemheight", L"20");
        for (CControlUI* row : rows)
            EXPECT_TRUE(list->Add(row));
        tree.Place(list, RECT{0, 0, 300, 200});
        tree.LayOut();
    }
    // Left click (or double click) at the middle of row index.
    void Click(int index, UINT message = WM_LBUTTONDOWN) {
        // index must name an existing row; press and release both land on the centre of its
        // rectangle.
        const RECT r = list->GetItemAt(index)->GetRect();
        const LPARAM point = ClientPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The button flag matches the message, and the matching button-up always follows, even
        // after a double click.
        tree.Send(message, message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, point);
        tree.Send(message == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, 0, point);
    }
    // The row notifications and "itemselect", in order, then forgets them.
    std::vector<std::wstring> Take() {
        std::vector<std::wstring> types;
        for (const SeenNotification& seen : tree.listener.seen) {
            // A prefix test: every type starting with "item" is kept, and so is "link".
            if (seen.type.rfind(L"item", 0) == 0 || seen.type == L"link")
                types.push_back(seen.type);
        }
        tree.listener.seen.clear();
        return types;
    }
    void Paint(PixelSurface& surface) { EXPECT_TRUE(tree.root->Paint(surface.dc(), surface.bounds(), nullptr)); }

    WindowTree tree;
    CListUI* list;
};

// The text defaults to empty, for rows that only need to exist.
CListLabelElementUI* Label(const wchar_t* text = L"") {
    auto* row = new CListLabelElementUI;
    row->SetText(text);
    return row;
}

// Answers "r<row>c<column>" for every cell and records what it was asked.
class CellTexts : public IListTextCallbackUI {
public:
    // The returned pointer points into text, so it is valid only until the next call; the control
    // argument is ignored.
    const wchar_t* GetCellText(CControlUI*, int row, int column) override {
        asked.emplace_back(row, column);
        text = L"r" + std::to_wstring(row) + L"c" + std::to_wstring(column);
        return text.c_str();
    }
    std::vector<std::pair<int, int>> asked;
    std::wstring text;
};

} // namespace

// Clicking row 1 reports the click before the selection; a double click on the already selected
// row reports only the activation, and a right click selects as well.
TEST(ListElement, clicks_select_and_report_in_order_and_a_double_click_activates) {
    Rows rows({Label(L"a"), Label(L"b"), Label(L"c")});
    rows.list->GetItemAt(2)->SetEnabled(false);
    rows.Click(1);
    EXPECT_EQ((std::vector<std::wstring>{L"itemclick", L"itemselect"}), rows.Take());
    EXPECT_EQ(1, rows.list->GetSelectedIndex());
    rows.Click(1, WM_LBUTTONDBLCLK);
    EXPECT_EQ((std::vector<std::wstring>{L"itemactivate"}), rows.Take());
    rows.Click(0, WM_RBUTTONDOWN);
    EXPECT_EQ(0, rows.list->GetSelectedIndex());
    // The right click's notifications are dropped unchecked.
    rows.Take();
    // A disabled row sends nothing, selects nothing and refuses a selection.
    rows.Click(2);
    EXPECT_TRUE(rows.Take().empty());
    EXPECT_EQ(0, rows.list->GetSelectedIndex());
    EXPECT_FALSE(static_cast<CListLabelElementUI*>(rows.list->GetItemAt(2))->Select(true, true));
    // Return on the list activates the selected row.
    ControlEvent key;
    key.type = EventKeyDown;
    key.keyChar = VK_RETURN;
    rows.list->HandleEvent(key);
    EXPECT_EQ((std::vector<std::wstring>{L"itemactivate"}), rows.Take());
    // Hiding the selected row leaves no selection and sends nothing.
    rows.list->GetItemAt(0)->SetVisible(false);
    EXPECT_EQ(-1, rows.list->GetSelectedIndex());
    EXPECT_TRUE(rows.Take().empty());
}

// With alternate backgrounds on, only even rows get the item background, while a selected or
// disabled row draws its state colour whatever its parity. Each sample is taken at x = 150 in the
// middle of its 20-pixel row.
TEST(ListElement, rows_draw_the_background_of_their_state) {
    Rows rows({Label(), Label(), Label(), Label()});
    rows.list->SetAttribute(L"itembkcolor", L"#FF00FF00");
    rows.list->SetAttribute(L"itemaltbk", L"true");
    rows.list->SetAttribute(L"itemselectedbkcolor", L"#FFFF0000");
    rows.list->SetAttribute(L"itemdisabledbkcolor", L"#FF0000FF");
    EXPECT_TRUE(rows.list->SelectItem(1, false, false));
    rows.list->GetItemAt(2)->SetEnabled(false);
    PixelSurface surface(300, 200, 0xFFFFFFFF);
    rows.Paint(surface);
    // Row 0 even: background; row 1 odd but selected; row 2 disabled; row 3 odd: none.
    const DWORD expected[] = {0x00FF00, 0xFF0000, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], Rgb(surface.At(150, i * 20 + 10))) << "row " << i;
}

// The first row has its own text and the second only a text for column 1, so column 0 of the
// second reads back null. Two 100-pixel header columns give two cells per row, and once the
// callback is set the next layout and paint ask it for every cell, own text or not.
TEST(ListTextElement, cells_come_from_the_callback_or_the_own_texts_column_by_column) {
    auto* first = new CListTextElementUI;
    first->SetText(L"own");
    auto* second = new CListTextElementUI;
    second->SetColumnText(1, L"x");
    Rows rows({first, second});
    for (int i = 0; i < 2; ++i) {
        auto* item = new CListHeaderItemUI;
        item->SetFixedWidth(100);
        EXPECT_TRUE(rows.list->Add(item));
    }
    EXPECT_EQ(nullptr, second->GetColumnText(0));
    EXPECT_STREQ(L"x", second->GetColumnText(1));
    CellTexts texts;
    rows.list->SetTextCallback(&texts);
    rows.tree.LayOut();
    PixelSurface surface(300, 200, 0xFFFFFFFF);
    rows.Paint(surface);
    // Every cell of every row was asked for while painting.
    for (const auto& cell : {std::make_pair(0, 0), std::make_pair(0, 1), std::make_pair(1, 0), std::make_pair(1, 1)})
        EXPECT_NE(texts.asked.end(), std::find(texts.asked.begin(), texts.asked.end(), cell));
}

// The sweep presses and releases at every other pixel across the row's middle and records each
// link index that differs from the last one recorded, so the expected 0, 1 means the first link
// lies left of the second and no other index appeared.
TEST(ListTextElement, a_link_in_a_row_reports_its_index_when_released_over) {
    auto* row = new CListTextElementUI;
    row->SetText(L"{a}one{/a} {a}two{/a}");
    Rows rows({row});
    rows.list->SetAttribute(L"itemshowhtml", L"true");
    rows.list->SetAttribute(L"itemalign", L"left");
    rows.tree.LayOut();
    PixelSurface surface(300, 200, 0xFFFFFFFF);
    rows.Paint(surface);
    EXPECT_EQ(6u, row->GetInputFlags());
    // The second link lies right of the first; a release over it reports index 1.
    const RECT rect = row->GetRect();
    const int y = (rect.top + rect.bottom) / 2;
    std::vector<WPARAM> links;
    for (int x = rect.left + 1; x < rect.right; x += 2) {
        rows.tree.listener.seen.clear();
        rows.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(x, y));
        rows.tree.Send(WM_LBUTTONUP, 0, ClientPoint(x, y));
        for (const SeenNotification& seen : rows.tree.listener.seen) {
            if (seen.type == L"link" && (links.empty() || links.back() != seen.wParam))
                links.push_back(seen.wParam);
        }
    }
    EXPECT_EQ((std::vector<WPARAM>{0, 1}), links);
}

// Expanding b while a is open reports a's collapse before b's expansion, and the list then records
// index 1.
TEST(ListContainerElement, expanding_one_row_collapses_the_other_and_reports_both) {
    auto* a = new CListContainerElementUI;
    auto* b = new CListContainerElementUI;
    auto* plain = new CListContainerElementUI;
    a->SetAttribute(L"expandable", L"true");
    b->SetAttribute(L"expandable", L"true");
    Rows rows({a, b, plain});
    EXPECT_TRUE(a->Expand(true));
    EXPECT_EQ((std::vector<std::wstring>{L"itemexpand"}), rows.Take());
    EXPECT_TRUE(b->Expand(true));
    EXPECT_EQ((std::vector<std::wstring>{L"itemcollapse", L"itemexpand"}), rows.Take());
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_EQ(1, rows.list->GetExpandedIndex());
    // A row that is not expandable keeps its flag, and the list never hears of it.
    EXPECT_TRUE(plain->Expand(true));
    EXPECT_TRUE(plain->IsExpanded());
    EXPECT_TRUE(rows.Take().empty());
    EXPECT_EQ(1, rows.list->GetExpandedIndex());
    // Without an owner nothing expands.
    CListContainerElementUI stray;
    EXPECT_FALSE(stray.Expand(true));
}

// Three header columns of 50, 60 and 70 with a 2-pixel vertical line: child 0 spans 0..48, child 1
// spans 50..108, and child 2 ends at 180 with no line as the last column. Child 3 has no column
// and keeps the rectangle set before the layout, and each placed child is the 20-pixel row height.
TEST(ListHBoxElement, children_take_the_columns_and_extra_ones_stay_put) {
    auto* row = new CListHBoxElementUI;
    std::vector<CControlUI*> children;
    for (int i = 0; i < 4; ++i) {
        children.push_back(new CControlUI);
        EXPECT_TRUE(row->Add(children.back()));
    }
    Rows rows({row});
    for (int width : {50, 60, 70}) {
        auto* item = new CListHeaderItemUI;
        item->SetFixedWidth(width);
        EXPECT_TRUE(rows.list->Add(item));
    }
    rows.list->SetAttribute(L"itemvlinesize", L"2");
    children[3]->SetRect(RECT{1, 2, 3, 4});
    rows.tree.LayOut();
    EXPECT_EQ(0, children[0]->GetRect().left);
    EXPECT_EQ(48, children[0]->GetRect().right);
    EXPECT_EQ(50, children[1]->GetRect().left);
    EXPECT_EQ(108, children[1]->GetRect().right);
    EXPECT_EQ(180, children[2]->GetRect().right);
    EXPECT_TRUE(SameRect(RECT{1, 2, 3, 4}, children[3]->GetRect()));
    EXPECT_EQ(20, children[0]->GetRect().bottom - children[0]->GetRect().top);
}

// A horizontal-box row lays its children over the whole row, or one per column, each less its own padding; a float
// child takes no column and the vertical line comes off every column but the last.
TEST(ListHBoxElement, children_sit_in_the_row_or_their_column_less_their_padding) {
    // Without columns, each padded child spans the row less its padding and child 3 fills the row;
    // the float child 1 is not checked. With columns, child 0 takes 1..50 - 3 - 2 = 45. Child 2
    // takes the second column because the float child takes none, giving 55..110 - 6 - 2 = 102,
    // and child 3 takes the whole last column, 110..180.
    for (bool columns : {false, true}) {
        SCOPED_TRACE(columns ? "columns" : "no columns");
        auto* row = new CListHBoxElementUI;
        CControlUI* children[4] = {new CControlUI, new CControlUI, new CControlUI, new CControlUI};
        children[0]->SetPadding(RECT{1, 2, 3, 4});
        children[1]->SetFloat(true);
        children[2]->SetPadding(RECT{5, 0, 6, 1});
        for (CControlUI* child : children)
            EXPECT_TRUE(row->Add(child));
        Rows rows({row});
        if (columns) {
            for (int width : {50, 60, 70}) {
                auto* item = new CListHeaderItemUI;
                item->SetFixedWidth(width);
                EXPECT_TRUE(rows.list->Add(item));
            }
            rows.list->SetAttribute(L"itemvlinesize", L"2");
        }
        rows.tree.LayOut();
        const RECT r = row->GetRect();
        ASSERT_EQ(20, r.bottom - r.top);
        if (!columns) {
            EXPECT_TRUE(SameRect(RECT{r.left + 1, r.top + 2, r.right - 3, r.bottom - 4}, children[0]->GetRect()));
            EXPECT_TRUE(SameRect(RECT{r.left + 5, r.top, r.right - 6, r.bottom - 1}, children[2]->GetRect()));
            EXPECT_TRUE(SameRect(r, children[3]->GetRect()));
            continue;
        }
        EXPECT_TRUE(SameRect(RECT{1, r.top + 2, 50 - 3 - 2, r.bottom - 4}, children[0]->GetRect()));
        EXPECT_TRUE(SameRect(RECT{50 + 5, r.top, 110 - 6 - 2, r.bottom - 1}, children[2]->GetRect()));
        EXPECT_TRUE(SameRect(RECT{110, r.top, 180, r.bottom}, children[3]->GetRect()));
    }
}
