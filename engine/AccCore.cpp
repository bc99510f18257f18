#include "engine/AccCore.h"

#include "engine/LocalConfig.h"
#include "foundation/AppDirectory.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "foundation/SystemSettings.h"
#include "service/Globals.h"
#include "standins/proxysdk/proxysdk.h"

#include <ctime>
#include <memory>

namespace {

constexpr DWORD kReportPollMs = 50;

} // namespace

AccCoreContext SystemAccCoreContext() {
    return AccCoreContext{TheDataManager(),       TheNetManager(),       SystemOsFacts(), SystemNetworkApi(),
                          SystemServiceControl(), SystemCommandRunner(), SystemClock(),   AccCoreTiming{}};
}

AccCore& TheAccCore() {
    static AccCore core(SystemAccCoreContext());
    return core;
}

void AccCore::StartOutcome::Fail(int failCode, const std::wstring& user, const std::wstring& english) {
    failed = true;
    code = failCode;
    userText = user;
    englishText = english;
}

AccCore::AccCore(const AccCoreContext& context)
    : context_(context), threadsEnd_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

AccCore::~AccCore() {
    EndOwnThreads();
}

void AccCore::Init() {
    const int repair = ReadLocalConfigInt(L"repair_sys_proxy", -1);
    if (repair == -1)
        (void)WriteLocalConfigInt(L"repair_sys_proxy", 1);
    if (repair != 0)
        ResetSystemProxy();
    KillEngineProcesses();
    RemoveVpnRoutes();
}

void AccCore::KillEngineProcesses() {
    CSystemHelper helper(context_.services, context_.clock);
    (void)helper.KillProcessesByName(kEngineProgram, true);
    DeleteRuleAll();
}

void AccCore::RemoveVpnRoutes() {
    try {
        GameAdapter adapter;
        if (FindGameAdapter(&adapter) && !adapter.address.empty()) {
            const ULONG nextHop = ::inet_addr(adapter.address.c_str());
            std::vector<MIB_IPFORWARDROW> rows;
            if (nextHop != 0 && nextHop != INADDR_NONE && context_.network.ReadRoutes(&rows) == RouteTableRead::Ok) {
                for (const MIB_IPFORWARDROW& row : rows) {
                    if (row.dwForwardNextHop == nextHop)
                        (void)context_.network.DeleteRoute(row);
                }
            }
        }
    } catch (...) {
        VLOG(L"清除专用网络路由时发生了异常");
    }
    DeleteVpn();
}

bool AccCore::FindGameAdapter(GameAdapter* out) {
    std::deque<IP_ADAPTER_INFO> adapters;
    context_.network.ReadAdapters(&adapters);
    for (const IP_ADAPTER_INFO& adapter : adapters) {
        const std::string description(adapter.Description, ::strnlen(adapter.Description, sizeof adapter.Description));
        if (adapter.Type != MIB_IF_TYPE_PPP || description != "game")
            continue;
        const char* text = adapter.IpAddressList.IpAddress.String;
        out->address.assign(text, ::strnlen(text, sizeof adapter.IpAddressList.IpAddress.String));
        // An adapter still without an address lists it as 0.0.0.0.
        if (out->address == "0.0.0.0")
            out->address.clear();
        out->index = adapter.Index;
        return true;
    }
    return false;
}

std::wstring AccCore::UserIdText() {
    return Utf8ToWide(context_.data.GetUserIdUtf8());
}

