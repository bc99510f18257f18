/*
 * Hosts an OLE control inside a window manager control. A class id or ProgID from the attributes
 * picks the object, which is made through a named module's DllGetClassObject or else through COM,
 * then given a CActiveXCtrl site, initialised and activated in place. Layout changes reach it as a
 * HIMETRIC extent, object rectangles and, for a windowed object, a window move; a windowless
 * object is drawn through its view object and gets input through the message filter. Creation runs
 * on the first SetRect, on SetClsid unless it is delayed, or when the delay is turned off;
 * ReleaseControl undoes it before each creation and in the destructor.
 */
#include "uilib/controls/UIActiveX.h"

#include "uilib/controls/ActiveXSite.h"
#include "uilib/controls/ActiveXWnd.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>
#include <new>

namespace SkinUI {

namespace {

// Every server kind: in-process, handler, local and remote.
constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// WM_MOUSEMOVE to WM_XBUTTONDBLCLK.
bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= 0x20D;
}

// Pixels become HIMETRIC (0.01 mm) at the screen's resolution.
SIZEL PixelToHiMetric(int width, int height) {
    // HIMETRIC has 2540 units to the inch, so at 96 dots per inch a width of 100 pixels gives
    // MulDiv(2540, 100, 96) = 2646.
    WindowDc screen(nullptr);
    return SIZEL{::MulDiv(2540, width, ::GetDeviceCaps(screen.get(), LOGPIXELSX)),
                 ::MulDiv(2540, height, ::GetDeviceCaps(screen.get(), LOGPIXELSY))};
}

} // namespace

// SUCCEEDED also counts S_FALSE, for a thread already in this apartment model, so that call is
// balanced too; a failure such as RPC_E_CHANGED_MODE is not.
CActiveXUI::CActiveXUI() : m_comInitialized(SUCCEEDED(::CoInitialize(nullptr))) {}

CActiveXUI::~CActiveXUI() {
    CActiveXUI::ReleaseControl();
    // Only an initialisation that succeeded is balanced: a thread in another apartment model keeps its own.
    if (m_comInitialized)
        ::CoUninitialize();
}

void* CActiveXUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ActiveX") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

bool CActiveXUI::IsWindowed() const {
    return m_site && !m_site->IsWindowless();
}

// A windowed object sits in its own window placed at m_rect, so its rectangle starts at the
// origin: {50, 20, 250, 120} becomes {0, 0, 200, 100}. A windowless one keeps window coordinates.
RECT CActiveXUI::GetObjectRect() const {
    RECT rect = m_rect;
    if (IsWindowed())
        ::OffsetRect(&rect, -rect.left, -rect.top);
    return rect;
}

void CActiveXUI::MoveHostedWindow() {
    if (!IsWindowed() || m_site->GetWindow() == nullptr)
        return;
    const HWND window = m_site->GetWindow()->GetWindowHandle();
    if (window != nullptr)
        ::MoveWindow(window, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, TRUE);
}

void CActiveXUI::ShowHostedWindow() {
    if (m_hostWindow != nullptr && IsWindowed())
        ::ShowWindow(m_hostWindow, IsVisible() ? SW_SHOW : SW_HIDE);
}

// The first layout creates an object not made yet, for instance a delayed one; the new size then
// goes out as the extent and as both the position and clip rectangles.
void CActiveXUI::SetRect(const RECT& rect, bool invalidate) {
    CControlUI::SetRect(rect, invalidate);
    if (!m_created)
        (void)CreateHostedControl();
    if (!m_oleObject || !m_site)
        return;
    SIZEL extent = PixelToHiMetric(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    m_oleObject->SetExtent(DVASPECT_CONTENT, &extent);
    if (IOleInPlaceObject* inPlace = m_site->GetInPlaceObject()) {
        const RECT position = GetObjectRect();
        inPlace->SetObjectRects(&position, &position);
    }
    MoveHostedWindow();
}

void CActiveXUI::MoveBy(int dx, int dy, bool invalidate) {
    CControlUI::MoveBy(dx, dy, invalidate);
    MoveHostedWindow();
}

void CActiveXUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ShowHostedWindow();
}

void CActiveXUI::SetInheritedVisible(bool visible) {
    CControlUI::SetInheritedVisible(visible);
    ShowHostedWindow();
}

// delaycreate is on only for exactly "true"; any attribute not named here goes to the base
// control.
void CActiveXUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (std::wcscmp(name, L"clsid") == 0)
        SetClsidFromString(value);
    else if (std::wcscmp(name, L"modulename") == 0)
        SetModuleName(CWideString(value));
    else if (std::wcscmp(name, L"delaycreate") == 0)
        SetDelayCreate(std::wcscmp(value, L"true") == 0);
    else
        CControlUI::SetAttribute(name, value);
}

