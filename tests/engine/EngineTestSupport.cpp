/*
 * Test support for the engine tests, built from several fakes that AccCore is handed in place of
 * real systems. Message-only fake windows record the calls posted to them and free any text those
 * calls carry. FakeNetwork, FakeServiceControl and FakeNetstat keep scripted adapters, routes and
 * services behind one mutex each. A loopback EchoServer stands in for a game server. EngineBed
 * owns a temporary folder, the data manager and net objects, and the fakes, and it builds AccCore
 * lazily from all of them, so a test adjusts the fakes first, then calls SignIn, then core().
 */
#include "tests/engine/EngineTestSupport.h"

#include "engine/LocalConfig.h"
#include "foundation/AppDirectory.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "service/ApiHosts.h"
#include "standins/common/CallLog.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <process.h>
#include <ws2tcpip.h>

#include <cstring>

// --- fake windows -------------------------------------------------------------------------------------------------

namespace {

// The overload is picked by a null pointer of the target type, so each FakeWindow instantiation
// registers a class under its own name without needing an object.
const wchar_t* FakeClassName(MainWindowTarget*) {
    return L"VelkaroFakeMainWindow";
}
const wchar_t* FakeClassName(SignInWindowTarget*) {
    return L"VelkaroFakeSignInWindow";
}
const wchar_t* FakeClassName(LineWindowTarget*) {
    return L"VelkaroFakeLineWindow";
}

} // namespace

// The function-local static runs the registration lambda once per Target, on the first
// construction; later windows of the same kind reuse the atom.
template <typename Target> FakeWindow<Target>::FakeWindow() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &FakeWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = FakeClassName(static_cast<Target*>(nullptr));
        return ::RegisterClassW(&wc);
    }();
    // A message-only window is enough here, since it only has to receive posted messages; `this`
    // goes in as the creation parameter so Proc can find the fake.
    hwnd_ = ::CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    // From here on the target's posted calls reach this fake; the destructor clears this again
    // before it drains the queue.
    Target::SetInstance(this);
}

template <typename Target> FakeWindow<Target>::~FakeWindow() {
    Target::SetInstance(nullptr);
    Pump(); // what is still queued runs, so that its texts are freed as the window would free them
    ::DestroyWindow(hwnd_);
}

// The word named by `text` holds a heap string that this fake now owns: unique_ptr deletes it at
// scope end after its contents are copied. textWord is 1 when word a held the text, 2 when word b
// did, and stays 0 for a null pointer or Text::None. Narrow text is only read from word a.
template <typename Target> void FakeWindow<Target>::Record(const char* name, uintptr_t a, uintptr_t b, Text text) {
    QueuedCall call{name, a, b, {}, {}, 0};
    if (text == Text::WideA || text == Text::WideB) {
        const std::unique_ptr<std::wstring> owned(reinterpret_cast<std::wstring*>(text == Text::WideA ? a : b));
        if (owned) {
            call.text = *owned;
            call.textWord = text == Text::WideA ? 1 : 2;
        }
    } else if (text == Text::NarrowA) {
        const std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(a));
        if (owned) {
            call.narrow = *owned;
            call.textWord = 1;
        }
    }
    calls.push_back(call);
}

// Each message queued for this window is dispatched, and the result is every call recorded since
// construction, not just those from this pump.
template <typename Target> std::vector<QueuedCall> FakeWindow<Target>::Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    return calls;
}

