#include "uilib/core/WindowManager.h"

#include "foundation/UniqueHandle.h"
#include "uilib/core/Rectangle.h"
#include "uilib/core/RuntimeApi.h"
#include "uilib/core/UIControl.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

namespace SkinUI {

namespace {

constexpr UINT kLayeredRepaintMs = 10;

} // namespace

// Outlines dirty rectangles; created by the first manager of the process and kept for it.
UniqueGdiObject<HPEN>& CWindowManagerUI::UpdatePen() {
    static UniqueGdiObject<HPEN> pen;
    return pen;
}

CPtrArray& CWindowManagerUI::Managers() {
    static CPtrArray managers;
    return managers;
}

// ---- construction and attachment ------------------------------------------------------------------------------------

CWindowManagerUI::CWindowManagerUI() {
    InitSharedDefaults();
    const WindowResources& shared = Shared();
    m_resources.disabledColor = shared.disabledColor;
    m_resources.fontColor = shared.fontColor;
    m_resources.linkFontColor = shared.linkFontColor;
    m_resources.linkHoverFontColor = shared.linkHoverFontColor;
    m_resources.selectedBkColor = shared.selectedBkColor;

    if (!UpdatePen()) {
        UpdatePen().reset(::CreatePen(PS_SOLID, 1, RGB(220, 0, 0)));
        // Kept loaded for the process: the drawing code uses its AlphaBlend and GradientFill.
        ::LoadLibraryW(L"msimg32.dll");
    }
    const Gdiplus::GdiplusStartupInput startup;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &startup, nullptr);
}

CWindowManagerUI::~CWindowManagerUI() {
    DeleteDelayedControls();
    FreeQueuedNotifications();
    m_names.RemoveAll();
    if (m_root != nullptr) {
        CControlUI* root = m_root;
        m_root = nullptr;
        root->DeleteSelf();
    }
    if (m_resources.defaultFont.font != nullptr) {
        ::DeleteObject(m_resources.defaultFont.font);
        m_resources.defaultFont.font = nullptr;
    }
    m_resources.FreeFonts();
    m_resources.FreeImages();
    m_resources.FreeDefaultAttributes();
    RemoveAllWindowCustomAttributes();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    if (m_toolTipWindow != nullptr && ::IsWindow(m_toolTipWindow))
        ::DestroyWindow(m_toolTipWindow);
    m_toolTipWindow = nullptr;
    m_lastToolTip = nullptr;
    ReleaseOffscreenSurfaces();
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, m_hDC);
    CPtrArray& managers = Managers();
    managers.Remove(managers.Find(this));
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CWindowManagerUI::Init(HWND window, const wchar_t* name) {
    m_names.Resize(83);
    m_resources.FreeFonts();
    m_resources.FreeImages();
    m_resources.FreeDefaultAttributes();
    RemoveAllWindowCustomAttributes();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    m_name = name;
    if (window != m_hWnd) {
        // A manager moved to another window gives back the old window's DC and stays listed once.
        if (m_hDC != nullptr)
            ::ReleaseDC(m_hWnd, m_hDC);
        m_hWnd = window;
        m_hDC = ::GetDC(window);
        CPtrArray& managers = Managers();
        if (managers.Find(this) < 0)
            (void)managers.Add(this);
    }
}

bool CWindowManagerUI::AttachRoot(CControlUI* root) {
    SetFocusedControl(nullptr, true);
    m_keyPressed = nullptr;
    m_hover = nullptr;
    m_pressed = nullptr;
    // A press on the old tree ends with it: the mouse must not stay captured for a control that is gone.
    if (m_captured)
        ReleaseCapture();
    m_lastToolTip = nullptr;
    m_contextMenuTarget = nullptr;
    if (m_root != nullptr) {
        DeleteDelayedControls();
        FreeQueuedNotifications();
        m_names.RemoveAll();
        m_postPaintControls.Empty();
        m_nativeWindows.Empty();
        m_nativeWindowHosts.Empty();
        // Deleted on WM_APP+1, so an event handler that replaced the tree can still return through the old one.
        AddDelayedDestroy(m_root);
    }
    m_root = root;
    m_layoutNeeded = true;
    m_windowInitPending = true;
    m_focusNeeded = true;
    return InitControlTree(root, nullptr);
}

