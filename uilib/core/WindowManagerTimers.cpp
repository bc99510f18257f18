// CWindowManagerUI: control timers, notifications and the deferred work of WM_APP+1.
#include "uilib/core/WindowManager.h"

#include "uilib/core/UIControl.h"

#include <memory>
#include <new>

namespace SkinUI {

namespace {

// Window timer ids of control timers run from 0 to 254, so they never meet the ids of 4096 and above that windows
// set for themselves.
constexpr UINT kWindowTimerIdRange = 255;

} // namespace

// The next window timer id after the counter that no timer record of this window holds, running or killed (a killed
// record keeps its id for a restart); kWindowTimerIdRange when all of them are taken.
UINT_PTR CWindowManagerUI::NextWindowTimerId() {
    for (UINT attempt = 0; attempt < kWindowTimerIdRange; ++attempt) {
        m_timerIdCounter = (m_timerIdCounter + 1) % kWindowTimerIdRange;
        bool inUse = false;
        for (int i = 0; i < m_timers.GetSize() && !inUse; ++i) {
            const auto* timer = static_cast<const ControlTimer*>(m_timers[i]);
            inUse = timer->window == m_hWnd && timer->windowTimerId == m_timerIdCounter;
        }
        if (!inUse)
            return m_timerIdCounter;
    }
    return kWindowTimerIdRange;
}

bool CWindowManagerUI::SetTimer(CControlUI* control, UINT timerId, UINT elapse) {
    // Without a window SetTimer would make a thread timer under an id of its own choosing.
    if (m_hWnd == nullptr || control == nullptr)
        return false;
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        auto* timer = static_cast<ControlTimer*>(m_timers[i]);
        if (timer->control != control || timer->window != m_hWnd || timer->controlTimerId != timerId)
            continue;
        if (!timer->killed)
            return false;
        if (::SetTimer(m_hWnd, timer->windowTimerId, elapse, nullptr) == 0)
            return false;
        timer->killed = false;
        return true;
    }
    const UINT_PTR windowTimerId = NextWindowTimerId();
    if (windowTimerId >= kWindowTimerIdRange)
        return false;
    if (::SetTimer(m_hWnd, windowTimerId, elapse, nullptr) == 0)
        return false;
    std::unique_ptr<ControlTimer> timer(new (std::nothrow) ControlTimer);
    if (!timer || !m_timers.Add(timer.get())) {
        ::KillTimer(m_hWnd, windowTimerId);
        return false;
    }
    timer->control = control;
    timer->controlTimerId = timerId;
    timer->window = m_hWnd;
    timer->windowTimerId = windowTimerId;
    timer.release();
    return true;
}

bool CWindowManagerUI::KillTimer(CControlUI* control, UINT timerId) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        auto* timer = static_cast<ControlTimer*>(m_timers[i]);
        if (timer->control != control || timer->window != m_hWnd || timer->controlTimerId != timerId || timer->killed)
            continue;
        if (::IsWindow(m_hWnd))
            ::KillTimer(timer->window, timer->windowTimerId);
        timer->killed = true;
        return true;
    }
    return false;
}

void CWindowManagerUI::KillControlTimers(CControlUI* control) {
    for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
        auto* timer = static_cast<ControlTimer*>(m_timers[i]);
        if (timer->control != control || timer->window != m_hWnd)
            continue;
        if (!timer->killed && ::IsWindow(m_hWnd))
            ::KillTimer(timer->window, timer->windowTimerId);
        delete timer;
        m_timers.Remove(i);
    }
}

void CWindowManagerUI::RemoveAllTimers() {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        auto* timer = static_cast<ControlTimer*>(m_timers[i]);
        if (timer->window == m_hWnd && !timer->killed && ::IsWindow(m_hWnd))
            ::KillTimer(timer->window, timer->windowTimerId);
        delete timer;
    }
    m_timers.Empty();
}

void CWindowManagerUI::HandleTimer(WPARAM wParam, LPARAM lParam) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        auto* timer = static_cast<ControlTimer*>(m_timers[i]);
        if (timer->window != m_hWnd || timer->killed || timer->windowTimerId != LOWORD(wParam))
            continue;
        ControlEvent event =
            MakeEvent(EventTimer, timer->control, m_lastMousePos, GetKeyStateFlags(), timer->controlTimerId, lParam);
        timer->control->HandleEvent(event);
        return;
    }
}

