#pragma once
// The native window wrapper every window of both programs derives from: it registers the window class (its own, or
// a superclass of a system class), creates the window with the object as creation parameter, routes every message
// to ProcessMessage, tells the object when the window is gone, and runs the modal message loops.

#include "foundation/UniqueHandle.h"

#include <windows.h>

namespace SkinUI {

class CControlUI;
struct WindowProcedure;

class CWindowWnd {
public:
    CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;
    // A window that outlives its object is detached from it, so its late messages never reach freed memory.
    virtual ~CWindowWnd();

    // The name of the window class to register.
    virtual const wchar_t* GetWindowClass() const = 0;
    // An existing class to superclass, or NULL.
    virtual const wchar_t* GetSuperclass() const { return nullptr; }
    virtual UINT GetWindowClassStyle() const { return 0; }
    // The message handler; the base passes the message to the forward procedure.
    virtual LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Called once after WM_NCDESTROY, with the handle already cleared; the object may delete itself here.
    virtual void OnWindowDestroyed(HWND window);
    // True when neither the control nor any ancestor reports input flags; false for NULL.
    virtual bool IsPassiveControl(CControlUI* control);

    HWND GetWindowHandle() const { return m_hWnd; }
    // Registers the class and creates the window; NULL when either fails.
    HWND Create(HWND parent, const wchar_t* windowName, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int width = CW_USEDEFAULT, int height = CW_USEDEFAULT, HMENU menu = nullptr);
    HWND Create(HWND parent, const wchar_t* windowName, DWORD style, DWORD exStyle, const RECT& rect,
                HMENU menu = nullptr);
    // SW_HIDE when not show, SW_SHOWNORMAL when takeFocus, else SW_SHOWNOACTIVATE; 0 without a window.
    BOOL ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window normally, disables its owner and pumps messages until the window is gone or WM_QUIT comes.
    int RunModal();
    // The same, showing the window as ShowWindow(show, takeFocus) does.
    int RunModal(bool show, bool takeFocus);
    // Stores result as the modal result and posts WM_CLOSE with it; nothing without a window.
    void Close(int result = IDOK);
    // Centres on the owner, or on the work area of the nearest monitor; clamped into that work area.
    void CenterWindow();
    // Sets the large and small icons from the icon resource of that number.
    void SetIcon(WORD resourceId);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    static LRESULT CALLBACK StandardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK SuperclassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

protected:
    HWND m_hWnd = nullptr;
    WNDPROC m_forwardProc = ::DefWindowProcW;
    int m_modalResult = 0;

private:
    friend struct WindowProcedure;

    struct IconTraits {
        using pointer = HICON;
        static pointer Invalid() noexcept { return nullptr; }
        static bool IsValid(pointer h) noexcept { return h != nullptr; }
        static void Close(pointer h) noexcept { ::DestroyIcon(h); }
    };

    int RunModalLoop(int showCommand);

    UniqueHandle<IconTraits> m_bigIcon;
    UniqueHandle<IconTraits> m_smallIcon;
};

} // namespace SkinUI
