#pragma once
// The tile layout: children in a grid of equal cells, like icons in a folder view. Rows fill from left to right
// with as many columns as fit (or a fixed column count); a fixed row count fills columns from top to bottom.

#include "uilib/core/UIContainer.h"

namespace SkinUI {

class CTileLayoutUI : public CContainerUI {
public:
    const wchar_t* GetTypeName() const override { return L"TileLayout"; }
    void* AsInterface(const wchar_t* name) override;
    void SetRect(const RECT& rect, bool invalidate = true) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // A grid with a fixed column and row count refuses a child beyond its cells (the caller keeps it). Add reaches
    // this through the container's Add.
    bool AddAt(CControlUI* control, int index) override;

    SIZE GetItemSize() const { return m_itemSize; }
    void SetItemSize(int width, int height);
    int GetColumns() const { return m_columns; }
    // 0 fits as many columns as the width takes; negative values are ignored.
    void SetColumns(int columns);
    int GetRows() const { return m_rows; }
    // 0 adds rows as needed; a fixed count fills columns from top to bottom. Negative values are ignored.
    void SetRows(int rows);
    int GetChildVPadding() const { return m_childVPadding; }
    // The gap between rows; a negative value counts as 0.
    void SetChildVPadding(int padding);
    // The grid of the last layout.
    int GetComputedColumns() const { return m_computedColumns; }
    int GetComputedRows() const { return m_computedRows; }

private:
    // Places child in the cell whose top-left corner is (x, y), aligned and shrunk by its padding.
    void PlaceInCell(CControlUI* child, int x, int y);

    SIZE m_itemSize = {80, 80};
    int m_computedColumns = 1;
    int m_computedRows = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_childVPadding = 0;
};

} // namespace SkinUI