template <typename Target>
std::vector<QueuedCall> FakeWindow<Target>::WaitFor(const std::string& name, DWORD timeoutMs) {
    // A match found in calls from an earlier pump also counts. At the deadline the calls are
    // returned whether or not the name appeared, so the caller must check for it.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        Pump();
        for (const QueuedCall& call : calls) {
            if (call.name == name)
                return calls;
        }
        if (::GetTickCount64() >= deadline)
            return calls;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

template <typename Target>
LRESULT CALLBACK FakeWindow<Target>::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // WM_NCCREATE is the first message that carries lpCreateParams; any message before it finds no
    // fake in GWLP_USERDATA and goes to default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FakeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only messages that IsDispatchWakeMessage accepts make the fake Drain; all others go to
    // DefWindowProcW.
    if (self != nullptr && IsDispatchWakeMessage(message)) {
        self->Drain();
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The members are defined in this .cpp file, so every target kind used by the tests must be
// instantiated here explicitly.
template class FakeWindow<MainWindowTarget>;
template class FakeWindow<SignInWindowTarget>;
template class FakeWindow<LineWindowTarget>;

// Worked example: name "SetText", textWord 1, b 5 and text L"hi" give "SetText(T,5) hi". The word
// that held text prints as T, and non-empty narrow text is shown in place of the wide text.
std::string DescribeCall(const QueuedCall& call) {
    const std::string a = call.textWord == 1 ? "T" : std::to_string(call.a);
    const std::string b = call.textWord == 2 ? "T" : std::to_string(call.b);
    std::string text = call.name + "(" + a + "," + b + ")";
    if (call.textWord != 0)
        text += " " + (call.narrow.empty() ? WideToUtf8(call.text) : call.narrow);
    return text;
}

std::vector<std::string> DescribeCalls(const std::vector<QueuedCall>& calls) {
    std::vector<std::string> out;
    for (const QueuedCall& call : calls)
        out.push_back(DescribeCall(call));
    return out;
}

void FakeMainWindow::SetServerTime(uintptr_t a, uintptr_t b) {
    // Records which thread made the call, so a test can check that the server time arrived on the
    // expected thread.
    serverTimeThread = ::GetCurrentThreadId();
    Record("SetServerTime", a, b, Text::None);
}

// --- fake network -------------------------------------------------------------------------------------------------

ULONG Ip(const char* text) {
    return ::inet_addr(text);
}

// The callback and the adapter list are copied under the lock and vpnUp runs after it is released.
// With no callback set, the VPN counts as up.
void FakeNetwork::ReadAdapters(std::deque<IP_ADAPTER_INFO>* out) {
    std::function<bool()> vpnUp;
    std::deque<IP_ADAPTER_INFO> adapters;
    {
        std::lock_guard<std::mutex> guard(lock_);
        vpnUp = vpnUp_;
        adapters = adapters_;
    }
    const bool connected = !vpnUp || vpnUp();
    for (const IP_ADAPTER_INFO& adapter : adapters) {
        // While the VPN is down, only a PPP adapter described "game" (the kind AddGameAdapter
        // makes) is hidden; all other adapters are always listed.
        if (connected || adapter.Type != MIB_IF_TYPE_PPP || std::strcmp(adapter.Description, "game") != 0)
            out->push_back(adapter);
    }
}

DWORD FakeNetwork::ImportRootCertificate(const std::string&) {
    std::lock_guard<std::mutex> guard(lock_);
    return certificateResult_;
}

void FakeNetwork::SetCertificateResult(DWORD result) {
    std::lock_guard<std::mutex> guard(lock_);
    certificateResult_ = result;
}

void FakeNetwork::SetVpnUp(std::function<bool()> vpnUp) {
    std::lock_guard<std::mutex> guard(lock_);
    vpnUp_ = std::move(vpnUp);
}

// Every call counts as a read. The rows are emptied first and filled only when the scripted result
// is Ok, so a failed read returns no rows.
RouteTableRead FakeNetwork::ReadRoutes(std::vector<MIB_IPFORWARDROW>* rows) {
    std::lock_guard<std::mutex> guard(lock_);
    ++reads_;
    rows->clear();
    if (readResult_ == RouteTableRead::Ok)
        *rows = routes_;
    return readResult_;
}

DWORD FakeNetwork::AddRoute(const MIB_IPFORWARDROW& row) {
    std::lock_guard<std::mutex> guard(lock_);
    // Results are scripted per destination through SetAddResult, and NO_ERROR is the default. Only
    // a success joins both added_ and the live table, so later reads see it.
    const auto scripted = addResults_.find(row.dwForwardDest);
    const DWORD result = scripted != addResults_.end() ? scripted->second : NO_ERROR;
    if (result == NO_ERROR) {
        added_.push_back(row);
        routes_.push_back(row);
    }
    return result;
}

DWORD FakeNetwork::DeleteRoute(const MIB_IPFORWARDROW& row) {
    std::lock_guard<std::mutex> guard(lock_);
    // Every request is logged, even when no row matches. Only the first row equal byte for byte is
    // removed, so all fields, including the age of 77 that AddRouteRow sets, must match. The
    // result is always NO_ERROR.
    deleted_.push_back(row);
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
        if (std::memcmp(&*it, &row, sizeof(row)) == 0) {
            routes_.erase(it);
            break;
        }
    }
    return NO_ERROR;
}

bool FakeNetwork::GetInterfaceMetric(DWORD, ULONG* metric) {
    std::lock_guard<std::mutex> guard(lock_);
    // Until SetInterfaceMetric is called, this returns false and leaves *metric untouched.
    if (hasMetric_)
        *metric = metric_;
    return hasMetric_;
}

void FakeNetwork::SetInterfaceMetricToOne(DWORD ifIndex) {
    std::lock_guard<std::mutex> guard(lock_);
    // The interface index is only logged; the value that GetInterfaceMetric reports does not
    // change.
    metricCommands_.push_back(ifIndex);
}

void FakeNetwork::AddGameAdapter(const std::string& address, DWORD index) {
    AddAdapter("game", MIB_IF_TYPE_PPP, address, index);
}

void FakeNetwork::AddAdapter(const std::string& description, UINT type, const std::string& address, DWORD index) {
    IP_ADAPTER_INFO adapter{};
    // Copying at most size-1 bytes into the zero-initialised struct keeps the last byte zero, so
    // long text is cut short but stays terminated.
    std::strncpy(adapter.Description, description.c_str(), sizeof(adapter.Description) - 1);
    std::strncpy(adapter.IpAddressList.IpAddress.String, address.c_str(),
                 sizeof(adapter.IpAddressList.IpAddress.String) - 1);
    adapter.Type = type;
    adapter.Index = index;
    std::lock_guard<std::mutex> guard(lock_);
    adapters_.push_back(adapter);
}

void FakeNetwork::AddRouteRow(const std::string& destination, const std::string& mask, const std::string& nextHop,
                              DWORD ifIndex, DWORD metric) {
    MIB_IPFORWARDROW row{};
    // inet_addr yields network byte order, the same form that SetAddResult keys on, so a scripted
    // destination matches these rows.
    row.dwForwardDest = Ip(destination.c_str());
    row.dwForwardMask = Ip(mask.c_str());
    row.dwForwardNextHop = Ip(nextHop.c_str());
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardType = MIB_IPROUTE_TYPE_INDIRECT;
    row.dwForwardProto = MIB_IPPROTO_LOCAL;
    row.dwForwardAge = 77;
    row.dwForwardMetric1 = metric;
    std::lock_guard<std::mutex> guard(lock_);
    routes_.push_back(row);
}

void FakeNetwork::ClearRoutes() {
    std::lock_guard<std::mutex> guard(lock_);
    routes_.clear();
}

void FakeNetwork::SetReadResult(RouteTableRead result) {
    std::lock_guard<std::mutex> guard(lock_);
    readResult_ = result;
}

void FakeNetwork::SetAddResult(const std::string& destination, DWORD result) {
    std::lock_guard<std::mutex> guard(lock_);
    // The key must equal a route row's dwForwardDest as built from the same dotted text; otherwise
    // AddRoute falls back to NO_ERROR.
    addResults_[Ip(destination.c_str())] = result;
}

void FakeNetwork::SetInterfaceMetric(ULONG metric) {
    std::lock_guard<std::mutex> guard(lock_);
    hasMetric_ = true;
    metric_ = metric;
}

std::vector<MIB_IPFORWARDROW> FakeNetwork::Routes() {
    std::lock_guard<std::mutex> guard(lock_);
    return routes_;
}

std::vector<MIB_IPFORWARDROW> FakeNetwork::Added() {
    std::lock_guard<std::mutex> guard(lock_);
    return added_;
}

std::vector<MIB_IPFORWARDROW> FakeNetwork::Deleted() {
    std::lock_guard<std::mutex> guard(lock_);
    return deleted_;
}

std::vector<DWORD> FakeNetwork::MetricCommands() {
    std::lock_guard<std::mutex> guard(lock_);
    return metricCommands_;
}

int FakeNetwork::RouteReads() {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

// --- fake services and netstat ------------------------------------------------------------------------------------

class FakeServiceSession final : public ServiceSession {
public:
    // Each session shares its owner's mutex and map. Start marks the service running and logs its
    // name, and it always succeeds.
    FakeServiceSession(FakeServiceControl& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    bool Start() override {
        std::lock_guard<std::mutex> guard(owner_.lock_);
        owner_.started_.push_back(name_);
        owner_.services_[name_] = true;
        return true;
    }
    bool QueryState(DWORD* state) override {
        std::lock_guard<std::mutex> guard(owner_.lock_);
        *state = owner_.services_[name_] ? SERVICE_RUNNING : SERVICE_STOPPED;
        return true;
    }

private:
    FakeServiceControl& owner_;
    std::string name_;
};

// Names never given to SetRunning, even with false, fail with ERROR_SERVICE_DOES_NOT_EXIST. The
// bed only sets "tdx" running.
std::unique_ptr<ServiceSession> FakeServiceControl::Open(const std::string& serviceName, DWORD, DWORD* error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (services_.count(serviceName) == 0) {
        *error = ERROR_SERVICE_DOES_NOT_EXIST;
        return nullptr;
    }
    return std::make_unique<FakeServiceSession>(*this, serviceName);
}

void FakeServiceControl::SetRunning(const std::string& name, bool running) {
    std::lock_guard<std::mutex> guard(lock_);
    services_[name] = running;
}

std::vector<std::string> FakeServiceControl::Started() {
    std::lock_guard<std::mutex> guard(lock_);
    return started_;
}

bool FakeNetstat::Run(const std::wstring& commandLine, DWORD, std::string* output) {
    // "cmd.exe /C netstat -ano | find "PORT"": the lines of the busy ports that contain PORT, as Windows prints them.
    output->clear();
    // A port matches only when the command holds it in double quotes. For example, busy port 18601
    // and a command containing "18601" give one LISTENING line; no match gives empty output, and
    // the call still succeeds.
    for (const int port : busyPorts) {
        if (commandLine.find(L"\"" + std::to_wstring(port) + L"\"") != std::wstring::npos)
            *output += "  TCP    0.0.0.0:" + std::to_string(port) +
                       "          0.0.0.0:0              LISTENING       4242\r\n";
    }
    return true;
}

// --- echo server --------------------------------------------------------------------------------------------------

EchoServer::EchoServer() : listener_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    // sin_port is left at 0, so bind takes a free port and getsockname reads it back. If any step
    // fails, the test fails, no thread starts and port_ keeps its default.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (!listener_ || ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener_.get(), 4) != 0) {
        ADD_FAILURE() << "the echo server cannot listen";
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_.reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &EchoServer::Run, this, 0, nullptr)));
}

