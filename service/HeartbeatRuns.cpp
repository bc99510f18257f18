#include "service/HeartbeatRuns.h"

HeartbeatRuns::HeartbeatRuns()
    : idle_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)), reported_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

bool HeartbeatRuns::Begin(DWORD waitMs, HANDLE cancel) noexcept {
    // One event after the other: while no run is open nothing can reset the one already waited for.
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    for (const HANDLE event : {idle_.get(), reported_.get()}) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        const HANDLE handles[] = {event, cancel};
        (void)::WaitForMultipleObjects(cancel != nullptr ? 2 : 1, handles, FALSE, left);
    }
    CMutexLockGuard guard(&lock_);
    // Tested under the lock: a canceller that sets the event before it ends the run (End) either finds this run
    // open and closes it, or keeps it from opening.
    if (cancel != nullptr && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0)
        return false;
    // 0 stays the answer for "no run".
    if (++run_ == 0)
        ++run_;
    open_ = true;
    return true;
}

void HeartbeatRuns::End() noexcept {
    CMutexLockGuard guard(&lock_);
    if (!open_)
        return;
    open_ = false;
    if (endsPending_++ == 0)
        ::ResetEvent(reported_.get());
}

void HeartbeatRuns::EndReported() noexcept {
    CMutexLockGuard guard(&lock_);
    // An end report of no closed run (nothing expected) changes nothing.
    if (endsPending_ > 0 && --endsPending_ == 0)
        ::SetEvent(reported_.get());
}

bool HeartbeatRuns::WaitIdle(DWORD waitMs) noexcept {
    return ::WaitForSingleObject(idle_.get(), waitMs) == WAIT_OBJECT_0;
}
