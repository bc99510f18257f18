/*
 * Helpers shared by the dialog tests. The bed's constructor resets the local service and points
 * the workers at its own state object and API client; its destructor clears them again. A dialog
 * is shown once, painted and hidden so it lays itself out. PumpUntil drains messages and polls a
 * predicate until a deadline. RunModalWithin arms a thread timer whose callback posts WM_CLOSE
 * with -1 to the window held in g_modalWindow, ending a modal loop that would otherwise never
 * return.
 */
#include "tests/client/DialogTestSupport.h"

#include "engine/ThreadFunc.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

namespace {

// Shared by RunModalWithin and the timer callback; it is null outside a run, so a late timer posts
// nothing.
HWND g_modalWindow = nullptr;

// Runs from the modal loop's own dispatch of WM_TIMER on this thread.
void CALLBACK EndModalLoop(HWND, UINT, UINT_PTR, DWORD) noexcept {
    if (g_modalWindow != nullptr)
        ::PostMessageW(g_modalWindow, WM_CLOSE, static_cast<WPARAM>(-1), 0);
}

} // namespace

DialogServiceBed::DialogServiceBed(int transferTimeoutSeconds) : client_(transferTimeoutSeconds) {
    devservice::Reset();
    // The reset comes first so the workers meet a fresh service. The third service is left null.
    SetWorkerServices({&*client_.data, &client_.net, nullptr});
}

DialogServiceBed::~DialogServiceBed() {
    // Clears the pointers before client_ is destroyed, so no worker keeps them.
    SetWorkerServices({});
}

void DialogServiceBed::SignInDemo() {
    int code = 0;
    std::wstring error;
    ASSERT_TRUE(client_.net.Login(&code, &error, "demo", "demo123")) << code;
}

void CreateHiddenDialog(SkinUI::CWindowWnd& window, const wchar_t* caption) {
    // The client's style for its secondary windows, less WS_VISIBLE.
    ASSERT_NE(window.Create(nullptr, caption, 0x06C00000, 0, 0, 0, 0, 0), nullptr);
    // Only a shown window paints; the first paint lays the window out and sends "windowinit".
    window.ShowWindow(true, false);
    ::UpdateWindow(window.GetWindowHandle());
    ::UpdateWindow(window.GetWindowHandle());
    // Pumping with an always-true predicate drains once and returns at once.
    window.ShowWindow(false);
    (void)PumpUntil([] { return true; }); // "windowinit" and what it queued
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done())
            return true;
        // After the deadline, done() is asked once more, so a last message that completed it still
        // counts.
        if (::GetTickCount64() >= deadline)
            return done();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

int RunModalWithin(SkinUI::CWindowWnd& window, DWORD timeoutMs) {
    g_modalWindow = window.GetWindowHandle();
    // With no window, SetTimer makes a new timer id on this thread; it is killed as soon as the
    // loop ends.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, timeoutMs, &EndModalLoop);
    const int result = window.RunModal(false, false);
    ::KillTimer(nullptr, timer);
    g_modalWindow = nullptr;
    return result;
}
