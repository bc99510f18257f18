/*
 * Implements the container side for one hosted OLE control. CActiveXCtrl is the site the control
 * talks to, CActiveXFrameWnd the frame it gets from GetWindowContext, and CActiveXEnum the
 * enumerator from EnumObjects. OnInPlaceActivateEx picks the mode: it tries the windowless
 * in-place object and, failing that, makes a child CActiveXWnd through CreateActiveXWnd. Either
 * way the owner's m_hostWindow names where drawing, capture, invalidation and default messages go:
 * the managed window when windowless, the child window when windowed. Deactivation releases the
 * in-place object and the child window.
 */
#include "uilib/controls/ActiveXSite.h"

#include "uilib/controls/ActiveXWnd.h"
#include "uilib/controls/UIActiveX.h"
#include "uilib/core/WindowManager.h"

#include <new>

namespace SkinUI {

namespace {

// Hands out one more reference to object through out.
template <typename T> HRESULT Answer(T* object, void** out) noexcept {
    // The caller has already cast object to the requested base, so *out holds that base's pointer;
    // the reference added here belongs to the caller.
    object->AddRef();
    *out = object;
    return S_OK;
}

// Drops one reference and deletes object with the last; the new count.
template <typename T> ULONG ReleaseReference(T* object, ULONG& count) noexcept {
    // The new count is kept in a local before delete, so the freed object is never read. For
    // example, a count of 1 becomes 0, the object is deleted and 0 is returned.
    const ULONG left = --count;
    if (left == 0)
        delete object;
    return left;
}

// NULL when there is no owner or the owner has no window manager. The frame, the child window's
// parent and windowless hosting all use this window.
HWND ManagerWindow(const CActiveXUI* owner) {
    CWindowManagerUI* manager = owner != nullptr ? owner->GetWindowManager() : nullptr;
    return manager != nullptr ? manager->GetWindowHandle() : nullptr;
}

RECTL ToRectl(const RECT& rect) {
    return RECTL{rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

// ---- CActiveXCtrl -----------------------------------------------------------------------------------------------

CActiveXCtrl::CActiveXCtrl() = default;

// The child window goes first, so the owner's host handle can still be cleared. The COM pointers
// are released after it, and the accelerator table goes with the members.
CActiveXCtrl::~CActiveXCtrl() {
    DestroyActiveXWnd();
    m_outerSite.reset();
    m_viewObject.reset();
    m_inPlaceObject.reset();
}

IOleInPlaceObjectWindowless* CActiveXCtrl::GetWindowlessObject() const {
    // The in-place object was asked for the windowless interface exactly when the site is windowless.
    return m_windowless ? static_cast<IOleInPlaceObjectWindowless*>(m_inPlaceObject.get()) : nullptr;
}

void CActiveXCtrl::DestroyActiveXWnd() {
    // A windowless site, or one whose child window was never made, has nothing to destroy.
    if (!m_window)
        return;
    // The handle is read before the window object is released, because the owner's host handle is
    // compared with it afterwards.
    const HWND window = m_window->GetWindowHandle();
    if (window != nullptr)
        ::DestroyWindow(window);
    m_window.reset();
    // The owner must not keep a handle that the system may hand to another window.
    if (m_owner != nullptr && m_owner->m_hostWindow == window)
        m_owner->m_hostWindow = nullptr;
}

// Init's handle becomes the owner's host window even when it is NULL. GetWindow checks the host
// window again after calling this, and answers E_FAIL then.
HRESULT CActiveXCtrl::CreateActiveXWnd() noexcept {
    if (m_window)
        return S_OK;
    std::unique_ptr<CActiveXWnd> window(new (std::nothrow) CActiveXWnd);
    if (!window)
        return E_OUTOFMEMORY;
    const HWND handle = window->Init(this, ManagerWindow(m_owner));
    m_window = std::move(window);
    if (m_owner != nullptr)
        m_owner->m_hostWindow = handle;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // All five window-site IIDs answer through the IOleInPlaceSiteWindowless base, whose base
    // chain holds IOleInPlaceSiteEx, IOleInPlaceSite and IOleWindow, so IUnknown always yields the
    // same pointer.
    if (iid == IID_IUnknown || iid == IID_IOleInPlaceSiteWindowless || iid == IID_IOleInPlaceSiteEx ||
        iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
        return Answer(static_cast<IOleInPlaceSiteWindowless*>(this), out);
    if (iid == IID_IOleClientSite)
        return Answer(static_cast<IOleClientSite*>(this), out);
    if (iid == IID_IOleControlSite)
        return Answer(static_cast<IOleControlSite*>(this), out);
    if (iid == IID_IOleContainer)
        return Answer(static_cast<IOleContainer*>(this), out);
    if (iid == IID_IObjectWithSite)
        return Answer(static_cast<IObjectWithSite*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXCtrl::AddRef() noexcept {
    // The count starts at 1, so the creator holds the first reference.
    return ++m_refCount;
}

STDMETHODIMP_(ULONG) CActiveXCtrl::Release() noexcept {
    return ReleaseReference(this, m_refCount);
}

STDMETHODIMP CActiveXCtrl::GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept {
    if (moniker != nullptr)
        *moniker = nullptr;
    return E_NOTIMPL;
}

// An outer site set through SetSite supplies the container when it has one; otherwise the site
// answers as its own container.
STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** container) noexcept {
    if (container == nullptr)
        return E_POINTER;
    *container = nullptr;
    if (m_outerSite && SUCCEEDED(m_outerSite->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container))))
        return S_OK;
    return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

// Draws the view object once into the host window, with the owner's rectangle as both bounds.
// Without a view object it still succeeds.
STDMETHODIMP CActiveXCtrl::ShowObject() noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // Without a host window GetDC would hand out the screen.
    if (m_owner->m_hostWindow == nullptr)
        return E_FAIL;
    WindowDc dc(m_owner->m_hostWindow);
    if (dc.get() == nullptr)
        return E_FAIL;
    if (m_viewObject) {
        const RECTL bounds = ToRectl(m_owner->GetRect());
        m_viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.get(), &bounds, &bounds, nullptr, 0);
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindow(HWND* window) noexcept {
    if (window == nullptr)
        return E_POINTER;
    *window = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // When no host window exists yet, the child window is made on demand.
    if (m_owner->m_hostWindow == nullptr)
        (void)CreateActiveXWnd();
    if (m_owner->m_hostWindow == nullptr)
        return E_FAIL;
    *window = m_owner->m_hostWindow;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceActivate() noexcept {
    BOOL noRedraw = FALSE;
    // Plain activation passes no flags, so it always takes the windowed path.
    return OnInPlaceActivateEx(&noRedraw, 0);
}

STDMETHODIMP CActiveXCtrl::OnUIActivate() noexcept {
    m_uiActive = true;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                            LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) noexcept {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr)
        return E_POINTER;
    *frame = nullptr;
    *document = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // position and clip are filled, both with the child window's client area, only when that
    // window exists. The frame below starts with one reference, which becomes the caller's.
    if (m_window && m_window->GetWindowHandle() != nullptr) {
        ::GetClientRect(m_window->GetWindowHandle(), position);
        ::GetClientRect(m_window->GetWindowHandle(), clip);
    }
    *frame = new (std::nothrow) CActiveXFrameWnd(this);
    if (*frame == nullptr)
        return E_OUTOFMEMORY;
    ACCEL none = {};
    // Resetting destroys the table handed out with the previous context.
    m_accelerators.reset(::CreateAcceleratorTableW(&none, 1));
    if (frameInfo != nullptr) {
        frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame = ManagerWindow(m_owner);
        frameInfo->haccel = m_accelerators.get();
        frameInfo->cAccelEntries = 1;
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnUIDeactivate(BOOL) noexcept {
    m_uiActive = false;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivate() noexcept {
    return OnInPlaceDeactivateEx(TRUE);
}

// Tries windowless only when ACTIVATE_WINDOWLESS is set. A failed windowless query, or no flag,
// leaves result failed and falls back to a child window and IOleInPlaceObject; for example, flags
// 0 keep E_FAIL, so the windowed branch runs. The running lock is taken before either path.
STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL*, DWORD flags) noexcept {
    if (m_owner == nullptr || !m_owner->m_oleObject)
        return E_UNEXPECTED;
    IOleObject* object = m_owner->m_oleObject.get();
    ::OleLockRunning(object, TRUE, FALSE);
    HRESULT result = E_FAIL;
    if ((flags & ACTIVATE_WINDOWLESS) != 0) {
        m_windowless = true;
        IOleInPlaceObjectWindowless* windowless = nullptr;
        result = object->QueryInterface(IID_IOleInPlaceObjectWindowless, reinterpret_cast<void**>(&windowless));
        if (SUCCEEDED(result)) {
            m_inPlaceObject.reset(windowless);
            // The managed window becomes the host, so drawing, capture and invalidation land on
            // it.
            m_owner->m_hostWindow = ManagerWindow(m_owner);
            // Only a control that takes window messages gets them: one that lacks the windowless interface
            // runs windowed below and must not see the managed window's traffic.
            if (CWindowManagerUI* manager = m_owner->GetWindowManager())
                (void)manager->AddMessageFilter(m_owner);
        }
    }
    if (FAILED(result)) {
        // Cleared first, so GetWindowlessObject stops casting m_inPlaceObject to the windowless
        // interface.
        m_windowless = false;
        const HRESULT created = CreateActiveXWnd();
        if (FAILED(created))
            return created;
        result = object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(m_inPlaceObject.put()));
    }
    if (m_inPlaceObject) {
        const RECT rect = m_owner->GetObjectRect();
        // Both the position and the clip rectangle are the owner's object rectangle.
        m_inPlaceObject->SetObjectRects(&rect, &rect);
    }
    // Records only whether the last query succeeded; OnInPlaceDeactivateEx relies on it to decide
    // whether to unlock.
    m_inPlaceActive = SUCCEEDED(result);
    return result;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL) noexcept {
    // The running lock taken at activation would otherwise keep the control alive after it closes.
    if (m_inPlaceActive && m_owner != nullptr && m_owner->m_oleObject)
        ::OleLockRunning(m_owner->m_oleObject.get(), FALSE, FALSE);
    // Always succeeds and resets the state, so the site can be activated again from scratch.
    m_inPlaceActive = false;
    m_inPlaceObject.reset();
    DestroyActiveXWnd();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetCapture() noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    return m_captured ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // m_captured is what GetCapture reports: S_OK while it is set, S_FALSE otherwise. Capture goes
    // to the host window.
    m_captured = capture == TRUE;
    if (capture)
        ::SetCapture(m_owner->m_hostWindow);
    else
        ::ReleaseCapture();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus() noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    return m_focused ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // Gaining focus moves UI focus to the owner control. Losing it only clears the flag and leaves
    // the owner's focus as it is.
    if (focus)
        m_owner->SetFocus();
    m_focused = focus == TRUE;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetDC(LPCRECT, DWORD flags, HDC* dc) noexcept {
    if (dc == nullptr)
        return E_POINTER;
    *dc = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // A windowless request gets S_FALSE with *dc left NULL. Otherwise a DC of the host window is
    // handed out, and the control returns it through ReleaseDC.
    if (m_windowless)
        return S_FALSE;
    *dc = ::GetDC(m_owner->m_hostWindow);
    // COLOR_WINDOW + 1 is the system-colour brush form, so the owner's object rectangle is filled
    // with the window colour.
    if ((flags & OLEDC_PAINTBKGND) != 0) {
        const RECT rect = m_owner->GetObjectRect();
        ::FillRect(*dc, &rect, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC dc) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    ::ReleaseDC(m_owner->m_hostWindow, dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // A NULL window is refused, because InvalidateRect with no window invalidates every window.
    if (m_owner->m_hostWindow == nullptr)
        return E_FAIL;
    return ::InvalidateRect(m_owner->m_hostWindow, rect, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    return ::InvalidateRgn(m_owner->m_hostWindow, region, erase) ? S_OK : E_FAIL;
}

// Messages the control leaves unhandled get default processing for the host window.
STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    if (result == nullptr)
        return E_POINTER;
    *result = ::DefWindowProcW(m_owner->m_hostWindow, message, wParam, lParam);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** dispatch) noexcept {
    if (dispatch == nullptr)
        return E_POINTER;
    *dispatch = nullptr;
    if (m_owner == nullptr || !m_owner->m_oleObject)
        return E_UNEXPECTED;
    // The extended control is the hosted control itself, queried for IDispatch.
    return m_owner->m_oleObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
}

STDMETHODIMP CActiveXCtrl::OnFocus(BOOL gotFocus) noexcept {
    // SetFocus and the child window's focus messages write the same flag.
    m_focused = gotFocus == TRUE;
    return S_OK;
}

// A NULL site clears the outer site. The reference taken here is the one m_outerSite keeps.
STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site) noexcept {
    if (site != nullptr)
        site->AddRef();
    m_outerSite.reset(site);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!m_outerSite)
        return E_FAIL;
    return m_outerSite->QueryInterface(iid, out);
}

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** enumerator) noexcept {
    if (enumerator == nullptr)
        return E_POINTER;
    *enumerator = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    *enumerator = new (std::nothrow) CActiveXEnum(m_owner->m_oleObject.get());
    return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CActiveXCtrl::LockContainer(BOOL lock) noexcept {
    // Only recorded; nothing is locked.
    m_locked = lock != FALSE;
    return S_OK;
}

// ---- CActiveXFrameWnd -------------------------------------------------------------------------------------------

CActiveXFrameWnd::CActiveXFrameWnd(CActiveXCtrl* site) {
    // The frame keeps the site alive; GetWindow still checks the owner, which may already be gone.
    site->AddRef();
    m_site.reset(site);
}

STDMETHODIMP CActiveXFrameWnd::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        return Answer(static_cast<IOleInPlaceFrame*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXFrameWnd::Release() noexcept {
    return ReleaseReference(this, m_refCount);
}

STDMETHODIMP CActiveXFrameWnd::GetWindow(HWND* window) noexcept {
    if (window == nullptr)
        return E_POINTER;
    *window = nullptr;
    const CActiveXUI* owner = m_site->GetOwner();
    if (owner == nullptr)
        return E_UNEXPECTED;
    *window = ManagerWindow(owner);
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) noexcept {
    // Keeps the active object until it is replaced; NULL clears it.
    if (object != nullptr)
        object->AddRef();
    m_activeObject.reset(object);
    return S_OK;
}

// ---- CActiveXEnum -----------------------------------------------------------------------------------------------

CActiveXEnum::CActiveXEnum(IUnknown* object) {
    if (object != nullptr)
        object->AddRef();
    m_object.reset(object);
}

STDMETHODIMP CActiveXEnum::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IEnumUnknown)
        return Answer(static_cast<IEnumUnknown*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXEnum::Release() noexcept {
    return ReleaseReference(this, m_refCount);
}

STDMETHODIMP CActiveXEnum::Next(ULONG count, IUnknown** objects, ULONG* fetched) noexcept {
    if (fetched != nullptr)
        *fetched = 0;
    // Nothing is written into an array the caller did not give or sized zero.
    if (objects == nullptr)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    // m_position counts the Next calls with a non-zero count since Reset, plus the amounts
    // skipped. Only the call that brings it to 1 yields the object. For example, after Reset,
    // Next(3) gives the object with *fetched 1 and S_OK; a second Next(1) makes it 2 and gives
    // S_FALSE with nothing fetched.
    ++m_position;
    if (m_position > 1 || !m_object)
        return S_FALSE;
    m_object->AddRef();
    objects[0] = m_object.get();
    if (fetched != nullptr)
        *fetched = 1;
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Skip(ULONG count) noexcept {
    // Skip(1) before the first Next moves past the one object, so that Next answers S_FALSE.
    m_position += static_cast<LONG>(count);
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Reset() noexcept {
    m_position = 0;
    return S_OK;
}

} // namespace SkinUI
