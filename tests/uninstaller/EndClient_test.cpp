// Ending the client before its files go: a client that is asked runs its own shut-down; one that does not end in
// time is ended by force; what a client leaves behind goes through the driver library of the installation folder.
#include "uninstaller/EndClient.h"

#include "tests/uninstaller/Sleepers.h"
#include "tests/uninstaller/UninstallerFixture.h"
#include "uninstaller/UninstallerUtil.h"

#include <gtest/gtest.h>

namespace {

// Waits up to timeoutMs for the fake client's main window.
bool ClientWindowShows(DWORD timeoutMs = 15000) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (FindWindowW(L"CMainWnd", L"Korvessa") != nullptr)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace

TEST_F(UninstallEntryTest, a_client_asked_to_quit_runs_its_own_shut_down_before_anything_is_forced) {
    const std::wstring marker = scratch.File(L"shut-down-ran");
    Sleepers clients(scratch.File(L"procs"));
    const size_t client = clients.Start(kClientProgramName, L"velkaro_fake_client.exe", L"\"" + marker + L"\" obey");
    ASSERT_TRUE(ClientWindowShows());
    EXPECT_TRUE(EndClient(20000)) << "the client ended by itself";
    EXPECT_FALSE(clients.Running(client, 5000));
    EXPECT_TRUE(FileExists(marker)) << "its own shut-down ran: it was asked, not killed";
    EXPECT_TRUE(EndClient(20000)) << "no client: nothing to do";
}

TEST_F(UninstallEntryTest, a_client_that_does_not_quit_in_time_is_ended_by_force) {
    const std::wstring marker = scratch.File(L"shut-down-ran");
    Sleepers clients(scratch.File(L"procs"));
    const size_t client = clients.Start(kClientProgramName, L"velkaro_fake_client.exe", L"\"" + marker + L"\" ignore");
    const size_t windowless = clients.Start(kClientProgramName);
    ASSERT_TRUE(ClientWindowShows());
    EXPECT_FALSE(EndClient(1500));
    EXPECT_FALSE(clients.Running(client, 5000));
    EXPECT_FALSE(clients.Running(windowless, 5000));
    EXPECT_FALSE(FileExists(marker));
}

TEST_F(UninstallEntryTest, leftovers_go_through_the_installation_folders_driver_library_only) {
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install));
    const std::wstring library = GetModuleDirectory(nullptr) + L"..\\..\\standins\\proxysdk.dll";
    ASSERT_TRUE(CopyFileW(library.c_str(), (install + L"proxysdk.dll").c_str(), FALSE));
    const std::wstring calls = scratch.File(L"proxysdk.log");
    SetEnvironmentVariableW(L"VELKARO_PROXYSDK_LOG", calls.c_str());
    Sleepers processes(scratch.File(L"procs"));
    const size_t engine = processes.Start(L"Torv.exe");
    const size_t openVpn = processes.Start(L"openvpn.exe");

    // Without the client's files the folder is not the client's: its library is not run.
    ClearClientLeftovers(install);
    EXPECT_FALSE(processes.Running(engine, 5000));
    EXPECT_FALSE(processes.Running(openVpn, 5000));
    EXPECT_EQ("", ReadFileBytes(calls));

    WriteFileBytes(install + kClientProgramName, "x");
    // What the library's calls return means nothing settled: the log tells the values, whatever they are.
    const std::wstring ownLog = scratch.File(L"log2.log");
    TestProgramLog().SetLogFile(ownLog, 1024);
    SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", L"DeleteRuleAll");
    ClearClientLeftovers(install);
    SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", nullptr);
    const std::string bytes = ReadFileBytes(ownLog);
    TestProgramLog().SetLogFile(L"", 1024);
    const std::wstring told(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    for (const wchar_t* line : {L"清除转发规则返回0", L"删除VPN连接返回1"})
        EXPECT_NE(std::wstring::npos, told.find(line)) << testing::PrintToString(std::wstring(line));
    EXPECT_EQ(std::wstring::npos, told.find(L"失败")) << "no verdict on a value whose meaning is not known";
    const std::string log = ReadFileBytes(calls);
    EXPECT_NE(std::string::npos, log.find("DeleteRuleAll")) << log;
    EXPECT_NE(std::string::npos, log.find("DeleteVpn")) << log;
    EXPECT_TRUE(DeleteFileW((install + L"proxysdk.dll").c_str())) << "the library is unloaded again";
    SetEnvironmentVariableW(L"VELKARO_PROXYSDK_LOG", nullptr);
}
