/*
 * Hosts the system web browser as an ActiveX control and acts as its COM site. After the base
 * class creates the control, CreateHostedControl keeps the browser's IWebBrowser2, loads the home
 * page when auto navigation is on, and advises this object as the DWebBrowserEvents2 sink;
 * ReleaseControl undoes these steps. Browser events enter through Invoke, RouteEvent checks their
 * arguments against the declared types, and they go on to the optional CWebBrowserEventHandler.
 * After each completed navigation the object installs itself as the document's UI handler. It
 * answers the host UI, service, command and download calls, forwarding most of them to the handler
 * when one is set.
 */
#include "uilib/controls/UIWebBrowser.h"

#include "uilib/core/WindowManager.h"

#include <mshtml.h>

#include <cwchar>
#include <initializer_list>

namespace SkinUI {

namespace {

// Not in the import library of the tool chain.
const GUID kDocHostCommandHandler = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
// Used both as the service id and as the interface id in QueryService, and as the one interface
// the nested download manager answers itself.
const IID kDownloadManager = {0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
// Queried on each newly loaded document in OnNavigateComplete2 to install this object as that
// document's UI handler.
const IID kCustomDoc = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// DWebBrowserEvents2 members the control routes.
constexpr DISPID kStatusTextChange = 102;
constexpr DISPID kCommandStateChange = 105;
constexpr DISPID kBeforeNavigate2 = 250;
constexpr DISPID kNavigateComplete2 = 252;
constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kWindowClosing = 263;
constexpr DISPID kNavigateError = 271;
constexpr DISPID kNewWindow3 = 273;

// Stands for any type where the event's value is read as a plain number.
constexpr VARTYPE kAnyType = VT_EMPTY;
// For by-reference types HasArguments also rejects a NULL pointer, so RouteEvent's handlers may
// write through these arguments.
constexpr VARTYPE kVariantRef = VT_VARIANT | VT_BYREF;
constexpr VARTYPE kBoolRef = VT_BOOL | VT_BYREF;

// Whether the event's arguments have the count and types of its declaration (declared order): the handler reads
// and writes through them, so an event that does not match reaches nobody.
bool HasArguments(const DISPPARAMS* parameters, std::initializer_list<VARTYPE> types) {
    // A count that differs from the declaration fails before any element is read, including zero
    // arguments against a non-empty list.
    if (parameters == nullptr || parameters->cArgs != types.size() || parameters->rgvarg == nullptr)
        return false;
    // The declared types are walked forward while index counts down from the last element: with
    // cArgs 2 and types {A, B}, A is checked at rgvarg[1] and B at rgvarg[0].
    UINT index = parameters->cArgs;
    for (VARTYPE type : types) {
        --index;
        // kAnyType skips the type test, and because VT_EMPTY has no VT_BYREF bit it also skips the
        // NULL test below.
        if (type != kAnyType && parameters->rgvarg[index].vt != type)
            return false;
        if ((type & VT_BYREF) != 0 && parameters->rgvarg[index].byref == nullptr)
            return false;
    }
    return true;
}

// The argument at its declared position: the browser passes them last first.
VARIANTARG& Argument(DISPPARAMS& parameters, UINT position) {
    // Matches the order HasArguments uses: with cArgs 7, position 0 is rgvarg[6] and position 6 is
    // rgvarg[0]. Callers check the count first, so the index stays in range.
    return parameters.rgvarg[parameters.cArgs - 1 - position];
}

} // namespace

CWebBrowserUI::CWebBrowserUI() {
    // Selects the system web browser as the control to host; the rest of the setup happens in
    // CreateHostedControl.
    m_clsid = CLSID_WebBrowser;
}

CWebBrowserUI::~CWebBrowserUI() {
    // The qualified call runs this class's ReleaseControl, which unadvises the sink and drops the
    // browser before the base release runs.
    CWebBrowserUI::ReleaseControl();
}

void* CWebBrowserUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"WebBrowser") == 0)
        return this;
    return CActiveXUI::AsInterface(name);
}

void CWebBrowserUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // Other names fall through to the ActiveX base. For autonavi, any value other than exactly
    // "true" turns navigation off.
    if (std::wcscmp(name, L"homepage") == 0)
        SetHomePage(CWideString(value));
    else if (std::wcscmp(name, L"autonavi") == 0)
        SetAutoNavigate(std::wcscmp(value, L"true") == 0);
    else
        CActiveXUI::SetAttribute(name, value);
}

