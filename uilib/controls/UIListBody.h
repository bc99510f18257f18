#pragma once
// The body of a list: the scrolling container that lays the rows out from top to bottom, each as wide as the
// columns' span, keeps a gap for the grid lines between rows and draws them, numbers the visible rows at every
// paint for alternate row colours, moves the header items along when it scrolls sideways and hands all input
// to its list.

#include "uilib/core/UILinearLayout.h"

namespace SkinUI {

class CListUI;

class CListBodyUI : public CVerticalLayoutUI {
public:
    // A body without owner lays out and paints plain rows and handles its own events as a control.
    explicit CListBodyUI(CListUI* owner) : m_owner(owner) {}

    void SetRect(const RECT& rect, bool invalidate = true) override;
    void OnEvent(ControlEvent& event) override;
    // Sideways scrolling also moves the header items and refreshes the column rectangles.
    void SetScrollPos(SIZE position, bool notify = true) override;

protected:
    // Numbers the visible rows and draws the grid lines between them, then paints the children.
    bool PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

private:
    // Draws the grid line below a row when its band meets the paint area.
    void PaintRowLine(HDC dc, const RECT& paintArea, const CControlUI& row, int size, DWORD color) const;

    // Not owned.
    CListUI* m_owner;
};

} // namespace SkinUI
