#pragma once
// The container side of OLE for one hosted control: the site (client site, windowless in-place site, control
// site, object-with-site and container in one object), the in-place frame handed to the control, and the
// enumerator of the container's one object. Each is reference counted; the control and the hosted control may
// hold the site in any order, so a site whose owner let go answers E_UNEXPECTED.

#include "foundation/ComPtr.h"

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>

#include <memory>

namespace SkinUI {

class CActiveXUI;
class CActiveXWnd;

class CActiveXCtrl final : public IOleClientSite,
                           public IOleInPlaceSiteWindowless,
                           public IOleControlSite,
                           public IObjectWithSite,
                           public IOleContainer {
public:
    CActiveXCtrl();
    CActiveXCtrl(const CActiveXCtrl&) = delete;
    CActiveXCtrl& operator=(const CActiveXCtrl&) = delete;

    void SetOwner(CActiveXUI* owner) { m_owner = owner; }
    CActiveXUI* GetOwner() const { return m_owner; }
    bool IsWindowless() const { return m_windowless; }
    bool IsInPlaceActive() const { return m_inPlaceActive; }
    bool IsUIActive() const { return m_uiActive; }
    bool IsCaptured() const { return m_captured; }
    void SetFocused(bool focused) { m_focused = focused; }
    IViewObject* GetViewObject() const { return m_viewObject.get(); }
    // Where the view object goes during creation.
    IViewObject** ViewObjectSlot() { return m_viewObject.put(); }
    IOleInPlaceObject* GetInPlaceObject() const { return m_inPlaceObject.get(); }
    // The windowless in-place object, or NULL while the control runs windowed.
    IOleInPlaceObjectWindowless* GetWindowlessObject() const;
    CActiveXWnd* GetWindow() const { return m_window.get(); }
    // Makes the child window of a windowed control (nothing when it exists); it becomes the owner's host window.
    HRESULT CreateActiveXWnd() noexcept;

    // IUnknown, shared by the five interfaces.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IOleClientSite
    STDMETHODIMP SaveObject() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) noexcept override;
    STDMETHODIMP GetContainer(IOleContainer** container) noexcept override;
    STDMETHODIMP ShowObject() noexcept override;
    STDMETHODIMP OnShowWindow(BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP RequestNewObjectLayout() noexcept override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
    STDMETHODIMP GetWindow(HWND* window) noexcept override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP CanInPlaceActivate() noexcept override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() noexcept override;
    STDMETHODIMP OnUIActivate() noexcept override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) noexcept override;
    STDMETHODIMP Scroll(SIZE) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) noexcept override;
    STDMETHODIMP OnInPlaceDeactivate() noexcept override;
    STDMETHODIMP DiscardUndoState() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) noexcept override;
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL noRedraw) noexcept override;
    STDMETHODIMP RequestUIActivate() noexcept override { return S_OK; }
    STDMETHODIMP CanWindowlessActivate() noexcept override { return S_OK; }
    STDMETHODIMP GetCapture() noexcept override;
    STDMETHODIMP SetCapture(BOOL capture) noexcept override;
    STDMETHODIMP GetFocus() noexcept override;
    STDMETHODIMP SetFocus(BOOL focus) noexcept override;
    STDMETHODIMP GetDC(LPCRECT rect, DWORD flags, HDC* dc) noexcept override;
    STDMETHODIMP ReleaseDC(HDC dc) noexcept override;
    STDMETHODIMP InvalidateRect(LPCRECT rect, BOOL erase) noexcept override;
    STDMETHODIMP InvalidateRgn(HRGN region, BOOL erase) noexcept override;
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) noexcept override { return S_OK; }
    STDMETHODIMP AdjustRect(LPRECT) noexcept override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept override;

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() noexcept override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch** dispatch) noexcept override;
    STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) noexcept override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(MSG*, DWORD) noexcept override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL gotFocus) noexcept override;
    STDMETHODIMP ShowPropertyFrame() noexcept override { return E_NOTIMPL; }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) noexcept override;
    STDMETHODIMP GetSite(REFIID iid, void** out) noexcept override;

    // IParseDisplayName, IOleContainer
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** enumerator) noexcept override;
    STDMETHODIMP LockContainer(BOOL lock) noexcept override;

    // Run by the last Release only.
    ~CActiveXCtrl();

private:
    // Destroys the child window of a windowed control, when there is one.
    void DestroyActiveXWnd();

    struct AcceleratorTraits {
        using pointer = HACCEL;
        static pointer Invalid() noexcept { return nullptr; }
        static bool IsValid(pointer h) noexcept { return h != nullptr; }
        static void Close(pointer h) noexcept { ::DestroyAcceleratorTable(h); }
    };

    ULONG m_refCount = 1;
    CActiveXUI* m_owner = nullptr;
    std::unique_ptr<CActiveXWnd> m_window;
    ComPtr<IUnknown> m_outerSite;
    ComPtr<IViewObject> m_viewObject;
    // IOleInPlaceObjectWindowless while windowless, else IOleInPlaceObject.
    ComPtr<IOleInPlaceObject> m_inPlaceObject;
    // The table handed to the control with the last window context: it must live as long as the control may use
    // it, so the site keeps it until the next context or its own end.
    UniqueHandle<AcceleratorTraits> m_accelerators;
    bool m_locked = false;
    bool m_focused = false;
    bool m_captured = false;
    bool m_uiActive = false;
    bool m_inPlaceActive = false;
    bool m_windowless = true;
};

// The in-place frame given to the control: the managed window; no tool space, menus or status text. It reaches
// the control through the site, so a frame that the hosted control keeps after the host let go answers
// E_UNEXPECTED instead of reaching a freed control.
class CActiveXFrameWnd final : public IOleInPlaceFrame {
public:
    // Takes its own reference to site.
    explicit CActiveXFrameWnd(CActiveXCtrl* site);
    CActiveXFrameWnd(const CActiveXFrameWnd&) = delete;
    CActiveXFrameWnd& operator=(const CActiveXFrameWnd&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refCount; }
    STDMETHODIMP_(ULONG) Release() noexcept override;

    STDMETHODIMP GetWindow(HWND* window) noexcept override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP GetBorder(LPRECT) noexcept override { return S_OK; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) noexcept override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) noexcept override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) noexcept override;
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) noexcept override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) noexcept override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) noexcept override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) noexcept override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) noexcept override { return S_FALSE; }

    // Run by the last Release only.
    ~CActiveXFrameWnd() = default;

private:
    ULONG m_refCount = 1;
    ComPtr<CActiveXCtrl> m_site;
    ComPtr<IOleInPlaceActiveObject> m_activeObject;
};

// Enumerates the container's one object: every Next yields it at most once until Reset.
class CActiveXEnum final : public IEnumUnknown {
public:
    // Takes its own reference to object.
    explicit CActiveXEnum(IUnknown* object);
    CActiveXEnum(const CActiveXEnum&) = delete;
    CActiveXEnum& operator=(const CActiveXEnum&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refCount; }
    STDMETHODIMP_(ULONG) Release() noexcept override;

    STDMETHODIMP Next(ULONG count, IUnknown** objects, ULONG* fetched) noexcept override;
    STDMETHODIMP Skip(ULONG count) noexcept override;
    STDMETHODIMP Reset() noexcept override;
    STDMETHODIMP Clone(IEnumUnknown**) noexcept override { return E_NOTIMPL; }

    // Run by the last Release only.
    ~CActiveXEnum() = default;

private:
    LONG m_position = 0;
    ULONG m_refCount = 1;
    ComPtr<IUnknown> m_object;
};

} // namespace SkinUI
