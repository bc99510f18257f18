// The core's own threads: the two monitors, the network-location dialog closer and the engine watchers.
#include "engine/AccCore.h"

#include "engine/WindowTargets.h"
#include "foundation/Log.h"
#include "standins/proxysdk/proxysdk.h"

#include <process.h>

#include <cerrno>

namespace {

constexpr wchar_t kSignedOutText[] = L"当前尚未登录";
constexpr wchar_t kRoutesTamperedText[] = L"核心信息被篡改,无法继续加速!";
// The dialog Windows may show when the VPN connection appears, asking for the new network's location type.
constexpr wchar_t kLocationDialogClass[] = L"NativeHWNDHost";
constexpr wchar_t kLocationDialogTitle[] = L"设置网络位置";
constexpr DWORD kWatcherPollMs = 10;

} // namespace

void AccCore::StartCoreThread(UniqueKernelHandle* slot, ThreadEntry entry, bool keepRunning) {
    UniqueKernelHandle previous;
    {
        CSectionLockGuard guard(&threadLock_);
        if (keepRunning && *slot && ::WaitForSingleObject(slot->get(), 0) == WAIT_TIMEOUT)
            return;
        previous = std::move(*slot);
    }
    // A thread of an earlier run normally ended with that run; one that still runs would watch beside the new one.
    if (previous && ::WaitForSingleObject(previous.get(), 0) == WAIT_TIMEOUT) {
        VLOG(L"上一次的监控线程仍在运行，结束它");
        ::TerminateThread(previous.get(), 0);
        ::WaitForSingleObject(previous.get(), context_.timing.threadExitWaitMs);
    }
    UniqueKernelHandle thread(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, entry, this, 0, nullptr)));
    if (!thread) {
        VLOG(L"线程启动失败, errno=%d", errno);
        return;
    }
    CSectionLockGuard guard(&threadLock_);
    *slot = std::move(thread);
}

void AccCore::SignalThreadsToEnd(bool end) noexcept {
    if (end)
        ::SetEvent(threadsEnd_.get());
    else
        ::ResetEvent(threadsEnd_.get());
}

void AccCore::EndCoreThread(UniqueKernelHandle* slot, const wchar_t* waitLog, const wchar_t* endedLog) noexcept {
    UniqueKernelHandle thread;
    {
        CSectionLockGuard guard(&threadLock_);
        thread = std::move(*slot);
    }
    if (waitLog != nullptr)
        VLOG_RAW(waitLog);
    if (thread && ::WaitForSingleObject(thread.get(), context_.timing.threadExitWaitMs) != WAIT_OBJECT_0) {
        VLOG(L"线程未在%lu毫秒内退出，强制结束", context_.timing.threadExitWaitMs);
        ::TerminateThread(thread.get(), 0);
        ::WaitForSingleObject(thread.get(), context_.timing.threadExitWaitMs);
    }
    if (endedLog != nullptr)
        VLOG_RAW(endedLog);
}

void AccCore::TerminateMonitors() noexcept {
    SignalThreadsToEnd(true);
    EndCoreThread(&mode1Monitor_, nullptr, nullptr);
    EndCoreThread(&dialogCloser_, nullptr, nullptr);
    EndCoreThread(&mode2Monitor_, nullptr, nullptr);
}

bool AccCore::PauseOrEnd(DWORD milliseconds) noexcept {
    return ::WaitForSingleObject(threadsEnd_.get(), milliseconds) == WAIT_OBJECT_0;
}

unsigned __stdcall AccCore::Mode1Monitor(void* core) noexcept {
    try {
        static_cast<AccCore*>(core)->RunMode1Monitor();
    } catch (...) {
        VLOG(L"模式1监控线程发生了异常");
    }
    return 0;
}

unsigned __stdcall AccCore::OnModel2Check(void* core) noexcept {
    try {
        static_cast<AccCore*>(core)->RunMode2Monitor();
    } catch (...) {
        VLOG(L"模式2监控线程发生了异常");
    }
    return 0;
}

unsigned __stdcall AccCore::CloseNetworkLocationDialog(void* core) noexcept {
    try {
        static_cast<AccCore*>(core)->RunDialogCloser();
    } catch (...) {
        VLOG(L"网络位置窗口线程发生了异常");
    }
    return 0;
}

