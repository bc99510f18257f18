#include "foundation/SingleInstance.h"

SECURITY_ATTRIBUTES* InitNullDaclSecurityAttributes(SECURITY_ATTRIBUTES* attributes, void* descriptorStorage) {
    if (!attributes || !descriptorStorage)
        return nullptr;
    auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(descriptorStorage);
    if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION))
        return nullptr;
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, nullptr, FALSE))
        return nullptr;
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->lpSecurityDescriptor = descriptor;
    // A child process (the engine, OpenVPN, a command) must not keep the object, and with it a count its parent
    // took, alive after the parent has gone.
    attributes->bInheritHandle = FALSE;
    return attributes;
}

void SingleInstanceSemaphore::Create(const std::string& name) {
    alignas(void*) unsigned char descriptor[SECURITY_DESCRIPTOR_MIN_LENGTH];
    SECURITY_ATTRIBUTES attributes{};
    SECURITY_ATTRIBUTES* security = InitNullDaclSecurityAttributes(&attributes, descriptor);
    HANDLE semaphore = CreateSemaphoreA(security, 1, 1, name.c_str());
    lastError_ = GetLastError(); // before the old handle, if any, is closed
    Close();
    semaphore_.reset(semaphore);
}

bool SingleInstanceSemaphore::Claim() noexcept {
    if (!semaphore_)
        return true;
    if (!claimed_)
        claimed_ = WaitForSingleObject(semaphore_.get(), 0) == WAIT_OBJECT_0;
    return claimed_;
}

void SingleInstanceSemaphore::Close() noexcept {
    // The count goes back for the next copy even while other handles keep the object alive.
    if (claimed_ && semaphore_)
        ReleaseSemaphore(semaphore_.get(), 1, nullptr);
    claimed_ = false;
    semaphore_.reset();
}
