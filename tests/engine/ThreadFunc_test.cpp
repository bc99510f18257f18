// The worker procedures run on a window's thread registry against the local service and queue exactly one call,
// with the right two words, on the fake window of their kind.
#include "tests/engine/EngineTestSupport.h"

#include "engine/LocalConfig.h"
#include "engine/ThreadFunc.h"
#include "foundation/StringUtil.h"
#include "foundation/WindowMultiThreadManager.h"
#include "service/ApiHosts.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The state object, API client and core of an engine bed as the workers' objects, and the three fake windows.
class WorkerBed : public EngineBed {
public:
    // Resets the dev service first, so no script from an earlier bed stays in place, and only then
    // hands the bed's state object, network and core to the workers.
    WorkerBed() {
        devservice::Reset();
        SetWorkerServices({&*data, &net, &core()});
    }
    // Ends any thread still registered before clearing the worker services, so no worker keeps
    // running against the services of a bed being destroyed.
    ~WorkerBed() {
        registry.TerminateAll();
        SetWorkerServices({});
    }

    // Runs worker on a thread of the registry and waits until it ended.
    void Run(ThreadProc worker, void* param = nullptr) {
        // A zero return from StartThread is a failure. Run then polls every 10 ms, for up to 30
        // seconds, until the registry counts no thread.
        ASSERT_NE(registry.StartThread(worker, param), 0u);
        const ULONGLONG deadline = ::GetTickCount64() + 30000;
        while (registry.GetThreadCount() > 0 && ::GetTickCount64() < deadline)
            ::Sleep(10);
        // A worker still running at the deadline fails here; the destructor's TerminateAll then
        // ends it.
        ASSERT_EQ(registry.GetThreadCount(), 0u) << "the worker did not end";
    }

    // Makes host 1 the base URL and the host at kBackupHostIndex the backup, with index 1. It is
    // for the case that never signs in.
    void UseHost1() { data->SetApiHosts(ApiHostUrl(1), ApiHostUrl(kBackupHostIndex), 1); }

    // Each fake window collects the calls that workers queue on it. A case reads them with Pump on
    // the test thread.
    FakeMainWindow main;
    FakeSignInWindow signIn;
    FakeLineWindow lines;
    CWindowMultiThreadManager registry;
};

// Builds on the heap the parameter that the register and login workers receive. The cases pass
// manual 1 for a typed login and 0 for an automatic one.
AccountRequest* Account(int manual, const char* user, const char* password) {
    return new AccountRequest{manual, user, password};
}

} // namespace

// Each case scripts one service path to fail. StartupThread must then queue exactly one
// OnStartupFailed on the main window, whose second word tells the reason: 1 when the index call
// fails, 2 when the version check is refused, 3 with the update info as text when a newer client
// is offered, and 4 when the configuration is refused.
TEST(ThreadFunc, startup_reports_each_outcome_once_with_its_reason) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"all hosts silent",
         [] {
             devservice::Script("/Speed/Index/index", devservice::Reply(R"({"status": 502, "body": "", "count": -1})"));
         },
         {"OnStartupFailed(0,1)"}},
        {"version check refused",
         [] { devservice::Script("/Speed/Config/checkVersion", devservice::Reply(R"({"code": 10003})")); },
         {"OnStartupFailed(0,2)"}},
        {"newer client offered",
         [] {
             devservice::Script("/Speed/Config/checkVersion",
                                devservice::Reply(R"({"payload": {"update_info": "2.0"}})"));
         },
         {"OnStartupFailed(T,3) {\"update_info\":\"2.0\"}"}},
        {"configuration refused",
         [] { devservice::Script("/Speed/Config/getConfig", devservice::Reply(R"({"code": 10003})")); },
         {"OnStartupFailed(0,4)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bed for each case, so neither scripts nor queued calls carry over between cases.
        WorkerBed bed;
        c.script();
        bed.Run(&StartupThread);
        EXPECT_EQ(DescribeCalls(bed.main.Pump()), c.calls);
    }
}

