// Mode 2 through the fake network: the VPN connection of the driver library stand-in, the routes of the service's
// route file through the "game" adapter, and what a failed start leaves behind (nothing).
#include "tests/engine/EngineTestSupport.h"

#include "foundation/StringUtil.h"
#include "standins/common/CallLog.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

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

constexpr char kStartReport[] = "/Speed/Server/successUp";
constexpr char kEndReport[] = "/Speed/Server/endUp";
constexpr char kBackupHost[] = "192.0.2.10"; // where a failed attempt is sent again

// One start or end report on the wire: its first attempt and, when that failed, the resend to the backup host.
struct WireReport {
    std::string path;
    std::vector<Json::Value> attempts;

    bool IsEnd() const { return path == kEndReport; }
    double SentAt() const { return attempts.front()["time"].asDouble(); }
    // Answered, or failed on its last attempt (the client gives up after the resend): the client has nothing more
    // to wait for. The service logs a reply (or the closing of the connection) before the client sees it.
    bool Over() const {
        const Json::Value& last = attempts.back()["reply"];
        return !last.isNull() && (last["scripted"].asString() != "close" || attempts.size() > 1);
    }
    double OverAt() const { return attempts.back()["reply"]["time"].asDouble(); }
};

std::string HostName(const Json::Value& entry) {
    const std::string host = entry["host"].asString();
    return host.substr(0, host.find(':'));
}

// The start and end reports in the order the service received them.
std::vector<WireReport> WireReports() {
    std::vector<WireReport> reports;
    for (const Json::Value& entry : devservice::Log()) {
        const std::string path = entry["path"].asString();
        if (path != kStartReport && path != kEndReport)
            continue;
        // A resend carries the very form of its first attempt (its "ts" too).
        const auto resent = std::find_if(reports.rbegin(), reports.rend(), [&](const WireReport& r) {
            return r.path == path && r.attempts.size() == 1 && r.attempts[0]["body"] == entry["body"];
        });
        if (HostName(entry) == kBackupHost && resent != reports.rend())
            resent->attempts.push_back(entry);
        else
            reports.push_back(WireReport{path, {entry}});
    }
    return reports;
}

// The reports once every end report is over, or as they are after two minutes.
std::vector<WireReport> WireReportsOnceEndsAreOver(size_t ends) {
    const ULONGLONG deadline = ::GetTickCount64() + 120000;
    for (;;) {
        std::vector<WireReport> reports = WireReports();
        const auto over =
            std::count_if(reports.begin(), reports.end(), [](const WireReport& r) { return r.IsEnd() && r.Over(); });
        const auto all = std::count_if(reports.begin(), reports.end(), [](const WireReport& r) { return r.IsEnd(); });
        if ((over == all && static_cast<size_t>(all) >= ends) || ::GetTickCount64() >= deadline)
            return reports;
        ::Sleep(100);
    }
}

// One line per report, times in seconds from the first report: "endUp sent 0.051, answered 8.355 (code 10001), 1
// attempt(s)".
std::string DescribeWire(const std::vector<WireReport>& reports) {
    std::string text;
    const double origin = reports.empty() ? 0 : reports.front().SentAt();
    for (const WireReport& report : reports) {
        const Json::Value& reply = report.attempts.back()["reply"];
        const std::string outcome = reply.isNull()                            ? "no answer yet"
                                    : reply["scripted"].asString() == "close" ? "closed unanswered"
                                                                              : "answered";
        char line[160];
        std::snprintf(line, sizeof line, "%s sent %.3f, %s %.3f (code %s), %d attempt(s)\n",
                      report.path.substr(report.path.rfind('/') + 1).c_str(), report.SentAt() - origin, outcome.c_str(),
                      reply.isNull() ? 0.0 : reply["time"].asDouble() - origin,
                      reply["code"].isIntegral() ? std::to_string(reply["code"].asInt()).c_str() : "none",
                      static_cast<int>(report.attempts.size()));
        text += line;
    }
    return text;
}

// The runs on the wire follow one another: an end report only for a run whose start report went out before it,
// and a start report only once the end report of the last run is over (answered or given up).
void ExpectRunsInOrder(const std::vector<WireReport>& reports) {
    const std::string wire = DescribeWire(reports);
    bool open = false;
    const WireReport* lastEnd = nullptr;
    for (const WireReport& report : reports) {
        if (report.IsEnd()) {
            EXPECT_TRUE(open) << "an end report of a run whose start report never went out\n" << wire;
            open = false;
            lastEnd = &report;
            continue;
        }
        EXPECT_FALSE(open) << "a start report while the last run had not ended\n" << wire;
        if (lastEnd != nullptr) {
            EXPECT_TRUE(lastEnd->Over() && report.SentAt() >= lastEnd->OverAt())
                << "a start report before the last run's end report was answered or given up\n"
                << wire;
        }
        open = true;
    }
}

} // namespace

// Start, stop with the end report held, start again and stop while that start waits for the held report, start a
// third time: the stopped start reports neither its start nor its end, and the third one reports its start only
// once the first run's end report is over, whether that report is answered late or never.
TEST(AccCoreMode2, a_start_stopped_while_it_waits_for_the_last_end_report_reports_nothing_and_runs_stay_in_order) {
    struct Case {
        const char* name;
        std::function<void()> holdEndReports;
    };
    const Case cases[] = {
        {"end report held once", [] { devservice::Script(kEndReport, devservice::Reply(R"({"delay_ms": 8000})")); }},
        {"every end report held",
         [] { devservice::Script(kEndReport, devservice::Reply(R"({"delay_ms": 8000, "count": -1})")); }},
        {"every end report held and never answered",
         [] {
             devservice::Script(kEndReport, devservice::Reply(R"({"delay_ms": 8000, "close": true, "count": -1})"),
                                "api1.velkaro.example");
             devservice::Script(kEndReport, devservice::Reply(R"({"delay_ms": 500, "close": true, "count": -1})"),
                                kBackupHost);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode2Bed bed;
        AccError error;
        ASSERT_EQ(bed.Start(&error), L"") << WideToUtf8(error.message);
        c.holdEndReports();
        const int reason = STOP_REASON_USER;
        bed.core().StopAcceleration(&reason);
        ASSERT_EQ(WaitForServiceRequest(kEndReport).size(), 1u);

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
        bed.core().StopAcceleration(&reason);
        const Json::Value atStop = devservice::Log(kEndReport);
        second.join();
        g_shownAsStarted = nullptr;
        ASSERT_TRUE(started);
        ASSERT_TRUE(!atStop.empty() && atStop[0]["reply"].isNull()) << "the stop came after the wait";
        EXPECT_EQ(secondText, L"") << "nothing to tell the user";
        EXPECT_FALSE(bed.core().IsRunning()) << "a monitor for a stopped run";
        EXPECT_FALSE(bed.data->IsAccelerating());
        EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));

        // The client can start again: this start waits for the first run's end report to be over.
        AccError third;
        ASSERT_EQ(bed.Start(&third), L"") << WideToUtf8(third.message);
        EXPECT_TRUE(bed.core().IsRunning());
        EXPECT_TRUE(bed.data->IsAccelerating());
        bed.core().StopAcceleration(&reason);

        const std::vector<WireReport> reports = WireReportsOnceEndsAreOver(2);
        std::printf("%s:\n%s", c.name, DescribeWire(reports).c_str());
        ExpectRunsInOrder(reports);
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const WireReport& r) { return !r.IsEnd(); }), 2)
            << DescribeWire(reports);
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const WireReport& r) { return r.IsEnd(); }), 2)
            << DescribeWire(reports);
    }
}
