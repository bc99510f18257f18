#pragma once
// A re-entrant lock that outlives the death of the thread holding it.

#include "foundation/LockGuard.h"
#include "foundation/UniqueHandle.h"

// Workers are stopped with TerminateThread, which runs no clean-up: a worker killed while it holds a critical
// section leaves it held for ever, and the next thread that asks for it (often the one that did the killing)
// hangs. A kernel mutex is handed on as "abandoned" instead, so locks that workers and the windows that kill them
// both take (the log's, a window's call queue) use this one. It is slower than a critical section, which is why the
// rest of the program keeps CSectionLock.
class CMutexLock {
public:
    CMutexLock() noexcept;
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    // Waits for the lock; a lock left behind by a dead holder is taken over as if it had been released.
    void Lock() noexcept;
    void Unlock() noexcept;

private:
    UniqueKernelHandle mutex_;
};

using CMutexLockGuard = CLockGuard<CMutexLock>;
