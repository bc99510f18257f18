// The start-up clean-up: what an earlier run that crashed left behind is gone before the main window shows.
#include "tests/engine/EngineTestSupport.h"

#include "engine/LocalConfig.h"
#include "foundation/RegistryUtil.h"
#include "foundation/StringUtil.h"
#include "standins/proxysdk/proxysdk.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void SetProxyEnabled(DWORD enabled) {
    const DWORD type = REG_DWORD;
    ASSERT_TRUE(
        WriteRegistryValue(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", &type, &enabled, sizeof(enabled)));
}

std::wstring ProxyEnabled() {
    const DWORD type = REG_DWORD;
    std::wstring value;
    return ReadRegistryValue(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", &type, &value) ? value : L"<none>";
}

} // namespace

TEST(AccCoreInit, clean_up_after_a_crash_leaves_a_clean_machine) {
    EngineBed bed;
    // What a client that crashed while accelerating leaves: an engine, rules, the VPN with its routes, a proxy.
    ChildProcess engine;
    ASSERT_TRUE(engine.StartWaiting(bed.folder(), L"Torv.exe"));
    const std::string driver = WideToAnsi(bed.File(L"proxy.sys"));
    WriteFileBytes(bed.File(L"proxy.sys"), "driver");
    ASSERT_NE(LoadDriverPair(driver, driver), 0);
    ASSERT_NE(InsertProcessForPot(L"game.exe", 48080), 0);
    ASSERT_NE(CreateVpn("vpn101", "secret", "127.0.0.1", 0), 0);
    bed.network.AddAdapter("Loopback", MIB_IF_TYPE_LOOPBACK, "127.0.0.1", 1);
    bed.network.AddGameAdapter("10.8.0.2", 7);
    bed.network.AddRouteRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 2);
    bed.network.AddRouteRow("198.51.100.0", "255.255.255.0", "10.8.0.2", 7);
    bed.network.AddRouteRow("203.0.113.0", "255.255.255.0", "10.8.0.2", 7);
    SetProxyEnabled(1);

    bed.core().Init();

    DWORD exitCode = 0;
    EXPECT_TRUE(engine.WaitForExit(5000, exitCode)) << "the engine program is ended";
    const StateRecord state = bed.DriverState();
    EXPECT_FALSE(state.Has(StateKey::kRule));
    EXPECT_FALSE(state.Has(StateKey::kVpn));
    const std::vector<MIB_IPFORWARDROW> routes = bed.network.Routes();
    ASSERT_EQ(routes.size(), 1u) << "only the routes through the VPN go";
    EXPECT_EQ(routes[0].dwForwardNextHop, Ip("192.168.1.1"));
    EXPECT_EQ(ProxyEnabled(), L"0");
    EXPECT_EQ(ReadConfigText(L"repair_sys_proxy"), L"1") << "written when absent, and repaired in the same run";
}

TEST(AccCoreInit, proxy_is_repaired_unless_switched_off) {
    struct Case {
        const wchar_t* repair; // nullptr: absent
        const wchar_t* proxyAfter;
        const wchar_t* written;
    };
    // A value that is no number reads as 0, as the profile functions read it: the user's "off" stays off.
    const Case cases[] = {
        {nullptr, L"0", L"1"}, {L"1", L"0", L"1"}, {L"5", L"0", L"5"}, {L"0", L"1", L"0"}, {L"off", L"1", L"off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repair != nullptr ? WideToUtf8(c.repair) : "absent");
        EngineBed bed;
        if (c.repair != nullptr) {
            ASSERT_TRUE(
                ::WritePrivateProfileStringW(L"config", L"repair_sys_proxy", c.repair, LocalConfigPath().c_str()));
        }
        SetProxyEnabled(1);
        bed.core().Init();
        EXPECT_EQ(ProxyEnabled(), c.proxyAfter);
        EXPECT_EQ(ReadConfigText(L"repair_sys_proxy"), c.written);
        // Without a "game" adapter there are no routes to delete, and the connection is deleted anyway.
        EXPECT_TRUE(bed.network.Deleted().empty());
        EXPECT_EQ(bed.DriverCalls(), (CallLogLines{{"DeleteRuleAll"}, {"DeleteVpn"}}));
    }
    SetProxyEnabled(0);
}
