// The main window as a window: creation, messages, initialisation, clicks and selections, the tray icon and its
// menu, hiding and quitting, the child windows and the updater. The account and acceleration panel is in
// MainWndPanel.cpp.

#include "client/MainWnd.h"

#include "client/LineInfoShowWnd.h"
#include "client/RegisterAndLoginWnd.h"
#include "client/UninstallEntry.h"

#include "engine/LocalConfig.h"
#include "engine/ThreadFunc.h"
#include "foundation/AppDirectory.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UIOption.h"
#include "uilib/core/UITabLayout.h"

#include <shellapi.h>

using namespace SkinUI;

namespace {

// The local.cfg key of the close button's choice: 1 quits, 0 hides. An absent key reads as -1, and
// LoadCloseBehaviour then writes 0.
constexpr wchar_t kCloseBehaviourKey[] = L"minorquit";
// The tray menu's command ids. TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed, so neither id may be 0.
constexpr UINT kTrayShowCommand = 101;
constexpr UINT kTrayQuitCommand = 100;
// A bound on the paints the window takes to settle after its first one.
constexpr int kSettlingPaints = 4;

// A user id below 1 means no account is signed in. The buttons that need an account open the login
// window instead.
bool IsSignedOut() {
    return GetWorkerServices().data->GetUserId() < 1;
}

// dynamic_cast gives null both for a missing control and for one of another type, so the layout
// check treats a wrongly typed control like an absent one.
template <typename T> T* FindAs(CWindowManagerUI& manager, const wchar_t* name) {
    return dynamic_cast<T*>(manager.FindControlByName(name));
}

} // namespace

CMainWnd::CMainWnd(ResourceRef layout, TrayIcon::NotifyFunction trayNotify)
    : CClientWindow<MainWindowTarget>(layout), m_tray(std::move(trayNotify)) {}

CMainWnd::~CMainWnd() {
    EndWorkers();
}

// The branches that return early leave handled as the caller set it; only the fall-through marks
// the message unhandled. The taskbar-created branch re-adds the icon and still falls through, so
// the message goes on to other handlers too.
LRESULT CMainWnd::OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_TIMER)
        return OnTimer(wParam, lParam, handled);
    if (message == WM_TRAYICON) {
        OnTrayIcon(wParam, lParam);
        return 0;
    }
    // RegisterWindowMessageW yields 0 on failure, and the second test keeps message 0 from being
    // taken as the uninstaller's request. The quit is queued rather than run inside the message.
    if (message == m_quitForUninstallMessage && m_quitForUninstallMessage != 0) {
        QueueCall(&CMainWnd::QuitForUninstall, 0, 0);
        return 0;
    }
    if (message == m_tray.TaskbarCreatedMessage())
        m_tray.ReAdd();
    handled = false;
    return 0;
}

// The acceleration tick arrives as the control timer of "acc_time_lab". The manager's other
// control timers are ignored here.
void CMainWnd::OnNotify(ControlNotification& notification) {
    if (notification.type == L"windowinit")
        OnWindowInit();
    else if (notification.type == L"click")
        OnClick(notification.sender);
    else if (notification.type == L"selectchanged")
        OnSelectChanged(notification.sender);
    else if (notification.type == L"timer" && notification.wParam == kAccelerationTickTimer)
        OnAccelerationTick();
}

void CMainWnd::ShowWindowExtras() {
    m_tray.Add(kMainWindowTitle, m_hWnd);
    SetIcon(kAppIconResource);
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
}

void CMainWnd::OnWindowInit() {
    if (!CreateDirectoryTree(AppDirectory() + L"cache"))
        VLOG(L"缓存目录创建失败");
    // An install path under a Favorites folder ends the client. The window is still completed and
    // the first-paint work still runs, so earlier leftovers are cleared, but the start-up worker
    // is never started. Quit is queued after the box closes.
    if (AppDirectory().find(L"\\Favorites\\") != std::wstring::npos) {
        ShowWindowExtras();
        RunFirstPaintWork();
        (void)ShowMessage(kMainWindowTitle, L"缺少必要权限！请勿安装到 收藏夹 或者包含 Favorites 的目录下。", 1);
        QueueCall(&CMainWnd::Quit, 0, 0);
        return;
    }
    // May select an option, whose notification writes the key back. It relies on FindControls
    // having set m_minOpt and m_closeOpt.
    LoadCloseBehaviour();
    if (m_noticeBtn != nullptr)
        m_noticeBtn->SetVisible(false);
    if (m_versionLab != nullptr)
        m_versionLab->SetText(kClientVersion);
    // Runs before any click, and starts the start-up worker itself.
    QueueCall(&CMainWnd::OnFirstPaintDone, 0, 0);
}