EchoServer::~EchoServer() {
    listener_.reset(); // ends the accept loop
    // The wait is capped at 5 s, because a client still connected keeps the thread inside its recv
    // loop.
    if (thread_)
        ::WaitForSingleObject(thread_.get(), 5000);
}

// Clients are served one at a time; each is echoed until it closes, a receive fails or a send
// fails, and then the next accept follows.
unsigned __stdcall EchoServer::Run(void* self) noexcept {
    auto* server = static_cast<EchoServer*>(self);
    for (;;) {
        UniqueSocket client(::accept(server->listener_.get(), nullptr, nullptr));
        if (!client)
            return 0;
        char buffer[4096];
        int received = 0;
        while ((received = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0) {
            if (!SendAll(client.get(), buffer, static_cast<size_t>(received)))
                break;
        }
    }
}

std::string EchoThrough(int port, const std::string& text) {
    const WinsockSession winsock;
    // The engine may still be starting to listen: a refused connection is tried again for a while.
    for (int attempt = 0; attempt < 50; ++attempt) {
        UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        DWORD timeout = 5000;
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::Sleep(100);
            continue;
        }
        if (!SendAll(socket.get(), text.data(), text.size()))
            return {};
        std::string answer;
        char buffer[256];
        while (answer.size() < text.size()) {
            const int received = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (received <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(received));
        }
        return answer;
    }
    return {};
}

