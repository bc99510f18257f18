/*
 * Replaces the global operator new so that the thread chosen by ParkAtNextAllocation blocks inside
 * its next allocation, before calling malloc. The three atomics pass that choice to whichever
 * thread allocates next. Both deletes use std::free to match the std::malloc in new.
 */
#include "tests/foundation/AllocationPark.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<DWORD> parkingThread{0};
std::atomic<HANDLE> parkedEvent{nullptr};
std::atomic<HANDLE> releaseEvent{nullptr};

} // namespace

void ParkAtNextAllocation(HANDLE parked, HANDLE release) {
    parkedEvent = parked;
    releaseEvent = release;
    parkingThread = GetCurrentThreadId();
}

void StopParking() {
    parkingThread = 0;
}

void* operator new(std::size_t size) {
    const DWORD park = parkingThread.load();
    if (park != 0 && park == GetCurrentThreadId()) {
        // Parks once: the allocations after a release go on as usual.
        parkingThread = 0;
        SetEvent(parkedEvent.load());
        if (const HANDLE release = releaseEvent.load())
            WaitForSingleObject(release, INFINITE);
        else
            Sleep(INFINITE);
    }
    // A zero-byte request still asks malloc for one byte; a null result throws bad_alloc.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
