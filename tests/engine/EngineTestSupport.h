#pragma once
// Doubles and the test bed of the engine tests: fake windows that record the calls the workers queue, a fake
// network with a "game" adapter, injected Windows versions, fake services and netstat, and an installation folder
// with the engine program, the local service and the stand-ins' logs.

#include "engine/AccCore.h"
#include "engine/WindowTargets.h"
#include "foundation/Clock.h"
#include "foundation/CommandRunner.h"
#include "foundation/ServiceControl.h"
#include "foundation/SystemInfo.h"
#include "standins/common/ProxySdkState.h"
#include "standins/common/Socket.h"
#include "tests/foundation/ScratchTree.h"
#include "tests/service/TestDoubles.h"
#include "tests/standins/StandinTestSupport.h"

#include <json/json.h>

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One call that a worker queued on a fake window, as the window's thread ran it.
struct QueuedCall {
    std::string name;
    uintptr_t a = 0;
    uintptr_t b = 0;
    std::wstring text;  // the heap std::wstring of the call, deleted by the fake as the real window would
    std::string narrow; // the heap std::string (the update offer)
    int textWord = 0;   // which word carried a heap text: 0 none, 1 A, 2 B
};

// "name(a,b)" with "T" for the word that carried a text, followed by the text.
std::string DescribeCall(const QueuedCall& call);
std::vector<std::string> DescribeCalls(const std::vector<QueuedCall>& calls);

// The message-only window, queue draining and recording that the three fake windows share.
template <typename Target> class FakeWindow : public Target {
public:
    FakeWindow();
    ~FakeWindow() override;

    HWND DispatchWindow() const override { return hwnd_; }

    // Runs the window's messages until a call named name has run or timeoutMs passed; the calls seen so far.
    std::vector<QueuedCall> WaitFor(const std::string& name, DWORD timeoutMs = 15000);
    // Runs what is waiting now.
    std::vector<QueuedCall> Pump();
    std::vector<QueuedCall> calls;

protected:
    enum class Text { None, WideA, WideB, NarrowA };
    void Record(const char* name, uintptr_t a, uintptr_t b, Text text);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    HWND hwnd_ = nullptr;
};

class FakeMainWindow final : public FakeWindow<MainWindowTarget> {
public:
    int GetServerTime() override { return serverTime; }
    void OnStartupSucceeded(uintptr_t a, uintptr_t b) override { Record("OnStartupSucceeded", a, b, Text::None); }
    void OnStartupFailed(uintptr_t a, uintptr_t b) override {
        Record("OnStartupFailed", a, b, a != 0 ? Text::NarrowA : Text::None);
    }
    void SetServerTime(uintptr_t a, uintptr_t b) override;
    void OnRemainingTimeLoaded(uintptr_t a, uintptr_t b) override { Record("OnRemainingTimeLoaded", a, b, Text::None); }
    void OnRemainingTimeFailed(uintptr_t a, uintptr_t b) override {
        Record("OnRemainingTimeFailed", a, b, Text::WideB);
    }
    void OnPingLinkSucceeded(uintptr_t a, uintptr_t b) override { Record("OnPingLinkSucceeded", a, b, Text::None); }
    void OnPingLinkFailed(uintptr_t a, uintptr_t b) override { Record("OnPingLinkFailed", a, b, Text::WideB); }
    void OnAccelerationStarted(uintptr_t a, uintptr_t b) override { Record("OnAccelerationStarted", a, b, Text::None); }
    void OnAccelerationFailed(uintptr_t a, uintptr_t b) override { Record("OnAccelerationFailed", a, b, Text::WideB); }
    void StopAcceleration(uintptr_t a, uintptr_t b) override { Record("StopAcceleration", a, b, Text::None); }
    void OnLineChanged(uintptr_t a, uintptr_t b) override { Record("OnLineChanged", a, b, Text::None); }
    void RefreshRemainingTime(bool force) override { Record("RefreshRemainingTime", force, 0, Text::None); }
    void OnAccelerationStopped(uintptr_t a, uintptr_t b) override { Record("OnAccelerationStopped", a, b, Text::None); }
    void OnAccelerationLost(uintptr_t a, uintptr_t b) override { Record("OnAccelerationLost", a, b, Text::WideB); }

