#include "foundation/WindowMultiThreadManager.h"

#include "foundation/Log.h"

#include <process.h>

// Workers are only ever stopped with TerminateThread, which runs no clean-up: a worker killed while it holds a
// lock leaves it held for ever. How this registry keeps its own locks out of that:
//
// - A worker reads its function and parameter from a launch record handed to it at creation, not from the maps,
//   so it takes no registry lock on the way in. It copies the record's fields and then signals "taken"; from then
//   on it never touches the record again, so whoever removes the entry may free it.
// - The one registry lock a worker ever takes is the handle lock, in its final self-removal. Killers (RemoveThread
//   with terminate, TerminateAll) kill only while holding that same lock, so a worker dies either before it asks
//   for the lock or while it waits for it, never while holding it; the function and parameter locks are only
//   taken nested inside it.
// - Killers first wait (briefly) for "taken". Until then the new thread is still inside its start-up, where the
//   loader and the runtime hold process-wide locks (the loader lock, the heap); killing it there would stall the
//   whole process at its next thread start or exit.
// - TerminateThread only asks; killers then wait for the thread to be gone, so that it can neither read a freed
//   record nor post to a window that is being destroyed.
// Locks of the workers' own code stay their owners' concern; the log's lock hands itself on when its holder dies.

namespace {

constexpr DWORD TakenWaitMs = 5000; // a resumed thread reaches its entry in microseconds; this only bounds a hang
constexpr DWORD DeathWaitMs = 5000;

bool IsSignalled(HANDLE object, DWORD waitMs) noexcept {
    return object && WaitForSingleObject(object, waitMs) == WAIT_OBJECT_0;
}

} // namespace

struct CWindowMultiThreadManager::ThreadLaunch {
    CWindowMultiThreadManager* manager = nullptr;
    ThreadProc fn = nullptr;
    void* param = nullptr;
    UniqueKernelHandle taken; // manual-reset event: the thread has copied the fields above
};

CWindowMultiThreadManager::CWindowMultiThreadManager(SuspendedThreadStarter starter) noexcept : starter_(starter) {}

CWindowMultiThreadManager::~CWindowMultiThreadManager() = default;

HANDLE CWindowMultiThreadManager::StartSuspendedThread(unsigned(__stdcall* entry)(void*), void* arg,
                                                       unsigned* threadId) noexcept {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, arg, CREATE_SUSPENDED, threadId));
}

DWORD CWindowMultiThreadManager::StartThread(ThreadProc fn, void* param) noexcept {
    std::unique_ptr<ThreadLaunch> launch;
    try {
        launch = std::make_unique<ThreadLaunch>();
    } catch (...) {
        return 0;
    }
    launch->manager = this;
    launch->fn = fn;
    launch->param = param;
    launch->taken.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));

    unsigned id = 0;
    UniqueKernelHandle handle(starter_(&ThreadEntry, launch.get(), &id));
    if (!handle)
        return 0; // nothing recorded: a failed start leaves no entry behind
    const HANDLE thread = handle.get();

    bool recorded = false;
    {
        CSectionLockGuard handleGuard(&handleLock_);
        CSectionLockGuard functionGuard(&functionLock_);
        CSectionLockGuard paramGuard(&paramLock_);
        try {
            ThreadRecord& record = handles_[id];
            record.handle = std::move(handle);
            record.launch = std::move(launch);
            functions_[id] = fn;
            params_[id] = param;
            recorded = true;
        } catch (...) {
            // Out of memory for an entry: fall through and drop the thread, which has not run yet.
        }
    }
    if (recorded && ResumeThread(thread) != static_cast<DWORD>(-1))
        return static_cast<DWORD>(id);

    // The thread never ran, so it holds nothing and killing it is safe.
    TerminateThread(thread, 0);
    WaitForSingleObject(thread, DeathWaitMs);
    CSectionLockGuard handleGuard(&handleLock_);
    CSectionLockGuard functionGuard(&functionLock_);
    CSectionLockGuard paramGuard(&paramLock_);
    handles_.erase(id);
    functions_.erase(id);
    params_.erase(id);
    return 0;
}

unsigned __stdcall CWindowMultiThreadManager::ThreadEntry(void* arg) noexcept {
    auto* launch = static_cast<ThreadLaunch*>(arg);
    CWindowMultiThreadManager* const manager = launch->manager;
    const ThreadProc fn = launch->fn;
    void* const param = launch->param;
    SetEvent(launch->taken.get()); // the record is not touched again by this thread
    try {
        if (fn)
            fn(param);
    } catch (...) {
        VLOG(L"worker thread %lu ended by an exception", GetCurrentThreadId());
    }
    manager->RemoveThread(GetCurrentThreadId(), false);
    return 0;
}

ThreadProc CWindowMultiThreadManager::GetThreadFunction(DWORD id) noexcept {
    CSectionLockGuard guard(&functionLock_);
    auto it = functions_.find(id);
    return it == functions_.end() ? nullptr : it->second;
}

void* CWindowMultiThreadManager::GetThreadParam(DWORD id) noexcept {
    CSectionLockGuard guard(&paramLock_);
    auto it = params_.find(id);
    return it == params_.end() ? nullptr : it->second;
}

size_t CWindowMultiThreadManager::GetThreadCount() noexcept {
    CSectionLockGuard guard(&handleLock_);
    return handles_.size();
}

// Called with the handle lock held. Kills the thread when asked, then lets go of its launch record: freed when the
// thread can no longer read it, otherwise left to leak (a few bytes) rather than be read after being freed.
void CWindowMultiThreadManager::ReleaseLocked(DWORD id, ThreadRecord& record, bool terminate) noexcept {
    const bool self = id == GetCurrentThreadId(); // never killed: it would die holding the handle lock
    bool safeToFree = record.launch && IsSignalled(record.launch->taken.get(), self ? 0 : TakenWaitMs);
    if (terminate && !self) {
        TerminateThread(record.handle.get(), 0);
        if (IsSignalled(record.handle.get(), DeathWaitMs))
            safeToFree = true;
    }
    if (!safeToFree)
        record.launch.release();
}

void CWindowMultiThreadManager::RemoveThread(DWORD id, bool terminate) noexcept {
    CSectionLockGuard handleGuard(&handleLock_);
    auto it = handles_.find(id);
    if (it != handles_.end()) {
        ReleaseLocked(id, it->second, terminate);
        handles_.erase(it);
    }
    CSectionLockGuard functionGuard(&functionLock_);
    functions_.erase(id);
    CSectionLockGuard paramGuard(&paramLock_);
    params_.erase(id);
}

void CWindowMultiThreadManager::TerminateAll() noexcept {
    CSectionLockGuard handleGuard(&handleLock_);
    for (auto& entry : handles_)
        ReleaseLocked(entry.first, entry.second, true);
    handles_.clear();
    // The function and parameter entries of the killed threads go too: nobody will read them again.
    CSectionLockGuard functionGuard(&functionLock_);
    functions_.clear();
    CSectionLockGuard paramGuard(&paramLock_);
    params_.clear();
}
