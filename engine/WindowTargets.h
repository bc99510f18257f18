#pragma once
// The client windows as the worker procedures see them: each window that receives worker results derives from
// its target class here and overrides the queued member functions. A worker queues a call on the target's own
// call queue (CMsgDispatch) and wakes the target's window; the call then runs on the window's thread.
//
// Every queued member takes the two words A and B. A text travels as a heap string that the member deletes
// (std::wstring, the update offer as std::string); a member that is given a text owns it even when it does not
// use it. Each target class keeps a process-wide pointer to its one live window: set by the window's constructor,
// cleared by its destructor after the window terminated its workers.

#include "foundation/MsgDispatch.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

// The main window (CMainWnd).
class MainWindowTarget : public CMsgDispatch<MainWindowTarget> {
public:
    // The window the wake messages go to.
    virtual HWND DispatchWindow() const = 0;
    // Called directly from the start worker's thread: the service clock (seconds since 1970) the window keeps.
    virtual int GetServerTime() = 0;

    // Start-up worker: (0, 0) once the API host, the version check and the configuration succeeded.
    virtual void OnStartupSucceeded(uintptr_t a, uintptr_t b) = 0;
    // Start-up worker: (heap std::string with the update offer for reason 3, else 0; reason 1 no API host,
    // 2 version check failed, 3 newer client offered, 4 configuration failed).
    virtual void OnStartupFailed(uintptr_t a, uintptr_t b) = 0;
    // Configuration request of the start-up worker: (the service clock as seconds since 1970, 0). The window
    // stores it and starts its one-second clock timer here, on its own thread.
    virtual void SetServerTime(uintptr_t a, uintptr_t b) = 0;
    // Remaining-time worker: (0, 0); the remaining time is in the state object.
    virtual void OnRemainingTimeLoaded(uintptr_t a, uintptr_t b) = 0;
    // Remaining-time worker: (service code, heap std::wstring).
    virtual void OnRemainingTimeFailed(uintptr_t a, uintptr_t b) = 0;
    // Heartbeat worker: (0, 0) on reply code 10001.
    virtual void OnPingLinkSucceeded(uintptr_t a, uintptr_t b) = 0;
    // Heartbeat worker: (reply code, heap std::wstring) on any other code.
    virtual void OnPingLinkFailed(uintptr_t a, uintptr_t b) = 0;
    // Start worker, once the mode is up: (0, 0).
    virtual void OnAccelerationStarted(uintptr_t a, uintptr_t b) = 0;
    // Start worker: (10011, 10012, 10013 or 10015 when the start's code is one of these, else 0; heap
    // std::wstring with the text for the user).
    virtual void OnAccelerationFailed(uintptr_t a, uintptr_t b) = 0;
    // Engine watcher and the windows: (restart flag, stop reason); the window starts the stop worker.
    virtual void StopAcceleration(uintptr_t a, uintptr_t b) = 0;
    // Line selection window, for a choice made while not accelerating: (mode, line id); the choice is already in
    // the state object, and the window shows that line.
    virtual void OnLineChanged(uintptr_t a, uintptr_t b) = 0;
    // Sign-in window after a recharge, called directly on the window's own thread: a remaining-time request now
    // (force), or unless one started within the last 30 seconds.
    virtual void RefreshRemainingTime(bool force) = 0;
    // Stop worker: (the restart flag it was started with, 0).
    virtual void OnAccelerationStopped(uintptr_t a, uintptr_t b) = 0;
    // A monitor found the acceleration no longer usable (signed out, VPN routes tampered with) and ended it on
    // its own: the mode is torn down, the end is reported and the state object shows no acceleration. (0, heap
    // std::wstring with the reason for the user); the window returns to its idle state as after a stop and shows
    // the text.
    virtual void OnAccelerationLost(uintptr_t a, uintptr_t b) = 0;

