/*
 * Provides the child window for a control that runs windowed. Init must come first, since creation
 * sends WM_CREATE, which reaches the window manager through the site's owner and registers the
 * window as the owner's native window; destruction removes that entry again. With a layered
 * manager, a 50 ms timer registers the window again on every tick and flips the caret phase every
 * tenth tick. WM_PRINT composes the control's view object and, in the shown phase, a drawn caret
 * line. Focus and mouse activation run the control's UI or in-place activation verb.
 */
#include "uilib/controls/ActiveXWnd.h"

#include "uilib/controls/ActiveXSite.h"
#include "uilib/controls/UIActiveX.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

namespace SkinUI {

namespace {

// The timer runs every 50 ms; ten ticks make the caret's 500 ms phase.
constexpr int kTicksPerCaretPhase = 10;

} // namespace

HWND CActiveXWnd::Init(CActiveXCtrl* site, HWND parent) {
    // Set before Create, because the WM_CREATE sent during Create already uses it.
    m_site = site;
    return Create(parent, L"UIActiveX", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, 0);
}

CWindowManagerUI* CActiveXWnd::Manager() const {
    CActiveXUI* owner = m_site != nullptr ? m_site->GetOwner() : nullptr;
    return owner != nullptr ? owner->GetWindowManager() : nullptr;
}

void CActiveXWnd::OnWindowDestroyed(HWND window) {
    if (CWindowManagerUI* manager = Manager())
        (void)manager->RemoveNativeWindow(window);
}

LRESULT CActiveXWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Without a manager the window is neither registered nor given a timer. The timer runs
        // only for a layered manager.
        if (CWindowManagerUI* manager = Manager()) {
            (void)manager->AddNativeWindow(m_site->GetOwner(), m_hWnd);
            if (manager->IsLayered())
                ::SetTimer(m_hWnd, kCaretTimer, 50, nullptr);
        }
        return 0;
    case WM_TIMER:
        if (wParam != kCaretTimer)
            break;
        OnCaretTimer();
        return 0;
    case WM_PAINT: {
        // The control paints itself; the window only validates what it was asked to paint.
        PAINTSTRUCT paint = {};
        ::BeginPaint(m_hWnd, &paint);
        ::EndPaint(m_hWnd, &paint);
        return 1;
    }
    case WM_PRINT:
        PrintInto(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_ERASEBKGND:
        // Reporting the background as erased keeps default erasing off the control's area while a
        // view object exists; without one the base handles it.
        if (m_site != nullptr && m_site->GetViewObject() != nullptr)
            return 1;
        break;
    case WM_SETFOCUS:
        if (m_site != nullptr) {
            m_site->SetFocused(true);
            // Focus arriving on a control that is not yet UI-active UI-activates it.
            if (!m_site->IsUIActive())
                DoVerb(OLEIVERB_UIACTIVATE);
        }
        break;
    case WM_KILLFOCUS:
        if (m_site != nullptr)
            m_site->SetFocused(false);
        break;
    case WM_MOUSEACTIVATE:
        return OnMouseActivate(wParam, lParam);
    case WM_MOUSEWHEEL:
        // The wheel stops here rather than scrolling the containers of the managed window.
        return 0;
    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

// Returns 0 without activating when there is no owner, no IOleObject, or the control sets
// OLEMISC_NOUIACTIVATE. Otherwise it in-place activates the control if needed and leaves the
// answer to the base.
LRESULT CActiveXWnd::OnMouseActivate(WPARAM wParam, LPARAM lParam) {
    CActiveXUI* owner = m_site != nullptr ? m_site->GetOwner() : nullptr;
    ComPtr<IOleObject> object;
    if (owner == nullptr || FAILED(owner->GetControl(IID_IOleObject, reinterpret_cast<void**>(object.put()))))
        return 0;
    DWORD status = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &status);
    if ((status & OLEMISC_NOUIACTIVATE) != 0)
        return 0;
    if (!m_site->IsInPlaceActive())
        DoVerb(OLEIVERB_INPLACEACTIVATE);
    return CWindowWnd::ProcessMessage(WM_MOUSEACTIVATE, wParam, lParam);
}

void CActiveXWnd::DoVerb(LONG verb) {
    CActiveXUI* owner = m_site != nullptr ? m_site->GetOwner() : nullptr;
    if (owner == nullptr)
        return;
    ComPtr<IOleObject> object;
    if (FAILED(owner->GetControl(IID_IOleObject, reinterpret_cast<void**>(object.put()))))
        return;
    ComPtr<IOleClientSite> clientSite;
    (void)m_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(clientSite.put()));
    // A failed query leaves clientSite empty, so the verb gets a NULL site. The owner's rectangle
    // is the position passed with the verb.
    object->DoVerb(verb, nullptr, clientSite.get(), 0, m_hWnd, &owner->GetRect());
}

void CActiveXWnd::OnCaretTimer() {
    CWindowManagerUI* manager = Manager();
    if (manager == nullptr || !manager->IsLayered())
        return;
    // Registering again repaints the window's area, so the composed frame follows what the control drew.
    (void)manager->AddNativeWindow(m_site->GetOwner(), m_hWnd);
    // For example, ten ticks of 50 ms make 500 ms, after which m_ticks returns to 0 and the caret
    // phase flips.
    if (++m_ticks >= kTicksPerCaretPhase) {
        m_ticks = 0;
        m_caretShown = !m_caretShown;
    }
}

void CActiveXWnd::PrintInto(HDC dc) {
    if (m_site == nullptr)
        return;
    if (IViewObject* view = m_site->GetViewObject()) {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        const RECTL bounds = {client.left, client.top, client.right, client.bottom};
        // The whole client area is the bounds, and no window bounds are passed.
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    }
    CWindowManagerUI* manager = Manager();
    if (!m_caretShown || manager == nullptr)
        return;
    // Composition through WM_PRINT leaves the system caret out, so the caret is drawn as a line.
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // Thread 0 asks for the foreground thread's caret; with no caret, no line is drawn.
    if (!::GetGUIThreadInfo(0, &info) || info.hwndCaret == nullptr)
        return;
    // The caret's top-left is converted from its own window's client coordinates to the managed
    // window's, so it can be tested against the owner's rectangle there. The line itself uses the
    // caret rectangle as given.
    POINT topLeft = {info.rcCaret.left, info.rcCaret.top};
    ::ClientToScreen(info.hwndCaret, &topLeft);
    ::ScreenToClient(manager->GetWindowHandle(), &topLeft);
    const RECT& area = m_site->GetOwner()->GetRect();
    if (!::PtInRect(&area, topLeft))
        return;
    const RECT line = {info.rcCaret.left, info.rcCaret.top, info.rcCaret.left, info.rcCaret.bottom};
    CRenderer::DrawLine(dc, line, 1, 0xFF000000, PS_SOLID);
}

} // namespace SkinUI