bool CWindowManagerUI::InitControlTree(CControlUI* control, CControlUI* parent) {
    if (control == nullptr)
        return false;
    if (parent == nullptr)
        parent = control->GetParent();
    control->SetWindowManager(this, parent, true);
    control->FindControl(&CWindowManagerUI::RegisterNameProc, this, 0);
    return true;
}

CControlUI* CALLBACK CWindowManagerUI::RegisterNameProc(CControlUI* control, void* data) {
    auto* manager = static_cast<CWindowManagerUI*>(data);
    const CWideString name = control->GetName();
    if (!name.IsEmpty())
        manager->m_names.Set(name.GetData(), control);
    return nullptr;
}

bool CWindowManagerUI::RenameControl(CControlUI* control, const CWideString& name) {
    if (control == nullptr || control->GetWindowManager() != this)
        return false;
    const CWideString current = control->GetName();
    if (!name.IsEmpty() && current == name.GetData())
        return true;
    // The entry under the current name goes whether or not the new name is taken: a refused control stores the
    // name itself, and an entry left under a name it no longer bears would outlive it (ForgetControl looks the
    // control up by the name it bears). A duplicate name may belong to another control, whose entry stays.
    if (m_names.Find(current.GetData(), false) == control)
        m_names.Remove(current.GetData());
    if (name.IsEmpty())
        return false;
    CControlUI* holder = FindControlByName(name.GetData());
    if (holder != nullptr && holder != control)
        return false;
    if (!m_names.Insert(name.GetData(), control))
        return false;
    control->SetName(name);
    return true;
}

void CWindowManagerUI::ForgetReferences(CControlUI* control) {
    if (m_keyPressed == control)
        m_keyPressed = nullptr;
    if (m_hover == control)
        m_hover = nullptr;
    if (m_pressed == control) {
        m_pressed = nullptr;
        // The press that took the capture has nobody to end it any more.
        if (m_captured)
            ReleaseCapture();
    }
    if (m_focus == control)
        m_focus = nullptr;
    if (m_lastToolTip == control)
        m_lastToolTip = nullptr;
    if (m_contextMenuTarget == control)
        m_contextMenuTarget = nullptr;
    // A control on its way to deletion (delayed destroy) no longer tells the manager when it goes: the lists
    // that hold it for later calls let go of it now.
    (void)RemoveMouseLeaveListener(control);
    while (RemovePostPaint(control)) {
    }
    KillControlTimers(control);
    const CWideString name = control->GetName();
    if (!name.IsEmpty() && m_names.Find(name.GetData(), false) == control)
        m_names.Remove(name.GetData());
}

void CWindowManagerUI::ForgetControl(CControlUI* control) {
    if (control == nullptr)
        return;
    ForgetReferences(control);
    for (int i = 0; i < m_queuedNotifications.GetSize(); ++i) {
        auto* notification = static_cast<ControlNotification*>(m_queuedNotifications[i]);
        if (notification->sender == control)
            notification->sender = nullptr;
    }
}

CControlUI* CALLBACK CWindowManagerUI::ForgetProc(CControlUI* control, void* data) {
    static_cast<CWindowManagerUI*>(data)->ForgetReferences(control);
    return nullptr;
}

// ---- invalidation and geometry --------------------------------------------------------------------------------------

void CWindowManagerUI::Invalidate(RECT& rect) {
    if (rect.left < 0)
        rect.left = 0;
    if (rect.top < 0)
        rect.top = 0;
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    if (m_layered) {
        CRectangle pending(m_layeredUpdate);
        pending.UnionWith(rect);
        m_layeredUpdate = pending;
    } else if (m_hWnd != nullptr) {
        // Without a window InvalidateRect would repaint every window of the desktop.
        ::InvalidateRect(m_hWnd, &rect, FALSE);
    }
}