bool CWebBrowserUI::CreateHostedControl() {
    if (!CActiveXUI::CreateHostedControl())
        return false;
    if (m_manager != nullptr)
        (void)m_manager->AddAcceleratorHandler(this);
    (void)GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(m_browser.put()));
    // m_browser stays empty if the control offers no IWebBrowser2. Navigate then returns at once,
    // so the home page loads only when the browser was obtained.
    if (m_autoNavigate && !m_homePage.IsEmpty())
        Navigate(m_homePage.GetData());
    (void)RegisterEventHandler(true);
    // The browser keeps its own dialogs.
    if (m_browser)
        m_browser->put_Silent(VARIANT_FALSE);
    return true;
}

void CWebBrowserUI::ReleaseControl() {
    m_created = false;
    if (m_manager != nullptr)
        (void)m_manager->RemoveAcceleratorHandler(this);
    // Unadvise runs only with a cookie from an earlier advise. Resetting the cookie to 0 keeps a
    // second ReleaseControl, such as the one from the destructor, from unadvising again.
    if (m_adviseCookie != 0) {
        (void)RegisterEventHandler(false);
        m_adviseCookie = 0;
    }
    // The browser is let go with the control, so the host's release can end it.
    m_browser.reset();
    CActiveXUI::ReleaseControl();
}

// Both directions fetch the connection point again from the hosted control rather than from
// m_browser. The HRESULT of the first failing step is returned.
HRESULT CWebBrowserUI::RegisterEventHandler(bool advise) {
    ComPtr<IWebBrowser2> browser;
    HRESULT result = GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(browser.put()));
    if (FAILED(result))
        return result;
    ComPtr<IConnectionPointContainer> container;
    result = browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()));
    if (FAILED(result))
        return result;
    ComPtr<IConnectionPoint> point;
    result = container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put());
    if (FAILED(result))
        return result;
    // Advise registers this object's IDispatch as the sink and stores the cookie that unadvising
    // needs later.
    if (advise)
        return point->Advise(static_cast<IDispatch*>(this), &m_adviseCookie);
    return point->Unadvise(m_adviseCookie);
}

void CWebBrowserUI::Navigate(const wchar_t* url) {
    // A NULL URL, an empty URL and a missing browser are all ignored without error.
    if (url == nullptr || *url == L'\0' || !m_browser)
        return;
    VARIANT target;
    ::VariantInit(&target);
    target.vt = VT_BSTR;
    // The BSTR belongs to target; VariantClear frees it once Navigate2 has returned.
    target.bstrVal = ::SysAllocString(url);
    m_browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
    ::VariantClear(&target);
}

void CWebBrowserUI::OnNavigateComplete2(IDispatch* browser, VARIANT*& url) {
    ComPtr<IDispatch> document;
    // Each navigation brings a new document, so the UI handler is installed again every time. This
    // is why the event is routed here even when no event handler is set.
    if (m_browser && SUCCEEDED(m_browser->get_Document(document.put())) && document) {
        ComPtr<ICustomDoc> custom;
        if (SUCCEEDED(document->QueryInterface(kCustomDoc, reinterpret_cast<void**>(custom.put()))))
            custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
    }
    if (m_eventHandler != nullptr)
        m_eventHandler->NavigateComplete2(browser, url);
}

HRESULT CWebBrowserUI::Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                                BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect, UINT codePage) {
    // Without a handler, S_OK comes back and nothing is done.
    if (m_eventHandler == nullptr)
        return S_OK;
    return m_eventHandler->Download(moniker, bindContext, bindVerb, bindFlags, bindInfo, headers, redirect, codePage);
}

// ---- COM identity -------------------------------------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IDocHostUIHandler base, so every query for IUnknown yields the
    // same pointer.
    if (iid == IID_IUnknown || iid == IID_IDocHostUIHandler)
        *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IServiceProvider)
        *out = static_cast<IServiceProvider*>(this);
    else if (iid == IID_IOleCommandTarget)
        *out = static_cast<IOleCommandTarget*>(this);
    else
        return E_NOINTERFACE;
    // The added reference belongs to the caller.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() noexcept {
    return static_cast<ULONG>(::InterlockedIncrement(&m_refCount));
}

