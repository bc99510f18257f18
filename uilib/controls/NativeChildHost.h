#pragma once
// What the controls share that open a native child window over themselves while in use (the edit's system edit
// window, the date picker): where the window belongs, moving it there, and the events they handle alike.

#include "uilib/core/UIEvents.h"

#include <windows.h>

namespace SkinUI {

class CControlUI;

// rect cut by the content rectangle of every ancestor of control; empty (0, 0, 0, 0) when an ancestor is hidden or
// the cut leaves nothing.
RECT VisiblePartInAncestors(const CControlUI& control, RECT rect);
// Hides window for an empty rect, else moves it there and shows it without activating it.
void PlaceNativeChild(HWND window, const RECT& rect);
// The events a host handles alike, with open telling whether its window is open: the I-beam cursor while enabled,
// a new focus request after a window resize, the wheel swallowed while open. True when the event is finished.
bool HandleNativeHostEvent(CControlUI& control, const ControlEvent& event, bool open);

} // namespace SkinUI
