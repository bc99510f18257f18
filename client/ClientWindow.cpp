#include "client/ClientWindow.h"

#include "client/MessageBox.h"
#include "foundation/Log.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UIControl.h"

#include <windowsx.h>

using namespace SkinUI;

namespace {

// The controls that keep their clicks inside the caption rectangle.
bool TakesCaptionClicks(const CControlUI& control) {
    const std::wstring type = control.GetTypeName();
    return type == L"Button" || type == L"Option" || type == L"RichEdit";
}

} // namespace

bool CheckLayoutControls(const wchar_t* window, std::initializer_list<LayoutControl> controls) {
    bool usable = true;
    for (const LayoutControl& control : controls) {
        if (control.found)
            continue;
        VLOG(L"%s布局缺少控件：%s", window, control.name);
        usable = usable && !control.needed;
    }
    return usable;
}

ClientWindowBase::ClientWindowBase(ResourceRef layout) : m_layout(layout) {}

LRESULT ClientWindowBase::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = true;
    LRESULT result = 0;
    switch (message) {
    case WM_CREATE:
        result = OnCreate(message, wParam, lParam, handled);
        break;
    case WM_SIZE:
        result = OnSize(message, wParam, lParam, handled);
        break;
    case WM_NCCALCSIZE:      // the whole window is client area
    case WM_NCLBUTTONDBLCLK: // a double click on the caption neither maximises nor restores
        break;
    case WM_NCHITTEST:
        result = OnNcHitTest(message, wParam, lParam, handled);
        break;
    case WM_SYSCOMMAND:
        result = OnSysCommand(message, wParam, lParam, handled);
        break;
    default:
        if (IsDispatchWakeMessage(message))
            DrainCallQueue();
        else
            result = OnOwnMessage(message, wParam, lParam, handled);
        break;
    }
    if (handled)
        return result;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

LRESULT ClientWindowBase::OnOwnMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT ClientWindowBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    style &= ~(WS_CAPTION | WS_THICKFRAME);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_manager.Init(m_hWnd);
    CDialogBuilder builder;
    CControlUI* root = builder.Build(m_layout, nullptr, this, &m_manager, nullptr);
    // A window without its layout, or without a control it works through, would stay open and do nothing: its
    // creation fails instead, and the caller tells the user.
    if (root == nullptr) {
        VLOG(L"窗口布局加载失败：%s", m_layout.IsNumber() ? L"" : m_layout.GetText());
        return -1;
    }
    m_manager.AttachRoot(root);
    m_manager.AddNotifyListener(this);
    if (!FindControls()) {
        VLOG(L"窗口布局缺少必要控件：%s", GetWindowClass());
        return -1;
    }
    return 0;
}

LRESULT ClientWindowBase::OnSize(UINT, WPARAM, LPARAM, bool& handled) {
    const SIZE corner = m_manager.GetRoundCorner();
    if (!::IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        ::OffsetRect(&window, -window.left, -window.top);
        // The system owns the region once it is set.
        HRGN region = ::CreateRoundRectRgn(0, 0, window.right + 1, window.bottom + 1, corner.cx, corner.cy);
        ::SetWindowRgn(m_hWnd, region, TRUE);
    }
    handled = false;
    return 0;
}

LRESULT ClientWindowBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &point);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const RECT caption = m_manager.GetCaptionRect();
    if (point.x >= client.left + caption.left && point.x < client.right - caption.right && point.y >= caption.top &&
        point.y < caption.bottom) {
        const CControlUI* control = m_manager.FindControlAt(point);
        if (control != nullptr && !TakesCaptionClicks(*control))
            return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT ClientWindowBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
    switch (wParam) {
    case SC_CLOSE:
        ShowWindow(false, true);
        return 0;
    case SC_MINIMIZE:
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
    case SC_KEYMENU: // Alt opens no system menu
        return 0;
    default:
        handled = false;
        return 0;
    }
}

int ClientWindowBase::ShowMessage(const std::wstring& title, const std::wstring& text, int buttons) {
    // What the user is told, for whoever reads the log afterwards (the box draws its text: no window shows it).
    VLOG(L"提示框[%s]：%s", title.c_str(), text.c_str());
    return ShowMessageBoxEx(m_hWnd, title, text, true, buttons, L"确定", L"取消", 492, 352);
}
