#pragma once
// An in-process OLE control for the ActiveX host and web browser tests: it does what a real control does with its
// site (client site, windowless or windowed in-place activation, window context, deactivation on Close), draws a
// solid colour, and counts the references it hands out so a test can see that the host let go of everything.
// The browser variant adds what the web browser control uses of the system's browser: IWebBrowser2, the
// DWebBrowserEvents2 connection point, the active object and a document that accepts a UI handler.

#include "foundation/ComPtr.h"

#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace SkinUITest {

// What a fake control reports; it outlives the controls it watches.
struct OleControlProbe {
    // Set by the test: whether the control asks for windowless activation, and its misc status.
    bool windowless = true;
    // Whether it answers IOleInPlaceObjectWindowless (a control may ask for windowless activation without it).
    bool windowlessObject = true;
    DWORD miscStatus = 0;

    int created = 0;
    int alive = 0;
    LONG references = 0;
    // The client site the control holds (a reference of its own), NULL when it has none.
    IOleClientSite* clientSite = nullptr;
    bool inPlaceActive = false;
    // Running locks taken through IRunnableObject and not yet undone.
    int runningLocks = 0;
    HRESULT activation = E_FAIL;
    // The window the site handed to a windowed control, and the frame window of the window context.
    HWND siteWindow = nullptr;
    HWND frameWindow = nullptr;
    RECT objectRect = {0, 0, 0, 0};
    SIZEL extent = {0, 0};
    int draws = 0;
    RECTL drawBounds = {0, 0, 0, 0};
    // The messages a windowless control received from the host.
    std::vector<UINT> messages;
    // The browser variant's records.
    std::vector<std::wstring> navigations;
    std::vector<VARIANT_BOOL> silent;
    IUnknown* eventSink = nullptr;
    std::vector<UINT> accelerators;
    IDocHostUIHandler* documentHandler = nullptr;
};

// The colour a fake control paints (COLORREF red).
constexpr COLORREF kFakeControlColor = RGB(255, 0, 0);

// Makes fake controls (or fake browsers) for one class id, registered with COM for the life of the object.
class FakeControlClass final : public IClassFactory {
public:
    FakeControlClass(const CLSID& clsid, OleControlProbe& probe, bool browser = false);
    ~FakeControlClass();
    FakeControlClass(const FakeControlClass&) = delete;
    FakeControlClass& operator=(const FakeControlClass&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override;
    STDMETHODIMP LockServer(BOOL) noexcept override { return S_OK; }

private:
    OleControlProbe& m_probe;
    bool m_browser;
    DWORD m_cookie = 0;
};

// The test's own COM apartment, so that a fake class can be registered before any host exists.
struct ComApartment {
    ComApartment() { (void)::CoInitialize(nullptr); }
    ~ComApartment() { ::CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// A test class id that no registry knows.
extern const CLSID kFakeControlClsid;

} // namespace SkinUITest
