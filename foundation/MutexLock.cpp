#include "foundation/MutexLock.h"

// Should the system refuse even an unnamed mutex (its handles are exhausted), the lock does nothing rather than
// stop the program at start-up.
CMutexLock::CMutexLock() noexcept : mutex_(CreateMutexW(nullptr, FALSE, nullptr)) {}

void CMutexLock::Lock() noexcept {
    if (mutex_)
        WaitForSingleObject(mutex_.get(), INFINITE); // WAIT_ABANDONED also makes this thread the owner
}

void CMutexLock::Unlock() noexcept {
    if (mutex_)
        ReleaseMutex(mutex_.get());
}