// kSettlingPaints bounds the loop. It stops as soon as GetUpdateRect reports nothing left to
// paint, or after four updates if each repaint invalidates again.
void CMainWnd::OnFirstPaintDone(uintptr_t, uintptr_t) {
    // The first paint lays the window out and sends "windowinit"; the focus and the changes made there take a pass
    // or two more. They are painted now, so that the window is complete on screen before the rest runs.
    for (int pass = 0; pass < kSettlingPaints && ::GetUpdateRect(m_hWnd, nullptr, FALSE); ++pass)
        ::UpdateWindow(m_hWnd);
    ShowWindowExtras();
    UninstallEntryMigration().Migrate();
    RunFirstPaintWork();
    // Only now: the first-paint work clears what an earlier run left behind (a VPN route into a dead tunnel, the
    // engine's redirection rules, a proxy), and the worker's first request must not go out through any of it.
    if (m_threads.StartThread(&StartupThread, nullptr) == 0)
        VLOG(L"启动线程创建失败");
}

// The member is set to null explicitly after the move, because a moved-from std::function has an
// unspecified state. A second call, even one made from inside the work, then finds nothing, so the
// work runs at most once.
void CMainWnd::RunFirstPaintWork() {
    const std::function<void()> work = std::move(m_firstPaintWork);
    m_firstPaintWork = nullptr;
    if (work)
        work();
}

// Every control is looked up before the check. The third value of each entry marks it as required:
// login_btn, update_time_btn, line_info_lab, line_sel_btn, acc_btn and stop_acc_btn. This file
// checks the optional ones for null where it uses them.
bool CMainWnd::FindControls() {
    m_loginBtn = m_manager.FindControlByName(L"login_btn");
    m_registerBtn = m_manager.FindControlByName(L"register_btn");
    m_accountLab = m_manager.FindControlByName(L"account_lab");
    m_remainTimeLab = m_manager.FindControlByName(L"remain_time_lab");
    m_updateTimeBtn = m_manager.FindControlByName(L"update_time_btn");
    m_serviceBtn = m_manager.FindControlByName(L"service_btn");
    m_accOpt = m_manager.FindControlByName(L"acc_opt");
    m_userOpt = m_manager.FindControlByName(L"user_opt");
    m_mainTab = FindAs<CTabLayoutUI>(m_manager, L"main_tab");
    m_accStatusLab = m_manager.FindControlByName(L"acc_status_lab");
    m_lineInfoLab = m_manager.FindControlByName(L"line_info_lab");
    m_accTimeLab = m_manager.FindControlByName(L"acc_time_lab");
    m_accFlowLab = m_manager.FindControlByName(L"acc_flow_lab");
    m_lineSelBtn = m_manager.FindControlByName(L"line_sel_btn");
    m_accBtn = m_manager.FindControlByName(L"acc_btn");
    m_stopAccBtn = m_manager.FindControlByName(L"stop_acc_btn");
    m_rechargeTimeBtn = m_manager.FindControlByName(L"recharge_time_btn");
    m_rechargeBtn1 = m_manager.FindControlByName(L"recharge_btn1");
    m_rechargeBtn2 = m_manager.FindControlByName(L"recharge_btn2");
    m_changePwdBtn = m_manager.FindControlByName(L"change_pwd_btn");
    m_minOpt = FindAs<COptionUI>(m_manager, L"min_opt");
    m_closeOpt = FindAs<COptionUI>(m_manager, L"close_opt");
    m_loginOutBtn = m_manager.FindControlByName(L"login_out_btn");
    m_noticeBtn = m_manager.FindControlByName(L"notice_btn");
    m_versionLab = m_manager.FindControlByName(L"version_lab");
    m_initLoadingVer = m_manager.FindControlByName(L"init_loading_ver");
    return CheckLayoutControls(L"主窗口", {{L"login_btn", m_loginBtn != nullptr, true},
                                          {L"register_btn", m_registerBtn != nullptr, false},
                                          {L"account_lab", m_accountLab != nullptr, false},
                                          {L"remain_time_lab", m_remainTimeLab != nullptr, false},
                                          {L"update_time_btn", m_updateTimeBtn != nullptr, true},
                                          {L"service_btn", m_serviceBtn != nullptr, false},
                                          {L"acc_opt", m_accOpt != nullptr, false},
                                          {L"user_opt", m_userOpt != nullptr, false},
                                          {L"main_tab", m_mainTab != nullptr, false},
                                          {L"acc_status_lab", m_accStatusLab != nullptr, false},
                                          {L"line_info_lab", m_lineInfoLab != nullptr, true},
                                          {L"acc_time_lab", m_accTimeLab != nullptr, false},
                                          {L"acc_flow_lab", m_accFlowLab != nullptr, false},
                                          {L"line_sel_btn", m_lineSelBtn != nullptr, true},
                                          {L"acc_btn", m_accBtn != nullptr, true},
                                          {L"stop_acc_btn", m_stopAccBtn != nullptr, true},
                                          {L"recharge_time_btn", m_rechargeTimeBtn != nullptr, false},
                                          {L"recharge_btn1", m_rechargeBtn1 != nullptr, false},
                                          {L"recharge_btn2", m_rechargeBtn2 != nullptr, false},
                                          {L"change_pwd_btn", m_changePwdBtn != nullptr, false},
                                          {L"min_opt", m_minOpt != nullptr, false},
                                          {L"close_opt", m_closeOpt != nullptr, false},
                                          {L"login_out_btn", m_loginOutBtn != nullptr, false},
                                          {L"notice_btn", m_noticeBtn != nullptr, false},
                                          {L"version_lab", m_versionLab != nullptr, false},
                                          {L"init_loading_ver", m_initLoadingVer != nullptr, false}});
}

