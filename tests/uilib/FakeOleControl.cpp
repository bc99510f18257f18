/*
 * Implements in-process COM objects for tests: a fake OLE control, a browser variant of it, the
 * document the browser hands out, and a class factory that registers itself with COM and builds
 * either kind. Each object writes what happens to it into an OleControlProbe that the test owns.
 * The control's reference count, client site, activation result, rectangles, draws and messages,
 * and the browser's navigations and event sink, are kept in the probe rather than in the object,
 * so a test can still read them after the object is freed. Creating the registered class id
 * reaches FakeControlClass::CreateInstance, and from there QueryInterface and QueryMore lead to
 * the interface that was asked for. In-place activation starts with DoVerb, and Close must come
 * before a second activation can happen.
 */
#include "tests/uilib/FakeOleControl.h"

#include <new>

namespace SkinUITest {

const CLSID kFakeControlClsid = {0x6B1D3F2A, 0x4C7E, 0x4A51, {0x9E, 0x20, 0x31, 0x7A, 0x8C, 0x55, 0x0D, 0x42}};

namespace {

// Not in the import library of the tool chain.
const IID kCustomDocIid = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// Shared by every QueryInterface branch: it takes one reference before storing the pointer and
// always returns S_OK, so each successful query adds exactly one count to the object.
template <typename T> HRESULT Answer(T* object, void** out) {
    object->AddRef();
    *out = object;
    return S_OK;
}

// Every IWebBrowser2 member the web browser control does not use.
class WebBrowser2Stub : public IWebBrowser2 {
public:
    STDMETHODIMP GetTypeInfoCount(UINT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GoBack() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Stop() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationURL(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Quit() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int*, int*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }

protected:
    // Protected and non-virtual, so outside code cannot delete the object through a
    // WebBrowser2Stub pointer; a FakeBrowser is destroyed through FakeOleControl's virtual
    // destructor when Release brings the count to zero.
    ~WebBrowser2Stub() = default;
};

class FakeOleControl : public IOleObject,
                       public IOleControl,
                       public IOleInPlaceObjectWindowless,
                       public IViewObjectEx,
                       public IRunnableObject {
public:
    // Every construction adds to both created and alive, and only the destructor lowers alive, so
    // created minus alive is the number of controls already freed.
    explicit FakeOleControl(OleControlProbe& probe) : m_probe(probe) {
        ++m_probe.created;
        ++m_probe.alive;
    }
    FakeOleControl(const FakeOleControl&) = delete;
    FakeOleControl& operator=(const FakeOleControl&) = delete;

    // IUnknown resolves to the IOleObject base, which gives the object one identity.
    // IOleInPlaceObject is always answered, but its windowless extension is answered only while
    // the probe's windowlessObject is set. Anything not matched here falls to QueryMore, which the
    // browser variant overrides.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleObject)
            return Answer(static_cast<IOleObject*>(this), out);
        if (iid == IID_IOleControl)
            return Answer(static_cast<IOleControl*>(this), out);
        if (iid == IID_IOleInPlaceObject || (iid == IID_IOleInPlaceObjectWindowless && m_probe.windowlessObject))
            return Answer(static_cast<IOleInPlaceObjectWindowless*>(this), out);
        if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx)
            return Answer(static_cast<IViewObjectEx*>(this), out);
        if (iid == IID_IRunnableObject)
            return Answer(static_cast<IRunnableObject*>(this), out);
        return QueryMore(iid, out);
    }
    // The count is kept in the probe, not in the object, so every control made with the same probe
    // adds to and takes from the same number.
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return static_cast<ULONG>(++m_probe.references); }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        // When the count reaches zero the object deletes itself; the value returned is read before
        // that, so no member is touched after deletion.
        const LONG count = --m_probe.references;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) noexcept override {
        // The new site is AddRef'd before the old one is released, so passing the same site twice
        // never drops it to zero in between. Passing NULL releases the held site and leaves
        // clientSite NULL.
        if (site != nullptr)
            site->AddRef();
        if (m_probe.clientSite != nullptr)
            m_probe.clientSite->Release();
        m_probe.clientSite = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) noexcept override { return S_OK; }
    STDMETHODIMP Close(DWORD) noexcept override {
        // The site is told to deactivate and is then dropped, which clears the guard in DoVerb so
        // a later DoVerb can activate again.
        if (m_inPlaceSite) {
            m_inPlaceSite->OnInPlaceDeactivate();
            m_inPlaceSite.reset();
        }
        m_probe.inPlaceActive = false;
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) noexcept override { return E_NOTIMPL; }
    // In-place activation as a control does it: windowless when it wants to and the site allows, else windowed
    // in the window the site gives.
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) noexcept override {
        // Verbs other than in-place activation, a NULL site, or an activation that is still held
        // all return S_OK without changing anything. The held site stays set even when activation
        // failed, so a repeated DoVerb before Close also returns early.
        if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr || m_inPlaceSite)
            return S_OK;
        if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(m_inPlaceSite.put()))))
            return E_FAIL;
        ComPtr<IOleInPlaceSiteWindowless> windowless;
        BOOL noRedraw = FALSE;
        // The windowless path needs three things at once: the probe asks for it, the site answers
        // IOleInPlaceSiteWindowless, and CanWindowlessActivate returns exactly S_OK. A result of
        // S_FALSE therefore takes the windowed path.
        if (m_probe.windowless &&
            SUCCEEDED(
                site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(windowless.put()))) &&
            windowless->CanWindowlessActivate() == S_OK) {
            m_probe.activation = windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        } else {
            m_probe.activation = m_inPlaceSite->OnInPlaceActivate();
            // Only the windowed path records siteWindow, so after a windowless activation it keeps
            // its previous value.
            m_inPlaceSite->GetWindow(&m_probe.siteWindow);
        }
        ComPtr<IOleInPlaceFrame> frame;
        ComPtr<IOleInPlaceUIWindow> document;
        RECT position = {};
        RECT clip = {};
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof(info);
        // The frame window is recorded only when the site supplies a window context; the
        // rectangles and the frame and document pointers are fetched only for that call.
        if (SUCCEEDED(m_inPlaceSite->GetWindowContext(frame.put(), document.put(), &position, &clip, &info)))
            m_probe.frameWindow = info.hwndFrame;
        // Activation counts as done only if the site's OnInPlaceActivate or OnInPlaceActivateEx
        // result succeeded, and DoVerb returns that same result to the host.
        m_probe.inPlaceActive = SUCCEEDED(m_probe.activation);
        return m_probe.activation;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Update() noexcept override { return S_OK; }
    STDMETHODIMP IsUpToDate() noexcept override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL* size) noexcept override {
        // The last extent set is stored in the probe.
        m_probe.extent = *size;
        return S_OK;
    }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) noexcept override { return E_NOTIMPL; }
    // Returns whatever misc status the test placed in the probe, so the host's choices that depend
    // on these bits can be steered from the test.
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) noexcept override {
        *status = m_probe.miscStatus;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) noexcept override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) noexcept override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) noexcept override { return S_OK; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    STDMETHODIMP GetWindow(HWND*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP InPlaceDeactivate() noexcept override { return S_OK; }
    STDMETHODIMP UIDeactivate() noexcept override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) noexcept override {
        // Only the position rectangle is kept; the clip rectangle is ignored.
        m_probe.objectRect = *position;
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnWindowMessage(UINT message, WPARAM, LPARAM, LRESULT* result) noexcept override {
        // Each message is appended in arrival order, and returning S_OK with a result of 0 reports
        // it as handled.
        m_probe.messages.push_back(message);
        *result = 0;
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget**) noexcept override { return E_NOTIMPL; }

    // IViewObject, IViewObject2, IViewObjectEx: a solid colour; the whole rectangle is a hit.
    STDMETHODIMP Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) noexcept override {
        // The draw count and the last bounds are recorded before painting, so a test can check
        // both how often and where the host asked for a draw.
        ++m_probe.draws;
        m_probe.drawBounds = *bounds;
        // FillRect takes a RECT, while the host passes the bounds as a RECTL, so the four edges
        // are copied across.
        const RECT area = {bounds->left, bounds->top, bounds->right, bounds->bottom};
        UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(kFakeControlColor));
        ::FillRect(dc, &area, brush.get());
        return S_OK;
    }
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) noexcept override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetRect(DWORD, LPRECTL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetViewStatus(DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP QueryHitPoint(DWORD, LPCRECT bounds, POINT point, LONG, DWORD* hit) noexcept override {
        *hit = ::PtInRect(bounds, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) noexcept override {
        return E_NOTIMPL;
    }

    // IRunnableObject: the running lock is counted.
    STDMETHODIMP GetRunningClass(LPCLSID) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Run(LPBINDCTX) noexcept override { return S_OK; }
    BOOL STDMETHODCALLTYPE IsRunning() noexcept override { return TRUE; }
    STDMETHODIMP LockRunning(BOOL lock, BOOL) noexcept override {
        // A lock adds one and an unlock takes one away, so a host that balances its calls leaves
        // runningLocks at zero. The last-close flag is ignored.
        m_probe.runningLocks += lock ? 1 : -1;
        return S_OK;
    }
    STDMETHODIMP SetContainedObject(BOOL) noexcept override { return S_OK; }

protected:
    // Lowers alive so the test can check that the host released every control it created.
    virtual ~FakeOleControl() { --m_probe.alive; }
    // The hook for interfaces a subclass adds; the plain control answers none, so IDispatch, for
    // example, gives E_NOINTERFACE here.
    virtual HRESULT QueryMore(REFIID, void**) { return E_NOINTERFACE; }

    OleControlProbe& m_probe;
    // Set by the site query in DoVerb and cleared by Close; while it is set, DoVerb will not
    // activate again.
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
};

// The document a fake browser loaded: it keeps the UI handler it is given.
class FakeDocument final : public IDispatch, public ICustomDoc {
public:
    // The count starts at 1, and that first reference is the one get_Document passes to its
    // caller.
    explicit FakeDocument(OleControlProbe& probe) : m_probe(probe) {}

    // IUnknown resolves to the IDispatch base; ICustomDoc is answered only for kCustomDocIid.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            return Answer(static_cast<IDispatch*>(this), out);
        if (iid == kCustomDocIid)
            return Answer(static_cast<ICustomDoc*>(this), out);
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refCount; }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        const ULONG count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    STDMETHODIMP GetTypeInfoCount(UINT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }
    STDMETHODIMP SetUIHandler(IDocHostUIHandler* handler) noexcept override {
        // Only the pointer is recorded: the control hands itself out without a count that frees anything.
        m_probe.documentHandler = handler;
        return S_OK;
    }

private:
    // Private, so the object can be destroyed only by its own Release.
    ~FakeDocument() = default;

    OleControlProbe& m_probe;
    ULONG m_refCount = 1;
};

// What the web browser control uses of the system's browser.
class FakeBrowser final : public FakeOleControl,
                          public WebBrowser2Stub,
                          public IConnectionPointContainer,
                          public IConnectionPoint,
                          public IOleInPlaceActiveObject {
public:
    // Adds no state of its own; every record goes to the probe through FakeOleControl's reference.
    explicit FakeBrowser(OleControlProbe& probe) : FakeOleControl(probe) {}

    // FakeBrowser inherits IUnknown through several bases. These three forwarders make every base
    // share FakeOleControl's query table and the probe's reference count.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        return FakeOleControl::QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return FakeOleControl::AddRef(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return FakeOleControl::Release(); }

    STDMETHODIMP Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) noexcept override {
        // A URL given as anything other than a BSTR, or a NULL pointer, is recorded as "?"; for
        // example, a VT_I4 argument adds "?" to navigations.
        m_probe.navigations.push_back(url != nullptr && url->vt == VT_BSTR ? url->bstrVal : L"?");
        return S_OK;
    }
    STDMETHODIMP put_Silent(VARIANT_BOOL silent) noexcept override {
        // Each call is appended, so a test sees the order and the number of times the value was
        // set.
        m_probe.silent.push_back(silent);
        return S_OK;
    }
    STDMETHODIMP get_Document(IDispatch** document) noexcept override {
        *document = new (std::nothrow) FakeDocument(m_probe);
        return *document != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // IConnectionPointContainer, IConnectionPoint: the one DWebBrowserEvents2 connection.
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override {
        *point = nullptr;
        // Only the DWebBrowserEvents2 connection exists; the browser returns itself as the
        // connection point, so that point shares the browser's reference count.
        if (iid != DIID_DWebBrowserEvents2)
            return CONNECT_E_NOCONNECTION;
        return Answer(static_cast<IConnectionPoint*>(this), reinterpret_cast<void**>(point));
    }
    STDMETHODIMP GetConnectionInterface(IID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override {
        // Only one sink may be attached at a time; a second Advise is refused until Unadvise
        // clears the first.
        if (m_probe.eventSink != nullptr)
            return CONNECT_E_ADVISELIMIT;
        sink->AddRef();
        m_probe.eventSink = sink;
        *cookie = 7;
        return S_OK;
    }
    // This signature is shared by IOleObject::Unadvise and IConnectionPoint::Unadvise, so on the
    // browser both calls reach this method, while the plain control's IOleObject::Unadvise still
    // returns E_NOTIMPL.
    STDMETHODIMP Unadvise(DWORD cookie) noexcept override {
        if (cookie != 7 || m_probe.eventSink == nullptr)
            return CONNECT_E_NOCONNECTION;
        m_probe.eventSink->Release();
        m_probe.eventSink = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) noexcept override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject: records the keys offered.
    STDMETHODIMP GetWindow(HWND*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG message) noexcept override {
        // The message id is recorded, and returning S_OK reports every offered message as
        // consumed.
        m_probe.accelerators.push_back(message->message);
        return S_OK;
    }
    STDMETHODIMP OnFrameWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) noexcept override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) noexcept override { return S_OK; }

private:
    HRESULT QueryMore(REFIID iid, void** out) override {
        // IDispatch is answered only here, so on a browser it resolves to the IWebBrowser2 base;
        // the connection-point container and active object are also reachable only on this
        // variant.
        if (iid == IID_IWebBrowser2 || iid == IID_IWebBrowserApp || iid == IID_IWebBrowser || iid == IID_IDispatch)
            return Answer(static_cast<IWebBrowser2*>(this), out);
        if (iid == IID_IConnectionPointContainer)
            return Answer(static_cast<IConnectionPointContainer*>(this), out);
        if (iid == IID_IOleInPlaceActiveObject)
            return Answer(static_cast<IOleInPlaceActiveObject*>(this), out);
        return E_NOINTERFACE;
    }
};

} // namespace