std::wstring AccCore::StartAcceleration(int* mode, int* lineId, const int* /*serverTime*/, AccError* error,
                                        AccelStartedCallback started, AccelNotifyCallback notify) {
    StartOutcome out;
    if (context_.data.GetUserId() < 1)
        out.Fail(0, L"当前尚未登录，无法加速", L"Not logged in: 0");

    if (!out.failed && *lineId < 1) {
        int code = 0;
        std::wstring ignored;
        (void)context_.net.GetLines(&code, &ignored);
        const std::deque<LineItem> lines = context_.data.GetLineList();
        if (!lines.empty()) {
            *lineId = lines.front().lineId;
            *mode = lines.front().mode;
        }
    }

    LineInfo line;
    // A failed request always leaves a text for the user (the API client gives one where the service did not).
    if (!out.failed && !context_.net.GetLineInfo(&out.code, &out.userText, *lineId, *mode, &line)) {
        out.failed = true;
        out.englishText = L"GameCore Interface access failed";
    }

    if (!out.failed) {
        // Without a configuration (server id 0) the mode runs with none: no ACL file, no processes, no routes.
        ServerConfig config;
        (void)context_.data.GetServerConfig(&config);
        if (*mode == 1)
            StartMode1(config, line, *lineId, started, notify, &out);
        else if (*mode == 2)
            StartMode2(config, line, *lineId, started, notify, &out);
        else
            out.Fail(-1, L"引擎启动失败", L"Unknown acceleration mode: " + std::to_wstring(*mode));
        const std::wstring dlDomain = AppDirectory() + L"dldomain.txt";
        if (FileExists(dlDomain.c_str()))
            ::DeleteFileW(dlDomain.c_str());
    }

    if (!out.failed)
        return std::wstring();
    error->type = AccError::kTypeStartFailed;
    error->code = out.code;
    error->SetMessage(out.englishText.empty() ? out.userText : out.englishText);
    return out.userText;
}

void AccCore::RepairProxyAfterStart() {
    if (ReadLocalConfigInt(L"repair_sys_proxy", 0) != 0)
        ResetSystemProxy();
}

bool AccCore::FinishStart(int mode, int lineId, AccelStartedCallback started) {
    context_.data.SetAccelState(mode, true, lineId);
    if (started != nullptr)
        started();
    VLOG(mode == 1 ? L"模式一加速成功" : L"模式二加速成功");
    RepairProxyAfterStart();
    // The user sees the acceleration running from here on and may stop it while the report still waits for the
    // previous run's end report to be answered or given up: the stop's signal ends that wait, and as the start
    // report has not gone out, the stop reports no end.
    if (context_.net.SuccessUp(lineId, threadsEnd_.get()))
        return true;
    VLOG(L"加速已被停止，不再上报开始");
    return false;
}

void AccCore::StartMonitor(int mode, AccelNotifyCallback notify) {
    // A stop signals under the same lock: either the monitor runs before it (and the stop ends it) or it sees the
    // signal and none starts.
    CSectionLockGuard guard(&runLock_);
    if (PauseOrEnd(0))
        return;
    notify_ = notify;
    running_ = true;
    StartCoreThread(mode == 1 ? &mode1Monitor_ : &mode2Monitor_, mode == 1 ? &Mode1Monitor : &OnModel2Check, false);
}

void AccCore::StartEndReport(int reason) {
    // No heartbeat of the run goes out after this, and the end report waits for those on the way. A run whose
    // start report never went out (stopped while it waited for the last run's end report) has no end to report:
    // the service never opened it, and an end report would close another run there.
    const unsigned run = context_.net.EndHeartbeats();
    if (run == 0) {
        VLOG(L"本次加速未上报开始，不上报结束");
        return;
    }
    EndUpRequest request;
    const int64_t start = context_.data.GetAccelStartTime();
    request.speedTime = start == 0 ? 0 : static_cast<int64_t>(std::time(nullptr)) - start;
    int64_t first = 0;
    int64_t second = 0;
    request.traffic = context_.data.GetTrafficKB(&first, &second);
    request.lineId = context_.data.GetAccelLine();
    request.stopReason = reason;
    request.run = run;
    auto job = std::make_unique<ReportJob<EndUpRequest>>(ReportJob<EndUpRequest>{&context_.net, request});
    if (StartThread(&EndUpThread, job.get()) != 0) {
        job.release(); // the report owns it now
    } else {
        VLOG(L"结束上报线程启动失败");
        context_.net.AbandonEndUp(run); // the next run would wait for it in vain
    }
}

