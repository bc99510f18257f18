/*
 * Gives each browser event and document-host callback a default body, so a derived handler
 * overrides only what it needs. The event defaults do nothing and leave the event's arguments as
 * the browser passed them, so nothing is cancelled. The HRESULT defaults are what the browser
 * receives through CWebBrowserUI: mostly S_OK, S_FALSE where the browser should go on with its own
 * handling, and E_NOTIMPL where it keeps its own object.
 */
#include "uilib/controls/WebBrowserEventHandler.h"

namespace SkinUI {

void CWebBrowserEventHandler::BeforeNavigate2(IDispatch*, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                                              VARIANT_BOOL*&) {}
void CWebBrowserEventHandler::NavigateError(IDispatch*, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT_BOOL*&) {}
void CWebBrowserEventHandler::NavigateComplete2(IDispatch*, VARIANT*&) {}
void CWebBrowserEventHandler::DocumentComplete(IDispatch*, VARIANT*&) {}
void CWebBrowserEventHandler::UnroutedEvent(DWORD, DWORD) {}
void CWebBrowserEventHandler::NewWindow3(IDispatch**, VARIANT_BOOL*&, DWORD, BSTR, BSTR) {}
void CWebBrowserEventHandler::CommandStateChange(long, VARIANT_BOOL) {}
void CWebBrowserEventHandler::WindowClosing(VARIANT_BOOL, VARIANT_BOOL*) {}

// S_OK tells the browser the menu was handled, so a handler that keeps this shows no context menu at all.
HRESULT CWebBrowserEventHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::GetHostInfo(DOCHOSTUIINFO*) {
    return S_OK;
}
// S_FALSE tells the browser the host showed no menus or toolbars of its own, so the browser shows
// its own.
HRESULT CWebBrowserEventHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                        IOleInPlaceUIWindow*) {
    return S_FALSE;
}
HRESULT CWebBrowserEventHandler::HideUI() {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::UpdateUI() {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::EnableModeless(BOOL) {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::OnDocWindowActivate(BOOL) {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::OnFrameWindowActivate(BOOL) {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}
// S_FALSE leaves the key to the browser's own handling.
HRESULT CWebBrowserEventHandler::TranslateAccelerator(MSG*, const GUID*, DWORD) {
    return S_FALSE;
}
HRESULT CWebBrowserEventHandler::GetOptionKeyPath(LPOLESTR*, DWORD) {
    return S_OK;
}
// E_NOTIMPL keeps the browser's own drop target.
HRESULT CWebBrowserEventHandler::GetDropTarget(IDropTarget*, IDropTarget**) {
    return E_NOTIMPL;
}
HRESULT CWebBrowserEventHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR*) {
    return S_OK;
}
HRESULT CWebBrowserEventHandler::FilterDataObject(IDataObject*, IDataObject**) {
    return S_OK;
}
// S_OK reports the download as taken by the host, so a handler that keeps this default starts no
// download at all.
HRESULT CWebBrowserEventHandler::Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) {
    return S_OK;
}

} // namespace SkinUI
