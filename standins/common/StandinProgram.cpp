#include "standins/common/StandinProgram.h"

#include "standins/common/CallLog.h"
#include "standins/common/StandinEnv.h"

#include "foundation/StringUtil.h"

#include <windows.h>

#include <thread>

namespace {

[[noreturn]] void ExitLogged(const wchar_t* logVariable, UINT code) {
    AppendCallLog(logVariable, {"Exit", std::to_string(code)});
    ::ExitProcess(code);
}

} // namespace

std::string CommandLineUtf8() {
    return WideToUtf8(::GetCommandLineW());
}

std::string ArgumentsAfterProgramName(const std::string& commandLine) {
    size_t position = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t closing = commandLine.find('"', 1);
        // An unclosed quote takes the whole line as the program name, leaving no arguments.
        position = closing == std::string::npos ? commandLine.size() : closing + 1;
    } else {
        position = commandLine.find_first_of(" \t");
        if (position == std::string::npos)
            position = commandLine.size();
    }
    // For "C:\x.exe  -v" both the name and the blanks after it are skipped, giving "-v".
    const size_t arguments = commandLine.find_first_not_of(" \t", position);
    return arguments == std::string::npos ? std::string() : commandLine.substr(arguments);
}

void ApplyScriptedExit(const wchar_t* failVariable, const wchar_t* logVariable) {
    const std::string script = WideToUtf8(GetEnvText(failVariable));
    ScriptedExit scripted;
    if (!ParseScriptedExit(script, scripted)) {
        AppendCallLog(logVariable, {"BadFailScript", script});
        ExitLogged(logVariable, 2);
    }
    switch (scripted.kind) {
    case ScriptedExit::Kind::Never:
        break;
    case ScriptedExit::Kind::Now:
        // ExitLogged never returns, so this case does not fall into the next one.
        ExitLogged(logVariable, scripted.exitCode);
    case ScriptedExit::Kind::After:
        // The thread keeps the logVariable pointer, so that pointer must point to storage that
        // lives until the process ends.
        std::thread([scripted, logVariable]() noexcept {
            ::Sleep(scripted.delayMs);
            ExitLogged(logVariable, scripted.exitCode);
        }).detach();
        break;
    }
}
