#include "foundation/MutexLock.h"

// Should the system refuse even an unnamed mutex, the lock does nothing rather than stopping the program:
// its users (the log) then lose only the ordering of their writes.
CMutexLock::CMutexLock() noexcept : mutex_(CreateMutexW(nullptr, FALSE, nullptr)) {}

void CMutexLock::Lock() noexcept {
    if (mutex_)
        WaitForSingleObject(mutex_.get(), INFINITE); // WAIT_ABANDONED also makes this thread the owner
}

void CMutexLock::Unlock() noexcept {
    if (mutex_)
        ReleaseMutex(mutex_.get());
}
