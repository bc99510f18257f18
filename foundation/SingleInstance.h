#pragma once
// The named semaphore by which a program finds out that another copy of it is already running.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <string>

// Fills attributes with a security descriptor that has a present but null DACL (every user gets full access) and
// an inheritable handle. descriptorStorage (SECURITY_DESCRIPTOR_MIN_LENGTH bytes) must outlive the attributes.
// Returns attributes, or null (attributes not filled) when the descriptor cannot be built.
SECURITY_ATTRIBUTES* InitNullDaclSecurityAttributes(SECURITY_ATTRIBUTES* attributes, void* descriptorStorage);

// Only created, tested and closed: never waited on or released.
class SingleInstanceSemaphore {
public:
    // Creates (or opens) the semaphore with that name, usually in "Global\\" so that every logged-on user shares
    // it, and keeps the creation's error code. Open to all users; default security when that cannot be built.
    void Create(const std::string& name);

    // True when another process had created the semaphore first (creation reported ERROR_ALREADY_EXISTS).
    bool AlreadyExists() const noexcept { return lastError_ == ERROR_ALREADY_EXISTS; }

    void Close() noexcept { semaphore_.reset(); }

private:
    DWORD lastError_ = 0;
    UniqueKernelHandle semaphore_;
};
