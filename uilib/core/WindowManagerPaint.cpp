// CWindowManagerUI: the double-buffered paint pass with its lazy layout step and "windowinit", per-pixel layered
// windows with their background image and opaque insets, the window shadow, and WM_PRINTCLIENT.
#include "uilib/core/WindowManager.h"

#include "uilib/core/RuntimeApi.h"
#include "uilib/core/UIControl.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>

namespace SkinUI {

namespace {

// PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED: how hosted windows print into a layered frame.
constexpr LPARAM kNativeWindowPrintFlags = 0x35;

RECT Deflated(const RECT& rect, int by) {
    return RECT{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

// The 32-bit pixel at top-down position (x, y) of a bottom-up surface of the given size.
DWORD* PixelAt(BYTE* bits, int width, int height, int x, int y) {
    return reinterpret_cast<DWORD*>(bits) + static_cast<size_t>(height - 1 - y) * width + x;
}

// The bounding box of the window's update region, or false when it has none. GetUpdateRect would also get and release
// a DC of the window to map the box, and under Wine each of the two re-initialises that DC, its font included.
bool GetUpdateBox(HWND window, RECT& box) {
    const UniqueGdiObject<HRGN> region(::CreateRectRgn(0, 0, 0, 0));
    if (!region)
        return ::GetUpdateRect(window, &box, FALSE) != FALSE;
    const int type = ::GetUpdateRgn(window, region.get(), FALSE);
    return (type == SIMPLEREGION || type == COMPLEXREGION) && ::GetRgnBox(region.get(), &box) != NULLREGION;
}

// The paint rectangle cut to the surface, so that no pixel loop leaves it.
RECT ClampToSurface(const RECT& paint, int width, int height) {
    return RECT{(std::max)(paint.left, 0L), (std::max)(paint.top, 0L),
                (std::min)(paint.right, static_cast<LONG>(width)), (std::min)(paint.bottom, static_cast<LONG>(height))};
}

} // namespace

CControlUI* CALLBACK CWindowManagerUI::CollectUpdatesProc(CControlUI* control, void* data) {
    if (!control->IsUpdateNeeded())
        return nullptr;
    // A control that waits for layout lays out its own subtree, which the search therefore skips.
    (void)static_cast<CWindowManagerUI*>(data)->m_layoutUpdates.Add(control);
    return control;
}

void CWindowManagerUI::ReleaseOffscreenSurfaces() {
    m_offscreenDc.reset();
    m_offscreenBitmap.reset();
    m_offscreenBits = nullptr;
    m_backgroundDc.reset();
    m_backgroundBitmap.reset();
    m_backgroundBits = nullptr;
    m_surfaceSize = SIZE{0, 0};
}

bool CWindowManagerUI::SurfaceFitsClient(const RECT& client) const {
    return m_surfaceSize.cx == client.right - client.left && m_surfaceSize.cy == client.bottom - client.top;
}

bool CWindowManagerUI::LayOutPendingControls(const RECT& client) {
    m_layoutNeeded = false;
    if (::IsRectEmpty(&client))
        return true;
    if (m_root->IsUpdateNeeded()) {
        // A new root layout means a new size: the surfaces are made again below.
        ReleaseOffscreenSurfaces();
        RECT rootRect = client;
        if (m_layered) {
            rootRect = Deflated(client, m_shadowSize);
            m_shadowDirty = true;
        }
        m_root->SetRect(rootRect, true);
    } else {
        m_layoutUpdates.Empty();
        m_root->FindControl(&CWindowManagerUI::CollectUpdatesProc, this,
                            FindVisibleOnly | FindSkipAccepted | FindSelfFirst);
        for (int i = 0; i < m_layoutUpdates.GetSize(); ++i) {
            auto* control = static_cast<CControlUI*>(m_layoutUpdates[i]);
            control->SetRect(control->IsFloat() ? control->GetRectInParent() : control->GetRect(), true);
        }
    }
    if (m_windowInitPending) {
        m_windowInitPending = false;
        SendNotification(m_root, L"windowinit");
        if (m_layered && m_layeredRedrawPending) {
            InvalidateAll();
            return false;
        }
    }
    return true;
}

void CWindowManagerUI::HandlePaint() {
    PAINTSTRUCT paintStruct = {};
    if (m_root == nullptr) {
        ::BeginPaint(m_hWnd, &paintStruct);
        ::EndPaint(m_hWnd, &paintStruct);
        return;
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // A surface of another size (the window was resized while nothing asked for a new layout) is made again, so
    // that the pixel loops below never run past it.
    if (m_offscreenBitmap && !SurfaceFitsClient(client))
        ReleaseOffscreenSurfaces();
    RECT paint = {};
    if (m_layered) {
        if (::IsRectEmpty(&m_layeredUpdate)) {
            ::BeginPaint(m_hWnd, &paintStruct);
            ::EndPaint(m_hWnd, &paintStruct);
            return;
        }
        // Sides that reach the client border stop at the shadow band, which stays as it was drawn.
        paint = m_layeredUpdate;
        if (paint.left <= client.left)
            paint.left = client.left + m_shadowSize;
        if (paint.top <= client.top)
            paint.top = client.top + m_shadowSize;
        if (paint.right >= client.right)
            paint.right = client.right - m_shadowSize;
        if (paint.bottom >= client.bottom)
            paint.bottom = client.bottom - m_shadowSize;
        ::SetRectEmpty(&m_layeredUpdate);
    } else if (!GetUpdateBox(m_hWnd, paint)) {
        return;
    }

    if (m_focusNeeded)
        FocusNextTabStop(true);
    m_painting = true;
    if (m_layoutNeeded) {
        if (!LayOutPendingControls(client)) {
            m_painting = false;
            return;
        }
    } else if (m_layered && m_layeredRedrawPending) {
        if (m_offscreenBits != nullptr)
            std::memset(m_offscreenBits, 0, static_cast<size_t>(client.right) * client.bottom * 4);
        m_root->SetRect(Deflated(client, m_shadowSize), true);
        m_shadowDirty = true;
    }

    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (!m_offscreenBitmap) {
        m_offscreenDc.reset(::CreateCompatibleDC(m_hDC));
        if (m_layered)
            m_offscreenBitmap.reset(CRenderer::CreateArgbBitmap(m_hDC, width, height, &m_offscreenBits));
        else
            m_offscreenBitmap.reset(::CreateCompatibleBitmap(m_hDC, width, height));
        if (m_offscreenBitmap)
            m_surfaceSize = SIZE{width, height};
        // The picture stays selected in its DC for as long as both live (ReleaseOffscreenSurfaces frees the DC
        // first): under Wine every selection of a bitmap re-initialises the DC, its font included.
        if (m_offscreenDc && m_offscreenBitmap)
            ::SelectObject(m_offscreenDc.get(), m_offscreenBitmap.get());
    }

    ::BeginPaint(m_hWnd, &paintStruct);
    const HDC offscreen = m_offscreenDc.get();
    if (m_layered && m_offscreenBits != nullptr)
        PrepareLayeredBackground(client, paint);
    m_root->Paint(offscreen, paint, nullptr);
    if (m_layered && m_offscreenBits != nullptr)
        DrawNativeWindows(paint);
    // A copy: a control may leave the list from its own post-paint step.
    CPtrArray postPaint(m_postPaintControls);
    for (int i = 0; i < postPaint.GetSize(); ++i)
        static_cast<CControlUI*>(postPaint[i])->PostPaint(offscreen, paint);
    // The painting code restores every clip it sets; no clip may outlive a paint even so, since the next paint
    // draws elsewhere. (No SaveDC/RestoreDC pair: restoring a DC selects its font again, a costly step under Wine.)
    ::SelectClipRgn(offscreen, nullptr);

    if (m_layered) {
        if (m_offscreenBits != nullptr)
            FixLayeredAlpha(client, paint);
        if (m_shadowSize > 0)
            PaintShadow();
        else
            PushLayeredFrame();
    } else {
        ::BitBlt(m_hDC, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, offscreen,
                 paint.left, paint.top, SRCCOPY);
    }

    if (m_showDirty && !m_layered) {
        // The hollow brush stays selected in the window DC, which nothing else fills.
        const HGDIOBJ previousPen = ::SelectObject(m_hDC, UpdatePen().get());
        ::SelectObject(m_hDC, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(m_hDC, paint.left, paint.top, paint.right, paint.bottom);
        ::SelectObject(m_hDC, previousPen);
    }
    ::EndPaint(m_hWnd, &paintStruct);
    m_painting = false;
    m_layeredRedrawPending = false;
    if (m_layoutNeeded || m_focusNeeded)
        InvalidateAll();
}

void CWindowManagerUI::PrepareLayeredBackground(const RECT& client, const RECT& paint) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const RECT area = ClampToSurface(paint, width, height);
    if (m_layeredImage.image == nullptr) {
        for (LONG y = area.top; y < area.bottom; ++y)
            std::fill_n(PixelAt(m_offscreenBits, width, height, area.left, y), area.right - area.left, 0u);
        return;
    }
    const bool create = !m_backgroundBitmap;
    if (create) {
        m_backgroundDc.reset(::CreateCompatibleDC(m_hDC));
        m_backgroundBitmap.reset(CRenderer::CreateArgbBitmap(m_hDC, width, height, &m_backgroundBits));
        if (!m_backgroundDc || !m_backgroundBitmap || m_backgroundBits == nullptr)
            return;
        ::SelectObject(m_backgroundDc.get(), m_backgroundBitmap.get());
    }
    if (create || m_layeredRedrawPending) {
        std::memset(m_backgroundBits, 0, static_cast<size_t>(width) * height * 4);
        CRenderer::DrawImageDescription(m_backgroundDc.get(), this, client, client, m_layeredImage);
    }
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::memcpy(PixelAt(m_offscreenBits, width, height, area.left, y),
                    PixelAt(m_backgroundBits, width, height, area.left, y),
                    static_cast<size_t>(area.right - area.left) * 4);
    }
}

void CWindowManagerUI::DrawNativeWindows(const RECT& paint) {
    for (int i = 0; i < m_nativeWindows.GetSize(); ++i) {
        const auto child = static_cast<HWND>(m_nativeWindows[i]);
        if (!::IsWindow(child)) {
            // A destroyed window leaves both lists; the entry now at i is looked at next.
            m_nativeWindows.Remove(i);
            m_nativeWindowHosts.Remove(i);
            --i;
            continue;
        }
        if (!::IsWindowVisible(child))
            continue;
        const RECT rect = GetChildWindowRect(child);
        RECT cut = {};
        if (!::IntersectRect(&cut, &rect, &paint))
            continue;
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        UniqueMemoryDc childDc(::CreateCompatibleDC(m_offscreenDc.get()));
        BYTE* bits = nullptr;
        UniqueGdiObject<HBITMAP> bitmap(CRenderer::CreateArgbBitmap(m_offscreenDc.get(), width, height, &bits));
        if (!childDc || !bitmap || bits == nullptr)
            continue;
        std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
        {
            SelectObjectScope select(childDc.get(), bitmap.get());
            ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(childDc.get()), kNativeWindowPrintFlags);
            // GDI leaves alpha at 0; a hosted window is opaque.
            auto* pixels = reinterpret_cast<DWORD*>(bits);
            for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p)
                pixels[p] |= 0xFF000000u;
            ::BitBlt(m_offscreenDc.get(), rect.left, rect.top, width, height, childDc.get(), 0, 0, SRCCOPY);
        }
    }
}

void CWindowManagerUI::FixLayeredAlpha(const RECT& client, const RECT& paint) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const RECT area = ClampToSurface(paint, width, height);
    const RECT opaque = {m_opaqueInset.left, m_opaqueInset.top, width - m_opaqueInset.right,
                         height - m_opaqueInset.bottom};
    const bool hasOpaqueInset = HasOpaqueInset();
    for (LONG y = area.top; y < area.bottom; ++y) {
        DWORD* pixel = PixelAt(m_offscreenBits, width, height, area.left, y);
        for (LONG x = area.left; x < area.right; ++x, ++pixel) {
            if (*pixel == 0)
                continue;
            const POINT point = {x, y};
            if ((hasOpaqueInset && ::PtInRect(&opaque, point)) || (*pixel & 0xFF000000u) == 0)
                *pixel |= 0xFF000000u;
        }
    }
}