// --- the bed ------------------------------------------------------------------------------------------------------

namespace {

DataManagerSettings BedSettings(const std::wstring& configFile) {
    DataManagerSettings settings;
    settings.configFile = configFile;
    return settings;
}

} // namespace

// folder_ must be declared before these members, because their initializers use its file paths.
EngineBed::EngineBed(bool withEngineProgram)
    : driverLog(L"VELKARO_PROXYSDK_LOG", folder_.File(L"proxysdk.log").c_str()),
      driverState(L"VELKARO_PROXYSDK_STATE", folder_.File(L"proxysdk.state").c_str()),
      driverFail(L"VELKARO_PROXYSDK_FAIL", nullptr),
      data(BedSettings(folder_.File(L"local.cfg"))), net(*data, clock) {
    SetAppDirectory(folder_.path());
    TestProgramLog().SetLogFile(folder_.File(L"log2.log"), 1024);
    os.windowsDirectory = folder_.File(L"windows");
    // The VPN counts as up only while the driver's state file holds kVpn, so the "game" adapter
    // appears only after the driver reports a connection.
    network.SetVpnUp([this] { return DriverState().Has(StateKey::kVpn); });
    services.SetRunning("tdx", true);
    // The client's own settle time: the engine writes "process.ini" as it starts, and a shorter wait raced with a
    // slow engine start when the machine was busy (the process list then never reached the service).
    timing.engineSettleMs = 2000;
    // Short poll intervals keep the tests quick; the dialog search still allows 2 s.
    timing.mode1PollMs = 100;
    timing.mode2PollMs = 200;
    timing.dialogSearchMs = 2000;
    timing.dialogPollMs = 20;
    if (withEngineProgram)
        CopyStandin(L"Torv.exe", folder_.path(), L"Torv.exe");
}

