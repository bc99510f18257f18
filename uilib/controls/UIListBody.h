#pragma once
// The body of a list: the scrolling container that lays the rows out from top to bottom, each as wide as the
// columns' span, keeps a gap for the grid lines between rows and draws them, numbers the visible rows at every
// paint for alternate row colours, moves the header items along when it scrolls sideways and hands all input
// to its list.

#include "uilib/controls/UIListInterfaces.h"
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
    // Not owned.
    CListUI* m_owner;
};

// What the bodies of row owners share.
// Numbers the visible, non-float rows of body from the top (the draw index behind alternate row colours) and draws
// the style's grid line below each where it meets paintArea, up to stopControl; the rows are painted afterwards.
void NumberRowsAndDrawLines(const CContainerUI& body, HDC dc, const RECT& paintArea, CControlUI* stopControl,
                            const ListItemStyle* style);
// How far body must scroll down (negative: up) so that item lies inside its content area; 0 when it does.
int ScrollToShow(const CContainerUI& body, const RECT& item);
// Moves body's scroll position by (dx, dy); nothing when both are 0.
void ScrollBodyBy(CContainerUI& body, int dx, int dy, bool notify);

} // namespace SkinUI
