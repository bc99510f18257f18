#pragma once
// Which acceleration run the heartbeats belong to. A run opens with its start report on the way and closes when
// its end is reported. A heartbeat is sent only while a run is open, its reply counts only while that run is still
// the open one, and whoever reports an end or opens the next run first waits for the heartbeats still on the way:
// so no heartbeat of a run reaches the service after the run's end report, and none is counted in a later run.
// Every run opens with its start report going out, so every run closed has an end to report, and the next run opens
// once that end report has its answer or was given up, so the service sees the runs one after the other; a stop
// during that wait ends the opening, so nothing of a stopped run goes out.

#include "foundation/MutexLock.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>

class HeartbeatRuns {
public:
    HeartbeatRuns();
    HeartbeatRuns(const HeartbeatRuns&) = delete;
    HeartbeatRuns& operator=(const HeartbeatRuns&) = delete;

    // Opens a new run with its first report (the start report) on the way: build runs under the lock as the run
    // opens, and the run returned is handed back to Finish once that exchange is over. Before, it waits at most
    // idleWaitMs for the heartbeats of earlier runs still on the way, and for the end report of the last run until
    // that report has its answer or was given up. 0, with no run opened and build not run, once cancel (a
    // manual-reset event; null: none) is set.
    template <typename Build> unsigned Begin(DWORD idleWaitMs, HANDLE cancel, Build build) {
        for (;;) {
            WaitForLastRun(idleWaitMs, cancel);
            CMutexLockGuard guard(&lock_);
            switch (OpenLocked(cancel)) {
            case Opening::Cancelled:
                return 0;
            case Opening::EndPending:
                continue;
            case Opening::Opened:
                build();
                return EnterLocked();
            }
        }
    }
    // Closes the open run: none of its reports is sent from now on, and the replies on the way do not count.
    // Returns the run, whose end is then to be reported (EndReported); 0 when no run was open, so there is no end
    // to report.
    [[nodiscard]] unsigned End() noexcept;
    // The end report of run (a value End returned) has its answer or was given up; any other value changes nothing.
    void EndReported(unsigned run) noexcept;
    // Waits at most waitMs until no heartbeat is on the way; false when some still are.
    bool WaitIdle(DWORD waitMs) noexcept;

    // A report of the open run (a heartbeat) about to be sent: build runs under the lock (so what it reads belongs
    // to the open run) and the run is returned; 0, without build, when no run is open and nothing may be sent. A
    // run returned is handed back to Finish once the exchange is over.
    template <typename Build> unsigned Enter(Build build) {
        CMutexLockGuard guard(&lock_);
        if (!open_)
            return 0;
        build();
        return EnterLocked();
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
    enum class Opening { Opened, Cancelled, EndPending };

    // Waits at most idleWaitMs for no heartbeat on the way, then for no end report expected, each until cancel.
    void WaitForLastRun(DWORD idleWaitMs, HANDLE cancel) noexcept;
    // Under the lock: opens a new run unless cancel is set or an end report is still expected.
    Opening OpenLocked(HANDLE cancel) noexcept;
    // Under the lock: a report of the open run goes out; returns the run.
    unsigned EnterLocked() noexcept;

    CMutexLock lock_;
    unsigned run_ = 0;
    bool open_ = false;
    int inFlight_ = 0;
    UniqueKernelHandle idle_; // manual-reset event, set while no report of a run is on the way
    // The closed run whose end report is expected, 0 for none. A run opens only while none is, so there is at most
    // one.
    unsigned endPending_ = 0;
    UniqueKernelHandle reported_; // manual-reset event, set while no end report is expected
};