// Release only counts down. The count never frees the object, which lives and dies as a control.
STDMETHODIMP_(ULONG) CWebBrowserUI::Release() noexcept {
    return static_cast<ULONG>(::InterlockedDecrement(&m_refCount));
}

STDMETHODIMP CWebBrowserUI::DownloadManager::QueryInterface(REFIID iid, void** out) noexcept {
    // Only the download manager interface is answered here. Every other id, IUnknown included,
    // goes to the owner, so both objects share one identity.
    if (out != nullptr && iid == kDownloadManager) {
        *out = static_cast<IDownloadManager*>(this);
        AddRef();
        return S_OK;
    }
    return m_owner.QueryInterface(iid, out);
}

STDMETHODIMP CWebBrowserUI::DownloadManager::Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb,
                                                      LONG bindFlags, BINDINFO* bindInfo, LPCOLESTR headers,
                                                      LPCOLESTR redirect, UINT codePage) noexcept {
    // Forwards to the owner, which passes the call on to its event handler.
    return m_owner.Download(moniker, bindContext, bindVerb, bindFlags, bindInfo, headers, redirect, codePage);
}

// ---- IDocHostUIHandler --------------------------------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                            IDispatch* object) noexcept {
    // S_FALSE lets the browser show its own menu.
    return m_eventHandler != nullptr ? m_eventHandler->ShowContextMenu(id, point, commandTarget, object) : S_FALSE;
}

// The host UI methods here forward to the event handler when one is set. Without one, each returns
// a fixed answer, E_NOTIMPL in this case.
STDMETHODIMP CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* info) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->GetHostInfo(info) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                                   IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) noexcept {
    // Without a handler the answer is S_OK, as it is for HideUI and UpdateUI.
    return m_eventHandler != nullptr ? m_eventHandler->ShowUI(id, activeObject, commandTarget, frame, document) : S_OK;
}

STDMETHODIMP CWebBrowserUI::HideUI() noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->HideUI() : S_OK;
}

STDMETHODIMP CWebBrowserUI::UpdateUI() noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->UpdateUI() : S_OK;
}

