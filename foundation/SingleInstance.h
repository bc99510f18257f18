#pragma once
// The named semaphore by which a program finds out that another copy of it is already running.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <string>

// Fills attributes with a security descriptor that has a present but null DACL (every user gets full access) and
// a handle that child processes do not inherit. descriptorStorage (SECURITY_DESCRIPTOR_MIN_LENGTH bytes) must outlive
// the attributes. Returns attributes, or null (attributes not filled) when the descriptor cannot be built.
SECURITY_ATTRIBUTES* InitNullDaclSecurityAttributes(SECURITY_ATTRIBUTES* attributes, void* descriptorStorage);

// Created with one count. Testing whether it existed before is not enough to keep one copy running: two copies
// started at the same moment can both create-or-open it before either has anything else to show. Claiming the
// count is atomic: exactly one copy holds it at a time.
class SingleInstanceSemaphore {
public:
    // Creates (or opens) the semaphore with that name, usually in "Global\\" so that every logged-on user shares
    // it, and keeps the creation's error code. Open to all users; default security when that cannot be built.
    void Create(const std::string& name);

    // True when another process had created the semaphore first (creation reported ERROR_ALREADY_EXISTS).
    bool AlreadyExists() const noexcept { return lastError_ == ERROR_ALREADY_EXISTS; }

    // Takes the semaphore's one count without waiting; held until Close. False while another process holds it.
    // Without a semaphore (its creation failed) nothing can be told, and the answer is true.
    [[nodiscard]] bool Claim() noexcept;

    // Gives a claimed count back and closes the handle.
    void Close() noexcept;
    ~SingleInstanceSemaphore() { Close(); }

private:
    DWORD lastError_ = 0;
    UniqueKernelHandle semaphore_;
    bool claimed_ = false;
};
