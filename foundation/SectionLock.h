#pragma once
// The program's mutual-exclusion primitive: one critical section, re-entrant for the thread that holds it.

#include "foundation/LockGuard.h"

#include <windows.h>

class CSectionLock {
public:
    CSectionLock() noexcept;
    ~CSectionLock();
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

    // Waits for the section; each Lock needs its own Unlock.
    void Lock() noexcept;
    void Unlock() noexcept;

private:
    CRITICAL_SECTION section_;
};

// Holds a CSectionLock for one scope (nothing when given null).
using CSectionLockGuard = CLockGuard<CSectionLock>;
