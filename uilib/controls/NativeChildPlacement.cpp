/*
 * Cuts a control's area by the content rectangle of each ancestor and moves a native window there,
 * hiding the window when nothing is left.
 */
#include "uilib/controls/NativeChildPlacement.h"

#include "uilib/core/UIControl.h"

namespace SkinUI {

RECT VisiblePartInAncestors(const CControlUI& control, RECT rect) {
    const RECT empty = {0, 0, 0, 0};
    for (const CControlUI* ancestor = control.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
        // A hidden ancestor empties the result even when the rectangles overlap, and
        // PlaceNativeChild then hides the window.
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

} // namespace SkinUI
