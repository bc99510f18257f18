// openvpn.exe, the stand-in OpenVPN: logs its command line to the file named by VELKARO_OPENVPN_LOG and runs until
// the client's OpenVPN controller signals the exit event, until it is ended, or as VELKARO_OPENVPN_FAIL says.

#include "standins/common/CallLog.h"
#include "standins/common/StandinProgram.h"

#include "foundation/UniqueHandle.h"

#include <windows.h>

namespace {

constexpr wchar_t kLogVariable[] = L"VELKARO_OPENVPN_LOG";
constexpr wchar_t kFailVariable[] = L"VELKARO_OPENVPN_FAIL";
// The event the client's controller signals at exit; whoever comes first creates it (manual reset, not signalled).
constexpr wchar_t kExitEventName[] = L"__openvpngui__Quilla2_exit_event__";

} // namespace

int main() {
    const std::string commandLine = CommandLineUtf8();
    AppendCallLog(kLogVariable, {"Start", commandLine, ArgumentsAfterProgramName(commandLine)});
    ApplyScriptedExit(kFailVariable, kLogVariable);

    const UniqueKernelHandle exitEvent(::CreateEventW(nullptr, TRUE, FALSE, kExitEventName));
    if (!exitEvent) {
        AppendCallLog(kLogVariable, {"NoExitEvent", std::to_string(::GetLastError())});
        ::Sleep(INFINITE);
    }
    ::WaitForSingleObject(exitEvent.get(), INFINITE);
    AppendCallLog(kLogVariable, {"ExitEvent"});
    return 0;
}
