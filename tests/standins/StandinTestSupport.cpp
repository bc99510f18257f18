#include "StandinTestSupport.h"

#include "standins/common/CallLog.h"
#include "standins/common/Socket.h"
#include "standins/common/StandinEnv.h"

#include "standins/proxysdk/proxysdk.h"

#include "foundation/FileUtil.h"
#include "foundation/SystemInfo.h"

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    // Asking with a zero-size buffer returns the size needed, terminator included, so any existing
    // variable gives more than zero, even an empty one.
    hadOld_ = ::GetEnvironmentVariableW(name, nullptr, 0) > 0;
    old_ = GetEnvText(name);
    ::SetEnvironmentVariableW(name, value);
}

// A variable that was absent before is removed again rather than left set to an empty value.
ScopedEnv::~ScopedEnv() {
    ::SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

// Waits up to five seconds after terminating, so the program has ended, not merely been told to
// end, before the handle closes.
ChildProcess::~ChildProcess() {
    if (IsRunning()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

bool ChildProcess::Start(const std::wstring& program, const std::wstring& commandLine) {
    // CreateProcessW may write into the command-line buffer, so it gets a private copy instead of
    // the caller's string.
    std::wstring mutableLine = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // WINE: a program given a hidden console (CREATE_NO_WINDOW) starts the console's conhost itself as it starts,
    // suspended, and resumes it a moment later. A program ended in between (the tests end programs they have just
    // started) leaves that conhost suspended for good, holding the test's output pipe. The programs get no console.
    if (!::CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                          nullptr, &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    // The thread handle is closed at once; only the process handle is kept, for waiting, exit
    // codes and the id.
    process_.reset(info.hProcess);
    return true;
}

bool ChildProcess::StartWaiting(const std::wstring& folder, const std::wstring& name) {
    const std::wstring program = CopyStandin(L"velkaro_sleeper.exe", folder, name);
    return Start(program, L"\"" + program + L"\" 600000");
}

bool ChildProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) {
    // True only if the process ended within the limit and its exit code could be read; with
    // nothing started it is false at once.
    return process_ && ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0 &&
           ::GetExitCodeProcess(process_.get(), &exitCode);
}

bool ChildProcess::IsRunning() const {
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::string ChildProcess::State() const {
    DWORD exitCode = 0;
    if (!process_)
        return "not started";
    if (IsRunning())
        return "running";
    return ::GetExitCodeProcess(process_.get(), &exitCode) ? "exit code " + std::to_string(exitCode)
                                                           : "ended, exit code unreadable";
}

CallLogLines WaitForLogLine(const std::wstring& path, const std::string& name, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    // The deadline is checked after each read, so even a zero timeout reads the log once; reads
    // repeat every 20 ms.
    for (;;) {
        CallLogLines lines = ReadCallLog(path);
        if (!FindLogLine(lines, name).empty() || ::GetTickCount64() >= deadline)
            return lines;
        ::Sleep(20);
    }
}

std::vector<std::string> FindLogLine(const CallLogLines& lines, const std::string& name) {
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == name)
            return line;
    }
    return {};
}

std::array<const char*, 4> DriverSlots(bool sixtyFour, const char* proxy, const char* process) {
    // With sixtyFour true, proxy "p" and process "q" become {null, "p", null, "q"}, which fills
    // the proxy64 and process64 slots; with it false they become {"p", null, "q", null}.
    return sixtyFour ? std::array<const char*, 4>{nullptr, proxy, nullptr, process}
                     : std::array<const char*, 4>{proxy, nullptr, process, nullptr};
}

int LoadDriverPair(const std::string& proxy, const std::string& process) {
    const auto slots = DriverSlots(Is64BitWindows(), proxy.c_str(), process.c_str());
    return InitDriver(slots[0], slots[1], slots[2], slots[3]);
}

int FreeLoopbackPort() {
    // Port zero in the address lets the system choose a free port, and getsockname reads which one
    // it chose. The port is released when the probe closes, which is why it was only free a moment
    // ago. Returns 0 on any failure.
    const WinsockSession winsock;
    UniqueSocket probe(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (!probe || ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

std::wstring CopyStandin(const std::wstring& sourceName, const std::wstring& folder, const std::wstring& newName) {
    const std::wstring target = folder + L"\\" + newName;
    ::CopyFileW((GetModuleDirectory(nullptr) + sourceName).c_str(), target.c_str(), FALSE);
    return target;
}
