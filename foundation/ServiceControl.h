#pragma once
// The service-manager calls that CSystemHelper makes, behind a seam: Wine answers them only for services
// registered in its prefix, so the logic above them is tested with fakes.

#include <windows.h>

#include <memory>
#include <string>

// One opened service; closing it closes its handles.
class ServiceSession {
public:
    virtual ~ServiceSession() = default;
    // StartService without arguments.
    virtual bool Start() = 0;
    // QueryServiceStatus: the current state (SERVICE_RUNNING, SERVICE_START_PENDING, ...).
    [[nodiscard]] virtual bool QueryState(DWORD* state) = 0;
};

class ServiceControl {
public:
    // The error reported when the service manager itself cannot be opened.
    static constexpr DWORD kNoServiceManager = 0xFFFFFFFFu;

    virtual ~ServiceControl() = default;
    // Opens the named service with the given access; null with *error set (the open's Windows error, or
    // kNoServiceManager) when it cannot.
    virtual std::unique_ptr<ServiceSession> Open(const std::string& serviceName, DWORD access, DWORD* error) = 0;
};

// The local machine's service manager.
ServiceControl& SystemServiceControl();