// Worked values: -1 (absent) hides, writes 0 and selects nothing. 0 selects min_opt. 1 sets
// m_closeQuits and selects close_opt. A value such as 2 first leaves m_closeQuits false, but the
// select notification of close_opt then sets it to true and writes 1.
void CMainWnd::LoadCloseBehaviour() {
    const int value = ReadLocalConfigInt(kCloseBehaviourKey, -1);
    m_closeQuits = value == 1;
    if (value == -1) {
        (void)WriteLocalConfigInt(kCloseBehaviourKey, 0);
        return;
    }
    // The selection notifies at once, and its handler writes the key back as 0 or 1.
    COptionUI* option = value == 0 ? m_minOpt : m_closeOpt;
    if (option != nullptr)
        option->SetSelected(true, true);
}

// Quit is queued, not called, so its question box runs after the click handler has returned.
// Hiding leaves the tray icon as the way back.
void CMainWnd::OnCloseButton() {
    if (m_closeQuits)
        QueueCall(&CMainWnd::Quit, 0, 0);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}

// close_btn and min_btn have no members and are matched by name; every other control is matched by
// pointer.
void CMainWnd::OnClick(CControlUI* sender) {
    if (sender == nullptr)
        return;
    const CWideString name = sender->GetName();
    if (name == L"close_btn") {
        OnCloseButton();
        return;
    }
    if (name == L"min_btn") {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
        return;
    }
    // For acc_btn, a remaining time below 60 opens the recharge window instead of starting. The
    // stop-click test uses DWORD subtraction, which stays correct across the tick count's
    // wraparound.
    if (sender == m_registerBtn) {
        OpenRegisterWindow();
    } else if (sender == m_loginBtn) {
        OpenLoginWindow();
    } else if (sender == m_loginOutBtn) {
        Logout();
    } else if (sender == m_updateTimeBtn) {
        // RefreshRemainingTime(false) may send nothing if a request started within the last 30
        // seconds.
        if (IsSignedOut())
            OpenLoginWindow();
        else
            RefreshRemainingTime(false);
    } else if (sender == m_serviceBtn) {
        ShellOpen(GetWorkerServices().data->GetServiceChatLink(), L"");
    } else if (sender == m_noticeBtn) {
        // The title "公告" gives the box its scrolling notice field.
        (void)ShowMessage(L"公告", sender->GetText().GetData(), 1);
    } else if (sender == m_lineSelBtn) {
        if (IsSignedOut())
            OpenLoginWindow();
        else
            OpenLineWindow();
    } else if (sender == m_accBtn) {
        // Within the double-click time the click still belongs to the clicks on the stop button.
        if (m_stopClicked && TickCount() - m_lastStopClickTick < ::GetDoubleClickTime())
            VLOG(L"停止加速的连击，不再启动加速");
        else if (IsSignedOut())
            OpenLoginWindow();
        else if (GetWorkerServices().data->GetRemainingTime() < 60)
            OpenRechargeWindow();
        else
            QueueCall(&CMainWnd::StartAcceleration, 0, 0);
    } else if (sender == m_stopAccBtn) {
        // acc_btn takes the stop button's place once the stop is done. Example: with a 500 ms
        // double-click time, a second click 200 ms after the stop click lands on acc_btn and is
        // only logged.
        m_stopClicked = true;
        m_lastStopClickTick = TickCount();
        // STOP_REASON_USER travels as the second argument. While a stop is already running,
        // StopAcceleration drops this request.
        QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_USER);
    } else if (sender == m_rechargeTimeBtn || sender == m_rechargeBtn1 || sender == m_rechargeBtn2) {
        if (IsSignedOut())
            OpenLoginWindow();
        else
            OpenRechargeWindow();
    } else if (sender == m_changePwdBtn) {
        if (IsSignedOut())
            OpenLoginWindow();
        else
            OpenChangePasswordWindow();
    }
}