    int serverTime = 1700000000;
    // The thread SetServerTime ran on: a timer may only be started on the window's own thread.
    DWORD serverTimeThread = 0;
};

class FakeSignInWindow final : public FakeWindow<SignInWindowTarget> {
public:
    void OnLoginSucceeded(uintptr_t a, uintptr_t b) override { Record("OnLoginSucceeded", a, b, Text::None); }
    void OnRegisterFailed(uintptr_t a, uintptr_t b) override { Record("OnRegisterFailed", a, b, Text::WideB); }
    void OnLoginFailed(uintptr_t a, uintptr_t b) override { Record("OnLoginFailed", a, b, Text::WideB); }
    void OnAutoLoginUnavailable(uintptr_t a, uintptr_t b) override {
        Record("OnAutoLoginUnavailable", a, b, Text::None);
    }
    void OnUserInfoLoaded(uintptr_t a, uintptr_t b) override { Record("OnUserInfoLoaded", a, b, Text::None); }
    void OnUserInfoFailed(uintptr_t a, uintptr_t b) override { Record("OnUserInfoFailed", a, b, Text::WideB); }
    void OnPasswordChanged(uintptr_t a, uintptr_t b) override { Record("OnPasswordChanged", a, b, Text::None); }
    void OnPasswordChangeFailed(uintptr_t a, uintptr_t b) override {
        Record("OnPasswordChangeFailed", a, b, Text::WideB);
    }
    void OnRechargeSucceeded(uintptr_t a, uintptr_t b) override { Record("OnRechargeSucceeded", a, b, Text::None); }
    void OnRechargeFailed(uintptr_t a, uintptr_t b) override { Record("OnRechargeFailed", a, b, Text::WideB); }
};

class FakeLineWindow final : public FakeWindow<LineWindowTarget> {
public:
    void OnLinesLoaded(uintptr_t a, uintptr_t b) override { Record("OnLinesLoaded", a, b, Text::None); }
    void OnLinesFailed(uintptr_t a, uintptr_t b) override { Record("OnLinesFailed", a, b, Text::WideB); }
};

// A network with scripted adapters and routes; records what the core changes. Any thread.
class FakeNetwork final : public NetworkApi {
public:
    void ReadAdapters(std::deque<IP_ADAPTER_INFO>* out) override;
    RouteTableRead ReadRoutes(std::vector<MIB_IPFORWARDROW>* rows) override;
    DWORD AddRoute(const MIB_IPFORWARDROW& row) override;
    DWORD DeleteRoute(const MIB_IPFORWARDROW& row) override;
    bool GetInterfaceMetric(DWORD ifIndex, ULONG* metric) override;
    void SetInterfaceMetricToOne(DWORD ifIndex) override;
    DWORD ImportRootCertificate(const std::string& pem) override;

    // Adds the "game" PPP adapter (address "" for one without an address).
    void AddGameAdapter(const std::string& address, DWORD index);
    // Adds an adapter of another kind.
    void AddAdapter(const std::string& description, UINT type, const std::string& address, DWORD index);
    void AddRouteRow(const std::string& destination, const std::string& mask, const std::string& nextHop,
                     DWORD ifIndex = 1, DWORD metric = 25);
    void SetReadResult(RouteTableRead result);
    void ClearRoutes();
    // The result AddRoute gives for the route to destination (default 0).
    void SetAddResult(const std::string& destination, DWORD result);
    void SetInterfaceMetric(ULONG metric);
    // The result of every certificate import from now on (0: imported).
    void SetCertificateResult(DWORD result);
    // Lists the "game" adapter only while this answers true, as the VPN connection shows it (unset: always).
    void SetVpnUp(std::function<bool()> vpnUp);

    std::vector<MIB_IPFORWARDROW> Routes();
    std::vector<MIB_IPFORWARDROW> Added();
    std::vector<MIB_IPFORWARDROW> Deleted();
    std::vector<DWORD> MetricCommands();
    int RouteReads();

private:
    std::mutex lock_;
    std::deque<IP_ADAPTER_INFO> adapters_;
    std::vector<MIB_IPFORWARDROW> routes_;
    std::vector<MIB_IPFORWARDROW> added_;
    std::vector<MIB_IPFORWARDROW> deleted_;
    std::vector<DWORD> metricCommands_;
    std::map<ULONG, DWORD> addResults_;
    RouteTableRead readResult_ = RouteTableRead::Ok;
    bool hasMetric_ = false;
    ULONG metric_ = 0;
    int reads_ = 0;
    DWORD certificateResult_ = 0;
    std::function<bool()> vpnUp_;
};

