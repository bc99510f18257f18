// The main window's account and acceleration panel: the start-up outcome, signing in and out, the remaining time,
// the server clock, starting and stopping acceleration with its once-a-second display, the heartbeat with its
// watchdog, and the service codes that end a sign-in or an acceleration.

#include "client/MainWnd.h"

#include "engine/ThreadFunc.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "uilib/core/UIControl.h"

#include <algorithm>
#include <memory>

using namespace SkinUI;

namespace {

constexpr wchar_t kIdleImage[] = L"bk/acc_no_bk.png";
constexpr wchar_t kAcceleratingImage[] = L"bk/acc_ing_bk.png";
constexpr wchar_t kAccelerateText[] = L"一键加速";
constexpr wchar_t kStopText[] = L"停止加速";

// Open while a heartbeat failure is being shown: at most one such box at a time.
bool g_heartbeatBoxOpen = false;

void SetText(CControlUI* control, const std::wstring& text) {
    if (control != nullptr)
        control->SetText(text.c_str());
}

void SetVisible(CControlUI* control, bool visible) {
    if (control != nullptr)
        control->SetVisible(visible);
}

void SetEnabled(CControlUI* control, bool enabled) {
    if (control != nullptr)
        control->SetEnabled(enabled);
}

void SetParentVisible(CControlUI* control, bool visible) {
    if (control != nullptr)
        SetVisible(control->GetParent(), visible);
}

void SetImage(CControlUI* control, const wchar_t* image) {
    if (control != nullptr)
        control->SetBkImage(image);
}

std::wstring Format(const wchar_t* format, ...) {
    wchar_t text[256] = {};
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, 255, format, args);
    va_end(args);
    return text;
}

// Takes the heap text a worker handed over: a copy, and the original deleted.
template <typename Text> Text TakeText(uintptr_t word) {
    const std::unique_ptr<Text> owned(reinterpret_cast<Text*>(word));
    return owned ? *owned : Text();
}

bool StartWorker(CWindowMultiThreadManager& threads, ThreadProc worker, void* param, const wchar_t* name) {
    if (threads.StartThread(worker, param) != 0)
        return true;
    VLOG(L"%s创建失败", name);
    return false;
}

} // namespace

DWORD HeartbeatIntervalMs(int pingtimeSeconds) {
    // The watchdog waits eleven intervals, counted in 32-bit milliseconds.
    constexpr int kLongestSeconds = static_cast<int>(0xFFFFFFFFu / 11000u);
    if (pingtimeSeconds <= 0)
        return CDataManager::kDefaultPingIntervalSeconds * 1000;
    return static_cast<DWORD>(std::min(pingtimeSeconds, kLongestSeconds)) * 1000;
}

void CMainWnd::OnStartupSucceeded(uintptr_t, uintptr_t) {
    SetVisible(m_initLoadingVer, false);
    const std::wstring notice = GetWorkerServices().data->GetNotice();
    if (!notice.empty()) {
        SetVisible(m_noticeBtn, true);
        SetText(m_noticeBtn, notice);
    }
    OpenLoginWindow();
}

void CMainWnd::OnStartupFailed(uintptr_t a, uintptr_t b) {
    SetVisible(m_initLoadingVer, false);
    const std::string updateInfo = TakeText<std::string>(a);
    if (b == 3)
        LaunchUpdater(updateInfo);
    else
        (void)ShowMessage(kMainWindowTitle, L"未知错误", 1);
    QueueCall(&CMainWnd::Quit, 0, 0);
}

void CMainWnd::OnLoggedIn(uintptr_t, uintptr_t) {
    SetParentVisible(m_loginBtn, false);
    SetParentVisible(m_updateTimeBtn, true);
    SetText(m_lineInfoLab, L"线路：默认线路");
    SetText(m_accTimeLab, L"加速时间：00:00:00");
    SetText(m_accFlowLab, L"加速流量：0 KB");
    SetText(m_accountLab, GetWorkerServices().data->GetNickname());
    RefreshRemainingTime(true);
    (void)StartWorker(m_threads, &ExtendTokenThread, nullptr, L"延长令牌线程");
}

void CMainWnd::Logout() {
    CDataManager& data = *GetWorkerServices().data;
    if (data.IsAccelerating())
        QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_USER);
    SetParentVisible(m_loginBtn, true);
    SetParentVisible(m_updateTimeBtn, false);
    SetText(m_accountLab, L"--");
    SetText(m_remainTimeLab, L"00时00分00秒");
    SetImage(m_accStatusLab, kIdleImage);
    SetText(m_lineInfoLab, L"线路：--");
    SetText(m_accTimeLab, L"加速时间：--:--:--");
    SetText(m_accFlowLab, L"加速流量：--");
    data.SetUserInfo(0, L"", L"");
    // The next account starts on the default line, as its panel says: a line chosen by this one is not its choice.
    data.SetSelectedLine(0);
    data.SetSelectedMode(0);
    data.SavePassword(L"");
    data.SetMachineKey("");
    data.SetToken("");
    // The saved token lies under the value the machine key names; the saved user name stays.
    data.SaveEncryptedValue(L"", CDataManager::ComputeMachineKey());
}

