#include "uilib/controls/UIDateTime.h"

#include "uilib/controls/DateTimeWnd.h"
#include "uilib/controls/NativeChildHost.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CDateTimeUI::CDateTimeUI() {
    ::GetLocalTime(&m_date);
    m_updateState = DateTimeTaken;
    UpdateText();
    m_updateState = DateTimeOpen;
}

CDateTimeUI::~CDateTimeUI() {
    if (m_window == nullptr)
        return;
    if (m_manager != nullptr)
        m_manager->RemoveNativeWindow(m_window->GetWindowHandle());
    CDateTimeWnd* window = m_window;
    m_window = nullptr;
    window->Detach();
}

void* CDateTimeUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"DateTime") == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

HWND CDateTimeUI::GetHostedWindow() {
    return m_window != nullptr ? m_window->GetWindowHandle() : nullptr;
}

void CDateTimeUI::UpdateText() {
    if (m_updateState == DateTimeTaken) {
        CWideString text;
        text.FormatShort(L"%4d-%02d-%02d", m_date.wYear, m_date.wMonth, m_date.wDay);
        SetText(text);
    } else if (m_updateState == DateTimeCleared) {
        SetText(CWideString());
    }
}

void CDateTimeUI::FollowLayout() {
    if (m_window != nullptr)
        PlaceNativeChild(m_window->GetWindowHandle(), m_window->CalculatePosition());
}

void CDateTimeUI::SetRect(const RECT& rect, bool invalidate) {
    CLabelUI::SetRect(rect, invalidate);
    FollowLayout();
}

void CDateTimeUI::MoveBy(int dx, int dy, bool invalidate) {
    CLabelUI::MoveBy(dx, dy, invalidate);
    FollowLayout();
}

bool CDateTimeUI::MakePicker() {
    if (m_window != nullptr)
        return true;
    if (m_manager == nullptr)
        return false;
    m_window = new CDateTimeWnd;
    return true;
}

void CDateTimeUI::ShowPicker() {
    if (m_window->Init(this)) {
        m_window->ShowWindow(true, true);
        return;
    }
    // A window destroyed during its creation has deleted its object and cleared the pointer already.
    delete m_window;
    m_window = nullptr;
}

void CDateTimeUI::OnEvent(ControlEvent& event) {
    if (ForwardWhileMouseDisabled(event) || HandleNativeHostEvent(*this, event, m_window != nullptr))
        return;
    switch (event.type) {
    case EventSetFocus:
        if (IsEnabled()) {
            if (m_window != nullptr)
                return;
            if (MakePicker())
                ShowPicker();
        }
        break;
    case EventKillFocus:
        if (IsEnabled())
            Invalidate();
        break;
    case EventButtonDown:
    case EventDoubleClick:
    case EventRightButtonDown:
        if (!IsEnabled() || m_manager == nullptr)
            return;
        m_manager->ReleaseCapture();
        if (IsFocused() && m_window == nullptr)
            MakePicker();
        if (m_window != nullptr)
            ShowPicker();
        return;
    case EventMouseMove:
    case EventButtonUp:
    case EventContextMenu:
        return;
    default:
        break;
    }
    CLabelUI::OnEvent(event);
}

} // namespace SkinUI
