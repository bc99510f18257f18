#pragma once
// What the controls share that open a native child window over themselves while in use (the edit's system edit
// window, the date picker): where the window belongs, moving it there, and the events they handle alike.

#include "uilib/core/UIEvents.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/WindowWnd.h"

#include <windows.h>

namespace SkinUI {

class CControlUI;
class CNativeChildWnd;
class CWindowManagerUI;

// A label that opens a native child window over itself while in use and keeps it in place.
class CNativeHostUI : public CLabelUI {
public:
    // Closes an open window first, so that it never reaches back into a freed control.
    ~CNativeHostUI() override;

    // The type name doubles as the interface name.
    void* AsInterface(const wchar_t* name) override;
    // The open window, or NULL.
    HWND GetHostedWindow() override;
    // The base operation, then an open window follows.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    void MoveBy(int dx, int dy, bool invalidate = true) override;

protected:
    friend class CNativeChildWnd;

    CNativeChildWnd* m_window = nullptr;

private:
    void FollowLayout();
};

// The native window of a CNativeHostUI. The object deletes itself when its window is destroyed.
class CNativeChildWnd : public CWindowWnd {
public:
    // Where the window belongs over its host: empty when an ancestor hides it.
    virtual RECT CalculatePosition() const = 0;
    // Forgets a host that is being destroyed and destroys the window.
    void Detach();

protected:
    CWindowManagerUI* Manager() const;
    // What every message needs first: the manager, or NULL when the host is gone (the message then goes to the
    // base handler alone). A layered window shows native children only through the manager's composition, so the
    // window is handed to it on creation and again whenever it paints in a layered window.
    CWindowManagerUI* BeginMessage(UINT message);
    // The window is gone: the manager and the host stop referring to it.
    void ForgetWindow(HWND window);

    CNativeHostUI* m_host = nullptr;
};

// rect cut by the content rectangle of every ancestor of control; empty (0, 0, 0, 0) when an ancestor is hidden or
// the cut leaves nothing.
RECT VisiblePartInAncestors(const CControlUI& control, RECT rect);
// Hides window for an empty rect, else moves it there and shows it without activating it.
void PlaceNativeChild(HWND window, const RECT& rect);
// The events a host handles alike, with open telling whether its window is open: the I-beam cursor while enabled,
// a new focus request after a window resize, the wheel swallowed while open, a repaint on losing the focus while
// enabled, and mouse moves, releases and context menus swallowed. True when the event is finished.
bool HandleNativeHostEvent(CControlUI& control, const ControlEvent& event, bool open);

} // namespace SkinUI
