#include "engine/OpenVpnController.h"

#include "foundation/Log.h"
#include "foundation/SystemHelper.h"

#include <deque>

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
        std::deque<DWORD> ids;
        ListProcessIdsByName(kOpenVpnProgram, ids, true);
        for (const DWORD id : ids) {
            const UniqueKernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, id));
            if (process)
                ::TerminateProcess(process.get(), 0);
        }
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
