#include "uilib/controls/NativeChildHost.h"

#include "uilib/core/UIControl.h"
#include "uilib/core/WindowManager.h"

namespace SkinUI {

RECT VisiblePartInAncestors(const CControlUI& control, RECT rect) {
    const RECT empty = {0, 0, 0, 0};
    for (const CControlUI* ancestor = control.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
        if (!ancestor->IsVisible())
            return empty;
        const RECT content = ancestor->GetContentRect();
        RECT cut = {};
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
        return open;
    default:
        return false;
    }
}

} // namespace SkinUI
