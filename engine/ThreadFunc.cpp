/*
 * Holds the worker thread procedures and the replaceable set of services they use. Each procedure
 * runs its body inside RunWorker, takes and deletes its heap parameter, and calls the API client
 * or the acceleration core. It then queues its result on the live target window through
 * QueueToWindow or QueueTextToWindow, so the window handles it on its own thread. When no window
 * of that target is alive, nothing is queued.
 */
#include "engine/ThreadFunc.h"

#include "engine/LocalConfig.h"
#include "engine/WindowTargets.h"
#include "foundation/Log.h"
#include "foundation/NetUtil.h"
#include "foundation/SectionLock.h"
#include "service/ApiHosts.h"
#include "service/Globals.h"
#include "service/ReplyDecoder.h"

#include <memory>

namespace {

// The reasons of OnStartupFailed.
constexpr uintptr_t kNoApiHost = 1;
// These values match the reasons that MainWindowTarget::OnStartupFailed expects in word B.
constexpr uintptr_t kVersionCheckFailed = 2;
constexpr uintptr_t kUpdateOffered = 3;
constexpr uintptr_t kConfigFailed = 4;

// The lock is needed because every worker thread reads the services while SetWorkerServices may
// replace them.
struct WorkerServicesStore {
    CSectionLock lock;
    WorkerServices services;
};

WorkerServicesStore& Store() {
    static WorkerServicesStore store;
    return store;
}

// Runs a worker's body; nothing may leave a thread procedure, so whatever the body throws ends up in the log.
template <typename Body> void RunWorker(const wchar_t* worker, Body body) noexcept {
    try {
        body();
    } catch (...) {
        VLOG(L"%s发生了异常", worker);
    }
}

// Runs request(&code, &error) and queues success (0, 0), or failure (0, or the reply's code when withCode; heap
// copy of the error text), on the live window of Target.
template <typename Target, typename Request>
void ReportRequest(Request request, void (Target::*success)(uintptr_t, uintptr_t),
                   void (Target::*failure)(uintptr_t, uintptr_t), bool withCode = false) {
    int code = 0;
    std::wstring error;
    // Only the GetUser worker passes withCode. For example, a failed reply with code 10007 reaches
    // OnUserInfoFailed as word A 10007, while the other callers send 0.
    if (request(&code, &error))
        (void)QueueToWindow(success, 0, 0);
    else
        (void)QueueTextToWindow(failure, TextWord::B, error, withCode ? static_cast<uintptr_t>(code) : 0);
}

// The service codes on which the main window acts after a failed start.
bool IsWindowServiceCode(int code) {
    return code == 10011 || code == 10012 || code == 10013 || code == 10015;
}

// The configuration request's clock, handed to the main window's thread: a timer belongs to its window's thread.
void QueueServerTime(const int* serverTime) {
    (void)QueueToWindow(&MainWindowTarget::SetServerTime, static_cast<uint32_t>(*serverTime), 0);
}

// The working API host from "ApiIndex" on; 0 when none answered.
int ChooseApiHost(const WorkerServices& services) {
    // A missing setting reads as 0 and is stored as 1, so probing always starts from a host index
    // of 1 or more.
    int index = ReadLocalConfigInt(L"ApiIndex", 0);
    if (index == 0) {
        (void)WriteLocalConfigInt(L"ApiIndex", 1);
        index = 1;
    }
    // The probe starts at index and returns the index of the first host that answers.
    const int working = services.net->ProbeApiHosts(index);
    if (working == 0)
        return 0;
    VLOG(L"当前使用第%d服务器", working);
    // The chosen host becomes the primary, and the host at kBackupHostIndex becomes the fallback.
    services.data->SetApiHosts(ApiHostUrl(working), ApiHostUrl(kBackupHostIndex), working);
    // The next start-up begins with host 1 again.
    if (working != 1)
        (void)WriteLocalConfigInt(L"ApiIndex", 1);
    return working;
}

// The text parameter of a worker: copied, and the heap original deleted before the request runs.
std::wstring TakeText(void* param) {
    // The unique_ptr deletes the parameter even when the copy throws, and a null parameter gives
    // an empty text.
    const std::unique_ptr<std::wstring> owned(static_cast<std::wstring*>(param));
    return owned ? *owned : std::wstring();
}

AccountRequest TakeAccountRequest(void* param) {
    const std::unique_ptr<AccountRequest> owned(static_cast<AccountRequest*>(param));
    return owned ? *owned : AccountRequest();
}

} // namespace