STDMETHODIMP CWebBrowserUI::EnableModeless(BOOL enable) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->EnableModeless(enable) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::OnDocWindowActivate(BOOL activate) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->OnDocWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::OnFrameWindowActivate(BOOL activate) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->OnFrameWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL isFrameWindow) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->ResizeBorder(border, window, isFrameWindow) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::TranslateAccelerator(LPMSG message, const GUID* commandGroup, DWORD commandId) noexcept {
    // S_FALSE without a handler: the key is not translated here.
    return m_eventHandler != nullptr ? m_eventHandler->TranslateAccelerator(message, commandGroup, commandId) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->GetOptionKeyPath(key, reserved) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetDropTarget(IDropTarget* target, IDropTarget** outTarget) noexcept {
    return m_eventHandler != nullptr ? m_eventHandler->GetDropTarget(target, outTarget) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::GetExternal(IDispatch** external) noexcept {
    // The handler is not asked here. Page scripts get this object's IDispatch as the external
    // object, with a reference added for them.
    if (external == nullptr)
        return E_POINTER;
    *external = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD translateFlags, LPWSTR url, LPWSTR* outUrl) noexcept {
    if (m_eventHandler != nullptr)
        return m_eventHandler->TranslateUrl(translateFlags, url, outUrl);
    // The out pointer is set to NULL so the caller finds no leftover value when E_NOTIMPL comes
    // back; FilterDataObject does the same.
    if (outUrl != nullptr)
        *outUrl = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject* object, IDataObject** outObject) noexcept {
    if (m_eventHandler != nullptr)
        return m_eventHandler->FilterDataObject(object, outObject);
    if (outObject != nullptr)
        *outObject = nullptr;
    return E_NOTIMPL;
}

// ---- IServiceProvider, IOleCommandTarget ------------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID service, REFIID iid, void** out) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Both ids must be the download manager's. Any other pair gets E_NOINTERFACE, with *out
    // already NULL.
    if (service != kDownloadManager || iid != kDownloadManager)
        return E_NOINTERFACE;
    *out = static_cast<IDownloadManager*>(&m_downloadManager);
    // m_downloadManager is a member, so the reference is counted on this object.
    AddRef();
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) noexcept {
    // No command is reported as supported.
    return OLECMDERR_E_NOTSUPPORTED;
}

STDMETHODIMP CWebBrowserUI::Exec(const GUID* group, DWORD commandId, DWORD, VARIANT* in, VARIANT* out) noexcept {
    // Other command groups are unknown, and other commands of this group unsupported; only the
    // script error command is handled.
    if (group == nullptr || *group != kDocHostCommandHandler)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (commandId != OLECMDID_SHOWSCRIPTERROR)
        return OLECMDERR_E_NOTSUPPORTED;
    // Its HRESULT becomes Exec's result, while out is set the same way whatever it returns.
    const HRESULT result = ReadScriptError(in);
    // VARIANT_TRUE: go on running the page's scripts, and show no error dialog.
    if (out != nullptr) {
        ::VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;
    }
    return result;
}

HRESULT CWebBrowserUI::ReadScriptError(VARIANT* document) {
    // The script error command passes the document in as an IUnknown or an IDispatch; any other
    // form is rejected.
    if (document == nullptr || (document->vt != VT_UNKNOWN && document->vt != VT_DISPATCH) ||
        document->punkVal == nullptr)
        return E_INVALIDARG;
    ComPtr<IHTMLDocument2> html;
    HRESULT result = document->punkVal->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(html.put()));
    if (FAILED(result))
        return result;
    // The error's details are read from the event object of the document's window.
    ComPtr<IHTMLWindow2> window;
    result = html->get_parentWindow(window.put());
    if (FAILED(result) || !window)
        return FAILED(result) ? result : E_FAIL;
    ComPtr<IHTMLEventObj> event;
    result = window->get_event(event.put());
    if (FAILED(result) || !event)
        return FAILED(result) ? result : E_FAIL;
    const wchar_t* const names[] = {L"errorLine", L"errorCharacter", L"errorCode", L"errorMessage", L"errorUrl"};
    // Each name is looked up and read on its own; a name that fails to resolve is skipped and the
    // next one is tried.
    for (const wchar_t* name : names) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR member = const_cast<LPOLESTR>(name);
        result = event->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_SYSTEM_DEFAULT, &id);
        if (FAILED(result))
            continue;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT value;
        ::VariantInit(&value);
        // Each value is released right after it is read.
        result =
            event->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        ::VariantClear(&value);
    }
    // The last name decides the result: its lookup failure or the result of reading it, whatever
    // happened to the earlier names.
    return result;
}