    // The live main window; null while there is none.
    static MainWindowTarget* Instance() noexcept { return instance_.load(); }
    static void SetInstance(MainWindowTarget* window) noexcept { instance_.store(window); }

private:
    static inline std::atomic<MainWindowTarget*> instance_{nullptr};
};

// The sign-in and registration window (CRegisterAndLoginWnd).
class SignInWindowTarget : public CMsgDispatch<SignInWindowTarget> {
public:
    virtual HWND DispatchWindow() const = 0;

    // Register and login workers: (0, 0).
    virtual void OnLoginSucceeded(uintptr_t a, uintptr_t b) = 0;
    // Register worker: (0, heap std::wstring).
    virtual void OnRegisterFailed(uintptr_t a, uintptr_t b) = 0;
    // Login worker after a manual attempt: (0, heap std::wstring).
    virtual void OnLoginFailed(uintptr_t a, uintptr_t b) = 0;
    // Login worker after an automatic attempt: (0, 0).
    virtual void OnAutoLoginUnavailable(uintptr_t a, uintptr_t b) = 0;
    // User-info worker: (0, 0), or (the reply's code, 0 when none was read; heap std::wstring) on failure.
    virtual void OnUserInfoLoaded(uintptr_t a, uintptr_t b) = 0;
    virtual void OnUserInfoFailed(uintptr_t a, uintptr_t b) = 0;
    // Password worker: (0, 0), or (0, heap std::wstring) on failure.
    virtual void OnPasswordChanged(uintptr_t a, uintptr_t b) = 0;
    virtual void OnPasswordChangeFailed(uintptr_t a, uintptr_t b) = 0;
    // Recharge worker: (0, 0), or (0, heap std::wstring) on failure.
    virtual void OnRechargeSucceeded(uintptr_t a, uintptr_t b) = 0;
    virtual void OnRechargeFailed(uintptr_t a, uintptr_t b) = 0;

    static SignInWindowTarget* Instance() noexcept { return instance_.load(); }
    static void SetInstance(SignInWindowTarget* window) noexcept { instance_.store(window); }

private:
    static inline std::atomic<SignInWindowTarget*> instance_{nullptr};
};

// The line selection window (CLineInfoShowWnd).
class LineWindowTarget : public CMsgDispatch<LineWindowTarget> {
public:
    virtual HWND DispatchWindow() const = 0;

    // Line-list worker: (0, 0), or (0, heap std::wstring) on failure.
    virtual void OnLinesLoaded(uintptr_t a, uintptr_t b) = 0;
    virtual void OnLinesFailed(uintptr_t a, uintptr_t b) = 0;

    static LineWindowTarget* Instance() noexcept { return instance_.load(); }
    static void SetInstance(LineWindowTarget* window) noexcept { instance_.store(window); }

private:
    static inline std::atomic<LineWindowTarget*> instance_{nullptr};
};

// Queues fn(a, b) on the live window of Target; false, with nothing queued, while there is none.
template <typename Target> bool QueueToWindow(void (Target::*fn)(uintptr_t, uintptr_t), uintptr_t a, uintptr_t b) {
    Target* window = Target::Instance();
    if (window == nullptr)
        return false;
    window->Post(window->DispatchWindow(), fn, a, b);
    return true;
}

// Which word of a queued call carries the heap text.
enum class TextWord { A, B };

// Queues fn with a heap copy of text as word slot and other as the other word. The copy is made only when the
// window exists and is freed again when it cannot be queued; once queued, the called member owns it.
template <typename Target, typename Text>
bool QueueTextToWindow(void (Target::*fn)(uintptr_t, uintptr_t), TextWord slot, const Text& text, uintptr_t other) {
    Target* window = Target::Instance();
    if (window == nullptr)
        return false;
    auto copy = std::make_unique<Text>(text);
    const auto word = reinterpret_cast<uintptr_t>(copy.get());
    window->Post(window->DispatchWindow(), fn, slot == TextWord::A ? word : other, slot == TextWord::A ? other : word);
    copy.release();
    return true;
}