// ---- notifications --------------------------------------------------------------------------------------------------

void CWindowManagerUI::SendNotification(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam,
                                        bool posted, bool allowRepeat) {
    ControlNotification notification;
    notification.type = type;
    notification.sender = sender;
    notification.wParam = wParam;
    notification.lParam = lParam;
    SendNotification(notification, posted, allowRepeat);
}

void CWindowManagerUI::SendNotification(ControlNotification& notification, bool posted, bool allowRepeat) {
    notification.point = m_lastMousePos;
    notification.timestamp = ::GetTickCount();
    if (m_usesVirtualWindows && notification.sender != nullptr)
        notification.virtualWindow = notification.sender->GetVirtualWindow();
    if (!posted) {
        DeliverNotification(notification);
        return;
    }
    if (!allowRepeat) {
        for (int i = 0; i < m_queuedNotifications.GetSize(); ++i) {
            auto* queued = static_cast<ControlNotification*>(m_queuedNotifications[i]);
            if (queued->sender != notification.sender || !(queued->type == notification.type.GetData()))
                continue;
            if (m_usesVirtualWindows)
                queued->virtualWindow = notification.virtualWindow;
            queued->wParam = notification.wParam;
            queued->lParam = notification.lParam;
            queued->point = notification.point;
            queued->timestamp = notification.timestamp;
            return;
        }
    }
    std::unique_ptr<ControlNotification> copy(new (std::nothrow) ControlNotification(notification));
    if (!copy || !m_queuedNotifications.Add(copy.get()))
        return;
    copy.release();
    PostDeferredWork();
}

// The sender's delegates first (their answers do not stop the delivery), then every listener in order.
void CWindowManagerUI::DeliverNotification(ControlNotification& notification) {
    if (notification.sender != nullptr && notification.sender->NotifyListeners.HasDelegates())
        notification.sender->NotifyListeners.Fire(&notification);
    for (int i = 0; i < m_notifyListeners.GetSize(); ++i)
        static_cast<INotifyUI*>(m_notifyListeners[i])->OnNotify(notification);
}

bool CWindowManagerUI::AddNotifyListener(INotifyUI* listener) {
    return listener != nullptr && m_notifyListeners.Add(listener);
}

void CWindowManagerUI::AddDelayedDestroy(CControlUI* control) {
    if (control == nullptr)
        return;
    // A detached control no longer tells this manager when it dies, so every reference the manager holds to the
    // subtree (name map, focus, hover, capture, timers) goes now. Queued notifications keep their sender: they are
    // delivered on the same WM_APP+1 before the control is deleted.
    control->FindControl(&CWindowManagerUI::ForgetProc, this, 0);
    control->SetWindowManager(nullptr, nullptr, false);
    if (!m_delayedDestroy.Add(control)) {
        control->DeleteSelf();
        return;
    }
    PostDeferredWork();
}

void CWindowManagerUI::PostDeferredWork() {
    if (m_deferredWorkPosted || m_hWnd == nullptr)
        return;
    if (::PostMessageW(m_hWnd, kDeferredWorkMessage, 0, 0))
        m_deferredWorkPosted = true;
}

void CWindowManagerUI::DeleteDelayedControls() {
    // Taken out first: a deletion may hand further controls to the list.
    while (!m_delayedDestroy.IsEmpty()) {
        CPtrArray controls(m_delayedDestroy);
        m_delayedDestroy.Empty();
        for (int i = 0; i < controls.GetSize(); ++i)
            static_cast<CControlUI*>(controls[i])->DeleteSelf();
    }
}

void CWindowManagerUI::FreeQueuedNotifications() {
    for (int i = 0; i < m_queuedNotifications.GetSize(); ++i)
        delete static_cast<ControlNotification*>(m_queuedNotifications[i]);
    m_queuedNotifications.Empty();
}

void CWindowManagerUI::HandleDeferredWork() {
    m_deferredWorkPosted = false;
    // Each notification leaves the queue before its delivery: a listener may run a nested message loop that
    // handles WM_APP+1 again, or queue further notifications, which this loop then delivers too.
    while (!m_queuedNotifications.IsEmpty()) {
        std::unique_ptr<ControlNotification> notification(static_cast<ControlNotification*>(m_queuedNotifications[0]));
        m_queuedNotifications.Remove(0);
        DeliverNotification(*notification);
    }
    DeleteDelayedControls();
}

} // namespace SkinUI
