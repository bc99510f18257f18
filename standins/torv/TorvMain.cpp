// Torv.exe, the stand-in engine program: decodes the command line the client built, writes "process.ini" into the
// client's application folder when VELKARO_TORV_PROCESS_INI holds a process list, and relays TCP from its local port to
// the line's entrance until it is ended. Every step is logged to the file named by VELKARO_TORV_LOG.

#include "standins/common/CallLog.h"
#include "standins/common/ProxySdkState.h"
#include "standins/common/StandinEnv.h"
#include "standins/common/StandinFiles.h"
#include "standins/common/StandinProgram.h"
#include "standins/torv/EngineProtocol.h"
#include "standins/torv/TcpRelay.h"

#include "foundation/FileUtil.h"
#include "foundation/StringUtil.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kLogVariable[] = L"VELKARO_TORV_LOG";
constexpr wchar_t kFailVariable[] = L"VELKARO_TORV_FAIL";
constexpr wchar_t kProcessIniVariable[] = L"VELKARO_TORV_PROCESS_INI";

// Exit codes of the ways the engine gives up by itself.
constexpr int kExitBadCommandLine = 2;
constexpr int kExitNoWinsock = 3;
constexpr int kExitListenFailed = 4;
constexpr int kExitAcceptFailed = 5;

void Log(const std::vector<std::string>& fields) {
    AppendCallLog(kLogVariable, fields);
}

// The relayed bytes join the driver library's traffic counters, as if the drivers had counted them.
void CountTraffic(unsigned long long sent, unsigned long long received) {
    const std::wstring statePath = ProxySdkStatePath();
    if (statePath.empty())
        return;
    const bool counted = UpdateState(statePath, [&](StateRecord& state) {
        const auto add = [&state](const char* key, unsigned long long bytes) {
            state.Set(key, std::to_string(state.GetNumber(key) + static_cast<long long>(bytes)));
        };
        add(StateKey::kFlowFirst, sent);
        add(StateKey::kFlowSecond, received);
    });
    if (!counted)
        Log({"TrafficNotCounted", std::to_string(sent), std::to_string(received)});
}

// The client's application folder, where it reads "process.ini": the engine program sits in it, or in its "Torv"
// subfolder.
std::wstring ApplicationFolder() {
    std::wstring folder = GetModuleDirectory(nullptr);
    const std::wstring subfolder = L"\\Torv\\";
    if (folder.size() > subfolder.size() &&
        ::_wcsicmp(folder.c_str() + folder.size() - subfolder.size(), subfolder.c_str()) == 0)
        folder.resize(folder.size() - subfolder.size() + 1);
    return folder;
}

void WriteProcessIni() {
    const std::string list = WideToUtf8(GetEnvText(kProcessIniVariable));
    if (list.empty())
        return;
    const std::wstring path = ApplicationFolder() + L"process.ini";
    const bool written = ReplaceFileContent(path, BuildProcessIni(list));
    Log({written ? "ProcessIni" : "ProcessIniFailed", WideToUtf8(path), list});
}

} // namespace

int main() {
    const std::string commandLine = CommandLineUtf8();
    Log({"CommandLine", commandLine});
    EngineLaunch launch;
    std::string error;
    if (!ParseEngineCommandLine(commandLine, launch, error)) {
        Log({"BadCommandLine", error});
        return kExitBadCommandLine;
    }
    std::vector<std::string> start{"Start"};
    start.insert(start.end(), launch.fields.begin(), launch.fields.end());
    Log(start);

    ApplyScriptedExit(kFailVariable, kLogVariable);
    WriteProcessIni();

    const WinsockSession winsock;
    if (winsock.error() != 0) {
        Log({"WinsockFailed", std::to_string(winsock.error())});
        return kExitNoWinsock;
    }
    TcpRelay relay(launch.entranceIp, launch.entrancePort, RelayHooks{CountTraffic, Log});
    int socketError = 0;
    if (!relay.Listen(launch.mainPort, socketError)) {
        Log({"ListenFailed", std::to_string(launch.mainPort), std::to_string(socketError)});
        return kExitListenFailed;
    }
    Log({"Listen", "127.0.0.1", std::to_string(launch.mainPort)});
    if (!relay.Run(socketError)) {
        Log({"AcceptFailed", std::to_string(socketError)});
        return kExitAcceptFailed;
    }
    return 0;
}