void AccCore::EndUpThread(void* job) noexcept {
    try {
        const std::unique_ptr<ReportJob<EndUpRequest>> owned(static_cast<ReportJob<EndUpRequest>*>(job));
        const EndUpRequest request = owned->payload;
        const int speedTime = static_cast<int>(request.speedTime);
        const int traffic = static_cast<int>(request.traffic);
        (void)owned->net->EndUp(request.lineId, request.stopReason, speedTime, traffic, request.run);
    } catch (...) {
        VLOG(L"结束上报发生了异常");
    }
}

void AccCore::SignMd5LogThread(void* job) noexcept {
    try {
        const std::unique_ptr<ReportJob<std::string>> owned(static_cast<ReportJob<std::string>*>(job));
        int code = 0;
        std::wstring error;
        (void)owned->net->SignMd5Log(owned->payload, &code, &error);
    } catch (...) {
        VLOG(L"进程列表上报发生了异常");
    }
}

void AccCore::EndRunForStop(int reason) {
    CSectionLockGuard guard(&runLock_);
    // Before the run's end: a start still on its way (its report waiting, its monitor not started) sees it first.
    SignalThreadsToEnd(true);
    if (context_.data.IsAccelerating())
        StartEndReport(reason);
    running_ = false;
}

bool AccCore::ClaimLostRun() {
    CSectionLockGuard guard(&runLock_);
    if (!running_)
        return false;
    running_ = false;
    if (context_.data.IsAccelerating()) {
        StartEndReport(STOP_REASON_USER);
        context_.data.SetAccelState(0, false, 0);
    }
    return true;
}

void AccCore::NotifyLost(const wchar_t* text) {
    bool flag = true;
    if (const AccelNotifyCallback notify = notify_.load())
        notify(&flag, text);
}

void AccCore::StopAcceleration(const int* reason) noexcept {
    try {
        // The monitor lines follow the mode that runs, whether or not its monitor is still there.
        const bool accelerating = context_.data.IsAccelerating();
        const int mode = context_.data.GetAccelMode();
        const bool mode1Lines = accelerating && mode != 2;
        const bool mode2Lines = accelerating && mode != 1;
        EndRunForStop(reason != nullptr ? *reason : STOP_REASON_USER);
        EndCoreThread(&mode1Monitor_, mode1Lines ? L"等待模式1监控线程退出" : nullptr,
                      mode1Lines ? L"模式1监控线程已退出" : nullptr);
        EndCoreThread(&dialogCloser_, nullptr, nullptr);
        EndCoreThread(&mode2Monitor_, mode2Lines ? L"等待模式2监控线程退出" : nullptr,
                      mode2Lines ? L"模式2监控线程已退出" : nullptr);
        RemoveWatchers();
        // A start running beside this stop records its watcher under the same lock.
        CSectionLockGuard guard(&watcherLock_);
        KillEngineProcesses();
        DeleteVpn();
        context_.data.SetAccelState(0, false, 0);
    } catch (...) {
        VLOG(L"发生了异常");
    }
}

void AccCore::Shutdown() {
    if (context_.data.IsAccelerating()) {
        const int reason = STOP_REASON_USER;
        StopAcceleration(&reason);
        (void)context_.data.RestoreTimeZone();
    }
    EndOwnThreads();
}

void AccCore::EndOwnThreads() noexcept {
    TerminateMonitors();
    RemoveWatchers();
    // The end report of a final stop would otherwise be cut off and leave the service's session open; and a report
    // killed inside the HTTP library may leave a lock of the process held.
    for (DWORD waited = 0; GetThreadCount() > 0 && waited < context_.timing.reportGraceMs; waited += kReportPollMs)
        ::Sleep(kReportPollMs);
    TerminateAll();
}
