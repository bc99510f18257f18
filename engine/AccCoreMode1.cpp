// Mode 1: the kernel drivers, the engine program and the redirection of the game processes.
#include "engine/AccCore.h"

#include "engine/EngineCommandLine.h"
#include "engine/LocalConfig.h"
#include "foundation/AppDirectory.h"
#include "foundation/DriverResource.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/NetUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "standins/proxysdk/proxysdk.h"

#include <memory>
#include <vector>

namespace {

// The engine's port pairs by index 1 to 3: main port, second port.
constexpr int kEnginePorts[3][2] = {{48080, 58080}, {47070, 57070}, {46060, 56060}};

// The proxy driver only the chosen folder holds: copied always, and over proxy64.sys when that does not load.
const wchar_t* VersionProxyDriver(bool win8OrLater) {
    return win8OrLater ? L"\\proxy64_win8.sys" : L"\\proxy64_old.sys";
}

} // namespace

// Each check fails through out->Fail with its own code and returns at once, so a failure before
// LaunchEngine starts no engine. The end signal is reset first so that the threads this run starts
// do not see an earlier stop.
void AccCore::StartMode1(const ServerConfig& config, const LineInfo& line, int lineId, AccelStartedCallback started,
                         AccelNotifyCallback notify, StartOutcome* out) {
    SignalThreadsToEnd(false);
    const std::wstring userId = UserIdText();
    // The check is on by default from Vista on, since an absent tdx_check reads as 1; any other
    // stored value skips it.
    if (!context_.os.IsBelowVista() && ReadLocalConfigInt(L"tdx_check", 1) == 1) {
        CSystemHelper helper(context_.services, context_.clock);
        const int state = helper.GetServiceState("tdx");
        if (state != 1) {
            VLOG(L"tdx_status=%d", state);
            out->Fail(101, L"系统Tdx驱动缺失，请先使用其他加速模式", L"Tdx driver missing: 101");
            return;
        }
    }
    if (!PrepareDriver()) {
        out->Fail(110, L"引擎初始化失败", L"Engine initialization failed: 110");
        return;
    }
    if (context_.os.IsVistaOrWin7())
        (void)PreDriverCheck();
    // The driver library is asked even after PrepareDriver succeeded, and a 0 answer fails with
    // 102.
    if (DriverIsRun() == 0) {
        out->Fail(102, L"引擎启动失败", L"Engine start failure: 102");
        return;
    }
    int mainPort = 0;
    int secondPort = 0;
    if (!PickEnginePorts(&mainPort, &secondPort, true)) {
        out->Fail(103, L"引擎可用端口被全部占用,请重启电脑", L"Engine port is occupied: 103,userid=[" + userId + L"]");
        return;
    }
    if (!CheckAclFile(config, out))
        return;
    if (line.port == 1) {
        out->Fail(108, L"模式1端口号错误,请尝试使用其他模式加速", L"Port error: 108");
        return;
    }
    if (!LaunchEngine(config, line, mainPort, out))
        return;

    // The file is deleted once read, so a later start reads only a newer one. A missing file, or
    // one without "=", gives an empty list and no report.
    const std::wstring processIni = AppDirectory() + L"process.ini";
    const std::string processList = DecodeProcessIni(ReadFileToString(processIni));
    ::DeleteFileW(processIni.c_str());
    ProcessMd5AndSign(config.processMd5.c_str(), config.processSign.c_str());
    HandOverGameProcesses(config, mainPort);
    if (!FinishStart(1, lineId, started))
        return;
    // The report thread takes the job only when it started; otherwise the unique_ptr frees it
    // here.
    if (!processList.empty()) {
        auto job = std::make_unique<ReportJob<std::string>>(ReportJob<std::string>{&context_.net, processList});
        if (StartThread(&SignMd5LogThread, job.get()) != 0)
            job.release(); // the report owns it now
    }
    StartMonitor(1, notify);
}

// Any acl_check other than 0 is written back as 1, including an absent key's -1, so only an
// explicit 0 turns the check off. Otherwise, when there is an ACL path, the file must exist (107)
// and its MD5 must equal config.aclMd5 (111).
bool AccCore::CheckAclFile(const ServerConfig& config, StartOutcome* out) {
    const int aclCheck = ReadLocalConfigInt(L"acl_check", -1);
    if (aclCheck != 0)
        (void)WriteLocalConfigInt(L"acl_check", 1);
    if (config.aclPath.empty() || aclCheck == 0)
        return true;
    const std::wstring details = L",userid=[" + UserIdText() + L"],fileUrl=[" + Utf8ToWide(config.aclUrl) +
                                 L"],fileMd5=[" + Utf8ToWide(config.aclMd5) + L"]";
    if (!FileExists(config.aclPath.c_str())) {
        out->Fail(107, L"模式1核心信息获取失败,请尝试使用其他模式加速或者重启软件",
                  L"Core info get failed: 107" + details);
        return false;
    }
    CMd5A md5;
    if (md5.GetFileMd5(config.aclPath) != config.aclMd5) {
        out->Fail(111, L"模式1核心信息校验失败,请尝试使用其他模式加速或者重启软件",
                  L"Core info check failed: 111" + details);
        return false;
    }
    return true;
}

