// The client program at its exit: whatever way it ends, OpenVPN is told to exit and every "openvpn.exe" is ended.
#include "foundation/FileUtil.h"
#include "standins/common/CallLog.h"
#include "tests/foundation/TestSupport.h"
#include "tests/standins/StandinTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

struct ProcessWindows {
    DWORD processId;
    int closed;
};

// Asks every visible top-level window of the process to close; a stdcall callback, as 32-bit Windows requires.
BOOL CALLBACK CloseProcessWindow(HWND window, LPARAM data) {
    auto* windows = reinterpret_cast<ProcessWindows*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == windows->processId && ::IsWindowVisible(window)) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        ++windows->closed;
    }
    return TRUE;
}

} // namespace

// A client whose skin archive is missing tells the user and ends: even that short life ends OpenVPN.
TEST(ClientExit, client_program_ends_openvpn_when_it_exits) {
    ScratchFolder folder;
    ScopedEnv log(L"VELKARO_OPENVPN_LOG", folder.File(L"openvpn.log").c_str());
    const std::wstring client = folder.File(L"Velkaro.exe");
    ASSERT_TRUE(
        ::CopyFileW((GetModuleDirectory(nullptr) + L"..\\..\\client\\Velkaro.exe").c_str(), client.c_str(), FALSE));

    // One OpenVPN that waits for the exit event, one that ignores it, and a program of another name that stays.
    ChildProcess openVpn;
    ASSERT_TRUE(openVpn.Start(GetModuleDirectory(nullptr) + L"openvpn.exe", L"openvpn.exe --config game.ovpn"));
    ASSERT_FALSE(FindLogLine(WaitForLogLine(folder.File(L"openvpn.log"), "Start"), "Start").empty());
    ChildProcess deaf;
    ChildProcess otherName;
    ASSERT_TRUE(::CreateDirectoryW(folder.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(folder.File(L"b").c_str(), nullptr));
    ASSERT_TRUE(deaf.StartWaiting(folder.File(L"a"), L"openvpn.exe"));
    ASSERT_TRUE(otherName.StartWaiting(folder.File(L"b"), L"OpenVPN.exe"));

    std::wstring commandLine = L"Velkaro.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(client.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
    ::CloseHandle(info.hThread);
    ChildProcess velkaro;
    velkaro.Adopt(info.hProcess);
    DWORD exitCode = 1;
    ProcessWindows windows{info.dwProcessId, 0};
    for (int tries = 0; tries < 200 && !velkaro.WaitForExit(100, exitCode); ++tries)
        ::EnumWindows(CloseProcessWindow, reinterpret_cast<LPARAM>(&windows));
    ASSERT_FALSE(velkaro.IsRunning());
    EXPECT_GT(windows.closed, 0) << "the user was told about the missing skin";

    EXPECT_FALSE(FindLogLine(WaitForLogLine(folder.File(L"openvpn.log"), "ExitEvent"), "ExitEvent").empty());
    EXPECT_TRUE(openVpn.WaitForExit(5000, exitCode));
    EXPECT_TRUE(deaf.WaitForExit(5000, exitCode));
    EXPECT_TRUE(otherName.IsRunning());
}
