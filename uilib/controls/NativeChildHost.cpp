/*
 * Ties a CNativeHostUI to its CNativeChildWnd in both directions: the host holds m_window, the
 * window holds m_host, and each side clears the other's pointer before it goes. The host moves the
 * window after every SetRect and MoveBy through CalculatePosition and PlaceNativeChild. The window
 * registers itself with the manager through BeginMessage and unregisters through ForgetWindow.
 */
#include "uilib/controls/NativeChildHost.h"

#include "uilib/core/UIControl.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CNativeHostUI::~CNativeHostUI() {
    if (m_window == nullptr)
        return;
    if (m_manager != nullptr)
        m_manager->RemoveNativeWindow(m_window->GetWindowHandle());
    // The pointer is cleared before Detach because destroying the window deletes the window
    // object; Detach clears m_host first, so the destruction handler finds no host to reach back
    // into.
    CNativeChildWnd* window = m_window;
    m_window = nullptr;
    window->Detach();
}

void* CNativeHostUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, GetTypeName()) == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

HWND CNativeHostUI::GetHostedWindow() {
    return m_window != nullptr ? m_window->GetWindowHandle() : nullptr;
}

void CNativeHostUI::FollowLayout() {
    if (m_window != nullptr)
        PlaceNativeChild(m_window->GetWindowHandle(), m_window->CalculatePosition());
}

void CNativeHostUI::SetRect(const RECT& rect, bool invalidate) {
    CLabelUI::SetRect(rect, invalidate);
    FollowLayout();
}

void CNativeHostUI::MoveBy(int dx, int dy, bool invalidate) {
    CLabelUI::MoveBy(dx, dy, invalidate);
    FollowLayout();
}

void CNativeChildWnd::Detach() {
    m_host = nullptr;
    // The window's destruction deletes this object.
    ::DestroyWindow(m_hWnd);
}

CWindowManagerUI* CNativeChildWnd::Manager() const {
    return m_host != nullptr ? m_host->GetWindowManager() : nullptr;
}

CWindowManagerUI* CNativeChildWnd::BeginMessage(UINT message) {
    CWindowManagerUI* manager = Manager();
    // Registration happens on WM_CREATE and, in a layered window, on every WM_PAINT; a window
    // whose host is gone registers nowhere.
    if (manager != nullptr && (message == WM_CREATE || (message == WM_PAINT && manager->IsLayered())))
        manager->AddNativeWindow(m_host, m_hWnd);
    return manager;
}

void CNativeChildWnd::ForgetWindow(HWND window) {
    if (CWindowManagerUI* manager = Manager())
        manager->RemoveNativeWindow(window);
    // A non-null m_host is required here, since it is dereferenced without a check.
    m_host->m_window = nullptr;
}

RECT VisiblePartInAncestors(const CControlUI& control, RECT rect) {
    const RECT empty = {0, 0, 0, 0};
    for (const CControlUI* ancestor = control.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
        if (!ancestor->IsVisible())
            return empty;
        const RECT content = ancestor->GetContentRect();
        RECT cut = {};
        // (0, 0, 100, 50) inside a parent whose content is (20, 10, 60, 80) becomes (20, 10, 60,
        // 50); rectangles that do not overlap end the walk at once with the empty rect.
        if (!::IntersectRect(&cut, &rect, &content))
            return empty;
        rect = cut;
    }
    return rect;
}

void PlaceNativeChild(HWND window, const RECT& rect) {
    if (::IsRectEmpty(&rect)) {
        ::ShowWindow(window, SW_HIDE);
        return;
    }
    ::SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool HandleNativeHostEvent(CControlUI& control, const ControlEvent& event, bool open) {
    switch (event.type) {
    case EventSetCursor:
        if (!control.IsEnabled())
            return false;
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return true;
    case EventWindowSize:
        if (open && control.GetWindowManager() != nullptr)
            control.GetWindowManager()->RequestFocus(&control);
        return false;
    case EventScrollWheel:
        // The wheel is swallowed only while the window is open; a closed control leaves it
        // unfinished.
        return open;
    case EventKillFocus:
        if (control.IsEnabled())
            control.Invalidate();
        return false;
    // Mouse moves, releases and context menus are of no use to either control.
    case EventMouseMove:
    case EventButtonUp:
    case EventContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace SkinUI