// The copy is taken under the lock and the defaults are filled in afterwards. For example, after
// SetWorkerServices({nullptr, &fakeNet, nullptr}), data and core are the program's own objects and
// net is fakeNet.
WorkerServices GetWorkerServices() {
    WorkerServicesStore& store = Store();
    WorkerServices services;
    {
        CSectionLockGuard guard(&store.lock);
        services = store.services;
    }
    if (services.data == nullptr)
        services.data = &TheDataManager();
    if (services.net == nullptr)
        services.net = &TheNetManager();
    if (services.core == nullptr)
        services.core = &TheAccCore();
    return services;
}

void SetWorkerServices(const WorkerServices& services) {
    WorkerServicesStore& store = Store();
    CSectionLockGuard guard(&store.lock);
    store.services = services;
}

void StartupThread(void*) noexcept {
    RunWorker(L"启动线程", [] {
        const WorkerServices services = GetWorkerServices();
        // The sink is set before any request, so the configuration request's clock reaches the
        // main window through QueueServerTime.
        services.net->SetServerTimeSink(&QueueServerTime);
        services.data->SetInnerIp(GetActiveAdapterAddress(nullptr, nullptr, nullptr, nullptr));
        if (ChooseApiHost(services) == 0) {
            (void)QueueToWindow(&MainWindowTarget::OnStartupFailed, 0, kNoApiHost);
            return;
        }
        int code = 0;
        std::string offer;
        (void)services.net->CheckVersion(&code, &offer);
        if (code != API_CODE_SUCCESS) {
            (void)QueueToWindow(&MainWindowTarget::OnStartupFailed, 0, kVersionCheckFailed);
            return;
        }
        Json::Value update;
        // Any non-empty JSON object counts as an update offer and is queued as a heap std::string
        // with reason 3. An empty object, an array or text that does not parse goes on to the
        // configuration request.
        if (ParseJson(offer, &update) && update.isObject() && update.size() > 0) {
            (void)QueueTextToWindow(&MainWindowTarget::OnStartupFailed, TextWord::A, offer, kUpdateOffered);
            return;
        }
        if (!services.net->GetConfig()) {
            (void)QueueToWindow(&MainWindowTarget::OnStartupFailed, 0, kConfigFailed);
            return;
        }
        (void)QueueToWindow(&MainWindowTarget::OnStartupSucceeded, 0, 0);
    });
}

void RegisterThread(void* param) noexcept {
    RunWorker(L"注册线程", [param] {
        const AccountRequest request = TakeAccountRequest(param);
        ReportRequest(
            [&](int* code, std::wstring* error) {
                return GetWorkerServices().net->Register(code, error, request.userName, request.password);
            },
            &SignInWindowTarget::OnLoginSucceeded, &SignInWindowTarget::OnRegisterFailed);
    });
}

void LoginThread(void* param) noexcept {
    RunWorker(L"登录线程", [param] {
        const AccountRequest request = TakeAccountRequest(param);
        int code = 0;
        std::wstring error;
        // A manual attempt (manual == 1) shows its error text. Otherwise the error is dropped and
        // the window is only told that automatic login did not work.
        if (GetWorkerServices().net->Login(&code, &error, request.userName, request.password))
            (void)QueueToWindow(&SignInWindowTarget::OnLoginSucceeded, 0, 0);
        else if (request.manual == 1)
            (void)QueueTextToWindow(&SignInWindowTarget::OnLoginFailed, TextWord::B, error, 0);
        else
            (void)QueueToWindow(&SignInWindowTarget::OnAutoLoginUnavailable, 0, 0); // the user signs in by hand
    });
}

void GetUserThread(void*) noexcept {
    RunWorker(L"用户信息线程", [] {
        // The code tells the window whether the service refused the saved token or the request only failed.
        ReportRequest([](int* code, std::wstring* error) { return GetWorkerServices().net->GetUser(code, error); },
                      &SignInWindowTarget::OnUserInfoLoaded, &SignInWindowTarget::OnUserInfoFailed, true);
    });
}

void SetPasswordThread(void* param) noexcept {
    RunWorker(L"修改密码线程", [param] {
        const std::wstring password = TakeText(param);
        ReportRequest(
            [&](int* code, std::wstring* error) { return GetWorkerServices().net->SetPassword(code, error, password); },
            &SignInWindowTarget::OnPasswordChanged, &SignInWindowTarget::OnPasswordChangeFailed);
    });
}

