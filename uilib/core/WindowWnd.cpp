/*
 * Wraps a Win32 window in a CWindowWnd object. Create registers either a class of its own or a
 * superclass of a system class, and passes the object as the create parameter. The shared window
 * procedure attaches the object on WM_NCCREATE (in GWLP_USERDATA, or in a window property for a
 * superclass) and then sends every message to ProcessMessage. On WM_NCDESTROY it detaches the
 * object and calls OnWindowDestroyed. The object also runs modal loops, closes with a result,
 * centres itself and holds its icons.
 */
#include "uilib/core/WindowWnd.h"

#include "foundation/Log.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/WindowManager.h"

namespace SkinUI {

namespace {

// The property that holds the object of a superclassed window (whose GWLP_USERDATA belongs to the system class).
constexpr wchar_t kObjectProperty[] = L"WndX";

// Icon sides rounded up to a multiple of 16, as the icon resources are drawn.
int IconSide(int metric) {
    // Example: a metric of 20 gives 35 & ~15 = 32, and 32 stays 32.
    return (::GetSystemMetrics(metric) + 15) & ~15;
}

} // namespace

CWindowWnd::~CWindowWnd() {
    // The pointer is cleared only while it still names this object, so later messages find none
    // and go to DefWindowProcW.
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return;
    if (::GetPropW(m_hWnd, kObjectProperty) == this)
        ::RemovePropW(m_hWnd, kObjectProperty);
    if (reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(m_hWnd, GWLP_USERDATA)) == this)
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
}

LRESULT CWindowWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // m_forwardProc is set by RegisterSuperclass to the system class procedure.
    return ::CallWindowProcW(m_forwardProc, m_hWnd, message, wParam, lParam);
}

void CWindowWnd::OnWindowDestroyed(HWND) {}

bool CWindowWnd::IsPassiveControl(CControlUI* control) {
    // Null is not passive; otherwise true only when the control and all of its ancestors report
    // input flags of zero.
    if (control == nullptr)
        return false;
    for (; control != nullptr; control = control->GetParent()) {
        if (control->GetInputFlags() != 0)
            return false;
    }
    return true;
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW windowClass = {};
    windowClass.style = GetWindowClassStyle();
    windowClass.lpfnWndProc = &CWindowWnd::StandardWindowProc;
    windowClass.hInstance = CWindowManagerUI::GetInstance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = GetWindowClass();
    // The first window of a class registers it; later ones reuse it.
    return ::RegisterClassW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // The class is looked up among the system classes first, then in the module's own classes.
    if (!::GetClassInfoExW(nullptr, GetSuperclass(), &windowClass) &&
        !::GetClassInfoExW(CWindowManagerUI::GetInstance(), GetSuperclass(), &windowClass))
        return false;
    // Taken on every call, so each object forwards to the system class even when the superclass exists already.
    m_forwardProc = windowClass.lpfnWndProc;
    windowClass.lpfnWndProc = &CWindowWnd::SuperclassWindowProc;
    windowClass.hInstance = CWindowManagerUI::GetInstance();
    windowClass.lpszClassName = GetWindowClass();
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* windowName, DWORD style, DWORD exStyle, int x, int y, int width,
                        int height, HMENU menu) {
    // A non-null GetSuperclass chooses superclassing; a failed registration means no window is
    // made.
    const bool registered = GetSuperclass() != nullptr ? RegisterSuperclass() : RegisterWindowClass();
    if (!registered)
        return nullptr;
    // Passing this as the create parameter is what lets WindowProcedure attach the object on
    // WM_NCCREATE, so m_hWnd is set before CreateWindowExW returns; it is null on failure.
    m_hWnd = ::CreateWindowExW(exStyle, GetWindowClass(), windowName, style, x, y, width, height, parent, menu,
                               CWindowManagerUI::GetInstance(), this);
    return m_hWnd;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* windowName, DWORD style, DWORD exStyle, const RECT& rect,
                        HMENU menu) {
    return Create(parent, windowName, style, exStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, menu);
}

