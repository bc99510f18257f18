/*
 * The date label takes today's local date in the constructor and shows it by running UpdateText in
 * the taken state, then leaves the state at open. UpdateText turns m_updateState into text: taken
 * shows m_date, cleared empties the text, and open and cancelled leave it as it is. A focus or
 * press first makes a CDateTimeWnd with MakePicker, then ShowPicker places it, or frees it when
 * Init fails.
 */
#include "uilib/controls/UIDateTime.h"

#include "uilib/controls/DateTimeWnd.h"
#include "uilib/controls/NativeChildHost.h"
#include "uilib/core/WindowManager.h"

namespace SkinUI {

CDateTimeUI::CDateTimeUI() {
    ::GetLocalTime(&m_date);
    m_updateState = DateTimeTaken;
    UpdateText();
    m_updateState = DateTimeOpen;
}

void CDateTimeUI::UpdateText() {
    if (m_updateState == DateTimeTaken) {
        CWideString text;
        // %4d pads a year shorter than four digits with spaces, not zeros.
        text.FormatShort(L"%4d-%02d-%02d", m_date.wYear, m_date.wMonth, m_date.wDay);
        SetText(text);
    } else if (m_updateState == DateTimeCleared) {
        SetText(CWideString());
    }
}

bool CDateTimeUI::MakePicker() {
    // Allocates the object only; no window exists until ShowPicker's Init succeeds.
    if (m_window != nullptr)
        return true;
    if (m_manager == nullptr)
        return false;
    m_window = new CDateTimeWnd;
    return true;
}

// Expects m_window to be set, so MakePicker must have succeeded first.
void CDateTimeUI::ShowPicker() {
    if (static_cast<CDateTimeWnd*>(m_window)->Init(this)) {
        m_window->ShowWindow(true, true);
        return;
    }
    // A window destroyed during its creation has deleted its object and cleared the pointer already.
    delete m_window;
    m_window = nullptr;
}

void CDateTimeUI::OnEvent(ControlEvent& event) {
    // The native-host handling and the mouse forwarding see each event first; anything either one
    // takes ends here.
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
    case EventButtonDown:
    case EventDoubleClick:
    case EventRightButtonDown:
        if (!IsEnabled() || m_manager == nullptr)
            return;
        m_manager->ReleaseCapture();
        // A press on an unfocused control with no picker shows nothing here; the picker comes with
        // the focus event instead.
        if (IsFocused() && m_window == nullptr)
            MakePicker();
        if (m_window != nullptr)
            ShowPicker();
        return;
    default:
        break;
    }
    CLabelUI::OnEvent(event);
}

} // namespace SkinUI
