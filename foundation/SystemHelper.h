#pragma once
// Service queries, service start and process termination by executable name.

#include "foundation/Clock.h"
#include "foundation/ServiceControl.h"

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

class CSystemHelper {
public:
    // How long StartServiceAndWait waits for a service that stays in SERVICE_START_PENDING.
    static constexpr DWORD kStartTimeoutMs = 30000;

    // Works on the local service manager and the system clock.
    CSystemHelper();
    // Works through the given seams (tests).
    CSystemHelper(ServiceControl& services, Clock& clock);

    // 1 running; -6 exists but not running; -5 status query failed; -1 service manager not opened; -2 access
    // denied; -3 no such service; -4 any other open error.
    int GetServiceState(const std::string& serviceName);

    // Starts the service (an already running one is fine) and waits while it reports SERVICE_START_PENDING,
    // at most kStartTimeoutMs; true when the last state read is SERVICE_RUNNING.
    [[nodiscard]] bool StartServiceAndWait(const std::string& serviceName);

    // Terminates (exit code 0) every process whose executable name equals exeName exactly, case included, or
    // only the first one that can be opened when all is false. False only when the process list cannot be read.
    bool KillProcessesByName(const std::wstring& exeName, bool all);

private:
    ServiceControl& services_;
    Clock& clock_;
};

// The ids of the processes whose executable name equals exeName, in snapshot order: case-sensitively when
// exact, else without regard to case. out is cleared first and stays empty when the process list cannot be read.
void ListProcessIdsByName(const std::wstring& exeName, std::deque<DWORD>& out, bool exact);

// One process of a snapshot.
struct ProcessEntry {
    DWORD id = 0;
    std::wstring exeName;
};

// Every process of one snapshot, in snapshot order; empty when the process list cannot be read.
std::vector<ProcessEntry> ListProcesses();

// Executable names compared the way Windows compares file names: ordinal, without regard to case.
bool SameExeName(const std::wstring& a, const std::wstring& b);