// With no script, startup queues SetServerTime and then OnStartupSucceeded. The first word of
// SetServerTime must be a clock in seconds above 1600000000.
TEST(ThreadFunc, startup_hands_the_service_clock_to_the_window_thread_then_succeeds) {
    WorkerBed bed;
    bed.Run(&StartupThread);
    const std::vector<QueuedCall> calls = bed.main.Pump();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "SetServerTime");
    EXPECT_GT(calls[0].a, 1600000000u);
    // The window starts its clock timer in SetServerTime: that has to happen on the window's own thread.
    EXPECT_EQ(bed.main.serverTimeThread, ::GetCurrentThreadId());
    // A successful startup also stores the server configuration, including a non-empty route path.
    EXPECT_EQ(DescribeCall(calls[1]), "OnStartupSucceeded(0,0)");
    ServerConfig config;
    EXPECT_TRUE(bed.data->GetServerConfig(&config));
    EXPECT_FALSE(config.routePath.empty());
}

TEST(ThreadFunc, startup_chooses_the_api_host_from_api_index) {
    struct Case {
        const char* name;
        int apiIndex; // -1: absent
        const char* failingHost;
        const char* base;
        int index;
        const wchar_t* written;
    };
    // ApiIndex absent or 0 gives host 1. Indexes 2 and 3 pick those hosts but write 1 back, so the
    // next start goes to host 1 again. 7 is used as host 1 and stays written as 7. When host 1
    // fails, host 2 is chosen.
    const Case cases[] = {
        {"absent: host 1", -1, nullptr, "https://api1.velkaro.example", 1, L"1"},
        {"0: host 1", 0, nullptr, "https://api1.velkaro.example", 1, L"1"},
        {"2: host 2, then back to 1 next time", 2, nullptr, "https://api2.velkaro.example", 2, L"1"},
        {"3: the backup host is both", 3, nullptr, "https://192.0.2.10:8446/", 3, L"1"},
        {"7 counts as 1 and stays", 7, nullptr, "https://api1.velkaro.example", 1, L"7"},
        {"host 1 silent: no backup host yet, so host 2 is next", 1, "api1.velkaro.example",
         "https://api2.velkaro.example", 2, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerBed bed;
        // With no host chosen, StartupThread has to pick one from ApiIndex itself.
        bed.data->SetApiHosts(nullptr, nullptr, 0); // nothing chosen yet, as at a real start-up
        if (c.apiIndex != -1) {
            ASSERT_TRUE(WriteLocalConfigInt(L"ApiIndex", c.apiIndex));
        }
        if (c.failingHost != nullptr)
            devservice::Script("/Speed/Index/index", devservice::Reply(R"({"status": 502, "body": ""})"),
                               c.failingHost);
        bed.Run(&StartupThread);
        // Takes only the last call, since SetServerTime comes before it.
        EXPECT_EQ(DescribeCalls(bed.main.Pump()).back(), "OnStartupSucceeded(0,0)");
        EXPECT_EQ(bed.data->GetApiBaseUrl(), c.base);
        // The backup base is the same in every case, whatever index was chosen.
        EXPECT_EQ(bed.data->GetBackupBaseUrl(), "https://192.0.2.10:8446/");
        EXPECT_EQ(bed.data->GetApiHostIndex(), c.index);
        EXPECT_EQ(ReadConfigText(L"ApiIndex"), c.written);
        // The log must name the index of the host in use, in the program's own wording.
        EXPECT_NE(bed.LogText().find(L"当前使用第" + std::to_wstring(c.index) + L"服务器"), std::wstring::npos);
    }
}

// Each worker must queue exactly one call on the sign-in window and none on the main window. A
// refusal scripts code 10006 with a message, and the failure call carries that message as its
// text. Only the user-info failure also puts the code in its first word.
TEST(ThreadFunc, sign_in_window_workers_queue_their_outcome) {
    struct Case {
        const char* name;
        std::function<void()> script;
        ThreadProc worker;
        std::function<void*()> param;
        std::vector<std::string> calls;
    };
    const auto refuse = [](const char* path) {
        // Returns a script rather than running it, so the refusal is set up only after the bed has
        // signed in.
        return [path] { devservice::Script(path, devservice::Reply(R"({"code": 10006, "message": "拒绝"})")); };
    };
    const auto none = [] {};
    const Case cases[] = {
        {"register",
         none,
         &RegisterThread,
         [] { return Account(0, "newcomer", "newpass1"); },
         {"OnLoginSucceeded(0,0)"}},
        {"register refused",
         refuse("/Speed/User/register"),
         &RegisterThread,
         [] { return Account(0, "newcomer", "newpass1"); },
         {"OnRegisterFailed(0,T) 拒绝"}},
        {"manual login", none, &LoginThread, [] { return Account(1, "demo", "demo123"); }, {"OnLoginSucceeded(0,0)"}},
        {"manual login refused",
         none,
         &LoginThread,
         [] { return Account(1, "demo", "wrong-password"); },
         {"OnLoginFailed(0,T) 账号或密码错误"}},
        {"automatic login refused: no text",
         none,
         &LoginThread,
         [] { return Account(0, "demo", "wrong-password"); },
         {"OnAutoLoginUnavailable(0,0)"}},
        {"user info", none, &GetUserThread, [] { return nullptr; }, {"OnUserInfoLoaded(0,0)"}},
        {"user info refused",
         refuse("/Speed/User/getUser"),
         &GetUserThread,
         [] { return nullptr; },
         {"OnUserInfoFailed(10006,T) 拒绝"}},
        {"password", none, &SetPasswordThread, [] { return new std::wstring(L"demo456"); }, {"OnPasswordChanged(0,0)"}},
        {"password refused",
         refuse("/Speed/User/setPassword"),
         &SetPasswordThread,
         [] { return new std::wstring(L"demo456"); },
         {"OnPasswordChangeFailed(0,T) 拒绝"}},
        {"recharge",
         none,
         &PayCardThread,
         [] { return new std::wstring(L"VK-DEMO-DAY-0001"); },
         {"OnRechargeSucceeded(0,0)"}},
        {"recharge refused",
         refuse("/Speed/Recharge/payCard"),
         &PayCardThread,
         [] { return new std::wstring(L"VK-DEMO-DAY-0001"); },
         {"OnRechargeFailed(0,T) 拒绝"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerBed bed;
        bed.SignIn();
        c.script();
        // The param lambda builds a fresh heap object on every run.
        bed.Run(c.worker, c.param());
        EXPECT_EQ(DescribeCalls(bed.signIn.Pump()), c.calls);
        EXPECT_TRUE(bed.main.Pump().empty());
    }
}

// Workers of the main window queue on it, the lines worker on the line window, and none of them on
// the sign-in window.
TEST(ThreadFunc, main_and_line_window_workers_queue_their_outcome) {
    struct Case {
        const char* name;
        std::function<void(WorkerBed&)> script;
        ThreadProc worker;
        std::vector<std::string> mainCalls;
        std::vector<std::string> lineCalls;
    };
    const auto none = [](WorkerBed&) {};
    // A heartbeat belongs to a running acceleration: its line and mode are in the state object, and its run opens
    // with the start report.
    const auto accelerating = [](WorkerBed& bed) {
        bed.data->SetAccelState(2, true, 103);
        ASSERT_TRUE(bed.net.SuccessUp(103));
    };
    const Case cases[] = {
        {"remaining time", none, &GetServerTimeThread, {"OnRemainingTimeLoaded(0,0)"}, {}},
        {"remaining time: token expired",
         [](WorkerBed&) {
             devservice::Script("/Speed/User/getServerTime",
                                devservice::Reply(R"({"code": 10012, "message": "令牌已过期"})"));
         },
         &GetServerTimeThread,
         {"OnRemainingTimeFailed(10012,T) 令牌已过期"},
         {}},
        {"token extension reports nothing", none, &ExtendTokenThread, {}, {}},
        {"heartbeat", accelerating, &PingLinkThread, {"OnPingLinkSucceeded(0,0)"}, {}},
        {"heartbeat outside a run: nothing sent, nothing told", none, &PingLinkThread, {}, {}},
        {"heartbeat: line closed",
         [&](WorkerBed& bed) {
             accelerating(bed);
             devservice::Script("/Speed/Server/pingLink", devservice::Reply(R"({"code": 10015, "message": "关闭"})"));
         },
         &PingLinkThread,
         {"OnPingLinkFailed(10015,T) 关闭"},
         {}},
        {"lines", none, &GetLinesThread, {}, {"OnLinesLoaded(0,0)"}},
        {"lines refused",
         [](WorkerBed&) {
             devservice::Script("/Speed/Server/getLines", devservice::Reply(R"({"code": 10011, "message": "请登录"})"));
         },
         &GetLinesThread,
         {},
         {"OnLinesFailed(0,T) 请登录"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerBed bed;
        // Every case signs in first, so a refusal comes from the script and not from a missing
        // sign-in.
        bed.SignIn();
        c.script(bed);
        bed.Run(c.worker);
        EXPECT_EQ(DescribeCalls(bed.main.Pump()), c.mainCalls);
        EXPECT_EQ(DescribeCalls(bed.lines.Pump()), c.lineCalls);
        EXPECT_TRUE(bed.signIn.Pump().empty());
    }
}

// Builds the bed by hand because WorkerBed creates a FakeLineWindow. With no line window
// registered, GetLinesThread must still end and queue nothing, yet keep the loaded list.
TEST(ThreadFunc, line_worker_without_a_line_window_queues_nothing) {
    devservice::Reset();
    EngineBed bed;
    SetWorkerServices({&*bed.data, &bed.net, &bed.core()});
    bed.SignIn();
    ASSERT_EQ(LineWindowTarget::Instance(), nullptr);
    CWindowMultiThreadManager registry;
    ASSERT_NE(registry.StartThread(&GetLinesThread, nullptr), 0u);
    // The same wait as Run: up to 3000 polls of 10 ms.
    for (int i = 0; i < 3000 && registry.GetThreadCount() > 0; ++i)
        ::Sleep(10);
    EXPECT_EQ(registry.GetThreadCount(), 0u);
    EXPECT_FALSE(bed.data->GetLineList().empty()) << "the list is still loaded for the next line window";
    // Cleared by hand, since no WorkerBed destructor runs here.
    SetWorkerServices({});
}

// Each case must end the start with one failure call, carrying a code and text. It must also send
// one error report with error type 10001 and the expected code, or no report when reportedCode is
// null. Busy engine ports, for example, report 103 while the window gets 0.
TEST(ThreadFunc, start_worker_reports_failures_to_the_window_and_the_service) {
    struct Case {
        const char* name;
        std::function<void(WorkerBed&)> setUp;
        std::string call;
        const char* reportedCode; // the error report's code; nullptr: none is sent
    };
    const Case cases[] = {
        {"not signed in", [](WorkerBed& bed) { bed.UseHost1(); }, "OnAccelerationFailed(0) 当前尚未登录，无法加速",
         "0"},
        {"token in its grace period: the window acts on 10012",
         [](WorkerBed& bed) {
             bed.SignIn();
             devservice::Script("/Speed/Server/getLineInfo",
                                devservice::Reply(R"({"code": 10012, "message": "令牌已过期"})"));
         },
         "OnAccelerationFailed(10012) 令牌已过期", "10012"},
        {"engine ports busy: the report has 103, the window 0",
         [](WorkerBed& bed) {
             bed.SignIn();
             bed.netstat.busyPorts = {48080, 47070, 46060};
         },
         "OnAccelerationFailed(0) 引擎可用端口被全部占用,请重启电脑", "103"},
        {"line details unreadable: no report without a code, and no error page for the user",
         [](WorkerBed& bed) {
             bed.SignIn();
             devservice::Script("/Speed/Server/getLineInfo", devservice::Reply(R"({"body": "<html>busy</html>"})"));
         },
         "OnAccelerationFailed(0) 接口访问失败", nullptr},
        {"line details refused without a message: still a failure",
         [](WorkerBed& bed) {
             bed.SignIn();
             devservice::Script("/Speed/Server/getLineInfo", devservice::Reply(R"({"code": 10009, "message": ""})"));
         },
         "OnAccelerationFailed(0) 接口访问失败", "10009"},
        {"a mode the core does not know: a failure, not a silent success",
         [](WorkerBed& bed) {
             bed.SignIn();
             devservice::Script("/Speed/Server/getLineInfo",
                                devservice::Reply(R"({"payload": {"dedicated_id": "1", "entrance_id": "1",
                                    "export_id": "1", "port": "18601", "entrance_ip": "127.0.0.1",
                                    "username": "u", "password": "p"}})"));
             bed.data->SetSelectedMode(3);
         },
         "OnAccelerationFailed(0) 引擎启动失败", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerBed bed;
        bed.data->SetSelectedMode(1);
        bed.data->SetSelectedLine(101);
        c.setUp(bed);
        // Clears the service log after setUp, so only the reports of this run are counted.
        devservice::Post("/log/clear");
        bed.Run(&StartAccelerationThread);
        const std::vector<QueuedCall> calls = bed.main.Pump();
        ASSERT_EQ(calls.size(), 1u);
        // Built by hand to show the name, the first word and the text. The second word is left
        // out.
        EXPECT_EQ(calls[0].name + "(" + std::to_string(calls[0].a) + ") " + WideToUtf8(calls[0].text), c.call);
        const Json::Value reports = devservice::Log("/Speed/Server/errorLog");
        if (c.reportedCode == nullptr) {
            EXPECT_EQ(reports.size(), 0u);
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(devservice::FormValue(reports[0], "error_code"), c.reportedCode);
            EXPECT_EQ(devservice::FormValue(reports[0], "error_type"), "10001");
        }
    }
}

TEST(ThreadFunc, start_and_stop_workers_run_a_whole_acceleration) {
    WorkerBed bed;
    // A default route row and a game adapter give mode 2 a gateway and an adapter to build routes
    // with.
    bed.network.AddRouteRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 2);
    bed.network.AddGameAdapter("10.8.0.2", 7);
    bed.SignIn();
    bed.data->SetSelectedMode(2);
    bed.data->SetSelectedLine(103);
    bed.Run(&StartAccelerationThread);
    EXPECT_EQ(DescribeCalls(bed.main.Pump()), std::vector<std::string>{"OnAccelerationStarted(0,0)"});
    EXPECT_TRUE(bed.data->IsAccelerating());
    EXPECT_EQ(devservice::Log("/Speed/Server/errorLog").size(), 0u) << "a start that succeeded reports no error";

    bed.data->SetStopReason(STOP_REASON_PING_TIMEOUT);
    // Sets the stop reason before stopping and passes 1 as the parameter. The stop call must then
    // carry 1 as its first word.
    bed.Run(&StopAccelerationThread, reinterpret_cast<void*>(uintptr_t{1}));
    // Pump returns the started call again here, so the record keeps calls across pumps.
    EXPECT_EQ(DescribeCalls(bed.main.Pump()),
              (std::vector<std::string>{"OnAccelerationStarted(0,0)", "OnAccelerationStopped(1,0)"}));
    EXPECT_FALSE(bed.data->IsAccelerating());
    // Waits for the service to receive exactly one endUp request.
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}
