#pragma once
// Where a native child window that stands in for a control belongs (the edit's system edit window, the date
// picker): the control's area as far as every ancestor lets it show, and moving the window there.

#include <windows.h>

namespace SkinUI {

class CControlUI;

// rect cut by the content rectangle of every ancestor of control; empty (0, 0, 0, 0) when an ancestor is hidden or
// the cut leaves nothing.
RECT VisiblePartInAncestors(const CControlUI& control, RECT rect);
// Hides window for an empty rect, else moves it there and shows it without activating it.
void PlaceNativeChild(HWND window, const RECT& rect);

} // namespace SkinUI
