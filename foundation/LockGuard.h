#pragma once
// Holds a lock for the length of one scope.

// Lockable is any of the program's locks with Lock() and Unlock(). A null pointer makes the guard do nothing,
// which lets callers guard optionally shared data with one code path.
template <typename Lockable> class CLockGuard {
public:
    explicit CLockGuard(Lockable* lock) noexcept : lock_(lock) {
        if (lock_)
            lock_->Lock();
    }
    ~CLockGuard() {
        if (lock_)
            lock_->Unlock();
    }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    Lockable* lock_;
};
