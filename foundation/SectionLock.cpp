/*
 * Ties a critical section's lifetime to the object, and maps Lock and Unlock onto entering and
 * leaving it.
 */
#include "foundation/SectionLock.h"

CSectionLock::CSectionLock() noexcept {
    InitializeCriticalSection(&section_);
}

CSectionLock::~CSectionLock() {
    DeleteCriticalSection(&section_);
}

void CSectionLock::Lock() noexcept {
    EnterCriticalSection(&section_);
}

void CSectionLock::Unlock() noexcept {
    LeaveCriticalSection(&section_);
}
