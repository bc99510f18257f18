/*
 * Stops OpenVPN by briefly signalling the named manual-reset event it waits on. At destruction the
 * event is also closed and every leftover openvpn.exe is ended.
 */
#include "engine/OpenVpnController.h"

#include "foundation/Log.h"
#include "foundation/SystemHelper.h"

namespace {

constexpr wchar_t kExitEventName[] = L"__openvpngui__Quilla2_exit_event__";
constexpr wchar_t kOpenVpnProgram[] = L"openvpn.exe";
constexpr DWORD kExitSignalMs = 100;

} // namespace

OpenVpnController::OpenVpnController() : exitEvent_(::CreateEventW(nullptr, TRUE, FALSE, kExitEventName)) {}

OpenVpnController::~OpenVpnController() {
    try {
        Stop();
        exitEvent_.reset();
        CSystemHelper helper;
        (void)helper.KillProcessesByName(kOpenVpnProgram, true);
    } catch (...) {
        VLOG(L"结束OpenVPN时发生了异常");
    }
}

bool OpenVpnController::Stop() {
    ::SetEvent(exitEvent_.get());
    ::Sleep(kExitSignalMs);
    ::ResetEvent(exitEvent_.get());
    return true;
}
