// update.exe, the stand-in updater: logs its command line (the client passes the update offer as its arguments)
// to the file named by VELKARO_UPDATE_LOG and runs until it is ended, or as VELKARO_UPDATE_FAIL says.

#include "standins/common/CallLog.h"
#include "standins/common/StandinProgram.h"

#include <windows.h>

int main() {
    constexpr wchar_t kLogVariable[] = L"VELKARO_UPDATE_LOG";
    const std::string commandLine = CommandLineUtf8();
    AppendCallLog(kLogVariable, {"Start", commandLine, ArgumentsAfterProgramName(commandLine)});
    ApplyScriptedExit(L"VELKARO_UPDATE_FAIL", kLogVariable);
    ::Sleep(INFINITE);
    return 0;
}
