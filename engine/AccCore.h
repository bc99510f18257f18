#pragma once
// The acceleration core: starts and stops acceleration in mode 1 (kernel drivers and the engine program Torv) and
// mode 2 (the "game" VPN connection and its routes), watches a running acceleration, and cleans up after an earlier
// run of the program.
//
// Starts and stops run on worker threads; the start-up clean-up and the shut-down on the main thread. The run state
// the windows show (accelerating, mode, line, start time) lives in CDataManager; the core keeps what its own threads
// need. Its thread registry (the base class) runs the engine watchers and the background reports.

#include "engine/NetworkApi.h"
#include "engine/OsFacts.h"
#include "foundation/Clock.h"
#include "foundation/CommandRunner.h"
#include "foundation/SectionLock.h"
#include "foundation/ServiceControl.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WindowMultiThreadManager.h"
#include "service/DataManager.h"
#include "service/NetManager.h"
#include "service/ServiceTypes.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

// Why an acceleration stopped: kept in CDataManager from the poster to the stop.
inline constexpr int STOP_REASON_SERVER_CODE = 101;  // a service code that ends acceleration
inline constexpr int STOP_REASON_PING_TIMEOUT = 103; // no heartbeat reply for eleven intervals
inline constexpr int STOP_REASON_ENGINE_EXIT = 109;  // the engine program ended on its own
inline constexpr int STOP_REASON_USER = 200;         // the user, a line change, quitting

// Called on the start worker's thread once the chosen mode is up.
using AccelStartedCallback = void (*)();
// Called by a monitor that ended the acceleration on its own, with a flag that is true and a text for the user.
using AccelNotifyCallback = void (*)(bool* flag, const wchar_t* text);

// What the end report of one acceleration sends (the reason stays with the client).
struct EndUpRequest {
    int64_t speedTime = 0; // seconds from the start to the stop; 0 when no start time was recorded
    int64_t traffic = 0;   // KB
    int lineId = 0;
    int stopReason = 0;
    unsigned run = 0; // the run of the heartbeats it ends (NetManager::EndHeartbeats)
};

// Pauses and limits of the core; the program uses the defaults.
struct AccCoreTiming {
    DWORD engineSettleMs = 2000;   // after the engine's start before it is counted; after its end before acting
    DWORD mode1PollMs = 1000;      // the mode-1 monitor's pause
    DWORD mode2PollMs = 5000;      // the mode-2 monitor's pause
    DWORD dialogSearchMs = 120000; // how long the network-location dialog is looked for
    DWORD dialogPollMs = 50;
    DWORD threadExitWaitMs = 3000; // how long a stop waits for a signalled monitor before it kills it
    DWORD reportGraceMs = 3000;    // how long the shut-down lets the final reports run
};

// Everything the core works with.
struct AccCoreContext {
    CDataManager& data;
    NetManager& net;
    OsFacts& os;
    NetworkApi& network;
    ServiceControl& services;
    CommandRunner& commands; // the port check's netstat
    Clock& clock;            // the service start's polling
    AccCoreTiming timing;
};

// The program's state and API objects and the system's calls.
AccCoreContext SystemAccCoreContext();

class AccCore : public CWindowMultiThreadManager {
public:
    explicit AccCore(const AccCoreContext& context);
    // Ends the core's own threads (monitors, dialog closer, watchers, reports), which all work on this object.
    ~AccCore() override;
    AccCore(const AccCore&) = delete;
    AccCore& operator=(const AccCore&) = delete;

    // Start-up clean-up after an earlier run: repairs the system proxy unless "repair_sys_proxy" is 0, ends every
    // engine program, clears the redirection rules, deletes the routes through the "game" connection and the
    // connection itself. Main thread, before the start-up worker's first request.
    void Init();

