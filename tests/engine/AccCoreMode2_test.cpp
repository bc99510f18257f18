// Mode 2 through the fake network: the VPN connection of the driver library stand-in, the routes of the service's
// route file through the "game" adapter, and what a failed start leaves behind (nothing).
#include "tests/engine/EngineTestSupport.h"

#include "foundation/StringUtil.h"
#include "standins/common/CallLog.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

constexpr char kVpnAddress[] = "10.8.0.2";
constexpr DWORD kVpnIndex = 7;
constexpr char kRouteFile[] = "route\r\n198.51.100.0 mask 255.255.255.0\r\n203.0.113.0 mask 255.255.255.128\r\n";

// A top-level window like the one Windows shows to ask for a new network's location type.
class LocationDialog {
public:
    LocationDialog() {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &LocationDialog::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NativeHWNDHost";
            return ::RegisterClassW(&wc);
        }();
        hwnd_ = ::CreateWindowExW(0, MAKEINTATOM(atom), L"设置网络位置", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    }
    ~LocationDialog() {
        if (::IsWindow(hwnd_))
            ::DestroyWindow(hwnd_);
    }

    // Runs the window's messages for up to timeoutMs; true once it was asked to close.
    bool WaitForClose(DWORD timeoutMs) {
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        while (::GetTickCount64() < deadline) {
            MSG msg;
            while (::PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_CLOSE)
                    return true;
                ::DispatchMessageW(&msg);
            }
            ::Sleep(10);
        }
        return false;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

// A bed signed in with the route file above served by the local service; the network has its own default
// route (the template of the added routes) and, unless told otherwise, the "game" adapter.
struct Mode2Bed : EngineBed {
    explicit Mode2Bed(bool withAdapter = true) {
        devservice::Reset();
        Json::Value files;
        files["route"] = kRouteFile;
        devservice::Post("/files", files);
        network.AddRouteRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 2, 25);
        if (withAdapter)
            network.AddGameAdapter(kVpnAddress, kVpnIndex);
        SignIn();
    }

    void SetRouteFile(const std::string& text) {
        WriteFileBytes(File(L"route.txt"), text);
        ServerConfig config;
        ASSERT_TRUE(data->GetServerConfig(&config));
        config.routePath = File(L"route.txt");
        data->SetServerConfig(config);
    }

    std::wstring Start(AccError* error) {
        int mode = 2;
        int line = 103;
        return core().StartAcceleration(&mode, &line, nullptr, error, nullptr, nullptr);
    }
};

std::vector<std::string> Destinations(const std::vector<MIB_IPFORWARDROW>& rows) {
    std::vector<std::string> texts;
    for (const MIB_IPFORWARDROW& row : rows) {
        in_addr address{};
        address.s_addr = row.dwForwardDest;
        texts.push_back(::inet_ntoa(address));
    }
    return texts;
}

} // namespace

TEST(AccCoreMode2, start_connects_the_vpn_and_routes_the_service_ranges_through_it) {
    Mode2Bed bed;
    bed.os.majorVersion = 10;
    bed.os.minorVersion = 0;
    bed.services.SetRunning("Netman", true);
    bed.services.SetRunning("RasMan", false);
    bed.network.SetInterfaceMetric(5);
    LocationDialog dialog;
    devservice::Post("/log/clear");

    AccError error;
    ASSERT_EQ(bed.Start(&error), L"") << WideToUtf8(error.message);
    EXPECT_TRUE(bed.data->IsAccelerating());
    EXPECT_EQ(bed.data->GetAccelMode(), 2);
    EXPECT_EQ(bed.data->GetAccelLine(), 103);
    EXPECT_TRUE(bed.core().IsRunning());

    EXPECT_EQ(bed.services.Started(), std::vector<std::string>{"RasMan"}) << "only the stopped service is started";
    EXPECT_EQ(bed.DriverCalls("CreateVpn"), (CallLogLines{{"CreateVpn", "vpn103", "Vp103secret", "127.0.0.1", "0"}}));
    const std::vector<MIB_IPFORWARDROW> added = bed.network.Added();
    EXPECT_EQ(Destinations(added), (std::vector<std::string>{"198.51.100.0", "203.0.113.0"}));
    const ULONG masks[] = {Ip("255.255.255.0"), Ip("255.255.255.128")};
    for (size_t i = 0; i < added.size() && i < 2; ++i) {
        EXPECT_EQ(added[i].dwForwardMask, masks[i]);
        EXPECT_EQ(added[i].dwForwardNextHop, Ip(kVpnAddress));
        EXPECT_EQ(added[i].dwForwardIfIndex, kVpnIndex);
        EXPECT_EQ(added[i].dwForwardType, 3u);
        EXPECT_EQ(added[i].dwForwardProto, 3u);
        EXPECT_EQ(added[i].dwForwardMetric1, 5u) << "the interface's own metric";
        EXPECT_EQ(added[i].dwForwardAge, 77u) << "everything else comes from the first route of the table";
    }
    EXPECT_EQ(bed.network.MetricCommands(), std::vector<DWORD>{kVpnIndex});
    EXPECT_TRUE(dialog.WaitForClose(2000)) << "the network-location dialog is closed";
    const Json::Value successUp = WaitForServiceRequest("/Speed/Server/successUp");
    ASSERT_EQ(successUp.size(), 1u);
    EXPECT_EQ(devservice::FormValue(successUp[0], "line_id"), "103");

    const int reason = STOP_REASON_USER;
    bed.core().StopAcceleration(&reason);
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));
    EXPECT_NE(bed.LogText().find(L"模式2监控线程已退出"), std::wstring::npos);
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}

