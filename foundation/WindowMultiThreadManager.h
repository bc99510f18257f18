#pragma once
// The registry of a window's (or the acceleration core's) worker threads: start, self-removal, termination.

#include "foundation/SectionLock.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <map>
#include <memory>

// A worker's function: receives the parameter given to StartThread (usually a heap record it deletes, or null).
using ThreadProc = void (*)(void* param);

// Creates a thread suspended, running entry(arg); returns its handle (null on failure) and stores its id.
// The registry is built with _beginthreadex; tests put a failing one in its place.
using SuspendedThreadStarter = HANDLE (*)(unsigned(__stdcall* entry)(void*), void* arg, unsigned* threadId);

class CWindowMultiThreadManager {
public:
    explicit CWindowMultiThreadManager(SuspendedThreadStarter starter = &StartSuspendedThread) noexcept;
    // Neither stops nor closes threads: owners call TerminateAll first.
    virtual ~CWindowMultiThreadManager();
    CWindowMultiThreadManager(const CWindowMultiThreadManager&) = delete;
    CWindowMultiThreadManager& operator=(const CWindowMultiThreadManager&) = delete;

    // Starts a thread running fn(param) and returns its id; 0 when none could be started, and then nothing is
    // recorded and fn never runs. The id may already be gone from the registry when the caller reads it.
    [[nodiscard]] DWORD StartThread(ThreadProc fn, void* param) noexcept;

    // The recorded function and parameter of a thread; null when the id is unknown.
    ThreadProc GetThreadFunction(DWORD id) noexcept;
    void* GetThreadParam(DWORD id) noexcept;

    // Number of threads recorded (started and not yet removed).
    size_t GetThreadCount() noexcept;

    // Forgets one thread, killing it first when terminate is set; an unknown id changes nothing.
    void RemoveThread(DWORD id, bool terminate) noexcept;

    // Kills and forgets every recorded thread. Returns once they are dead, so none of them can post afterwards.
    void TerminateAll() noexcept;

    // The default starter: _beginthreadex with CREATE_SUSPENDED.
    static HANDLE StartSuspendedThread(unsigned(__stdcall* entry)(void*), void* arg, unsigned* threadId) noexcept;

private:
    struct ThreadLaunch;
    struct ThreadRecord {
        UniqueKernelHandle handle;
        std::unique_ptr<ThreadLaunch> launch;
    };

    static unsigned __stdcall ThreadEntry(void* arg) noexcept;
    void ReleaseLocked(DWORD id, ThreadRecord& record, bool terminate) noexcept;

    SuspendedThreadStarter starter_;
    // Lock order wherever they nest: handle, function, parameter.
    CSectionLock handleLock_;
    std::map<DWORD, ThreadRecord> handles_;
    CSectionLock functionLock_;
    std::map<DWORD, ThreadProc> functions_;
    CSectionLock paramLock_;
    std::map<DWORD, void*> params_;
};