EngineBed::~EngineBed() {
    // AccCore goes first, while the fakes and the data its context refers to are still alive.
    core_.reset();
    // An engine a test left running would keep its program file in the folder.
    CSystemHelper helper;
    (void)helper.KillProcessesByName(L"Torv.exe", true);
    ::Sleep(100);
    SetAppDirectory(L"");
}

AccCore& EngineBed::core() {
    // Building AccCore lazily lets a test change timing, os and the fakes after the bed is built
    // but before first use.
    if (!core_)
        core_ = std::make_unique<AccCore>(AccCoreContext{*data, net, os, network, services, netstat, clock, timing});
    return *core_;
}

void EngineBed::SignIn() {
    // Each step needs the one before it: login, user, server time, config. An ASSERT failure here
    // only returns from SignIn, so the calling test carries on.
    data->SetApiHosts(ApiHostUrl(1), ApiHostUrl(kBackupHostIndex), 1);
    int code = 0;
    std::wstring error;
    ASSERT_TRUE(net.Login(&code, &error, "demo", "demo123")) << WideToUtf8(error);
    ASSERT_TRUE(net.GetUser(&code, &error)) << WideToUtf8(error);
    ASSERT_TRUE(net.GetServerTime(&code, &error)) << WideToUtf8(error);
    ASSERT_TRUE(net.GetConfig());
}

CallLogLines EngineBed::DriverCalls() const {
    return ReadCallLog(File(L"proxysdk.log"));
}

CallLogLines EngineBed::DriverCalls(const std::string& name) const {
    CallLogLines named;
    for (const auto& line : DriverCalls()) {
        // Each log line's first field is the call name, and empty lines are skipped.
        if (!line.empty() && line[0] == name)
            named.push_back(line);
    }
    return named;
}

StateRecord EngineBed::DriverState() const {
    StateRecord state;
    // A state file that cannot be read fails the test and yields an empty record.
    EXPECT_TRUE(ReadState(File(L"proxysdk.state"), state));
    return state;
}

std::wstring EngineBed::LogText() const {
    const std::string bytes = ReadFileBytes(File(L"log2.log"));
    // The log file holds raw wchar_t bytes, and a trailing partial character is dropped: with
    // 2-byte wchar_t, 7 bytes give 3 characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

std::wstring ReadConfigText(const wchar_t* key) {
    wchar_t value[64] = {};
    ::GetPrivateProfileStringW(L"config", key, L"<absent>", value, 64, LocalConfigPath().c_str());
    return value;
}

void SetLinePort(int lineId, int port) {
    Json::Value line;
    line["line_id"] = lineId;
    line["port"] = port;
    // The development service takes the new port for that line id through its /lines endpoint.
    devservice::Post("/lines", line);
}

size_t EngineCount() {
    std::deque<DWORD> ids;
    // Every running Torv.exe is counted, not only those started by this bed.
    ListProcessIdsByName(L"Torv.exe", ids, false);
    return ids.size();
}

Json::Value WaitForServiceRequest(const std::string& path, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // The log is polled every 50 ms. The first non-empty result is returned, and if nothing
        // arrives the empty log is returned at the deadline.
        Json::Value entries = devservice::Log(path);
        if (entries.size() > 0 || ::GetTickCount64() >= deadline)
            return entries;
        ::Sleep(50);
    }
}