bool AccCore::LaunchEngine(const ServerConfig& config, const LineInfo& line, int mainPort, StartOutcome* out) {
    const std::wstring failure = L"Component startup failed: 109,userid=[" + UserIdText() + L"]";
    // A damaged value read as 0 would be written back as 0: the engine looked for in its subfolder at every start.
    int torvType = ReadLocalConfigNumber(L"TorvType", -1);
    // Any nonzero reading is written back as 1, so an absent key (-1) becomes 1 and the engine
    // starts from the application folder. A stored 0, and every start below Vista, uses the Torv
    // subfolder.
    if (context_.os.IsBelowVista())
        torvType = 0;
    (void)WriteLocalConfigInt(L"TorvType", torvType != 0 ? 1 : 0);

    EngineLaunchFields fields;
    fields.entranceIp = line.entranceIp;
    fields.entrancePort = line.port;
    fields.mainPort = mainPort;
    fields.clientPid = ::GetCurrentProcessId();
    // Without an ACL path, or with ACL disabled, the field stays empty and leaves an empty field
    // between two separators.
    if (!config.aclPath.empty() && context_.data.IsAclEnabled())
        fields.aclPathUtf8 = WideToUtf8(config.aclPath);
    fields.remainingSeconds = static_cast<unsigned long>(context_.data.GetRemainingTime());
    fields.debugAccount = context_.data.IsDebugAccount();
    std::wstring commandLine = BuildEngineCommandLine(fields);
    const std::wstring program = AppDirectory() + (torvType != 0 ? L"" : L"Torv\\") + kEngineProgram;

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // The debug accounts see the engine's console window.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          fields.debugAccount ? 0 : CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        VLOG(L"加速器组件启动失败[%s], error=%lu", program.c_str(), ::GetLastError());
        out->Fail(109, L"组件启动失败,请尝试其他模式", failure);
        return false;
    }
    // These handles close when the function returns. The watcher gets its own duplicate, limited
    // to waiting on the process and reading its exit code.
    const UniqueKernelHandle engine(info.hProcess);
    const UniqueKernelHandle engineThread(info.hThread);

    {
        // The watcher looks for its own entry under the same lock, so it cannot miss it.
        CSectionLockGuard guard(&watcherLock_);
        // An entry is added only for a thread that started. The held lock keeps that thread from
        // searching the list before push_back. If duplication fails, the engine runs unwatched.
        HANDLE watched = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), engine.get(), ::GetCurrentProcess(), &watched,
                              SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0)) {
            EngineWatch watch;
            watch.process.reset(watched);
            watch.threadId = StartThread(&EngineWatchThread, this);
            if (watch.threadId != 0)
                watchers_.push_back(std::move(watch));
        }
        SetLoadingFlow(0);
    }

    ::Sleep(context_.timing.engineSettleMs);
    // Exactly one process of the engine's name must exist, and this one must still be running. A
    // second copy or an early exit fails with 109, after which the watchers are removed and every
    // process of that name is killed.
    std::deque<DWORD> engines;
    ListProcessIdsByName(kEngineProgram, engines, false);
    const bool ours = ::WaitForSingleObject(engine.get(), 0) == WAIT_TIMEOUT;
    if (engines.size() != 1 || !ours) {
        VLOG(L"组件启动数应该为1,实际数量为%d", static_cast<int>(engines.size()));
        SignalThreadsToEnd(true);
        RemoveWatchers();
        KillEngineProcesses();
        out->Fail(109, L"组件启动失败,请尝试其他模式", failure);
        return false;
    }
    return true;
}

// Each "|"-separated name goes to InsertProcessForPot with the main port. Then each running
// process whose executable matches a name is passed by pid to AddPidFromProcess.
void AccCore::HandOverGameProcesses(const ServerConfig& config, int mainPort) {
    std::vector<std::wstring> names;
    SplitString(config.processList, names, L"|");
    for (const std::wstring& name : names)
        InsertProcessForPot(name.c_str(), mainPort);
    // One snapshot, process by process: a process that matches several names is handed over once per name.
    for (const ProcessEntry& process : ListProcesses()) {
        for (const std::wstring& name : names) {
            if (SameExeName(process.exeName, name))
                AddPidFromProcess(static_cast<int>(process.id), WideToUtf8(name).c_str());
        }
    }
}

