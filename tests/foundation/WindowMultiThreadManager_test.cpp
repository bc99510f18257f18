// The worker-thread registry with real threads: self-removal, termination, failed starts.
#include "foundation/WindowMultiThreadManager.h"

#include "foundation/SectionLock.h"
#include "foundation/UniqueHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <process.h>

#include <stdexcept>
#include <vector>

namespace {

// Every wait on a worker is bounded by this limit, so a hang in the registry shows up as a failed
// check instead of a stuck run.
constexpr DWORD Patience = 10000; // ms; only a broken registry makes a test wait this long

// What a test worker does: signals that it runs (optionally holding a lock of its own), then waits for release.
struct WorkerScript {
    // Manual-reset events stay signalled once set, so a test can wait on running after the worker
    // has moved on, and a release set before the start lets the worker pass through at once.
    UniqueKernelHandle running{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CSectionLock* holdWhileWaiting = nullptr;
    volatile LONG runs = 0;
};

void ScriptedWorker(void* param) {
    auto* script = static_cast<WorkerScript*>(param);
    // runs counts how many times the worker body has executed, and the tests expect exactly once.
    InterlockedIncrement(&script->runs);
    CSectionLockGuard hold(script->holdWhileWaiting);
    // When a lock is given, it is already held by the time running is signalled, so the test knows
    // that worker is blocked while it owns the lock.
    SetEvent(script->running.get());
    WaitForSingleObject(script->release.get(), INFINITE);
}

// Never returns, so only termination by the registry ends it.
void SleepingWorker(void*) {
    for (;;)
        Sleep(1);
}

void ThrowingWorker(void*) {
    throw std::runtime_error("worker failure");
}

UniqueKernelHandle OpenWorker(DWORD id) {
    return UniqueKernelHandle(OpenThread(SYNCHRONIZE, FALSE, id));
}

bool IsGone(HANDLE thread, DWORD waitMs = 0) {
    return WaitForSingleObject(thread, waitMs) == WAIT_OBJECT_0;
}

// Waits until the worker's thread has ended (it may be gone before we can open it) and the registry is empty.
bool WaitUntilEnded(CWindowMultiThreadManager& registry, DWORD id) {
    // OpenThread can fail once the thread has already exited, and then only the registry count is
    // checked. The count is polled in 5 ms steps up to Patience.
    UniqueKernelHandle thread = OpenWorker(id);
    if (thread && !IsGone(thread.get(), Patience))
        return false;
    for (DWORD waited = 0; registry.GetThreadCount() != 0 && waited < Patience; waited += 5)
        Sleep(5);
    return registry.GetThreadCount() == 0;
}

// True when a new worker starts, runs and removes itself: the registry's own locks are free.
bool StillRunsWorkers(CWindowMultiThreadManager& registry) {
    WorkerScript script;
    // Release is set before the start, so the worker runs straight through and then removes
    // itself.
    SetEvent(script.release.get());
    const DWORD id = registry.StartThread(&ScriptedWorker, &script);
    return id != 0 && WaitUntilEnded(registry, id) && script.runs == 1;
}

TEST(thread_registry, a_finished_thread_leaves_no_entry_and_no_handle) {
    CWindowMultiThreadManager registry;
    WorkerScript script;
    DWORD handlesBefore = 0;
    // The handle count taken here is compared with the one taken after the worker ends, to show
    // that nothing is left open.
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);

    const DWORD id = registry.StartThread(&ScriptedWorker, &script);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(IsGone(script.running.get(), Patience));
    // While the worker runs, its id maps to the function and parameter it was started with.
    EXPECT_EQ(registry.GetThreadFunction(id), &ScriptedWorker);
    EXPECT_EQ(registry.GetThreadParam(id), &script);
    EXPECT_EQ(registry.GetThreadCount(), 1u);

    {
        // The test's own handle lives in this scope, so it is closed again before the handle count
        // is taken.
        UniqueKernelHandle thread = OpenWorker(id);
        ASSERT_TRUE(thread);
        SetEvent(script.release.get());
        ASSERT_TRUE(IsGone(thread.get(), Patience));
    }
    // The test expects the entry to be gone as soon as the thread has ended, so the worker removes
    // itself before its thread exits.
    EXPECT_EQ(registry.GetThreadCount(), 0u);
    EXPECT_EQ(registry.GetThreadFunction(id), nullptr);
    EXPECT_EQ(registry.GetThreadParam(id), nullptr);
    EXPECT_EQ(script.runs, 1);