// Only selections reach here, so min_opt always saves 0 and close_opt always saves 1; there is no
// deselection to undo.
void CMainWnd::OnSelectChanged(CControlUI* sender) {
    // The options of one group notify only when they become selected.
    if (sender == nullptr)
        return;
    if (sender == m_accOpt && m_mainTab != nullptr)
        m_mainTab->SelectItem(0, true);
    else if (sender == m_userOpt && m_mainTab != nullptr)
        m_mainTab->SelectItem(1, true);
    else if (sender == m_minOpt || sender == m_closeOpt)
        SetCloseBehaviour(sender == m_closeOpt);
}

// The member is set before the write, so the choice holds for this run even when the write fails.
void CMainWnd::SetCloseBehaviour(bool quits) {
    m_closeQuits = quits;
    if (!WriteLocalConfigInt(kCloseBehaviourKey, quits ? 1 : 0))
        VLOG(L"关闭方式保存失败，仅本次运行有效 err=%lu", ::GetLastError());
}

// Only a result of 1 continues in OnLoggedIn, and it is queued so it runs after the child window
// is gone. Change-password and recharge pass signsIn false, so their result is dropped.
void CMainWnd::OpenSignInWindow(SignInPage page, const wchar_t* caption, bool signsIn) {
    if (RunSignInWindow(page, caption) == 1 && signsIn)
        QueueCall(&CMainWnd::OnLoggedIn, 0, 0);
}

void CMainWnd::OpenRegisterWindow() {
    OpenSignInWindow(SignInPage::Register, L"注册登录", true);
}

void CMainWnd::OpenLoginWindow() {
    OpenSignInWindow(SignInPage::Login, L"注册登录", true);
}

void CMainWnd::OpenChangePasswordWindow() {
    OpenSignInWindow(SignInPage::ChangePassword, L"修改密码", false);
}

void CMainWnd::OpenRechargeWindow() {
    OpenSignInWindow(SignInPage::Recharge, L"卡密充值", false);
}

// The tag of line_info_lab holds the line id it shows; 0 is passed when the label is missing.
void CMainWnd::OpenLineWindow() {
    // A new choice comes back through queued calls, not through the result.
    (void)RunLineWindow(m_lineInfoLab != nullptr ? static_cast<int>(m_lineInfoLab->GetTag()) : 0);
}

// The window lives on this stack frame for its modal loop. A failed Create returns 0, which
// callers handle like a cancel.
int CMainWnd::RunSignInWindow(SignInPage page, const wchar_t* caption) {
    CRegisterAndLoginWnd window(static_cast<int>(page));
    if (window.Create(m_hWnd, caption, kChildWindowStyle, 0, 0, 0, 0, 0) == nullptr) {
        VLOG(L"注册登录窗口创建失败,err=%lu", ::GetLastError());
        (void)ShowMessage(kMainWindowTitle, kSkinFailureText, 1);
        return 0;
    }
    return window.RunModal(true, true);
}

int CMainWnd::RunLineWindow(int lineId) {
    CLineInfoShowWnd window(lineId);
    if (window.Create(m_hWnd, L"线路选择", kChildWindowStyle, 0, 0, 0, 0, 0) == nullptr) {
        VLOG(L"线路选择窗口创建失败,err=%lu", ::GetLastError());
        (void)ShowMessage(kMainWindowTitle, kSkinFailureText, 1);
        return 0;
    }
    return window.RunModal(true, true);
}

