#pragma once
// The drop-down of a combo box: a borderless popup below (or, without room, above) the combo with a window manager
// of its own, whose root is a vertical layout holding the combo's rows for as long as it is open. Keys and the
// wheel go back to the combo, which selects; the rows' clicks and activations reach the combo's window as if the
// rows lived there. The object deletes itself when its window is destroyed.

#include "uilib/core/UIInterfaces.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

namespace SkinUI {

class CComboUI;

// The drop-down's root: the rows laid out from top to bottom, with the combo's grid lines between them. It does
// not own the rows.
class CComboBodyUI : public CVerticalLayoutUI {
public:
    explicit CComboBodyUI(CComboUI* owner) : m_owner(owner) {}

protected:
    // Numbers the visible rows and draws the grid lines, then paints the rows.
    bool PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

private:
    // Not owned.
    CComboUI* m_owner;
};

class CComboWnd : public CWindowWnd, public INotifyUI {
public:
    // Places, creates and shows the drop-down for owner, which then holds the keyboard focus; false when the window
    // cannot be created.
    bool Open(CComboUI* owner);
    // Scrolls the body so that the row lies in view (only while the combo has a selection).
    void EnsureVisible(int index);
    // Moves the body's scroll position by (dx, dy).
    void ScrollBy(int dx, int dy, bool notify = true);
    // Takes a row that leaves the combo out of the body.
    void ReleaseRow(CControlUI* row);
    // The combo is going away: gives its rows back and destroys the window now.
    void Detach();

    const wchar_t* GetWindowClass() const override { return L"ComboWnd"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Tells the combo and deletes this object (its manager and body, not the rows).
    void OnWindowDestroyed(HWND window) override;
    // Passes the rows' "itemclick", "itemactivate", "link" and "click" on to the combo's window.
    void OnNotify(ControlNotification& notification) override;

private:
    // The position below the combo (above it when the bottom of the work area is in the way), in screen coordinates.
    RECT CalculatePosition() const;
    // Builds the body from the combo's settings and moves the rows into it.
    void OnCreate();
    // False when the focus went to a window inside the drop-down; the drop-down then stays open.
    bool FocusLeftDropDown() const;
    // Gives the rows back to the combo's window, collapsed again; safe to call twice.
    void ReturnRows();
    // The control under the point of a mouse message (where the cursor was when the message was made).
    CControlUI* ControlAt(LPARAM lParam) const;
    static bool IsScrollBar(const CControlUI* control);

    CWindowManagerUI m_manager;
    // Not owned; NULL once detached.
    CComboUI* m_owner = nullptr;
    // The root of m_manager, destroyed with it.
    CComboBodyUI* m_body = nullptr;
    int m_oldSelection = -1;
    bool m_scrollBarPressed = false;
};

} // namespace SkinUI