void CWindowManagerUI::InvalidateAll() {
    if (m_hWnd == nullptr)
        return;
    if (m_layered) {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        CRectangle pending(m_layeredUpdate);
        pending.UnionWith(client);
        m_layeredUpdate = pending;
    } else {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CWindowManagerUI::SetInitSize(int width, int height) {
    m_initSize = SIZE{width, height};
    if (m_root == nullptr && m_hWnd != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CWindowManagerUI::SetMinInfo(int width, int height) {
    m_minTrackSize = SIZE{width, height};
}

void CWindowManagerUI::SetMaxInfo(int width, int height) {
    m_maxTrackSize = SIZE{width, height};
}

RECT& CWindowManagerUI::GetCaptionRect() {
    if (m_caption.bottom == -1 && m_hWnd != nullptr) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        m_caption.bottom = window.bottom - window.top;
    }
    return m_caption;
}

void CWindowManagerUI::SetRoundCorner(int width, int height) {
    m_roundCorner = SIZE{width, height};
}

// ---- layered windows and shadow -------------------------------------------------------------------------------------

void CWindowManagerUI::SetLayered(bool layered) {
    if (m_hWnd == nullptr || layered == m_layered)
        return;
    if ((::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0)
        return;
    if (GetUpdateLayeredWindow() == nullptr)
        return;
    const LONG exStyle = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    const LONG newExStyle = layered ? (exStyle | WS_EX_LAYERED) : (exStyle & ~WS_EX_LAYERED);
    if (layered)
        ::SetTimer(m_hWnd, kLayeredRepaintTimer, kLayeredRepaintMs, nullptr);
    else
        ::KillTimer(m_hWnd, kLayeredRepaintTimer);
    if (newExStyle != exStyle)
        ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, newExStyle);
    m_layered = layered;
    m_layeredRedrawPending = true;
    // Layered frames need a surface with pixel access; it is made again at the next paint.
    ReleaseOffscreenSurfaces();
    if (m_root != nullptr)
        m_root->NeedUpdate();
    InvalidateAll();
}

void CWindowManagerUI::SetOpacity(BYTE opacity) {
    m_opacity = opacity;
    if (m_hWnd != nullptr) {
        const SetLayeredWindowAttributesFunction setAttributes = GetSetLayeredWindowAttributes();
        if (setAttributes == nullptr)
            return;
        const LONG exStyle = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
        if ((exStyle & WS_EX_LAYERED) == 0)
            ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        setAttributes(m_hWnd, 0, opacity, LWA_ALPHA);
    }
    m_layered = false;
    InvalidateAll();
}

void CWindowManagerUI::SetLayeredOpacity(BYTE opacity) {
    m_opacity = opacity;
    m_layeredRedrawPending = true;
    InvalidateAll();
}

void CWindowManagerUI::SetLayeredImage(const CWideString& description) {
    SetLayered(true);
    m_layeredImage.Clear();
    m_layeredImage.description = description;
    // Parsed and loaded now; the background surface is drawn from it at the next paint.
    const RECT empty = {0, 0, 0, 0};
    CRenderer::DrawImageDescription(nullptr, this, empty, empty, m_layeredImage);
}

bool CWindowManagerUI::HasOpaqueInset() const {
    return m_opaqueInset.left != 0 || m_opaqueInset.top != 0 || m_opaqueInset.right != 0 || m_opaqueInset.bottom != 0;
}

void CWindowManagerUI::SetShadowSize(int size) {
    if (size == m_shadowSize)
        return;
    m_shadowSize = size;
    m_shadowDirty = true;
    InvalidateAll();
}

void CWindowManagerUI::SetShadowColor(DWORD color) {
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    m_shadowDirty = true;
    InvalidateAll();
}

void CWindowManagerUI::SetShadowFocusScales(float scales) {
    if (scales == m_shadowFocusScales)
        return;
    m_shadowFocusScales = scales;
    m_shadowDirty = true;
    InvalidateAll();
}

// ---- size messages --------------------------------------------------------------------------------------------------

void CWindowManagerUI::HandleSize(WPARAM wParam, LPARAM lParam) {
    if (m_focus != nullptr) {
        ControlEvent event = MakeEvent(EventWindowSize, m_focus, m_lastMousePos, GetKeyStateFlags(), wParam, lParam);
        m_focus->HandleEvent(event);
    }
    if (m_root != nullptr)
        m_root->NeedUpdate();
    if (m_layered)
        InvalidateAll();
}

void CWindowManagerUI::HandleGetMinMaxInfo(LPARAM lParam) const {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (m_minTrackSize.cx > 0)
        info->ptMinTrackSize.x = m_minTrackSize.cx;
    if (m_minTrackSize.cy > 0)
        info->ptMinTrackSize.y = m_minTrackSize.cy;
    if (m_maxTrackSize.cx > 0)
        info->ptMaxTrackSize.x = m_maxTrackSize.cx;
    if (m_maxTrackSize.cy > 0)
        info->ptMaxTrackSize.y = m_maxTrackSize.cy;
}

} // namespace SkinUI