// ---- IDispatch: the browser's events ----------------------------------------------------------------------------

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* count) noexcept {
    // Reports no type information, so callers must use Invoke with the browser's own DISPIDs.
    if (count != nullptr)
        *count = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::Invoke(DISPID id, REFIID iid, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                   UINT*) noexcept {
    // Only IID_NULL is accepted as the interface id, as IDispatch requires.
    if (iid != IID_NULL)
        return E_INVALIDARG;
    switch (id) {
    case kStatusTextChange:
        // Accepted and dropped: no handler receives status text.
        return S_OK;
    case kCommandStateChange:
    case kBeforeNavigate2:
    case kNavigateComplete2:
    case kDocumentComplete:
    case kWindowClosing:
    case kNavigateError:
    case kNewWindow3:
        // A count mismatch and a type mismatch both come back as DISP_E_BADPARAMCOUNT.
        return RouteEvent(id, parameters) ? S_OK : DISP_E_BADPARAMCOUNT;
    default:
        // Any other event is reported as a member this sink does not have.
        return DISP_E_MEMBERNOTFOUND;
    }
}

bool CWebBrowserUI::RouteEvent(DISPID id, DISPPARAMS* parameters) {
    // The handler is read once. Each case checks its arguments before looking at the handler, so
    // an ill-formed event fails even when no handler is set.
    CWebBrowserEventHandler* handler = m_eventHandler;
    switch (id) {
    case kCommandStateChange:
        if (!HasArguments(parameters, {kAnyType, kAnyType}))
            return false;
        // Arguments 0 and 1 are read as lVal and boolVal whatever their types, which kAnyType let
        // through.
        if (handler != nullptr)
            handler->CommandStateChange(Argument(*parameters, 0).lVal, Argument(*parameters, 1).boolVal);
        return true;
    case kBeforeNavigate2:
        if (!HasArguments(parameters,
                          {VT_DISPATCH, kVariantRef, kVariantRef, kVariantRef, kVariantRef, kVariantRef, kBoolRef}))
            return false;
        // The by-reference arguments were checked to be non-NULL, so the handler can write through
        // them, the final cancel flag included.
        if (handler != nullptr)
            handler->BeforeNavigate2(Argument(*parameters, 0).pdispVal, Argument(*parameters, 1).pvarVal,
                                     Argument(*parameters, 2).pvarVal, Argument(*parameters, 3).pvarVal,
                                     Argument(*parameters, 4).pvarVal, Argument(*parameters, 5).pvarVal,
                                     Argument(*parameters, 6).pboolVal);
        return true;
    case kNavigateComplete2:
        if (!HasArguments(parameters, {VT_DISPATCH, kVariantRef}))
            return false;
        OnNavigateComplete2(Argument(*parameters, 0).pdispVal, Argument(*parameters, 1).pvarVal);
        return true;
    case kDocumentComplete:
        if (!HasArguments(parameters, {VT_DISPATCH, kVariantRef}))
            return false;
        // Frames inside the page complete too; only the top-level document's completion is passed on.
        if (handler != nullptr && m_browser &&
            Argument(*parameters, 0).pdispVal == static_cast<IDispatch*>(m_browser.get()))
            handler->DocumentComplete(Argument(*parameters, 0).pdispVal, Argument(*parameters, 1).pvarVal);
        return true;
    case kWindowClosing:
        if (!HasArguments(parameters, {kAnyType, kBoolRef}))
            return false;
        if (handler != nullptr)
            handler->WindowClosing(Argument(*parameters, 0).boolVal, Argument(*parameters, 1).pboolVal);
        return true;
    case kNavigateError:
        if (!HasArguments(parameters, {VT_DISPATCH, kVariantRef, kVariantRef, kVariantRef, kBoolRef}))
            return false;
        if (handler != nullptr)
            handler->NavigateError(Argument(*parameters, 0).pdispVal, Argument(*parameters, 1).pvarVal,
                                   Argument(*parameters, 2).pvarVal, Argument(*parameters, 3).pvarVal,
                                   Argument(*parameters, 4).pboolVal);
        return true;
    case kNewWindow3:
        // Argument 0 is a by-reference IDispatch pointer, which gives the handler a place to store
        // a new browser. Argument 2 is read as a number and passed as a DWORD.
        if (!HasArguments(parameters, {VT_DISPATCH | VT_BYREF, kBoolRef, kAnyType, VT_BSTR, VT_BSTR}))
            return false;
        if (handler != nullptr)
            handler->NewWindow3(Argument(*parameters, 0).ppdispVal, Argument(*parameters, 1).pboolVal,
                                static_cast<DWORD>(Argument(*parameters, 2).lVal), Argument(*parameters, 3).bstrVal,
                                Argument(*parameters, 4).bstrVal);
        return true;
    default:
        return false;
    }
}

// ---- accelerators -------------------------------------------------------------------------------------------------

LRESULT CWebBrowserUI::HandleAccelerator(MSG* message) {
    // Non-keyboard messages are not taken. Without a browser the result is E_NOTIMPL.
    if (message == nullptr || !IsKeyboardMessage(message->message))
        return S_FALSE;
    if (!m_browser)
        return E_NOTIMPL;
    HWND window = ::GetFocus();
    // Climbs from the focused window through its parents. Only when focus is inside the host
    // window does the browser get to translate the key.
    while (window != nullptr && window != m_hostWindow)
        window = ::GetParent(window);
    if (window == nullptr)
        return S_FALSE;
    ComPtr<IOleInPlaceActiveObject> active;
    // The browser's in-place active object does the translation, and its HRESULT is returned as
    // the LRESULT.
    if (FAILED(m_browser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put()))))
        return S_FALSE;
    return active->TranslateAccelerator(message);
}

} // namespace SkinUI
