#include "tests/foundation/AllocationPark.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<DWORD> parkingThread{0};
std::atomic<HANDLE> parkedEvent{nullptr};

} // namespace

void ParkAtNextAllocation(HANDLE parked) {
    parkedEvent = parked;
    parkingThread = GetCurrentThreadId();
}

void StopParking() {
    parkingThread = 0;
}

void* operator new(std::size_t size) {
    const DWORD park = parkingThread.load();
    if (park != 0 && park == GetCurrentThreadId()) {
        SetEvent(parkedEvent.load());
        Sleep(INFINITE);
    }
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
