// The real IP Helper calls and Windows facts, once each: what Wine answers is enough to run them, not to judge the
// route logic (that runs on the fake network).
#include "engine/NetworkApi.h"
#include "engine/OsFacts.h"

#include <gtest/gtest.h>

TEST(NetworkApi, system_calls_answer) {
    NetworkApi& api = SystemNetworkApi();
    std::deque<IP_ADAPTER_INFO> adapters;
    api.ReadAdapters(&adapters);
    std::vector<MIB_IPFORWARDROW> rows;
    const RouteTableRead read = api.ReadRoutes(&rows);
    EXPECT_NE(read, RouteTableRead::ReadFailed);
    if (read != RouteTableRead::Ok) {
        EXPECT_TRUE(rows.empty());
    }

    // A documentation range through loopback; WINE: accepted and ignored.
    MIB_IPFORWARDROW route{};
    route.dwForwardDest = inet_addr("198.51.100.0");
    route.dwForwardMask = inet_addr("255.255.255.0");
    route.dwForwardNextHop = inet_addr("127.0.0.1");
    route.dwForwardIfIndex = 1;
    route.dwForwardType = MIB_IPROUTE_TYPE_DIRECT;
    route.dwForwardProto = MIB_IPPROTO_NETMGMT;
    const DWORD added = api.AddRoute(route);
    if (added == NO_ERROR) {
        EXPECT_EQ(api.DeleteRoute(route), static_cast<DWORD>(NO_ERROR));
    }

    // GetIpInterfaceEntry is looked up at run time: its absence (WINE) is an answer, not a failure to load.
    const bool exported = ::GetProcAddress(::GetModuleHandleW(L"iphlpapi.dll"), "GetIpInterfaceEntry") != nullptr;
    ULONG metric = 0;
    if (!exported) {
        EXPECT_FALSE(api.GetInterfaceMetric(1, &metric));
    }

    const ULONGLONG before = ::GetTickCount64();
    api.SetInterfaceMetricToOne(1);
    EXPECT_LE(::GetTickCount64() - before, 11000u);
}

TEST(NetworkApi, system_facts_answer) {
    OsFacts& os = SystemOsFacts();
    int major = 0;
    int minor = 0;
    os.GetVersion(&major, &minor);
    EXPECT_GE(major, 5);
    EXPECT_EQ(os.IsWin8OrLater(), major > 6 || (major == 6 && minor >= 2));
    // A 64-bit process runs on 64-bit Windows, like a 32-bit one under WoW64.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(os.Is64BitWindows());
    }
    const std::wstring windows = os.WindowsDirectory();
    EXPECT_FALSE(windows.empty());
    EXPECT_NE(windows.back(), L'\\');
}
