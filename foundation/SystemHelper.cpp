/*
 * Walks Toolhelp process snapshots and opens services through two seams. Each process query takes
 * a fresh snapshot through ForEachProcess, which hands every entry to a callback until the
 * callback returns false. Names match either exactly or through the case-blind ordinal comparison
 * of SameExeName. Service calls go through the injected ServiceControl, and the start wait reads
 * the time and sleeps only through the injected Clock.
 */
#include "foundation/SystemHelper.h"

#include "foundation/UniqueHandle.h"

#include <tlhelp32.h>
#include <winsvc.h>

#include <functional>

namespace {

// The whole executable name: exactly, or ordinal without regard to case as Windows compares file names.
bool NameMatches(const PROCESSENTRY32W& entry, const std::wstring& exeName, bool exact) {
    return exact ? exeName == entry.szExeFile : SameExeName(entry.szExeFile, exeName);
}

// Calls visit for every process of a fresh snapshot until it returns false; false when no snapshot.
bool ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& visit) {
    // A failed snapshot returns INVALID_HANDLE_VALUE, which the kernel-handle owner counts as
    // empty; the handle is closed on every return.
    UniqueKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set first.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (!visit(entry))
            break;
    }
    return true;
}

} // namespace

CSystemHelper::CSystemHelper() : CSystemHelper(SystemServiceControl(), SystemClock()) {}

CSystemHelper::CSystemHelper(ServiceControl& services, Clock& clock) : services_(services), clock_(clock) {}

int CSystemHelper::GetServiceState(const std::string& serviceName) {
    DWORD error = ERROR_SUCCESS;
    const auto service = services_.Open(serviceName, SERVICE_QUERY_STATUS, &error);
    if (!service) {
        switch (error) {
        case ServiceControl::kNoServiceManager:
            return -1;
        case ERROR_ACCESS_DENIED:
            return -2;
        case ERROR_SERVICE_DOES_NOT_EXIST:
            return -3;
        default:
            return -4;
        }
    }
    DWORD state = 0;
    if (!service->QueryState(&state))
        return -5;
    // Any other state, stopped or still start-pending alike, gives -6.
    return state == SERVICE_RUNNING ? 1 : -6;
}

bool CSystemHelper::StartServiceAndWait(const std::string& serviceName) {
    DWORD error = ERROR_SUCCESS;
    const auto service = services_.Open(serviceName, SERVICE_START | SERVICE_QUERY_STATUS, &error);
    if (!service)
        return false;
    // The start's own result does not matter: a service that already runs refuses to start again.
    service->Start();
    DWORD state = 0;
    if (!service->QueryState(&state))
        return false;
    // Example: with the clock at 1000 ms the deadline is 31000. The check comes before each
    // one-second sleep, so the last poll can fall up to a second past it.
    const ULONGLONG deadline = clock_.NowMs() + kStartTimeoutMs;
    while (state == SERVICE_START_PENDING && clock_.NowMs() < deadline) {
        clock_.SleepMs(1000);
        if (!service->QueryState(&state))
            return false;
    }
    return state == SERVICE_RUNNING;
}

bool CSystemHelper::KillProcessesByName(const std::wstring& exeName, bool all) {
    try {
        return ForEachProcess([&](const PROCESSENTRY32W& entry) {
            if (!NameMatches(entry, exeName, true))
                return true;
            UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
            if (!process)
                return true;
            ::TerminateProcess(process.get(), 0);
            // Returning all continues the walk; false stops it after the first opened process,
            // whether or not TerminateProcess succeeded.
            return all;
        });
    } catch (...) {
        return true;
    }
}

void ListProcessIdsByName(const std::wstring& exeName, std::deque<DWORD>& out, bool exact) {
    out.clear();
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (NameMatches(entry, exeName, exact))
            out.push_back(entry.th32ProcessID);
        return true;
    });
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        processes.push_back({entry.th32ProcessID, entry.szExeFile});
        return true;
    });
    return processes;
}

bool SameExeName(const std::wstring& a, const std::wstring& b) {
    // The final TRUE makes CompareStringOrdinal ignore case.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}
