/*
 * Checks how CTileLayoutUI places children in a grid of equal cells. Each table case sets the item
 * size, gaps, fixed counts and a scroll state on a probe, adds plain controls and lays them out
 * through SetRect. It then compares every child's rectangle, and the computed columns, rows and
 * required size, with the table. The other tests cover aligning a child inside its cell, refusing
 * children once a fixed grid of columns times rows is full, and reading the grid settings from
 * attributes.
 */
#include "uilib/core/UITileLayout.h"

#include "tests/uilib/ControlFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The layout sits away from the window origin, so each child rectangle has to show the layout's
// own offset rather than one counted from zero.
constexpr int kOriginX = 10;
constexpr int kOriginY = 20;

// One table case: first the inputs (layout size, cell size, gaps, fixed counts where 0 means
// computed, scroll position and range), then the expected cell corners and grid results.
struct GridRow {
    const char* name;
    SIZE size;
    SIZE item;
    int childPadding;
    int childVPadding;
    int columns;
    int rows;
    SIZE scrollPos;
    // Extra scrollable extent; in the fixed-columns case the width that the spare room is spread
    // over grows by it, 200 + 100 = 300.
    SIZE scrollRange;
    // Children by index; a listed index is hidden.
    int children;
    std::vector<int> hidden;
    // The top-left corner of each visible child's cell, relative to the layout; hidden children are skipped.
    std::vector<POINT> cells;
    int computedColumns;
    int computedRows;
    // The size the grid reports as needed, read from the probe's required field after layout.
    SIZE required;
};

bool Listed(const std::vector<int>& list, int value) {
    for (int item : list) {
        if (item == value)
            return true;
    }
    return false;
}

} // namespace