void CMainWnd::RefreshRemainingTime(bool force) {
    const DWORD now = ::GetTickCount();
    if (!force && now - m_lastRemainingTimeRequest <= 30000)
        return;
    m_lastRemainingTimeRequest = now;
    (void)StartWorker(m_threads, &GetServerTimeThread, nullptr, L"剩余时间线程");
}

void CMainWnd::OnRemainingTimeLoaded(uintptr_t, uintptr_t) {
    const unsigned remaining = static_cast<unsigned>(GetWorkerServices().data->GetRemainingTime());
    const unsigned days = remaining / 86400;
    const unsigned hours = remaining / 3600 - days * 24;
    const unsigned minutes = remaining / 60 - (remaining / 3600) * 60;
    SetText(m_remainTimeLab, Format(L"时长：%0.2u天%0.2u小时%0.2u分", days, hours, minutes));
}

std::wstring CMainWnd::ActOnServiceCode(int code, const std::wstring& message) {
    if (code == 0)
        return L"返回码丢失，网络异常请检查网络";
    if (code == 10012) {
        (void)StartWorker(m_threads, &ExtendTokenThread, nullptr, L"延长令牌线程");
    } else if (code == 10011 || code == 10013) {
        Logout();
    } else if (CDataManager::IsStopAccelCode(code)) {
        QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_SERVER_CODE);
    }
    return message;
}

void CMainWnd::OnRemainingTimeFailed(uintptr_t a, uintptr_t b) {
    const std::wstring message = TakeText<std::wstring>(b);
    (void)ShowMessage(kMainWindowTitle, ActOnServiceCode(static_cast<int>(a), message), 1);
}

void CMainWnd::OnPingLinkSucceeded(uintptr_t, uintptr_t) {}

void CMainWnd::OnPingLinkFailed(uintptr_t a, uintptr_t b) {
    const int code = static_cast<int>(a);
    const std::wstring text = ActOnServiceCode(code, TakeText<std::wstring>(b));
    // The codes the window acts on (0 and 10011 to 10015 among them) are shown; any other is not.
    if (!CDataManager::IsStopAccelCode(code) || g_heartbeatBoxOpen)
        return;
    g_heartbeatBoxOpen = true;
    (void)ShowMessage(kMainWindowTitle, text, 1);
    g_heartbeatBoxOpen = false;
}

void CMainWnd::SetServerTime(uintptr_t a, uintptr_t) {
    m_serverTime = static_cast<int>(static_cast<uint32_t>(a));
    m_serverClockOwedMs = 0;
    StartServerClock();
}

void CMainWnd::StartServerClock() {
    if (::SetTimer(m_hWnd, kServerClockTimer, 1000, nullptr) == 0) {
        VLOG(L"服务器时钟定时器创建失败 err=%lu", ::GetLastError());
        return;
    }
    m_serverClockRunning = true;
    m_serverClockTick = TickCount();
}

void CMainWnd::StartAcceleration(uintptr_t, uintptr_t) {
    SetText(m_accBtn, L"启动中...");
    SetEnabled(m_accBtn, false);
    SetEnabled(m_lineSelBtn, false);
    if (!StartWorker(m_threads, &StartAccelerationThread, nullptr, L"加速线程"))
        ShowIdlePanel();
}

void CMainWnd::OnAccelerationStarted(uintptr_t, uintptr_t) {
    CDataManager& data = *GetWorkerServices().data;
    QueueCall(&CMainWnd::OnLineChanged, static_cast<uintptr_t>(data.GetAccelMode()),
              static_cast<uintptr_t>(data.GetAccelLine()));
    SetText(m_accBtn, kAccelerateText);
    SetEnabled(m_accBtn, true);
    SetVisible(m_accBtn, false);
    SetVisible(m_stopAccBtn, true);
    SetEnabled(m_lineSelBtn, true);
    SetImage(m_accStatusLab, kAcceleratingImage);
    SetText(m_accFlowLab, L"加速流量：0 KB");
    SetText(m_accTimeLab, L"加速时间：00:00:01");
    if (m_accTimeLab != nullptr) {
        m_accTimeLab->SetTag(1);
        (void)m_manager.SetTimer(m_accTimeLab, kAccelerationTickTimer, 1000);
        // The clock's timer starts again in step with the tick, so that both wake the window once a second together
        // rather than at two moments. The clock keeps the part of a second it had run, and takes it whole.
        if (m_serverClockRunning) {
            m_serverClockOwedMs += TickCount() - m_serverClockTick;
            m_serverTime += static_cast<int>(m_serverClockOwedMs / 1000);
            m_serverClockOwedMs %= 1000;
            StartServerClock();
        }
    }
    const UINT interval = HeartbeatIntervalMs(data.GetPingInterval());
    m_accelerationStartTick = TickCount();
    ::SetTimer(m_hWnd, kHeartbeatTimer, interval, nullptr);
    ::SetTimer(m_hWnd, kWatchdogTimer, interval, nullptr);
}