// Only a windowless object is drawn here, since a windowed one paints its own window; the result
// is always true so painting goes on.
bool CActiveXUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    if (m_site && m_site->IsWindowless() && m_site->GetViewObject() != nullptr) {
        const RECTL bounds = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
        m_site->GetViewObject()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, &bounds, nullptr,
                                      0);
    }
    return true;
}

// The text is copied into a terminated buffer of at most 99 characters. A leading brace means a
// class id string, anything else a ProgID; a failure gives GUID_NULL, which SetClsid turns down
// and so keeps the current class.
void CActiveXUI::SetClsidFromString(const wchar_t* text) {
    wchar_t buffer[100] = {};
    if (text != nullptr)
        std::wcsncpy(buffer, text, 99);
    CLSID clsid = GUID_NULL;
    const HRESULT result = buffer[0] == L'{' ? ::CLSIDFromString(buffer, &clsid) : ::CLSIDFromProgID(buffer, &clsid);
    if (FAILED(result))
        clsid = GUID_NULL;
    (void)SetClsid(clsid);
}

// A new class marks the control as not created; with delayed creation the object is made on the
// next SetRect or when the delay is turned off.
bool CActiveXUI::SetClsid(const CLSID& clsid) {
    if (clsid == GUID_NULL)
        return false;
    m_created = false;
    m_clsid = clsid;
    if (!m_delayCreate)
        (void)CreateHostedControl();
    return true;
}

// Turning the delay off creates the object at once when a class is set and nothing has been made
// yet.
void CActiveXUI::SetDelayCreate(bool delayCreate) {
    if (m_delayCreate == delayCreate)
        return;
    if (!delayCreate && !m_created && m_clsid != GUID_NULL)
        (void)CreateHostedControl();
    m_delayCreate = delayCreate;
}

// *out is cleared first so a caller sees NULL on any failure; E_PENDING means no object has been
// created yet.
HRESULT CActiveXUI::GetControl(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!m_oleObject)
        return E_PENDING;
    return m_oleObject->QueryInterface(iid, out);
}

// With no module name, a module that will not load or no DllGetClassObject export, the result is
// empty and result is left as the caller set it; otherwise result holds the factory's last
// HRESULT.
ComPtr<IUnknown> CActiveXUI::CreateFromModule(HRESULT& result) {
    ComPtr<IUnknown> object;
    if (m_moduleName.IsEmpty())
        return object;
    // The module is never freed: objects it made may live as long as the process.
    const HMODULE module = ::LoadLibraryW(m_moduleName.GetData());
    if (module == nullptr)
        return object;
    using GetClassObjectProc = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObjectProc>(reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    if (getClassObject == nullptr)
        return object;
    ComPtr<IClassFactory> factory;
    result = getClassObject(m_clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
    if (FAILED(result) || !factory)
        return object;
    result = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(object.put()));
    if (FAILED(result))
        object.reset();
    return object;
}

bool CActiveXUI::CreateHostedControl() {
    ReleaseControl();
    // m_created is set before anything can fail, so a failed creation is not tried again on every
    // SetRect; only SetClsid clears it.
    m_created = true;

    HRESULT result = E_FAIL;
    ComPtr<IUnknown> first = CreateFromModule(result);
    if (!first)
        result =
            ::CoCreateInstance(m_clsid, nullptr, kAnyServer, IID_IOleControl, reinterpret_cast<void**>(first.put()));
    if (!first)
        return false;
    if (FAILED(first->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(m_oleObject.put()))))
        return false;
    first.reset();

    m_site.reset(new (std::nothrow) CActiveXCtrl);
    if (!m_site)
        return false;
    m_site->SetOwner(this);
    DWORD miscStatus = 0;
    if (FAILED(m_oleObject->GetMiscStatus(DVASPECT_CONTENT, &miscStatus)))
        miscStatus = 0;
    ComPtr<IOleClientSite> clientSite;
    (void)m_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(clientSite.put()));
    // An object with OLEMISC_SETCLIENTSITEFIRST gets its site before InitNew, any other object
    // after it.
    const bool clientSiteFirst = (miscStatus & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (clientSiteFirst)
        m_oleObject->SetClientSite(clientSite.get());
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(m_oleObject->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.put()))))
        result = persist->InitNew();
    if (FAILED(result))
        return false;
    if (!clientSiteFirst)
        m_oleObject->SetClientSite(clientSite.get());

    // The richest view interface the control offers; each is an IViewObject.
    void** view = reinterpret_cast<void**>(m_site->ViewObjectSlot());
    // The first view interface that succeeds fills the site's slot.
    result = m_oleObject->QueryInterface(IID_IViewObjectEx, view);
    if (FAILED(result))
        result = m_oleObject->QueryInterface(IID_IViewObject2, view);
    if (FAILED(result))
        result = m_oleObject->QueryInterface(IID_IViewObject, view);
    m_oleObject->SetHostNames(L"UIActiveX", nullptr);
    // A window may reach the new control here, before it is activated.
    if (m_manager != nullptr)
        m_manager->SendNotification(this, L"showactivex");
    // An object invisible at run time is not activated, and the return then reflects the last view
    // query.
    if ((miscStatus & OLEMISC_INVISIBLEATRUNTIME) == 0) {
        const HWND window = m_manager != nullptr ? m_manager->GetWindowHandle() : nullptr;
        result = m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite.get(), 0, window, &m_rect);
    }
    ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(m_oleObject->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))))
        withSite->SetSite(clientSite.get());
    return SUCCEEDED(result);
}