namespace {

template <bool kSuperclass> CWindowWnd* FetchObject(HWND window) {
    if (kSuperclass)
        return static_cast<CWindowWnd*>(::GetPropW(window, kObjectProperty));
    return reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

template <bool kSuperclass> void StoreObject(HWND window, CWindowWnd* object) {
    if (kSuperclass) {
        if (object != nullptr)
            ::SetPropW(window, kObjectProperty, object);
        else
            ::RemovePropW(window, kObjectProperty);
    } else {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
}

} // namespace

// The two window procedures differ only in where the object pointer lives.
struct WindowProcedure {
    // Messages that come before WM_NCCREATE, or after the object is detached, find no object and
    // go to DefWindowProcW, even for a superclass.
    template <bool kSuperclass> static LRESULT Run(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        try {
            CWindowWnd* object = nullptr;
            if (message == WM_NCCREATE) {
                const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
                object = static_cast<CWindowWnd*>(create->lpCreateParams);
                if (object != nullptr) {
                    StoreObject<kSuperclass>(window, object);
                    object->m_hWnd = window;
                }
            } else {
                object = FetchObject<kSuperclass>(window);
                if (message == WM_NCDESTROY && object != nullptr) {
                    // WM_NCDESTROY is forwarded first, while the object is still attached, and
                    // detached only afterwards.
                    const LRESULT result = ::CallWindowProcW(object->m_forwardProc, window, message, wParam, lParam);
                    StoreObject<kSuperclass>(window, nullptr);
                    object->m_hWnd = nullptr;
                    // The object may delete itself here and is not touched again.
                    object->OnWindowDestroyed(window);
                    return result;
                }
            }
            if (object != nullptr)
                return object->ProcessMessage(message, wParam, lParam);
        } catch (...) {
            VLOG(L"window message 0x%04X ended in an exception", message);
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
};

LRESULT CALLBACK CWindowWnd::StandardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return WindowProcedure::Run<false>(window, message, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::SuperclassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return WindowProcedure::Run<true>(window, message, wParam, lParam);
}

BOOL CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!::IsWindow(m_hWnd))
        return FALSE;
    // Hiding ignores takeFocus; showing without focus uses SW_SHOWNOACTIVATE.
    return ::ShowWindow(m_hWnd, !show ? SW_HIDE : (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
}

int CWindowWnd::RunModal() {
    return RunModalLoop(SW_SHOWNORMAL);
}

int CWindowWnd::RunModal(bool show, bool takeFocus) {
    return RunModalLoop(!show ? SW_HIDE : (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
}

int CWindowWnd::RunModalLoop(int showCommand) {
    if (!::IsWindow(m_hWnd))
        return m_modalResult;
    // The owner stays disabled for as long as the loop runs, which makes the window modal to it.
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    ::ShowWindow(m_hWnd, showCommand);
    if (owner != nullptr)
        ::EnableWindow(owner, FALSE);
    MSG msg = {};
    bool quit = false;
    // The loop ends when the window is destroyed, when WM_QUIT arrives, or when GetMessageW fails.
    while (::IsWindow(m_hWnd)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            break;
        }
        if (got == -1)
            break;
        // A WM_CLOSE posted by Close carries the result in wParam, and it overrides m_modalResult.
        if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd) {
            m_modalResult = static_cast<int>(msg.wParam);
            // The owner comes back before the close is handled, so the focus never falls to another program.
            if (owner != nullptr) {
                ::EnableWindow(owner, TRUE);
                ::SetFocus(owner);
            }
        }
        // A message consumed by PreTranslateWindowMessage is neither translated nor dispatched.
        if (!CWindowManagerUI::PreTranslateWindowMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
    }
    // Every enclosing loop must end too.
    if (quit)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    // If the window never existed, this is whatever result was stored before.
    return m_modalResult;
}

void CWindowWnd::Close(int result) {
    if (!::IsWindow(m_hWnd))
        return;
    // Set at once too, since the post only closes the window later; Close returns before that
    // happens.
    m_modalResult = result;
    ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

// Centres on the owner's window unless the owner is missing or minimized, otherwise on the
// monitor's work area, then clamps the window inside that work area. Example: work area 0 to 1920,
// owner 1500 to 1900, window 600 wide: 1700 - 300 = 1400, and 2000 > 1920 gives x = 1320.
void CWindowWnd::CenterWindow() {
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT area = work;
    if (owner != nullptr && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int x = (area.left + area.right) / 2 - width / 2;
    int y = (area.top + area.bottom) / 2 - height / 2;
    if (x < work.left)
        x = work.left;
    else if (x + width > work.right)
        x = work.right - width;
    if (y < work.top)
        y = work.top;
    else if (y + height > work.bottom)
        y = work.bottom - height;
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(WORD resourceId) {
    const HINSTANCE instance = CWindowManagerUI::GetInstance();
    // Both sizes are loaded from the same icon resource at the rounded system sizes.
    UniqueHandle<IconTraits> bigIcon(
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, IconSide(SM_CXICON),
                                        IconSide(SM_CYICON), LR_DEFAULTCOLOR)));
    UniqueHandle<IconTraits> smallIcon(
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, IconSide(SM_CXSMICON),
                                        IconSide(SM_CYSMICON), LR_DEFAULTCOLOR)));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
    // The previous icons are freed only now that the window no longer shows them.
    m_bigIcon = std::move(bigIcon);
    m_smallIcon = std::move(smallIcon);
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Both wrappers forward directly to the window in m_hWnd.
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

} // namespace SkinUI
