#pragma once
// A control that shows web pages through the system's WebBrowser control hosted as an ActiveX control. It listens
// to the browser's events, hosts the UI of every document the browser loads, keeps script errors from opening the
// browser's error dialog, offers a download manager and hands keyboard accelerators to the browser. Each event and
// document-host callback goes to the attached event handler; without one the control gives its own answers.

#include "uilib/controls/UIActiveX.h"
#include "uilib/controls/WebBrowserEventHandler.h"

#include <windows.h>

#include <docobj.h>
#include <downloadmgr.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <servprov.h>

namespace SkinUI {

class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public ITranslateAccelerator {
public:
    // Hosts CLSID_WebBrowser, created at the first layout pass.
    CWebBrowserUI();
    // Undoes this control's registrations before the host lets go of the browser.
    ~CWebBrowserUI() override;

    const wchar_t* GetTypeName() const override { return L"WebBrowser"; }
    void* AsInterface(const wchar_t* name) override;
    // "homepage" and "autonavi"; the rest go to the ActiveX host.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void ReleaseControl() override;
    bool CreateHostedControl() override;
    // The download manager's Download: the handler's answer, S_OK without one.
    virtual HRESULT Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                             BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect, UINT codePage);

    // Navigates the browser to url; nothing without a url or a browser.
    void Navigate(const wchar_t* url);
    void SetHomePage(const CWideString& url) { m_homePage = url; }
    const CWideString& GetHomePage() const { return m_homePage; }
    // Whether creation navigates to the home page.
    void SetAutoNavigate(bool autoNavigate) { m_autoNavigate = autoNavigate; }
    bool IsAutoNavigate() const { return m_autoNavigate; }
    // The handler consulted on every event and callback; not owned, NULL detaches.
    void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) { m_eventHandler = handler; }
    // The hosted browser, or NULL; no reference is added.
    IWebBrowser2* GetWebBrowser2() const { return m_browser.get(); }
    // Connects (true) or disconnects this control as the browser's DWebBrowserEvents2 sink.
    HRESULT RegisterEventHandler(bool advise);

    // IUnknown, shared by the control's COM interfaces; the control tree owns the object, so no count frees it.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) noexcept override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) noexcept override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) noexcept override;
    STDMETHODIMP HideUI() noexcept override;
    STDMETHODIMP UpdateUI() noexcept override;
    STDMETHODIMP EnableModeless(BOOL enable) noexcept override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) noexcept override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) noexcept override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL isFrameWindow) noexcept override;
    STDMETHODIMP TranslateAccelerator(LPMSG message, const GUID* commandGroup, DWORD commandId) noexcept override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) noexcept override;
    STDMETHODIMP GetDropTarget(IDropTarget* target, IDropTarget** outTarget) noexcept override;
    // The control's own IDispatch is the document's external object.
    STDMETHODIMP GetExternal(IDispatch** external) noexcept override;
    STDMETHODIMP TranslateUrl(DWORD translateFlags, LPWSTR url, LPWSTR* outUrl) noexcept override;
    STDMETHODIMP FilterDataObject(IDataObject* object, IDataObject** outObject) noexcept override;

    // IServiceProvider: only the download manager.
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) noexcept override;

    // IOleCommandTarget: script errors are answered without the browser's dialog.
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) noexcept override;
    STDMETHODIMP Exec(const GUID* group, DWORD commandId, DWORD options, VARIANT* in, VARIANT* out) noexcept override;

    // IDispatch: the DWebBrowserEvents2 sink; no named members.
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) noexcept override;

    // Keys typed in the browser's window or its descendants go to the browser first.
    LRESULT HandleAccelerator(MSG* message) override;

protected:
    // Installs the control as the new document's UI handler, then tells the handler.
    virtual void OnNavigateComplete2(IDispatch* browser, VARIANT*& url);

private:
    // The IDownloadManager that QueryService hands out: one COM identity with the control.
    class DownloadManager final : public IDownloadManager {
    public:
        explicit DownloadManager(CWebBrowserUI& owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
        STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_owner.AddRef(); }
        STDMETHODIMP_(ULONG) Release() noexcept override { return m_owner.Release(); }
        STDMETHODIMP Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                              BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect,
                              UINT codePage) noexcept override;

    private:
        CWebBrowserUI& m_owner;
    };

    // Routes one DWebBrowserEvents2 event to the handler; false when its arguments are not the event's.
    bool RouteEvent(DISPID id, DISPPARAMS* parameters);
    // Reads the script error's details from the document's current event, as the browser expects of a host.
    HRESULT ReadScriptError(VARIANT* document);

    ComPtr<IWebBrowser2> m_browser;
    volatile LONG m_refCount = 0;
    DWORD m_adviseCookie = 0;
    CWideString m_homePage;
    bool m_autoNavigate = false;
    CWebBrowserEventHandler* m_eventHandler = nullptr;
    DownloadManager m_downloadManager{*this};
};

} // namespace SkinUI
