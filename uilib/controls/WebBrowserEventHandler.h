#pragma once
// The events and document-host callbacks that the web browser control offers to the application. A window class
// derives from it and overrides what it wants; every operation has a default, so overriding nothing keeps the
// browser's usual behaviour except that its context menu is suppressed.

#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <urlmon.h>

namespace SkinUI {

class CWebBrowserEventHandler {
public:
    CWebBrowserEventHandler() = default;
    // Virtual, so that a handler deleted through this interface runs its own destructor too.
    virtual ~CWebBrowserEventHandler() = default;

    // Browser events: the VARIANT and VARIANT_BOOL pointers are the event's own, so a handler may write through
    // them (for example set *cancel).
    virtual void BeforeNavigate2(IDispatch* browser, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName,
                                 VARIANT*& postData, VARIANT*& headers, VARIANT_BOOL*& cancel);
    virtual void NavigateError(IDispatch* browser, VARIANT*& url, VARIANT*& targetFrame, VARIANT*& statusCode,
                               VARIANT_BOOL*& cancel);
    virtual void NavigateComplete2(IDispatch* browser, VARIANT*& url);
    virtual void DocumentComplete(IDispatch* browser, VARIANT*& url);
    virtual void UnroutedEvent(DWORD first, DWORD second);
    virtual void NewWindow3(IDispatch** newBrowser, VARIANT_BOOL*& cancel, DWORD flags, BSTR urlContext, BSTR url);
    virtual void CommandStateChange(long command, VARIANT_BOOL enable);
    virtual void WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel);

    // Document-host and download callbacks, answered with the HRESULT the browser receives.
    virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object);
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info);
    virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                           IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document);
    virtual HRESULT HideUI();
    virtual HRESULT UpdateUI();
    virtual HRESULT EnableModeless(BOOL enable);
    virtual HRESULT OnDocWindowActivate(BOOL activate);
    virtual HRESULT OnFrameWindowActivate(BOOL activate);
    virtual HRESULT ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL isFrameWindow);
    virtual HRESULT TranslateAccelerator(MSG* message, const GUID* commandGroup, DWORD commandId);
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved);
    virtual HRESULT GetDropTarget(IDropTarget* target, IDropTarget** outTarget);
    virtual HRESULT TranslateUrl(DWORD translateFlags, LPWSTR url, LPWSTR* outUrl);
    virtual HRESULT FilterDataObject(IDataObject* object, IDataObject** outObject);
    virtual HRESULT Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                             BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect, UINT codePage);
};

} // namespace SkinUI
