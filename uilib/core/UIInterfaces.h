#pragma once
// The one-operation interfaces through which the code around a window takes part in its manager's traffic.

#include "uilib/core/UIEvents.h"

#include <windows.h>

namespace SkinUI {

// Receives every notification of the window manager it is registered with, in order of registration.
class INotifyUI {
public:
    virtual void OnNotify(ControlNotification& notification) = 0;

protected:
    ~INotifyUI() = default;
};

// Sees every message of the managed window before the manager; setting handled makes the answer the result.
class IMessageFilterUI {
public:
    virtual LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Offered each queued message of the window before translation; 0 (S_OK) means the message was consumed.
class ITranslateAccelerator {
public:
    virtual LRESULT HandleAccelerator(MSG* message) = 0;

protected:
    ~ITranslateAccelerator() = default;
};

// Creates controls for layout tags that the control factory does not know; NULL skips the element.
class IDialogBuilderCallback {
public:
    virtual CControlUI* CreateCustomControl(const wchar_t* tagName) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

} // namespace SkinUI
