#pragma once
// The child window of a hosted control that refuses windowless activation. The control draws into it itself; in
// a layered window, whose child windows the window manager composes through WM_PRINT, the window also keeps the
// composed picture fresh and draws the control's caret into it.

#include "uilib/core/WindowWnd.h"

#include <windows.h>

namespace SkinUI {

class CActiveXCtrl;
class CWindowManagerUI;

class CActiveXWnd : public CWindowWnd {
public:
    // Creates the window as a child of parent for site's control; its handle, or NULL.
    HWND Init(CActiveXCtrl* site, HWND parent);

    const wchar_t* GetWindowClass() const override { return L"ActiveXWnd"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Leaves the window manager's list of native windows; the site owns and deletes this object.
    void OnWindowDestroyed(HWND window) override;

private:
    // The blink timer of the composed caret in layered windows.
    static constexpr UINT_PTR kCaretTimer = 20;

    // The verb on the hosted control, in place over this window.
    void DoVerb(LONG verb);
    void OnCaretTimer();
    void PrintInto(HDC dc);
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    CWindowManagerUI* Manager() const;

    CActiveXCtrl* m_site = nullptr;
    int m_ticks = 0;
    bool m_caretShown = false;
};

} // namespace SkinUI
