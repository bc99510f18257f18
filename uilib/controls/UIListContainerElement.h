#pragma once
// The container rows of a list or a combo drop-down: a row that holds arbitrary child controls and can be
// expanded through its owner, and a horizontal-box row that puts its children into the list's columns.

#include "uilib/controls/UIListRow.h"

namespace SkinUI {

class CListContainerElementUI : public CListRowUI<CContainerUI> {
public:
    const wchar_t* GetTypeName() const override { return L"ListContainerElement"; }
    void* AsInterface(const wchar_t* name) override;
    // Activation, the press that selects, the hot state; the rest goes to the owner.
    void OnEvent(ControlEvent& event) override;
    // "expandable", then the row's and the container's attributes.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // (fixed width, fixed height), a fixed height of 0 replaced by the owner's item height.
    SIZE MeasureSize(SIZE available) override;
    // The state background under the container's own painting.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

    bool IsExpanded() const override { return m_expanded; }
    // An expandable row tells its owner and reports "itemexpand" or "itemcollapse".
    bool Expand(bool expand = true) override;
    // The children draw themselves.
    void DrawItemText(HDC, const RECT&) override {}

    void SetExpandable(bool expandable) { m_expandable = expandable; }

protected:
    bool m_expandable = false;
    bool m_expanded = false;
};

class CListHBoxElementUI : public CListContainerElementUI {
public:
    const wchar_t* GetTypeName() const override { return L"ListHBoxElement"; }
    void* AsInterface(const wchar_t* name) override;
    // With an owner, the k-th visible non-float child takes the k-th column.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // The state background, the lines between the columns, then the container.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;
};

} // namespace SkinUI
