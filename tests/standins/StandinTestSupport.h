#pragma once
// Helpers of the stand-in tests: environment variables set for one test, child programs that never outlive their
// test, call logs awaited with a time limit, and free loopback ports.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

// Sets an environment variable (null: removes it) and puts the old value back when it goes.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const wchar_t* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
    std::wstring old_;
    bool hadOld_;
};

// A program this test started; terminated when the object goes, if it still runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // CreateProcessW with the program's path and commandLine as its whole command line (no program name added),
    // without a window or a console; false when it cannot start.
    [[nodiscard]] bool Start(const std::wstring& program, const std::wstring& commandLine);
    // Starts a copy of the sleeper staged next to this test program, named name in folder: a process of that name
    // that only waits until it is ended. It takes no port: a port picked free and bound only once the program runs
    // can be taken by another test program in between, which would end the program early.
    [[nodiscard]] bool StartWaiting(const std::wstring& folder, const std::wstring& name);
    // Adopts a process started some other way.
    void Adopt(HANDLE process) { process_.reset(process); }

    // Waits up to timeoutMs for the end; true with its exit code when it ended.
    [[nodiscard]] bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);
    bool IsRunning() const;
    // The process id; 0 when nothing was started.
    DWORD Id() const { return process_ ? ::GetProcessId(process_.get()) : 0; }
    // "running", "exit code N", or "not started".
    std::string State() const;

private:
    UniqueKernelHandle process_;
};

using CallLogLines = std::vector<std::vector<std::string>>;

// Reads the call log until a line whose first field is name appears or timeoutMs pass; the whole log either way.
CallLogLines WaitForLogLine(const std::wstring& path, const std::string& name, DWORD timeoutMs = 10000);
// The first line whose first field is name; empty when there is none.
std::vector<std::string> FindLogLine(const CallLogLines& lines, const std::string& name);

// InitDriver's four driver arguments (proxy32, proxy64, process32, process64): proxy and process in the slots of the
// 64-bit or the 32-bit pair, the other pair null.
std::array<const char*, 4> DriverSlots(bool sixtyFour, const char* proxy, const char* process);
// Loads the driver library's drivers from these files (ANSI paths) in the slots of this Windows's pair, chosen by
// the client's own rule; InitDriver's result.
int LoadDriverPair(const std::string& proxy, const std::string& process);

// A loopback TCP port that was free a moment ago.
int FreeLoopbackPort();

// Copies the stand-in staged next to this test program (sourceName, e.g. "Torv.exe") into folder under newName;
// the tests run their copies under names of their own, so that other test programs running at the same time and
// ending every "Torv.exe" or "openvpn.exe" never meet them. The copy's full path.
std::wstring CopyStandin(const std::wstring& sourceName, const std::wstring& folder, const std::wstring& newName);