    DWORD handlesAfter = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
    EXPECT_EQ(handlesAfter, handlesBefore) << "the thread handle and the launch record's event are closed";

    registry.RemoveThread(id, true); // already gone: nothing happens
    EXPECT_EQ(registry.GetThreadCount(), 0u);
}

TEST(thread_registry, a_null_function_only_removes_itself) {
    CWindowMultiThreadManager registry;
    int param = 0;
    // A null function still gets a thread, which only removes its own entry.
    const DWORD id = registry.StartThread(nullptr, &param);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitUntilEnded(registry, id));
}

TEST(thread_registry, terminate_all_on_an_empty_registry_does_nothing_and_later_starts_work) {
    CWindowMultiThreadManager registry;
    registry.TerminateAll();
    EXPECT_EQ(registry.GetThreadCount(), 0u);
    EXPECT_TRUE(StillRunsWorkers(registry));
}

TEST(thread_registry, blocked_workers_are_killed_even_one_holding_its_own_lock) {
    CWindowMultiThreadManager registry;
    CSectionLock workerLock;
    WorkerScript scripts[3];
    // Only the middle worker holds a lock while it is blocked, which shows that killing it does
    // not wait on a lock the worker owns.
    scripts[1].holdWhileWaiting = &workerLock;
    std::vector<DWORD> ids;
    std::vector<UniqueKernelHandle> threads;
    for (WorkerScript& script : scripts) {
        ids.push_back(registry.StartThread(&ScriptedWorker, &script));
        ASSERT_NE(ids.back(), 0u);
        threads.push_back(OpenWorker(ids.back()));
        ASSERT_TRUE(threads.back());
        // Each worker is running before the next one starts, so all three are blocked when the
        // killing begins.
        ASSERT_TRUE(IsGone(script.running.get(), Patience));
    }
    // With true, the thread is killed and has ended by the time the call returns.
    registry.RemoveThread(ids[0], true);
    EXPECT_TRUE(IsGone(threads[0].get())) << "dead by the time RemoveThread returns";
    EXPECT_EQ(registry.GetThreadCount(), 2u);

    registry.TerminateAll();
    EXPECT_TRUE(IsGone(threads[1].get()));
    EXPECT_TRUE(IsGone(threads[2].get()));
    EXPECT_EQ(registry.GetThreadCount(), 0u);
    EXPECT_EQ(registry.GetThreadFunction(ids[2]), nullptr);
    // A new worker still starts and removes itself after a lock holder was killed, so the
    // registry's own locks were not left held.
    EXPECT_TRUE(StillRunsWorkers(registry));
}

TEST(thread_registry, workers_killed_in_their_first_instants_leave_the_process_working) {
    CWindowMultiThreadManager registry;
    // Twenty-five rounds kill workers right after they start, among them a null-function worker
    // that may already have ended, to reach threads still in their first instants.
    for (int round = 0; round < 25; ++round) {
        std::vector<UniqueKernelHandle> threads;
        for (ThreadProc fn : {&SleepingWorker, static_cast<ThreadProc>(nullptr), &SleepingWorker}) {
            const DWORD id = registry.StartThread(fn, nullptr);
            ASSERT_NE(id, 0u);
            threads.push_back(OpenWorker(id)); // null when the thread already ended
        }
        registry.TerminateAll();
        for (const UniqueKernelHandle& thread : threads)
            EXPECT_TRUE(!thread || IsGone(thread.get(), Patience));
    }
    EXPECT_EQ(registry.GetThreadCount(), 0u);
    EXPECT_TRUE(StillRunsWorkers(registry));
}