    // Starts acceleration in *mode on *lineId (both replaced by the first listed line when no line was chosen).
    // "" once the mode is up (started was called and a monitor watches it); otherwise the text for the user,
    // with *error filled for the error report and everything the attempt set up undone.
    std::wstring StartAcceleration(int* mode, int* lineId, const int* serverTime, AccError* error,
                                   AccelStartedCallback started, AccelNotifyCallback notify);

    // Stops whatever runs and reports the end of a running acceleration with *reason; never fails.
    void StopAcceleration(const int* reason) noexcept;

    // The client quits: stops a running acceleration (reason 200), restores the time zone, and ends the core's
    // threads, giving the final reports a short time to finish.
    void Shutdown();

    // Ends the monitors and the dialog closer: signalled first, killed when they do not end in time.
    void TerminateMonitors() noexcept;

    // True while a started mode runs and no stop or monitor has ended it.
    bool IsRunning() const noexcept { return running_.load(); }

    // Ends every engine program and clears the redirection rules.
    void KillEngineProcesses();
    // Deletes every route through the "game" adapter, then the VPN connection.
    void RemoveVpnRoutes();

    // Mode 1's steps, public for their tests.
    // Unpacks, copies and loads the drivers once: a failed preparation is final for the program's life, and a
    // start that finds another start preparing fails too.
    [[nodiscard]] bool PrepareDriver();
    // The check made on Windows 6.0 and 6.1 before the drivers are asked whether they run; nothing is known to
    // fail there, so it always answers true.
    bool PreDriverCheck();
    // The first free pair of engine ports from "proxy_port_index" on.
    [[nodiscard]] bool PickEnginePorts(int* mainPort, int* secondPort, bool needSecond);
    // Pair index (1 to 3): its main port, and its second port when needed, each set once found free.
    [[nodiscard]] bool TryEnginePorts(int index, bool needSecond, int* mainPort, int* secondPort);

private:
    // The engine program's file name; every process of that name is an engine.
    static constexpr wchar_t kEngineProgram[] = L"Torv.exe";

    // A failed start: code and texts of the first failing step.
    struct StartOutcome {
        bool failed = false;
        int code = -1;
        std::wstring userText;
        std::wstring englishText;

        void Fail(int failCode, const std::wstring& user, const std::wstring& english);
    };
    // The "game" VPN adapter.
    struct GameAdapter {
        std::string address; // "" when it has none
        DWORD index = 0;
    };
    // The parameter of a background report: the API client that sends it and what it sends.
    template <typename Payload> struct ReportJob {
        NetManager* net;
        Payload payload;
    };
    // An engine program and the registry thread that waits for it.
    struct EngineWatch {
        DWORD threadId = 0;
        UniqueKernelHandle process;
    };

    void StartMode1(const ServerConfig& config, const LineInfo& line, int lineId, AccelStartedCallback started,
                    AccelNotifyCallback notify, StartOutcome* out);
    void StartMode2(const ServerConfig& config, const LineInfo& line, int lineId, AccelStartedCallback started,
                    AccelNotifyCallback notify, StartOutcome* out);
    // Mode 1 after the checks: starts the engine and its watcher, then counts the engines; false has filled out.
    [[nodiscard]] bool LaunchEngine(const ServerConfig& config, const LineInfo& line, int mainPort, StartOutcome* out);
    [[nodiscard]] bool CheckAclFile(const ServerConfig& config, StartOutcome* out);
    void HandOverGameProcesses(const ServerConfig& config, int mainPort);
    // Mode 2's routes; added receives each route this start created. False has filled out.
    [[nodiscard]] bool AddVpnRoutes(const ServerConfig& config, const std::vector<std::string>& routeLines,
                                    std::vector<MIB_IPFORWARDROW>* added, StartOutcome* out);
    void EnsureRasServices();
    [[nodiscard]] bool ImportCaCert();
    // Undoes a mode-2 start that failed after its connection came up.
    void UndoVpnStart(const std::vector<MIB_IPFORWARDROW>& added) noexcept;
    // The common steps of both modes once they are up: the state, the started callback, the start report. False
    // when a stop came while the start report waited for the end report of the previous run: nothing of this run
    // then reaches the service (neither its start nor its end), and the start goes no further.
    [[nodiscard]] bool FinishStart(int mode, int lineId, AccelStartedCallback started);
    // The last step of a start: the run is on and its monitor watches it, unless a stop has ended it already.
    void StartMonitor(int mode, AccelNotifyCallback notify);

