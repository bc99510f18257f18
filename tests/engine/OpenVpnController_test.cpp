// The OpenVPN controller at the client's exit: its exit event and the end of every "openvpn.exe".
#include "engine/OpenVpnController.h"

#include "foundation/FileUtil.h"
#include "foundation/SystemHelper.h"
#include "standins/common/CallLog.h"
#include "tests/foundation/TestSupport.h"
#include "tests/standins/StandinTestSupport.h"

#include <gtest/gtest.h>

TEST(OpenVpnController, exit_ends_every_openvpn) {
    ScratchFolder folder;
    ScopedEnv log(L"VELKARO_OPENVPN_LOG", folder.File(L"openvpn.log").c_str());
    ChildProcess openVpn;
    ASSERT_TRUE(openVpn.Start(GetModuleDirectory(nullptr) + L"openvpn.exe", L"openvpn.exe --config game.ovpn"));
    ASSERT_FALSE(FindLogLine(WaitForLogLine(folder.File(L"openvpn.log"), "Start"), "Start").empty());
    {
        OpenVpnController controller;
        EXPECT_TRUE(controller.Stop());
        // The exit event was signalled, so this OpenVPN has ended on its own already.
        EXPECT_FALSE(FindLogLine(WaitForLogLine(folder.File(L"openvpn.log"), "ExitEvent"), "ExitEvent").empty());
    }
    DWORD exitCode = 1;
    ASSERT_TRUE(openVpn.WaitForExit(5000, exitCode));

    // Programs that ignore the event are ended by their exact name: "openvpn.exe" goes, "OpenVPN.exe" stays.
    ChildProcess deaf;
    ChildProcess otherName;
    ::CreateDirectoryW(folder.File(L"a").c_str(), nullptr);
    ::CreateDirectoryW(folder.File(L"b").c_str(), nullptr);
    {
        OpenVpnController controller;
        ASSERT_TRUE(deaf.StartWaiting(folder.File(L"a"), L"openvpn.exe"));
        ASSERT_TRUE(otherName.StartWaiting(folder.File(L"b"), L"OpenVPN.exe"));
        ::Sleep(500);
        ASSERT_TRUE(deaf.IsRunning());
    }
    EXPECT_TRUE(deaf.WaitForExit(5000, exitCode));
    EXPECT_EQ(exitCode, 0u) << "terminated with exit code 0";
    EXPECT_TRUE(otherName.IsRunning());
}