TEST(TileLayout, the_grid_takes_its_columns_rows_and_gaps_from_the_width_and_the_settings) {
    const SIZE none = {0, 0};
    // Worked case: 200 px fits 2 cells of 80, and the 40 px left over becomes the gap, so the
    // second column starts at 80 + 40 = 120. With child padding 10 the gap stays 10 and the column
    // starts at 90. Three children need 2 rows, 160 high.
    const GridRow rows[] = {
        {"columns that fit, the spare width spread between them",
         {200, 300},
         {80, 80},
         0,
         0,
         0,
         0,
         none,
         none,
         3,
         {},
         {{0, 0}, {120, 0}, {0, 80}},
         2,
         2,
         {200, 160}},
        {"child padding keeps its gap",
         {200, 300},
         {80, 80},
         10,
         0,
         0,
         0,
         none,
         none,
         3,
         {},
         {{0, 0}, {90, 0}, {0, 80}},
         2,
         2,
         {200, 160}},
        {"row gap", {200, 300}, {80, 80}, 10, 5, 0, 0, none, none, 3, {}, {{0, 0}, {90, 0}, {0, 85}}, 2, 2, {200, 165}},
        {"narrower than one cell",
         {60, 300},
         {80, 80},
         0,
         0,
         0,
         0,
         none,
         none,
         3,
         {},
         {{0, 0}, {0, 80}, {0, 160}},
         1,
         3,
         {80, 240}},
        {"fixed columns with fewer children",
         {300, 300},
         {80, 80},
         0,
         0,
         3,
         0,
         none,
         none,
         2,
         {},
         {{0, 0}, {110, 0}},
         3,
         1,
         {190, 80}},
        {"hidden children leave no hole in rows",
         {200, 300},
         {80, 80},
         0,
         0,
         0,
         0,
         none,
         none,
         3,
         {0},
         {{0, 0}, {120, 0}},
         2,
         1,
         {200, 80}},
        {"fixed columns spread over the scrolled width",
         {200, 300},
         {80, 80},
         0,
         0,
         3,
         0,
         {20, 10},
         {100, 0},
         3,
         {},
         {{-20, -10}, {90, -10}, {200, -10}},
         3,
         1,
         {300, 80}},
        {"fixed rows fill columns, hidden children keep their cells",
         {300, 200},
         {80, 80},
         0,
         0,
         0,
         2,
         none,
         none,
         5,
         {1},
         {{0, 0}, {110, 0}, {110, 120}, {220, 0}},
         3,
         2,
         {240, 200}},
        {"fixed rows and columns with gaps",
         {300, 200},
         {80, 80},
         10,
         5,
         2,
         2,
         none,
         none,
         3,
         {},
         {{0, 0}, {0, 85}, {90, 0}},
         2,
         2,
         {170, 200}},
        {"a cell without width gets one column",
         {100, 300},
         {0, 20},
         0,
         0,
         0,
         0,
         none,
         none,
         2,
         {},
         {{0, 0}, {0, 20}},
         1,
         2,
         {100, 40}},
        {"only hidden children need no rows",
         {200, 300},
         {80, 80},
         0,
         0,
         0,
         0,
         none,
         none,
         2,
         {0, 1},
         {},
         2,
         0,
         {200, 0}},
    };
    // Each case builds a fresh grid, so settings from one case cannot carry into the next.
    for (const GridRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScrollProbe<CTileLayoutUI> grid;
        grid.SetItemSize(row.item.cx, row.item.cy);
        grid.SetChildPadding(row.childPadding);
        grid.SetChildVPadding(row.childVPadding);
        grid.SetColumns(row.columns);
        grid.SetRows(row.rows);
        // The scroll state is written straight into the probe before layout; in the scrolled case
        // every cell is expected 20 px to the left and 10 px up.
        grid.scrollPos = row.scrollPos;
        grid.scrollRange = row.scrollRange;
        std::vector<CControlUI*> children;
        for (int i = 0; i < row.children; ++i) {
            children.push_back(new CControlUI);
            // Hidden children are still added, so the layout has to skip them itself.
            children.back()->SetVisible(!Listed(row.hidden, i));
            ASSERT_TRUE(grid.Add(children.back()));
        }
        // SetRect runs the layout; the expected corners in the table are relative to kOriginX and
        // kOriginY.
        grid.SetRect(RECT{kOriginX, kOriginY, kOriginX + row.size.cx, kOriginY + row.size.cy});
        size_t cell = 0;
        for (int i = 0; i < row.children; ++i) {
            // A hidden child is never placed, so its rectangle stays empty.
            if (Listed(row.hidden, i)) {
                EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, children[i]->GetRect()));
                continue;
            }
            // Stops the case before reading past the table when more children are visible than
            // cells are listed.
            ASSERT_LT(cell, row.cells.size());
            const POINT at = row.cells[cell++];
            const RECT expected = {kOriginX + at.x, kOriginY + at.y, kOriginX + at.x + row.item.cx,
                                   kOriginY + at.y + row.item.cy};
            EXPECT_TRUE(SameRect(expected, children[i]->GetRect()))
                << "child " << i << ": " << ShowRect(children[i]->GetRect()) << " instead of " << ShowRect(expected);
        }
        // In the fixed-rows case, 5 children in 2 rows fill column by column, and hidden child 1
        // still holds column 0, row 1. That makes 3 columns, spread as 0, 110, 220 (60 spare px
        // over 2 gaps), and the second row sits at 120 (40 spare px).
        EXPECT_EQ(row.computedColumns, grid.GetComputedColumns());
        EXPECT_EQ(row.computedRows, grid.GetComputedRows());
        EXPECT_EQ(row.required.cx, grid.required.cx);
        EXPECT_EQ(row.required.cy, grid.required.cy);
    }
}