    [[nodiscard]] bool FindGameAdapter(GameAdapter* out);
    std::wstring UserIdText();
    void RepairProxyAfterStart();

    // Starts the end report of a running acceleration whose start report went out; under runLock_.
    void StartEndReport(int reason);
    // The stop's share of ending a run: signals the core's threads to end, reports a running acceleration and
    // clears the running flag.
    void EndRunForStop(int reason);
    // A monitor's claim on ending the run itself: false when a stop got there first. Otherwise the end is
    // reported and the state object no longer shows an acceleration.
    [[nodiscard]] bool ClaimLostRun();
    void NotifyLost(const wchar_t* text);

    // Ends the monitors and watchers, gives the reports reportGraceMs to finish, then ends whatever still runs.
    void EndOwnThreads() noexcept;

    // Engine watchers. RemoveWatchers expects the core's threads to be signalled.
    void RemoveWatchers() noexcept;
    void ForgetWatcher(DWORD threadId) noexcept;
    void WatchEngine();

    // The core's plain threads.
    using ThreadEntry = unsigned(__stdcall*)(void*);
    // Starts entry on this core and stores its handle in *slot; keepRunning leaves a stored thread that still runs
    // in place instead.
    void StartCoreThread(UniqueKernelHandle* slot, ThreadEntry entry, bool keepRunning);
    // Signals the core's threads to end (a stop) or clears that signal (a start).
    void SignalThreadsToEnd(bool end) noexcept;
    // Waits for the thread in *slot (already signalled) at most threadExitWaitMs, kills it if it still runs, and
    // forgets it. waitLog and endedLog (when given) are logged around the wait, also when there is no thread.
    void EndCoreThread(UniqueKernelHandle* slot, const wchar_t* waitLog, const wchar_t* endedLog) noexcept;
    // Waits for the stop signal; true when it came (the thread should end).
    bool PauseOrEnd(DWORD milliseconds) noexcept;
    void RunMode1Monitor();
    void RunMode2Monitor();
    void RunDialogCloser();

    // The plain threads' entries, each given the core: the mode-1 monitor (the user signed out), the mode-2 monitor
    // (signed out, or a default route through the VPN) and the closer of the dialog asking for the location type of
    // the new network.
    static unsigned __stdcall Mode1Monitor(void* core) noexcept;
    static unsigned __stdcall OnModel2Check(void* core) noexcept;
    static unsigned __stdcall CloseNetworkLocationDialog(void* core) noexcept;
    static void EngineWatchThread(void* core) noexcept;
    static void EndUpThread(void* job) noexcept;
    static void SignMd5LogThread(void* job) noexcept;

    AccCoreContext context_;
    // 0 not prepared, 1 drivers loaded, 2 preparation under way or failed (never reset).
    std::atomic<int> driverState_{0};

    CSectionLock watcherLock_; // the watcher list; while held, a stop may kill watchers
    std::deque<EngineWatch> watchers_;

    CSectionLock runLock_; // decides between a stop and a monitor which of them ends a run
    std::atomic<bool> running_{false};
    std::atomic<AccelNotifyCallback> notify_{nullptr};

    CSectionLock threadLock_; // the three handles below
    UniqueKernelHandle mode1Monitor_;
    UniqueKernelHandle mode2Monitor_;
    UniqueKernelHandle dialogCloser_;
    UniqueKernelHandle threadsEnd_; // manual-reset event: the core's threads are to end
};

// The program's one acceleration core.
AccCore& TheAccCore();