void PayCardThread(void* param) noexcept {
    RunWorker(L"充值线程", [param] {
        const std::wstring card = TakeText(param);
        ReportRequest(
            [&](int* code, std::wstring* error) { return GetWorkerServices().net->PayCard(code, error, card); },
            &SignInWindowTarget::OnRechargeSucceeded, &SignInWindowTarget::OnRechargeFailed);
    });
}

void GetServerTimeThread(void*) noexcept {
    RunWorker(L"剩余时间线程", [] {
        int code = 0;
        std::wstring error;
        // On failure the reply code travels as word A and the heap error text as word B.
        if (GetWorkerServices().net->GetServerTime(&code, &error))
            (void)QueueToWindow(&MainWindowTarget::OnRemainingTimeLoaded, 0, 0);
        else
            (void)QueueTextToWindow(&MainWindowTarget::OnRemainingTimeFailed, TextWord::B, error,
                                    static_cast<uint32_t>(code));
    });
}

void ExtendTokenThread(void*) noexcept {
    RunWorker(L"延长令牌线程", [] {
        int code = 0;
        std::wstring error;
        (void)GetWorkerServices().net->ExtendToken(&code, &error);
    });
}

void PingLinkThread(void*) noexcept {
    RunWorker(L"心跳线程", [] {
        int code = 0;
        std::wstring error;
        (void)GetWorkerServices().net->PingLink(&code, &error);
        // A heartbeat of a run that has ended tells the window nothing.
        if (code == NetManager::kHeartbeatOutsideRun)
            return;
        // Every other code, including codes that are not errors of a request, is reported as a
        // failed heartbeat along with its code.
        if (code == API_CODE_SUCCESS)
            (void)QueueToWindow(&MainWindowTarget::OnPingLinkSucceeded, 0, 0);
        else
            (void)QueueTextToWindow(&MainWindowTarget::OnPingLinkFailed, TextWord::B, error,
                                    static_cast<uint32_t>(code));
    });
}

void StartAccelerationThread(void*) noexcept {
    RunWorker(L"加速线程", [] {
        const WorkerServices services = GetWorkerServices();
        AccError error;
        int mode = services.data->GetSelectedMode();
        int line = services.data->GetSelectedLine();
        MainWindowTarget* window = MainWindowTarget::Instance();
        // The clock is read directly from the worker thread, and it is 0 when no main window is
        // alive.
        const int serverTime = window != nullptr ? window->GetServerTime() : 0;
        const std::wstring text = services.core->StartAcceleration(&mode, &line, &serverTime, &error,
                                                                   &NotifyAccelerationStarted, &NotifyAccelerationLost);
        if (!text.empty()) {
            // For example, code 10012 is passed on as word A, while 10014 or 0 is sent as 0.
            const uintptr_t code = IsWindowServiceCode(error.code) ? static_cast<uintptr_t>(error.code) : 0;
            (void)QueueTextToWindow(&MainWindowTarget::OnAccelerationFailed, TextWord::B, text, code);
        }
        // Every code but -1 is sent to the error log, whether or not a failure text was queued.
        if (error.code != -1)
            (void)services.net->ErrorLog(error);
    });
}

void StopAccelerationThread(void* param) noexcept {
    RunWorker(L"停止加速线程", [param] {
        // The flag lives in the pointer value itself, so there is nothing to delete. It comes back
        // unchanged as word A of OnAccelerationStopped.
        const auto restart = reinterpret_cast<uintptr_t>(param);
        const WorkerServices services = GetWorkerServices();
        const int reason = services.data->GetStopReason();
        // The stop reason is read from the state object before the stop, and it is handed over by
        // pointer.
        services.core->StopAcceleration(&reason);
        (void)QueueToWindow(&MainWindowTarget::OnAccelerationStopped, restart, 0);
    });
}

void GetLinesThread(void*) noexcept {
    // Without a line window the result is dropped: nothing is queued and no text is made.
    RunWorker(L"线路列表线程", [] {
        ReportRequest([](int* code, std::wstring* error) { return GetWorkerServices().net->GetLines(code, error); },
                      &LineWindowTarget::OnLinesLoaded, &LineWindowTarget::OnLinesFailed);
    });
}

void NotifyAccelerationStarted() {
    (void)QueueToWindow(&MainWindowTarget::OnAccelerationStarted, 0, 0);
}

void NotifyAccelerationLost(bool*, const wchar_t* text) {
    (void)QueueTextToWindow(&MainWindowTarget::OnAccelerationLost, TextWord::B,
                            std::wstring(text != nullptr ? text : L""), 0);
}
