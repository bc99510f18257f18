#include "service/HeartbeatRuns.h"

HeartbeatRuns::HeartbeatRuns()
    : idle_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)), reported_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

void HeartbeatRuns::Begin(DWORD waitMs) noexcept {
    const HANDLE both[] = {idle_.get(), reported_.get()};
    (void)::WaitForMultipleObjects(2, both, TRUE, waitMs);
    CMutexLockGuard guard(&lock_);
    // 0 stays the answer for "no run".
    if (++run_ == 0)
        ++run_;
    open_ = true;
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
