#pragma once
// The client's modal secondary windows (sign-in and account, line selection): client windows that the main window
// runs with their own modal loop, and that tell the user things with the client's message box.

#include "client/ClientWindow.h"

#include <cstdint>
#include <memory>
#include <string>

// How the main window creates its secondary windows: WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION.
inline constexpr DWORD kChildWindowStyle = 0x16C00000;

template <typename Target> class CModalClientWindow : public CClientWindow<Target> {
public:
    using CClientWindow<Target>::CClientWindow;

    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The system close (Alt+F4) would only hide the window while its owner stays disabled by the modal loop,
        // leaving the client unusable: it closes the window as its close button does.
        if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) {
            this->QueueCall(&CClientWindow<Target>::CloseWithResult, 0, 0);
            return 0;
        }
        return ClientWindowBase::ProcessMessage(message, wParam, lParam);
    }

protected:
    // A message with one button.
    void Tell(const std::wstring& text) { (void)this->ShowMessage(kMainWindowTitle, text, 1); }
    // A question with "确定" and "取消": true for "确定".
    bool Ask(const std::wstring& text) { return this->ShowMessage(kMainWindowTitle, text, 2) == 1; }
    // Tells the heap std::wstring of a queued call (a worker's failure text) and frees it.
    void TellQueuedText(uintptr_t text) {
        const std::unique_ptr<std::wstring> owned(reinterpret_cast<std::wstring*>(text));
        Tell(owned ? *owned : std::wstring());
    }
};
