// The lock and its scoped guard.
#include "foundation/SectionLock.h"

#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <process.h>

namespace {

unsigned __stdcall LockOnce(void* arg) {
    // Blocks in the guard's constructor until the lock is free, and releases it when the thread
    // returns.
    CSectionLockGuard guard(static_cast<CSectionLock*>(arg));
    return 0;
}

TEST(section_lock, guard_holds_for_its_scope_and_the_holder_may_lock_again) {
    CSectionLock lock;
    // Declared outside the block so the waiter can still be waited on after the guards close.
    UniqueKernelHandle waiter;
    {
        CSectionLockGuard outer(&lock);
        CSectionLockGuard inner(&lock); // re-entry by the holder
        waiter.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, LockOnce, &lock, 0, nullptr)));
        EXPECT_EQ(WaitForSingleObject(waiter.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT)) << "others are kept out";
    }
    EXPECT_EQ(WaitForSingleObject(waiter.get(), 10000), WAIT_OBJECT_0) << "both guards released";
}

TEST(section_lock, a_guard_without_lock_does_nothing) {
    // Constructing and destroying a guard on a null lock must not fail.
    CSectionLockGuard nothing(nullptr);
    SUCCEED();
}

} // namespace