void AccCore::RunMode1Monitor() {
    while (context_.data.IsAccelerating() && running_) {
        if (context_.data.GetUserId() < 1) {
            if (!ClaimLostRun())
                return;
            KillEngineProcesses();
            NotifyLost(kSignedOutText);
            return;
        }
        if (PauseOrEnd(context_.timing.mode1PollMs))
            return;
    }
}

void AccCore::RunMode2Monitor() {
    GameAdapter adapter;
    if (!FindGameAdapter(&adapter) || adapter.address.empty() || adapter.index == 0)
        return;
    const ULONG vpnAddress = ::inet_addr(adapter.address.c_str());
    while (context_.data.IsAccelerating() && running_) {
        if (context_.data.GetUserId() < 1) {
            if (!ClaimLostRun())
                return;
            DeleteVpn();
            NotifyLost(kSignedOutText);
            return;
        }
        std::vector<MIB_IPFORWARDROW> rows;
        const RouteTableRead read = context_.network.ReadRoutes(&rows);
        if (read == RouteTableRead::ReadFailed)
            VLOG_RAW(L"[OnModel2Check]getIpForwardTable failed.\n");
        for (const MIB_IPFORWARDROW& row : rows) {
            // A default route (whatever its mask) through the VPN would carry every connection of the machine.
            if (row.dwForwardDest != 0 || row.dwForwardNextHop != vpnAddress)
                continue;
            VLOG(L"%d", static_cast<int>(row.dwForwardDest));
            if (!ClaimLostRun())
                return;
            DeleteVpn();
            VLOG_RAW(kRoutesTamperedText);
            NotifyLost(kRoutesTamperedText);
            return;
        }
        // An unreadable table is looked at again after the same pause, never in a tight loop.
        if (PauseOrEnd(context_.timing.mode2PollMs))
            return;
    }
}

void AccCore::RunDialogCloser() {
    const ULONGLONG start = ::GetTickCount64();
    while (::GetTickCount64() - start < context_.timing.dialogSearchMs) {
        if (HWND dialog = ::FindWindowW(kLocationDialogClass, kLocationDialogTitle)) {
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        if (PauseOrEnd(context_.timing.dialogPollMs))
            return;
    }
}

void AccCore::EngineWatchThread(void* core) noexcept {
    try {
        static_cast<AccCore*>(core)->WatchEngine();
    } catch (...) {
        VLOG(L"加速器组件监视线程发生了异常");
    }
}

void AccCore::WatchEngine() {
    const DWORD self = ::GetCurrentThreadId();
    HANDLE process = nullptr;
    {
        // The starter holds the lock until this thread's entry is in the list.
        CSectionLockGuard guard(&watcherLock_);
        for (const EngineWatch& watch : watchers_) {
            if (watch.threadId == self)
                process = watch.process.get();
        }
    }
    if (process == nullptr)
        return;
    // The handle stays open while this thread is listed: a stop kills the thread before it closes it. A stop also
    // signals the core's threads first, so that a watcher normally ends on its own before it could be killed.
    const HANDLE waits[] = {process, threadsEnd_.get()};
    const DWORD waitResult = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (waitResult == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        ::GetExitCodeProcess(process, &exitCode);
        if (!PauseOrEnd(context_.timing.engineSettleMs) && context_.data.IsAccelerating()) {
            KillEngineProcesses();
            VLOG(L"加速器组件意外终止, exitcode=[%ld], waitret=[%ld]", static_cast<long>(exitCode),
                 static_cast<long>(waitResult));
            (void)QueueToWindow(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_ENGINE_EXIT);
        }
    }
    ForgetWatcher(self);
}

void AccCore::ForgetWatcher(DWORD threadId) noexcept {
    CSectionLockGuard guard(&watcherLock_);
    for (auto it = watchers_.begin(); it != watchers_.end(); ++it) {
        if (it->threadId == threadId) {
            watchers_.erase(it);
            return;
        }
    }
}

void AccCore::RemoveWatchers() noexcept {
    // The caller has signalled the core's threads: a watcher then leaves the list on its own at once, and only one
    // that does not is killed (a killed thread may die holding a lock of the process).
    for (DWORD waited = 0; waited < context_.timing.threadExitWaitMs; waited += kWatcherPollMs) {
        {
            CSectionLockGuard guard(&watcherLock_);
            if (watchers_.empty())
                return;
        }
        ::Sleep(kWatcherPollMs);
    }
    CSectionLockGuard guard(&watcherLock_);
    for (const EngineWatch& watch : watchers_)
        RemoveThread(watch.threadId, true);
    watchers_.clear();
}