// The swap from 0 to 2 lets only one caller prepare the drivers. Success sets the state to 1. A
// failure leaves it at 2, and while it stays there later calls return false without retrying.
bool AccCore::PrepareDriver() {
    int state = 0;
    if (!driverState_.compare_exchange_strong(state, 2))
        return state == 1; // loaded; or failed before, or another start is preparing them right now
    const std::wstring windows = context_.os.WindowsDirectory();
    const std::wstring folder = windows + L"\\sys";
    if (windows.empty() || !CreateDirectoryTree(folder) || !ExtractSysRes(folder)) {
        VLOG(L"从资源中获取核心文件失败");
        return false;
    }
    const bool win8OrLater = context_.os.IsWin8OrLater();
    // The sys or sys2 subfolder, chosen by Windows version, is copied into the folder itself,
    // replacing older copies; a failed copy is only logged.
    const std::wstring source = folder + (win8OrLater ? L"\\sys2" : L"\\sys");
    const std::vector<std::wstring> copies = {L"\\proxy32.sys",       L"\\proxy64.sys",
                                              L"\\process32.sys",     L"\\process64.sys",
                                              L"\\process64_new.sys", VersionProxyDriver(win8OrLater)};
    for (const std::wstring& name : copies) {
        const std::wstring target = folder + name;
        ::CopyFileW((source + name).c_str(), target.c_str(), FALSE);
        if (!FileExists(target.c_str()))
            VLOG(L"复制文件失败,未检测到复制后的文件[%s] bIsWin7Up=%d", target.c_str(), win8OrLater ? 1 : 0);
    }

    InitDriverFirst();
    int loaded = 0;
    // 64-bit systems pass the 64-bit paths as the second and fourth arguments, 32-bit systems as
    // the first and third; a nonzero result means loaded.
    if (context_.os.Is64BitWindows()) {
        const std::string proxy = WideToAnsi(folder + L"\\proxy64.sys");
        const std::string process = WideToAnsi(folder + L"\\process64.sys");
        loaded = InitDriver(nullptr, proxy.c_str(), nullptr, process.c_str());
        // Some systems refuse one build of a driver and take the other: try the alternative files in turn.
        const std::pair<std::wstring, std::wstring> fallbacks[] = {
            {source + VersionProxyDriver(win8OrLater), folder + L"\\proxy64.sys"},
            {source + L"\\process64_new.sys", folder + L"\\process64.sys"},
        };
        // A fallback runs only while nothing has loaded and only when its copy succeeded. Example:
        // load 1 returns 0, then the version proxy file replaces proxy64.sys and load 2 returns 0,
        // then process64_new.sys replaces process64.sys and load 3 succeeds with both replaced
        // files.
        for (const auto& fallback : fallbacks) {
            if (loaded != 0 || !::CopyFileW(fallback.first.c_str(), fallback.second.c_str(), FALSE))
                continue;
            VLOG(L"[InitDriver]%s复制为%s成功", fallback.first.c_str(), fallback.second.c_str());
            loaded = InitDriver(nullptr, proxy.c_str(), nullptr, process.c_str());
        }
    } else {
        const std::string proxy = WideToAnsi(folder + L"\\proxy32.sys");
        const std::string process = WideToAnsi(folder + L"\\process32.sys");
        loaded = InitDriver(proxy.c_str(), nullptr, process.c_str(), nullptr);
    }
    if (loaded != 0)
        driverState_ = 1;
    DeleteRuleAll();
    return loaded != 0;
}

bool AccCore::PreDriverCheck() {
    return true;
}

// The saved index is only the starting pair and is not updated. Example: index 3 tries pair 3,
// then 4 wraps to 1, then pair 2. An absent key is written as 1 first.
bool AccCore::PickEnginePorts(int* mainPort, int* secondPort, bool needSecond) {
    *mainPort = 0;
    *secondPort = 0;
    int index = ReadLocalConfigInt(L"proxy_port_index", -1);
    if (index == -1) {
        (void)WriteLocalConfigInt(L"proxy_port_index", 1);
        index = 1;
    }
    for (int attempt = 0; attempt < 3; ++attempt, ++index) {
        if (index < 1 || index > 3)
            index = 1;
        if (TryEnginePorts(index, needSecond, mainPort, secondPort))
            break;
    }
    if (*mainPort == 0) {
        VLOG(L"引擎无可用主端口");
        return false;
    }
    // TryEnginePorts leaves mainPort set when only the second port is busy, so after such a last
    // attempt only this check catches it.
    if (needSecond && *secondPort == 0) {
        VLOG(L"引擎无可用副端口");
        return false;
    }
    return true;
}

// A port counts as busy when its owner pid is above 0. Example: index 2 selects 47070 and 57070.
bool AccCore::TryEnginePorts(int index, bool needSecond, int* mainPort, int* secondPort) {
    *mainPort = 0;
    *secondPort = 0;
    if (index < 1 || index > 3)
        return false;
    const int* pair = kEnginePorts[index - 1];
    if (GetPortOwnerPid(pair[0], context_.commands) > 0)
        return false;
    *mainPort = pair[0];
    if (needSecond) {
        if (GetPortOwnerPid(pair[1], context_.commands) > 0)
            return false;
        *secondPort = pair[1];
    }
    return true;
}