// A Windows version and bitness of the test's choice, with a Windows folder in a scratch place. The bitness starts
// as the real one, which the driver library stand-in checks the handed-over pair against.
class FakeOsFacts final : public OsFacts {
public:
    void GetVersion(int* major, int* minor) override {
        *major = majorVersion;
        *minor = minorVersion;
    }
    bool Is64BitWindows() override { return is64; }
    std::wstring WindowsDirectory() override { return windowsDirectory; }

    int majorVersion = 6;
    int minorVersion = 1;
    bool is64 = ::Is64BitWindows();
    std::wstring windowsDirectory;
};

// Services by name: running, stopped (started by a start) or absent. Records the starts.
class FakeServiceControl final : public ServiceControl {
public:
    std::unique_ptr<ServiceSession> Open(const std::string& serviceName, DWORD access, DWORD* error) override;

    void SetRunning(const std::string& name, bool running);
    std::vector<std::string> Started();

private:
    friend class FakeServiceSession;
    std::mutex lock_;
    std::map<std::string, bool> services_; // name -> running
    std::vector<std::string> started_;
};

// netstat answering with the given ports in use.
class FakeNetstat final : public CommandRunner {
public:
    bool Run(const std::wstring& commandLine, DWORD timeoutMs, std::string* output) override;
    std::set<int> busyPorts;
};

// A clock whose sleeps return at once; any thread.
class InstantClock final : public Clock {
public:
    ULONGLONG NowMs() override { return now_ += 1; }
    void SleepMs(DWORD milliseconds) override { now_ += milliseconds; }

private:
    std::atomic<ULONGLONG> now_{1000};
};

// A loopback TCP server that echoes what it receives, standing for a line's entrance.
class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;
    int port() const { return port_; }

private:
    static unsigned __stdcall Run(void* self) noexcept;
    WinsockSession winsock_;
    UniqueSocket listener_;
    int port_ = 0;
    UniqueKernelHandle thread_;
};

// Sends text to 127.0.0.1:port and returns what comes back (up to its length); "" when the exchange fails.
std::string EchoThrough(int port, const std::string& text);

// An installation folder (the application folder for the test's life) with a state object, an API client and an
// acceleration core on fakes; the driver library stand-in logs to and keeps its state in the folder.
class EngineBed {
private:
    ScratchTree folder_; // first: everything below lives in it

public:
    explicit EngineBed(bool withEngineProgram = false);
    ~EngineBed();
    EngineBed(const EngineBed&) = delete;
    EngineBed& operator=(const EngineBed&) = delete;

    const std::wstring& folder() const { return folder_.path(); }
    std::wstring File(const std::wstring& name) const { return folder_.File(name); }

    // The core, built on first use from the fakes and timing as they are then.
    AccCore& core();
    // Signs in as demo on the local service and loads the configuration (the core-info files included).
    void SignIn();
    // The driver library's call log, one vector per call.
    CallLogLines DriverCalls() const;
    // The calls named name, in order.
    CallLogLines DriverCalls(const std::string& name) const;
    StateRecord DriverState() const;
    // What the program logged since the bed was made.
    std::wstring LogText() const;

    ScopedEnv driverLog;
    ScopedEnv driverState;
    ScopedEnv driverFail;
    FakeOsFacts os;
    FakeNetwork network;
    FakeServiceControl services;
    FakeNetstat netstat;
    InstantClock clock;
    AccCoreTiming timing;
    ScratchDataManager data;
    NetManager net;

private:
    std::unique_ptr<AccCore> core_;
};

// A config value of local.cfg in the current application folder; "<absent>" when it is not there.
std::wstring ReadConfigText(const wchar_t* key);

// Points the entrance of the local service's line lineId at a port of this machine.
void SetLinePort(int lineId, int port);

// The engine programs running, whatever the letter case of their names.
size_t EngineCount();

// Polls the local service's request log until a request to path appears or timeoutMs pass.
Json::Value WaitForServiceRequest(const std::string& path, DWORD timeoutMs = 15000);

// IPv4 text to the network-order number and back.
ULONG Ip(const char* text);