TEST(AccCoreMode2, route_file_variants_decide_which_routes_are_added) {
    struct Case {
        const char* name;
        std::string file;
        bool adapter;
        std::function<void(FakeNetwork&)> script;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"black first: nothing, not even the adapter is needed",
         "black\r\n10.0.0.0 mask 255.0.0.0\r\n",
         false,
         nullptr,
         {}},
        {"no header line", "10.0.0.0 mask 255.0.0.0\r\n", true, nullptr, {"10.0.0.0"}},
        {"empty file", "", true, nullptr, {}},
        {"black in the middle",
         "route\r\n10.0.0.0 mask 255.0.0.0\r\nblack\r\n10.2.0.0 mask 255.255.0.0\r\n",
         true,
         nullptr,
         {"10.0.0.0"}},
        {"a route that exists already is no error",
         "route\r\n10.0.0.0 mask 255.0.0.0\r\n10.2.0.0 mask 255.255.0.0\r\n",
         true,
         [](FakeNetwork& network) { network.SetAddResult("10.0.0.0", 5010); },
         {"10.2.0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode2Bed bed(c.adapter);
        bed.SetRouteFile(c.file);
        if (c.script)
            c.script(bed.network);
        AccError error;
        EXPECT_EQ(bed.Start(&error), L"") << WideToUtf8(error.message);
        EXPECT_EQ(Destinations(bed.network.Added()), c.added);
        EXPECT_TRUE(bed.data->IsAccelerating());
        EXPECT_TRUE(bed.network.MetricCommands().empty()) << "no interface metric below Windows 6.2";
        const int reason = STOP_REASON_USER;
        bed.core().StopAcceleration(&reason);
    }
}

TEST(AccCoreMode2, failure_after_the_connection_undoes_routes_connection_and_dialog_closer) {
    struct Case {
        const char* name;
        bool adapter;
        std::function<void(Mode2Bed&)> script;
        int code;
        const wchar_t* userText;
        const wchar_t* englishStart;
    };
    const Case cases[] = {
        {"no game adapter", false, nullptr, 206, L"专用网络IP获取失败,请尝试使用其他模式",
         L"Private network IP get failed: 206"},
        {"game adapter without address", false, [](Mode2Bed& bed) { bed.network.AddGameAdapter("", kVpnIndex); }, 206,
         L"专用网络IP获取失败,请尝试使用其他模式", L"Private network IP get failed: 206"},
        {"table size unknown", true, [](Mode2Bed& bed) { bed.network.SetReadResult(RouteTableRead::SizeQueryFailed); },
         207, L"无法获取本机路由信息,请尝试使用其他模式", L"Unable to get route info: 207"},
        {"table unreadable", true, [](Mode2Bed& bed) { bed.network.SetReadResult(RouteTableRead::ReadFailed); }, 208,
         L"本机路由获取失败,请尝试使用其他模式", L"Route get failed: 208"},
        {"table empty", true, [](Mode2Bed& bed) { bed.network.ClearRoutes(); }, 209,
         L"本机路由获取为空,请尝试使用其他模式", L"Route get empty: 209"},
        {"second route refused", true, [](Mode2Bed& bed) { bed.network.SetAddResult("203.0.113.0", 87); }, 210,
         L"核心信息导入失败,请尝试使用其他模式", L"Core info import failed: 210,userid=[1001],fileUrl=["},
        {"route line that is no address", true,
         [](Mode2Bed& bed) { bed.SetRouteFile("route\r\n10.0.0.0 mask 255.0.0.0\r\n10.0.0.999 mask 255.0.0.0\r\n"); },
         210, L"核心信息导入失败,请尝试使用其他模式", L"Core info import failed: 210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode2Bed bed(c.adapter);
        if (c.script)
            c.script(bed);
        const std::vector<MIB_IPFORWARDROW> before = bed.network.Routes();
        AccError error;
        EXPECT_EQ(bed.Start(&error), c.userText);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(std::wstring(error.message).rfind(c.englishStart, 0), 0u) << WideToUtf8(error.message);
        EXPECT_FALSE(bed.data->IsAccelerating());
        EXPECT_FALSE(bed.core().IsRunning());
        // The connection was made and is gone again, and so is every route this start added.
        EXPECT_EQ(bed.DriverCalls("CreateVpn").size(), 1u);
        EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));
        EXPECT_EQ(Destinations(bed.network.Routes()), Destinations(before));
        // No dialog closer is left looking.
        LocationDialog dialog;
        EXPECT_FALSE(dialog.WaitForClose(300));
    }
}