TEST(TileLayout, a_child_is_aligned_in_its_cell_and_shrunk_by_its_padding) {
    struct Row {
        const char* name;
        int align;
        int valign;
        RECT padding;
        SIZE max;
        // Relative to the cell's top-left corner.
        RECT expected;
    };
    // Centring a child of width 30 in a cell of 80 gives (80 - 30) / 2 = 25. Padding of 50 on each
    // side of an 80 cell leaves a zero-width child at x 50 rather than a negative width.
    const Row rows[] = {
        {"padding", 0, 0, {5, 5, 5, 5}, {9999, 9999}, {5, 5, 65, 65}},
        {"centred narrow child", 1, 0, {0, 0, 0, 0}, {30, 9999}, {25, 0, 55, 80}},
        {"right", 2, 0, {0, 0, 0, 0}, {30, 9999}, {50, 0, 80, 80}},
        {"vertically centred low child", 0, 4, {0, 0, 0, 0}, {9999, 20}, {0, 30, 80, 50}},
        {"bottom", 0, 8, {0, 0, 0, 0}, {9999, 20}, {0, 60, 80, 80}},
        {"padding wider than the cell", 0, 0, {50, 0, 50, 0}, {9999, 9999}, {50, 0, 50, 80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTileLayoutUI grid;
        // Maps the numeric codes to attribute values: 1 center, 2 right, 4 vcenter, 8 bottom;
        // anything else means left or top.
        grid.SetAttribute(L"childalign", row.align == 1 ? L"center" : row.align == 2 ? L"right" : L"left");
        grid.SetAttribute(L"childvalign", row.valign == 4 ? L"vcenter" : row.valign == 8 ? L"bottom" : L"top");
        auto* first = new CControlUI;
        auto* child = new CControlUI;
        child->SetPadding(row.padding);
        // A max width or height below the cell size makes the child smaller than its cell, which
        // gives the alignment room to act.
        child->SetMaxWidth(row.max.cx);
        child->SetMaxHeight(row.max.cy);
        // The first child only fills the first cell, so the child under test lands in the second
        // one.
        ASSERT_TRUE(grid.Add(first));
        ASSERT_TRUE(grid.Add(child));
        // Two columns of 80 with a gap of 40: the second cell starts at x 120.
        grid.SetRect(RECT{kOriginX, kOriginY, kOriginX + 200, kOriginY + 100});
        // Expected values are relative to the second cell and are moved to its absolute corner.
        RECT expected = row.expected;
        ::OffsetRect(&expected, kOriginX + 120, kOriginY);
        EXPECT_TRUE(SameRect(expected, child->GetRect())) << ShowRect(child->GetRect());
    }
}

// Two columns and two rows cap the grid at 4 children.
TEST(TileLayout, a_full_fixed_grid_refuses_more_children) {
    CTileLayoutUI grid;
    grid.SetColumns(2);
    grid.SetRows(2);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(grid.Add(new CControlUI));
    auto* fifth = new CControlUI;
    EXPECT_FALSE(grid.Add(fifth));
    EXPECT_FALSE(grid.AddAt(fifth, 0));
    // A refused child is not adopted and has no parent, so the test has to delete it itself.
    EXPECT_EQ(nullptr, fifth->GetParent());
    delete fifth;
    EXPECT_EQ(4, grid.GetCount());
    // With only one of the counts fixed the grid grows.
    grid.SetRows(0);
    EXPECT_TRUE(grid.AddAt(new CControlUI, 0));
    // Null is refused however much room the grid has.
    EXPECT_FALSE(grid.Add(nullptr));
}

TEST(TileLayout, attributes_set_the_grid) {
    CTileLayoutUI grid;
    grid.SetAttribute(L"itemsize", L"100,50");
    grid.SetAttribute(L"columns", L"3");
    grid.SetAttribute(L"rows", L"2");
    // A negative row gap is read as 0, as the getter below shows.
    grid.SetAttribute(L"childvpadding", L"-4");
    EXPECT_EQ(100, grid.GetItemSize().cx);
    EXPECT_EQ(50, grid.GetItemSize().cy);
    EXPECT_EQ(3, grid.GetColumns());
    EXPECT_EQ(2, grid.GetRows());
    EXPECT_EQ(0, grid.GetChildVPadding());
    // Negative counts are ignored and the earlier values are kept.
    grid.SetColumns(-1);
    grid.SetRows(-2);
    EXPECT_EQ(3, grid.GetColumns());
    EXPECT_EQ(2, grid.GetRows());
    // Names are compared with their case.
    grid.SetAttribute(L"Columns", L"5");
    EXPECT_EQ(3, grid.GetColumns());
    EXPECT_STREQ(L"5", grid.GetCustomAttribute(L"Columns"));
    // Interface names are matched with their case as well.
    EXPECT_EQ(&grid, grid.AsInterface(L"TileLayout"));
    EXPECT_EQ(nullptr, grid.AsInterface(L"tilelayout"));
    EXPECT_STREQ(L"TileLayout", grid.GetTypeName());
}