void CWindowManagerUI::PushLayeredFrame() {
    const UpdateLayeredWindowFunction update = GetUpdateLayeredWindow();
    if (update == nullptr)
        return;
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    POINT position = {window.left, window.top};
    SIZE size = {client.right - client.left, client.bottom - client.top};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_opacity, AC_SRC_ALPHA};
    update(m_hWnd, m_hDC, &position, &size, m_offscreenDc.get(), &source, 0, &blend, ULW_ALPHA);
}

void CWindowManagerUI::PaintShadow() {
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const int size = m_shadowSize;
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (m_shadowDirty && m_offscreenBits != nullptr && size > 0 && SurfaceFitsClient(client)) {
        // The band is drawn straight into the premultiplied pixels, so its alpha reaches UpdateLayeredWindow.
        const int stride = client.right * 4;
        Gdiplus::Bitmap surface(client.right, client.bottom, -stride, PixelFormat32bppPARGB,
                                m_offscreenBits + static_cast<size_t>(client.bottom - 1) * stride);
        Gdiplus::Graphics graphics(&surface);
        graphics.SetPageUnit(Gdiplus::UnitPixel);
        const auto w = static_cast<Gdiplus::REAL>(width);
        const auto h = static_cast<Gdiplus::REAL>(height);
        const auto s = static_cast<Gdiplus::REAL>(size);
        const Gdiplus::REAL d = 2 * s;
        Gdiplus::GraphicsPath path;
        path.AddArc(0.0f, 0.0f, d, d, 180.0f, 90.0f);
        path.AddLine(s, 0.0f, w - s, 0.0f);
        path.AddArc(w - d, 0.0f, d, d, 270.0f, 90.0f);
        path.AddLine(w, s, w, h - s);
        path.AddArc(w - d, h - d, d, d, 0.0f, 90.0f);
        path.AddLine(w - s, h, s, h);
        path.AddArc(0.0f, h - d, d, d, 90.0f, 90.0f);
        path.AddLine(0.0f, h - s, 0.0f, s);
        path.CloseFigure();
        Gdiplus::Region band(&path);
        band.Exclude(Gdiplus::RectF(s, s, w - 2 * s, h - 2 * s));
        Gdiplus::PathGradientBrush brush(&path);
        brush.SetCenterColor(Gdiplus::Color(m_shadowColor));
        Gdiplus::Color surround[1] = {Gdiplus::Color(0)};
        INT surroundCount = 1;
        brush.SetSurroundColors(surround, &surroundCount);
        float focus = m_shadowFocusScales;
        if (focus == -1.0f)
            focus = (std::min)((std::max)((100.0f - static_cast<float>(size)) / 100.0f, 0.0f), 1.0f);
        // WINE: the focus scales are ignored there, so the band fades from the outline's centre instead.
        brush.SetFocusScales(focus, focus);
        graphics.FillRegion(&brush, &band);
        m_shadowDirty = false;
    }
    PushLayeredFrame();
}

void CWindowManagerUI::HandlePrintClient(HDC dc, LPARAM flags) {
    if (m_root == nullptr || dc == nullptr)
        return;
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int saved = ::SaveDC(dc);
    m_root->Paint(dc, client, nullptr);
    if ((flags & PRF_CHILDREN) != 0) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rect = {};
            ::GetWindowRect(child, &rect);
            ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
            ::SetWindowOrgEx(dc, -rect.left, -rect.top, nullptr);
            ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
        }
    }
    ::RestoreDC(dc, saved);
}

} // namespace SkinUI
