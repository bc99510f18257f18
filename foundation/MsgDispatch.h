#pragma once
// The per-window call queue: the one road by which a worker thread acts on a window.
//
// A worker never touches a window's controls. It queues a call to a member function of the window object and
// wakes the window's thread with posted messages; the window's thread runs the queued calls in queue order.

#include "foundation/MutexLock.h"

#include <windows.h>

#include <cstdint>
#include <deque>

// The four wake messages (WM_USER + 1001 to + 1004); windows with a call queue use these numbers for nothing else.
inline constexpr UINT WM_DISPATCH_WAKE[] = {WM_USER + 1001, WM_USER + 1002, WM_USER + 1003, WM_USER + 1004};

// True for each of the four wake messages, on which a window drains its queue and answers 0.
inline constexpr bool IsDispatchWakeMessage(UINT message) noexcept {
    return message >= WM_DISPATCH_WAKE[0] && message <= WM_DISPATCH_WAKE[3];
}

// One queued call. A number travels as itself; a text travels as the address of a heap string that the called
// member function deletes. The queue never looks at A or B and owns nothing they point to.
template <typename T> struct MsgDispatchCall {
    using Function = void (T::*)(uintptr_t a, uintptr_t b);

    Function fn = nullptr;
    uintptr_t A = 0;
    uintptr_t B = 0;
};

// Base of each window that receives worker results, with T the window class itself.
template <typename T> class CMsgDispatch {
public:
    using Call = MsgDispatchCall<T>;
    using Function = typename Call::Function;

    CMsgDispatch() = default;
    CMsgDispatch(const CMsgDispatch&) = delete;
    CMsgDispatch& operator=(const CMsgDispatch&) = delete;

    // Calls that never ran are discarded unrun; their heap texts are the posters' loss, not freed here.
    virtual ~CMsgDispatch() {
        CMutexLockGuard guard(&lock_);
        queue_.clear();
    }

    // Any thread: queues fn(A, B) and then wakes target, the window that contains this queue. Queueing comes
    // before waking, so any of the four wakes finds the record; a lost wake costs nothing, the next drain runs it.
    // An allocation failure propagates to the poster, with nothing queued and nothing posted.
    void Post(HWND target, Function fn, uintptr_t A, uintptr_t B) {
        PushCall(fn, A, B);
        for (UINT message : WM_DISPATCH_WAKE)
            PostMessageW(target, message, 0, 0);
    }

    // Appends one record at the back.
    void PushCall(Function fn, uintptr_t A, uintptr_t B) {
        CMutexLockGuard guard(&lock_);
        queue_.push_back(Call{fn, A, B});
    }

    // Takes the front record into *out; false (and *out untouched) when the queue is empty.
    [[nodiscard]] bool PopCall(Call* out) {
        CMutexLockGuard guard(&lock_);
        if (queue_.empty())
            return false;
        *out = queue_.front();
        queue_.pop_front();
        return true;
    }

    // The window's own thread: runs every queued call in order until the queue is empty. The lock is free while a
    // call runs, so a call may post again; what it queues on this window runs in this same drain, after the
    // records that were already waiting.
    void Drain() {
        Call call;
        while (PopCall(&call)) {
            if (call.fn) // a record without a function is dropped rather than called through null
                (static_cast<T*>(this)->*call.fn)(call.A, call.B);
        }
    }

private:
    // Guards the queue only. Posters are workers, and workers are stopped with TerminateThread: one killed inside
    // PushCall must not leave the lock held against the window that killed it (its drains, its destructor).
    CMutexLock lock_;
    std::deque<Call> queue_;
};