TEST(AccCoreMode2, refused_route_is_logged_with_its_line) {
    Mode2Bed bed;
    bed.network.SetAddResult("203.0.113.0", 87);
    AccError error;
    EXPECT_NE(bed.Start(&error), L"");
    EXPECT_NE(bed.LogText().find(L"Error=87,szLine=[203.0.113.0 mask 255.255.255.128\n],dest=[203.0.113.0],"
                                 L"mask=[255.255.255.128],index=7,nexthop=[10.8.0.2]"),
              std::wstring::npos);
    EXPECT_EQ(Destinations(bed.network.Deleted()), std::vector<std::string>{"198.51.100.0"});
}

TEST(AccCoreMode2, failures_before_the_connection_leave_nothing_to_undo) {
    struct Case {
        const char* name;
        std::function<void(Mode2Bed&)> script;
        int code;
        size_t vpnCalls;
        const wchar_t* englishStart;
    };
    const Case cases[] = {
        {"no route file",
         [](Mode2Bed& bed) {
             ServerConfig config;
             ASSERT_TRUE(bed.data->GetServerConfig(&config));
             config.routePath.clear();
             bed.data->SetServerConfig(config);
         },
         204, 0, L"Core info get failed: 204,userid=[1001],fileUrl=[https://"},
        {"route file gone",
         [](Mode2Bed& bed) {
             bed.SetRouteFile("route\r\n");
             ::DeleteFileW(bed.File(L"route.txt").c_str());
         },
         204, 0, L"Core info get failed: 204"},
        {"certificate refused", [](Mode2Bed& bed) { bed.network.SetCertificateResult(ERROR_ACCESS_DENIED); }, 201, 0,
         L"CACert import failed: 201,userid=[1001]"},
        {"connection refused", [](Mode2Bed&) { ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", L"CreateVpn"); },
         205, 1, L"Private network creation failed: 205,userid=[1001],lineip=[127.0.0.1],cpuType=["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode2Bed bed;
        c.script(bed);
        AccError error;
        EXPECT_NE(bed.Start(&error), L"");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(std::wstring(error.message).rfind(c.englishStart, 0), 0u) << WideToUtf8(error.message);
        EXPECT_EQ(bed.DriverCalls("CreateVpn").size(), c.vpnCalls);
        EXPECT_TRUE(bed.network.Added().empty());
        LocationDialog dialog;
        EXPECT_FALSE(dialog.WaitForClose(300)) << "no dialog closer was started";
    }
}

namespace {

// Set by the started callback of the test below: the panel would now show "停止加速".
HANDLE g_shownAsStarted = nullptr;
void ShowStarted() {
    ::SetEvent(g_shownAsStarted);
}

} // namespace

TEST(AccCoreMode2, a_stop_while_the_start_waits_for_the_previous_end_report_ends_the_start) {
    Mode2Bed bed;
    AccError error;
    ASSERT_EQ(bed.Start(&error), L"") << WideToUtf8(error.message);
    ASSERT_EQ(WaitForServiceRequest("/Speed/Server/successUp").size(), 1u);
    // The first run's end report is slow, so the next start's report waits for it.
    devservice::Script("/Speed/Server/endUp", devservice::Reply(R"({"delay_ms": 4000})"));
    const int reason = STOP_REASON_USER;
    bed.core().StopAcceleration(&reason);
    ASSERT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
    const Json::ArrayIndex heartbeats = devservice::Log("/Speed/Server/pingLink").size();

    UniqueKernelHandle shown(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_shownAsStarted = shown.get();
    std::wstring secondText = L"unset";
    std::thread second([&] {
        int mode = 2;
        int line = 103;
        AccError secondError;
        secondText = bed.core().StartAcceleration(&mode, &line, nullptr, &secondError, &ShowStarted, nullptr);
    });
    const bool started = ::WaitForSingleObject(shown.get(), 60000) == WAIT_OBJECT_0;
    const Json::Value pending = devservice::Log("/Speed/Server/endUp");
    bed.core().StopAcceleration(&reason);
    second.join();
    g_shownAsStarted = nullptr;
    ASSERT_TRUE(started);
    ASSERT_TRUE(pending.size() == 1 && pending[0]["reply"].isNull()) << "the stop came after the wait";

    EXPECT_EQ(secondText, L"") << "nothing to tell the user";
    EXPECT_FALSE(bed.core().IsRunning()) << "a monitor for a stopped run";
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_NE(bed.LogText().find(L"不再上报开始"), std::wstring::npos);
    // Both end reports are answered; the stopped run sent neither a start report nor a heartbeat.
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    Json::Value ends = devservice::Log("/Speed/Server/endUp");
    while ((ends.size() < 2 || ends[0]["reply"].isNull() || ends[1]["reply"].isNull()) &&
           ::GetTickCount64() < deadline) {
        ::Sleep(50);
        ends = devservice::Log("/Speed/Server/endUp");
    }
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(devservice::Log("/Speed/Server/successUp").size(), 1u);
    EXPECT_EQ(devservice::Log("/Speed/Server/pingLink").size(), heartbeats);
}
