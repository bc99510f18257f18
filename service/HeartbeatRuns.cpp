#include "service/HeartbeatRuns.h"

namespace {

void WaitOrCancel(HANDLE event, DWORD waitMs, HANDLE cancel) noexcept {
    const HANDLE handles[] = {event, cancel};
    (void)::WaitForMultipleObjects(cancel != nullptr ? 2 : 1, handles, FALSE, waitMs);
}

} // namespace

HeartbeatRuns::HeartbeatRuns()
    : idle_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)), reported_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

void HeartbeatRuns::WaitForLastRun(DWORD idleWaitMs, HANDLE cancel) noexcept {
    // One event after the other: while no run is open nothing can reset the one already waited for. A heartbeat
    // ends within its exchange; the end report is waited for without a limit of its own, as it gives up by itself
    // once its attempts have failed, and only its answer or that give-up tells that the last run is over.
    WaitOrCancel(idle_.get(), idleWaitMs, cancel);
    WaitOrCancel(reported_.get(), INFINITE, cancel);
}

HeartbeatRuns::Opening HeartbeatRuns::OpenLocked(HANDLE cancel) noexcept {
    // Tested under the lock: a canceller that sets the event before it ends the run (End) either finds this run
    // open and closes it, or keeps it from opening.
    if (cancel != nullptr && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0)
        return Opening::Cancelled;
    // A run still open when the wait ended may have been closed meanwhile, its end now expected.
    if (endPending_ != 0)
        return Opening::EndPending;
    // 0 stays the answer for "no run".
    if (++run_ == 0)
        ++run_;
    open_ = true;
    return Opening::Opened;
}

unsigned HeartbeatRuns::EnterLocked() noexcept {
    if (inFlight_++ == 0)
        ::ResetEvent(idle_.get());
    return run_;
}

unsigned HeartbeatRuns::End() noexcept {
    CMutexLockGuard guard(&lock_);
    if (!open_)
        return 0;
    open_ = false;
    endPending_ = run_;
    ::ResetEvent(reported_.get());
    return run_;
}

void HeartbeatRuns::EndReported(unsigned run) noexcept {
    CMutexLockGuard guard(&lock_);
    // Only the report of the run whose end is expected lets the next run open: an answer to any other says nothing
    // about whether the service has closed that one.
    if (run == 0 || run != endPending_)
        return;
    endPending_ = 0;
    ::SetEvent(reported_.get());
}

bool HeartbeatRuns::WaitIdle(DWORD waitMs) noexcept {
    return ::WaitForSingleObject(idle_.get(), waitMs) == WAIT_OBJECT_0;
}
