#pragma once
// Which acceleration run the heartbeats belong to. A run opens with the start report and closes when its end is
// reported. A heartbeat is sent only while a run is open, its reply counts only while that run is still the open
// one, and whoever reports an end or opens the next run first waits for the heartbeats still on the way: so no
// heartbeat of a run reaches the service after the run's end report, and none is counted in a later run. The next
// run also waits for the end report of the last one, so the service sees the runs one after the other; a stop
// during that wait ends the opening, so nothing of a stopped run goes out. The start report goes out within its
// run, as the heartbeats do.

#include "foundation/MutexLock.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>

class HeartbeatRuns {
public:
    HeartbeatRuns();
    HeartbeatRuns(const HeartbeatRuns&) = delete;
    HeartbeatRuns& operator=(const HeartbeatRuns&) = delete;

    // Opens a new run, after waiting at most waitMs for the heartbeats of earlier runs still on the way and for
    // the end report of the last one. False, with no run opened, once cancel (a manual-reset event; null: none) is
    // set.
    [[nodiscard]] bool Begin(DWORD waitMs, HANDLE cancel) noexcept;
    // Closes the open run: none of its heartbeats is sent from now on, and the replies on the way do not count.
    // Its end report is expected (EndReported).
    void End() noexcept;
    // The end report of a closed run has been sent (or given up).
    void EndReported() noexcept;
    // Waits at most waitMs until no heartbeat is on the way; false when some still are.
    bool WaitIdle(DWORD waitMs) noexcept;

    // A report of the open run (a heartbeat, the start report) about to be sent: build runs under the lock (so what it
    // reads belongs to the open run) and the run is returned; 0, without build, when no run is open and nothing may be
    // sent. A run returned is handed back to Finish once the exchange is over.
    template <typename Build> unsigned Enter(Build build) {
        CMutexLockGuard guard(&lock_);
        if (!open_)
            return 0;
        build();
        if (inFlight_++ == 0)
            ::ResetEvent(idle_.get());
        return run_;
    }

    // The exchange of a report of run is over: count runs under the lock when run is still the open one.
    // Returns whether it was.
    template <typename Count> bool Finish(unsigned run, Count count) {
        CMutexLockGuard guard(&lock_);
        const bool current = open_ && run == run_;
        if (current)
            count();
        if (--inFlight_ == 0)
            ::SetEvent(idle_.get());
        return current;
    }

private:
    CMutexLock lock_;
    unsigned run_ = 0;
    bool open_ = false;
    int inFlight_ = 0;
    UniqueKernelHandle idle_; // manual-reset event, set while no report of a run is on the way
    int endsPending_ = 0;
    UniqueKernelHandle reported_; // manual-reset event, set while no end report is expected
};