// Order: the object loses its IObjectWithSite site, is closed without saving, loses its client
// site and is released; only then is the site detached from this control and dropped, and the
// control leaves the manager's message filters.
void CActiveXUI::ReleaseControl() {
    m_hostWindow = nullptr;
    if (m_oleObject) {
        ComPtr<IObjectWithSite> withSite;
        if (SUCCEEDED(m_oleObject->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))))
            withSite->SetSite(nullptr);
        m_oleObject->Close(OLECLOSE_NOSAVE);
        m_oleObject->SetClientSite(nullptr);
        m_oleObject.reset();
    }
    if (m_site) {
        // The hosted control may keep the site a while longer; from now on it answers E_UNEXPECTED.
        m_site->SetOwner(nullptr);
        m_site.reset();
    }
    if (m_manager != nullptr)
        (void)m_manager->RemoveMessageFilter(this);
}

// The point comes from lParam, sign-extended as in RichEditInput.cpp, except for WM_SETCURSOR and
// the wheel, which use the cursor's position.
POINT CActiveXUI::MessagePoint(UINT message, LPARAM lParam) const {
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // WM_SETCURSOR carries no point and the wheel a screen point: both are tested where the cursor is.
    if (message == WM_SETCURSOR || message == WM_MOUSEWHEEL) {
        ::GetCursorPos(&point);
        ::ScreenToClient(m_manager != nullptr ? m_manager->GetWindowHandle() : nullptr, &point);
    }
    return point;
}

// Only a windowless object that is active in place gets messages. Without capture, a mouse message
// is taken only when QueryHitPoint reports a hit; an object with no IViewObjectEx stays at
// HITRESULT_OUTSIDE and gets no mouse messages.
LRESULT CActiveXUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    IOleInPlaceObjectWindowless* inPlace = m_site ? m_site->GetWindowlessObject() : nullptr;
    if (inPlace == nullptr || !m_site->IsInPlaceActive())
        return 0;
    const bool mouse = IsMouseMessage(message);
    if (mouse && !IsMouseEnabled())
        return 0;
    bool taken = true;
    if (mouse || message == WM_SETCURSOR) {
        DWORD hit = HITRESULT_HIT;
        if (!m_site->IsCaptured()) {
            hit = HITRESULT_OUTSIDE;
            ComPtr<IViewObjectEx> view;
            IViewObject* viewObject = m_site->GetViewObject();
            if (viewObject != nullptr &&
                SUCCEEDED(viewObject->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(view.put())))) {
                const POINT point = MessagePoint(message, lParam);
                view->QueryHitPoint(DVASPECT_CONTENT, &m_rect, point, 0, &hit);
            }
        }
        if (hit != HITRESULT_HIT)
            return 0;
        if (message == WM_SETCURSOR)
            taken = false;
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            if (m_manager != nullptr && !m_manager->IsNoActivate())
                ::SetFocus(m_manager->GetWindowHandle());
            SetFocus();
        }
    } else if (IsKeyboardMessage(message)) {
        if (!IsFocused())
            return 0;
    } else if (message == WM_HELP || message == WM_CONTEXTMENU) {
        // WM_HELP and WM_CONTEXTMENU reach the object but are never reported handled, so the
        // window still acts on them.
        taken = false;
    } else {
        return 0;
    }
    LRESULT result = 0;
    // handled is set only for S_OK; S_FALSE or a failure leaves the message to the window manager.
    if (inPlace->OnWindowMessage(message, wParam, lParam, &result) == S_OK)
        handled = taken;
    return result;
}

} // namespace SkinUI
