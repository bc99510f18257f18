/*
 * Implements ServiceControl on the Windows service manager: Open connects to the manager, opens
 * the named service and hands both handles to a SystemServiceSession, whose Start and QueryState
 * act on the service handle.
 */
#include "foundation/ServiceControl.h"

#include "foundation/UniqueHandle.h"

#include <winsvc.h>

namespace {

using UniqueServiceHandle = UniqueNullHandle<SC_HANDLE, &::CloseServiceHandle>;

class SystemServiceSession final : public ServiceSession {
public:
    SystemServiceSession(UniqueServiceHandle manager, UniqueServiceHandle service)
        : manager_(std::move(manager)), service_(std::move(service)) {}

    bool Start() override { return ::StartServiceA(service_.get(), 0, nullptr) != FALSE; }

    bool QueryState(DWORD* state) override {
        SERVICE_STATUS status{};
        if (!::QueryServiceStatus(service_.get(), &status))
            return false;
        *state = status.dwCurrentState;
        return true;
    }

private:
    // The manager handle is kept open for as long as the service handle; because it is declared
    // first, it is closed after service_.
    UniqueServiceHandle manager_;
    UniqueServiceHandle service_;
};

class SystemServiceControlImpl final : public ServiceControl {
public:
    std::unique_ptr<ServiceSession> Open(const std::string& serviceName, DWORD access, DWORD* error) override {
        // Connect access is enough for opening a service; the access rights on the service itself
        // come from the caller.
        UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) {
            *error = kNoServiceManager;
            return nullptr;
        }
        UniqueServiceHandle service(::OpenServiceA(manager.get(), serviceName.c_str(), access));
        if (!service) {
            *error = ::GetLastError();
            return nullptr;
        }
        *error = ERROR_SUCCESS;
        return std::make_unique<SystemServiceSession>(std::move(manager), std::move(service));
    }
};

} // namespace

ServiceControl& SystemServiceControl() {
    // One shared instance, built on first use; it keeps no state between calls.
    static SystemServiceControlImpl control;
    return control;
}