// When not accelerating, the client quits without asking. While accelerating, any answer other
// than 1 keeps the client running.
void CMainWnd::Quit(uintptr_t, uintptr_t) {
    if (GetWorkerServices().data->IsAccelerating() &&
        ShowMessage(kMainWindowTitle, L"游戏正在加速中，关闭加速器会造成游戏掉线，确认要继续操作吗？", 2) != 1)
        return;
    ShutDownAndClose();
}

void CMainWnd::QuitForUninstall(uintptr_t, uintptr_t) {
    VLOG(L"卸载程序要求退出");
    ShutDownAndClose();
}

// The order matters: the core shuts down while the window still exists; then the window is hidden
// and the tray icon removed, so no dead icon stays in the notification area; only then does
// Close(0) run.
void CMainWnd::ShutDownAndClose() {
    // A quit request may arrive while the question of another quit is open (its box runs the queued calls).
    if (m_closing)
        return;
    m_closing = true;
    GetWorkerServices().core->Shutdown();
    ShowWindow(false, true);
    m_tray.Remove();
    VLOG(L"客户端正常关闭");
    Close(0);
}

// lParam carries the icon's mouse message. A left click or double click restores and raises the
// window, a right-button press opens the menu, and any other message is ignored.
void CMainWnd::OnTrayIcon(WPARAM, LPARAM lParam) {
    if (lParam == WM_LBUTTONUP || lParam == WM_LBUTTONDBLCLK) {
        ShowWindow(true, true);
        ::BringWindowToTop(m_hWnd);
        ::SetForegroundWindow(m_hWnd);
        return;
    }
    if (lParam != WM_RBUTTONDOWN)
        return;
    // The menu is tracked synchronously, so the chosen command is handled right here. A dismissed
    // menu returns 0 and does nothing.
    const UINT command = TrackTrayMenu();
    if (command == kTrayShowCommand)
        ShowWindow(true, true);
    else if (command == kTrayQuitCommand)
        QueueCall(&CMainWnd::Quit, 0, 0);
}

UINT CMainWnd::TrackTrayMenu() {
    // A failed CreatePopupMenu returns 0, the same as a dismissed menu.
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return 0;
    ::AppendMenuW(menu, MF_STRING, kTrayShowCommand, L"显示主窗口");
    ::AppendMenuW(menu, MF_STRING, kTrayQuitCommand, L"退出程序");
    // The window is made foreground before tracking; otherwise a tray menu does not close when the
    // user clicks elsewhere.
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(m_hWnd);
    const UINT command =
        static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    // The menu is destroyed on both paths, chosen or dismissed, before the command returns.
    return command;
}

// The three known timers leave handled as the caller set it.
LRESULT CMainWnd::OnTimer(WPARAM timerId, LPARAM, bool& handled) {
    switch (timerId) {
    // Advances the server time by one per tick and records the tick count of that advance.
    case kServerClockTimer:
        ++m_serverTime;
        m_serverClockTick = TickCount();
        break;
    // Each heartbeat starts a fresh worker. A failed start is only logged; the watchdog then sees
    // no reply for that interval.
    case kHeartbeatTimer:
        if (m_threads.StartThread(&PingLinkThread, nullptr) == 0)
            VLOG(L"心跳线程创建失败");
        break;
    case kWatchdogTimer:
        CheckHeartbeat();
        break;
    default:
        handled = false; // the manager's own control timers
        break;
    }
    return 0;
}

// ShellExecuteW's result is discarded; callers learn nothing of a failed open.
void CMainWnd::ShellOpen(const std::wstring& file, const std::wstring& parameters) {
    ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), L"", SW_SHOWNORMAL);
}

void CMainWnd::LaunchUpdater(const std::string& updateInfo) {
    const std::wstring source = AppDirectory() + L"update.exe";
    if (!FileExists(source.c_str())) {
        (void)ShowMessage(kMainWindowTitle, L"更新组件丢失，请到官网重新下载安装软件！", 1);
        return;
    }
    // The updater runs from a copy, so that it can replace the installed files, itself included.
    const std::wstring folder = AppDirectory() + L"update";
    if (!CreateDirectoryTree(folder))
        VLOG(L"更新目录创建失败");
    const std::wstring copy = folder + L"\\update.exe";
    // A failed folder creation or copy is only logged; the launch of the copy is still tried.
    if (!::CopyFileW(source.c_str(), copy.c_str(), FALSE))
        VLOG(L"更新组件复制失败 err=%lu", ::GetLastError());
    ShellOpen(copy, Utf8ToWide(updateInfo));
}