TEST(thread_registry, an_exception_ends_only_the_worker_and_is_logged) {
    ScratchFolder folder;
    TestProgramLog().SetLogFile(folder.File(L"worker.log"), 1024);
    CWindowMultiThreadManager registry;
    const DWORD id = registry.StartThread(&ThrowingWorker, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitUntilEnded(registry, id));
    const std::string log = ReadFileBytes(folder.File(L"worker.log"));
    // The log is read back as UTF-16, two bytes per character; an odd trailing byte is dropped.
    const std::wstring text(reinterpret_cast<const wchar_t*>(log.data()), log.size() / 2);
    EXPECT_NE(text.find(L"ended by an exception"), std::wstring::npos);
    EXPECT_NE(text.find(L"][.\\WindowMultiThreadManager.cpp "), std::wstring::npos)
        << "the entry names the library's source file by its own name";
}

struct SelfStopper {
    CWindowMultiThreadManager* registry;
    volatile LONG survived = 0;
};

void StopAllFromInside(void* param) {
    auto* stopper = static_cast<SelfStopper*>(param);
    // A registered worker stops all the workers; the test expects the calling thread to be
    // skipped, so survived is set and the worker then removes itself.
    stopper->registry->TerminateAll();
    InterlockedExchange(&stopper->survived, 1);
}

TEST(thread_registry, a_worker_stopping_its_own_registry_is_not_killed) {
    CWindowMultiThreadManager registry;
    SelfStopper stopper{&registry};
    const DWORD id = registry.StartThread(&StopAllFromInside, &stopper);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitUntilEnded(registry, id));
    EXPECT_EQ(stopper.survived, 1);
}

// Failed starts, through the thread-creation seam.
volatile LONG failedWorkerRuns = 0;
// Kept as a global because the starter is a plain function pointer and has no context of its own.
HANDLE startedButNotResumable = nullptr;

void CountingWorker(void*) {
    InterlockedIncrement(&failedWorkerRuns);
}

// Acts as a failed thread creation: no handle and no thread.
HANDLE RefuseToStart(unsigned(__stdcall*)(void*), void*, unsigned*) {
    return nullptr;
}

// Creates the thread but hands back a handle that may not resume it.
HANDLE StartWithoutResumeRight(unsigned(__stdcall* entry)(void*), void* arg, unsigned* threadId) {
    // The real suspended thread is kept aside so the test can check afterwards that the registry
    // killed it.
    startedButNotResumable = CWindowMultiThreadManager::StartSuspendedThread(entry, arg, threadId);
    // WINE: a 32-bit thread terminated while Wine is still setting up its host thread can crash the whole process
    // (about one run in ten); Windows has no such window. Give the set-up time before the registry kills it.
    ::Sleep(100);
    HANDLE limited = nullptr;
    // The copy lacks the resume right, so resuming through it fails, while THREAD_TERMINATE and
    // SYNCHRONIZE still let the registry kill the thread and wait for it.
    DuplicateHandle(GetCurrentProcess(), startedButNotResumable, GetCurrentProcess(), &limited,
                    SYNCHRONIZE | THREAD_TERMINATE, FALSE, 0);
    return limited;
}

TEST(thread_registry, a_thread_that_cannot_start_leaves_nothing_registered) {
    struct Case {
        const char* name;
        SuspendedThreadStarter starter;
    } cases[] = {{"creation fails", &RefuseToStart}, {"resume fails", &StartWithoutResumeRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry is built with the test's starter in place of the real thread creation.
        CWindowMultiThreadManager registry(c.starter);
        int param = 0;
        EXPECT_EQ(registry.StartThread(&CountingWorker, &param), 0u);
        EXPECT_EQ(registry.GetThreadCount(), 0u);
        // 0 is the value that signals a failed start, and it maps to no function or parameter.
        EXPECT_EQ(registry.GetThreadFunction(0), nullptr);
        EXPECT_EQ(registry.GetThreadParam(0), nullptr);
        registry.TerminateAll(); // nothing recorded, nothing to kill
    }
    ASSERT_TRUE(startedButNotResumable);
    EXPECT_TRUE(IsGone(startedButNotResumable, Patience)) << "the unresumable thread is killed, not left behind";
    // The test owns the original handle and closes it here.
    CloseHandle(startedButNotResumable);
    // The worker function never ran in either case.
    EXPECT_EQ(failedWorkerRuns, 0);
}

} // namespace