void CMainWnd::ShowIdlePanel() {
    m_stopping = false;
    SetText(m_accBtn, kAccelerateText);
    SetEnabled(m_accBtn, true);
    SetVisible(m_accBtn, true);
    SetText(m_stopAccBtn, kStopText);
    SetEnabled(m_stopAccBtn, true);
    SetVisible(m_stopAccBtn, false);
    SetEnabled(m_lineSelBtn, true);
    SetImage(m_accStatusLab, kIdleImage);
    if (m_accTimeLab != nullptr)
        m_manager.KillControlTimers(m_accTimeLab);
    SetText(m_accTimeLab, L"加速时间：00:00:00");
    SetText(m_accFlowLab, L"加速流量：0 KB");
    ::KillTimer(m_hWnd, kHeartbeatTimer);
    ::KillTimer(m_hWnd, kWatchdogTimer);
}

void CMainWnd::OnAccelerationFailed(uintptr_t, uintptr_t b) {
    const std::wstring message = TakeText<std::wstring>(b);
    ShowIdlePanel();
    (void)ShowMessage(kMainWindowTitle, message, 1);
}

void CMainWnd::OnAccelerationTick() {
    if (m_accTimeLab == nullptr)
        return;
    const long long elapsed = static_cast<long long>(m_accTimeLab->GetTag()) + 1;
    SetText(m_accTimeLab, Format(L"加速时间：%02lld:%02ld:%02ld", elapsed / 3600, static_cast<long>(elapsed / 60 % 60),
                                 static_cast<long>(elapsed % 60)));
    m_accTimeLab->SetTag(static_cast<UINT_PTR>(elapsed));
    int64_t first = 0;
    int64_t second = 0;
    const long long total = GetWorkerServices().data->GetTrafficKB(&first, &second);
    if (total > 10240)
        SetText(m_accFlowLab, Format(L"加速流量：%lld MB", total / 1024));
    else
        SetText(m_accFlowLab, Format(L"加速流量：%lld KB", total));
}

void CMainWnd::CheckHeartbeat() {
    // Replies are counted from the start of this acceleration: before its first reply, the last reply of an
    // earlier one (or none at all) would stop it at the first check.
    DWORD lastReply = GetWorkerServices().net->GetLastResponseTick();
    if (lastReply == 0 || static_cast<int32_t>(lastReply - m_accelerationStartTick) < 0)
        lastReply = m_accelerationStartTick;
    const DWORD limit = HeartbeatIntervalMs(GetWorkerServices().data->GetPingInterval()) * 11;
    if (TickCount() - lastReply > limit)
        QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_PING_TIMEOUT);
}

void CMainWnd::StopAcceleration(uintptr_t a, uintptr_t b) {
    // A second stop (a repeated click, the watchdog's next tick) would report the end again or race the first.
    if (m_stopping) {
        VLOG(L"停止进行中，忽略停止请求[%u]", static_cast<unsigned>(b));
        return;
    }
    m_stopping = true;
    SetText(m_stopAccBtn, L"停止中...");
    SetEnabled(m_stopAccBtn, false);
    SetEnabled(m_lineSelBtn, false);
    GetWorkerServices().data->SetStopReason(static_cast<int>(b));
    if (!StartWorker(m_threads, &StopAccelerationThread, reinterpret_cast<void*>(a), L"停止加速线程"))
        ShowIdlePanel();
    if (b == STOP_REASON_ENGINE_EXIT)
        (void)ShowMessage(kMainWindowTitle, L"加速器组件意外终止", 1);
}

void CMainWnd::OnAccelerationStopped(uintptr_t a, uintptr_t) {
    ShowIdlePanel();
    if (a != 1)
        return;
    CDataManager& data = *GetWorkerServices().data;
    QueueCall(&CMainWnd::OnLineChanged, static_cast<uintptr_t>(data.GetSelectedMode()),
              static_cast<uintptr_t>(data.GetSelectedLine()));
    QueueCall(&CMainWnd::StartAcceleration, 0, 0);
}

void CMainWnd::OnAccelerationLost(uintptr_t, uintptr_t b) {
    const std::wstring message = TakeText<std::wstring>(b);
    ShowIdlePanel();
    (void)ShowMessage(kMainWindowTitle, message, 1);
}

void CMainWnd::OnLineChanged(uintptr_t mode, uintptr_t lineId) {
    LineItem line;
    if (m_lineInfoLab == nullptr || !GetWorkerServices().data->FindLine(static_cast<int>(lineId), &line))
        return;
    const wchar_t* modeText = mode == 1 ? L"模式一" : mode == 2 ? L"模式二" : L"";
    SetText(m_lineInfoLab, Format(L"线路：%s %s", line.name.c_str(), modeText));
    m_lineInfoLab->SetTag(static_cast<UINT_PTR>(line.lineId));
}