// Registers this object as the class factory, which needs COM to be set up on the thread first,
// for example through ComApartment. If registration fails, the cookie stays at its initial zero.
FakeControlClass::FakeControlClass(const CLSID& clsid, OleControlProbe& probe, bool browser)
    : m_probe(probe), m_browser(browser) {
    ::CoRegisterClassObject(clsid, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
}

FakeControlClass::~FakeControlClass() {
    // Revokes only when a nonzero cookie was stored; after that, COM cannot hand the factory out
    // any more.
    if (m_cookie != 0)
        ::CoRevokeClassObject(m_cookie);
}

// No AddRef is taken, because the factory's counts are fixed constants and its life is the scope
// of the object itself.
STDMETHODIMP FakeControlClass::QueryInterface(REFIID iid, void** out) noexcept {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP FakeControlClass::CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
    *out = nullptr;
    // Aggregation is refused, so a host must create the control on its own.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    // m_browser picks which kind to build; the cast gives both branches the type FakeOleControl*
    // so that one path handles either kind.
    FakeOleControl* control = m_browser ? static_cast<FakeOleControl*>(new (std::nothrow) FakeBrowser(m_probe))
                                        : new (std::nothrow) FakeOleControl(m_probe);
    if (control == nullptr)
        return E_OUTOFMEMORY;
    // With a fresh probe, the count goes 0 to 1 here, 2 after a successful query, and back to 1
    // after Release, which leaves the caller one reference. If the query fails, Release takes the
    // count from 1 to 0 and deletes the new control.
    control->AddRef();
    const HRESULT result = control->QueryInterface(iid, out);
    control->Release();
    return result;
}

} // namespace SkinUITest
