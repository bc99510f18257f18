#pragma once
// The client's main window: the account panel, the line and acceleration panel, the notification-area icon and
// its menu, closing and quitting, and the launch of the updater. It runs modally for the whole life of the client;
// its workers report back through its call queue (MainWindowTarget).

#include "client/ClientWindow.h"
#include "client/TrayIcon.h"
#include "engine/WindowTargets.h"

#include <atomic>
#include <functional>
#include <string>

namespace SkinUI {
class CControlUI;
class COptionUI;
class CTabLayoutUI;
} // namespace SkinUI

// The version the client shows and logs.
inline constexpr wchar_t kClientVersion[] = L"V1.0.9";
// The main window's layout in the skin archive.
inline constexpr wchar_t kMainWindowLayout[] = L"MainWnd.xml";

// The pages of the sign-in and account window.
enum class SignInPage { Register = 1, Login = 2, ChangePassword = 3, Recharge = 4 };

class CMainWnd : public CClientWindow<MainWindowTarget> {
public:
    // layout: the skin's "MainWnd.xml", or a layout text; trayNotify: how the notification-area icon reaches the
    // shell.
    explicit CMainWnd(SkinUI::ResourceRef layout = kMainWindowLayout,
                      TrayIcon::NotifyFunction trayNotify = &::Shell_NotifyIconW);
    // Ends the window's workers first: they work on its members.
    ~CMainWnd() override;

    // The live main window, or null.
    static CMainWnd* Instance() { return static_cast<CMainWnd*>(MainWindowTarget::Instance()); }

    const wchar_t* GetWindowClass() const override { return kMainWindowClass; }
    void OnNotify(SkinUI::ControlNotification& notification) override;

    // Window initialisation, on "windowinit", inside the first paint: what that paint shows. The rest waits for
    // OnFirstPaintDone.
    void OnWindowInit();
    // Queued by OnWindowInit: finishes the first paint, then does what nothing on it needs (the notification-area
    // icon, the window icon, the foreground, the uninstall entry's migration), runs the work given to
    // SetFirstPaintWork and then starts the start-up worker.
    void OnFirstPaintDone(uintptr_t a, uintptr_t b);
    // Work of the start-up that must not hold up the first paint; it runs once, before any click is handled and
    // before the start-up worker's first request.
    void SetFirstPaintWork(std::function<void()> work) { m_firstPaintWork = std::move(work); }
    // Runs the work given to SetFirstPaintWork unless it has run.
    void RunFirstPaintWork();
    // Selects the close-button option that "minorquit" of local.cfg names.
    void LoadCloseBehaviour();
    // Window timers 4100 (server clock), 4104 (heartbeat) and 4105 (watchdog); others stay unhandled.
    LRESULT OnTimer(WPARAM timerId, LPARAM lParam, bool& handled);
    // The notification-area icon's mouse messages.
    void OnTrayIcon(WPARAM wParam, LPARAM lParam);
    // Starts the updater with the version check's update information (UTF-8 JSON).
    void LaunchUpdater(const std::string& updateInfo);

    // The modal child windows.
    void OpenRegisterWindow();
    void OpenLoginWindow();
    void OpenChangePasswordWindow();
    void OpenRechargeWindow();
    void OpenLineWindow();

    // Queued, (0, 0): asks first while accelerating, then shuts the core down and closes the window.
    void Quit(uintptr_t a, uintptr_t b);
    // Queued by the uninstaller's request, (0, 0): quits as Quit does, without asking.
    void QuitForUninstall(uintptr_t a, uintptr_t b);

    // Account and acceleration panel.
    void OnLoggedIn(uintptr_t a, uintptr_t b);
    void Logout();
    // Starts a remaining-time request unless one started within the last 30 seconds (force: always).
    void RefreshRemainingTime(bool force) override;
    void StartAcceleration(uintptr_t a, uintptr_t b);
    // (mode, line id): shows that line on "line_info_lab" when it is in the line list.
    void OnLineChanged(uintptr_t mode, uintptr_t lineId) override;
    // The once-a-second refresh of elapsed time and traffic while accelerating.
    void OnAccelerationTick();

    // MainWindowTarget: the workers' results.
    int GetServerTime() override { return m_serverTime.load(); }
    void OnStartupSucceeded(uintptr_t a, uintptr_t b) override;
    void OnStartupFailed(uintptr_t a, uintptr_t b) override;
    void SetServerTime(uintptr_t a, uintptr_t b) override;
    void OnRemainingTimeLoaded(uintptr_t a, uintptr_t b) override;
    void OnRemainingTimeFailed(uintptr_t a, uintptr_t b) override;
    void OnPingLinkSucceeded(uintptr_t a, uintptr_t b) override;
    void OnPingLinkFailed(uintptr_t a, uintptr_t b) override;
    void OnAccelerationStarted(uintptr_t a, uintptr_t b) override;
    void OnAccelerationFailed(uintptr_t a, uintptr_t b) override;
    void StopAcceleration(uintptr_t a, uintptr_t b) override;
    void OnAccelerationStopped(uintptr_t a, uintptr_t b) override;
    void OnAccelerationLost(uintptr_t a, uintptr_t b) override;

    TrayIcon& GetTrayIcon() { return m_tray; }

protected:
    // Without the sign-in and signed-in panels, the acceleration buttons and the line label the window cannot work.
    bool FindControls() override;
    LRESULT OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Runs the sign-in and account window at page; its modal result.
    virtual int RunSignInWindow(SignInPage page, const wchar_t* caption);
    // Runs the line selection window showing lineId as the current line; its modal result.
    virtual int RunLineWindow(int lineId);
    // Shows the tray menu at the cursor; the chosen command (101 show, 100 quit) or 0.
    virtual UINT TrackTrayMenu();
    // Opens a link or starts a program through the shell; nothing is reported.
    virtual void ShellOpen(const std::wstring& file, const std::wstring& parameters);
    // The system's tick count: the clock of the heartbeat watchdog and of the clicks.
    virtual DWORD TickCount() const { return ::GetTickCount(); }

private:
    // The sign-in window at page; a completed sign-in continues in OnLoggedIn.
    void OpenSignInWindow(SignInPage page, const wchar_t* caption, bool signsIn);
    // The close button: quits or hides as the user chose ("minorquit").
    void OnCloseButton();
    void OnClick(SkinUI::CControlUI* sender);
    void OnSelectChanged(SkinUI::CControlUI* sender);
    // The user's choice for the close button, saved to "minorquit" where it can be.
    void SetCloseBehaviour(bool quits);
    // Shows the idle panel (after a stop or a failed start).
    void ShowIdlePanel();
    // The heartbeat watchdog: stops an acceleration that had no heartbeat reply for eleven intervals.
    void CheckHeartbeat();
    // What the remaining-time and heartbeat failures do with a service code; returns the text to show.
    std::wstring ActOnServiceCode(int code, const std::wstring& message);

    // Brings the window forward with its notification-area icon and window icon.
    void ShowWindowExtras();
    // (Re)starts the server clock's one-second timer from now.
    void StartServerClock();
    // The end of every quit: the core's shut-down (end report, engine, rules, VPN), then the window closes. Once.
    void ShutDownAndClose();

    TrayIcon m_tray;
    // The uninstaller's quit request (kQuitForUninstallMessage).
    const UINT m_quitForUninstallMessage = ::RegisterWindowMessageW(kQuitForUninstallMessage);
    // Set by the first ShutDownAndClose: a quit that was asking meanwhile must not shut down a second time.
    bool m_closing = false;
    std::function<void()> m_firstPaintWork;
    // Written by the window's thread, read by the start worker.
    std::atomic<int> m_serverTime{0};
    // The clock's timer runs, and when it last advanced the clock (tick count); the milliseconds of a second it had
    // run before it was last started again, which the clock is owed.
    bool m_serverClockRunning = false;
    DWORD m_serverClockTick = 0;
    DWORD m_serverClockOwedMs = 0;
    DWORD m_lastRemainingTimeRequest = 0;
    // When the running acceleration started (tick count): its heartbeat replies are counted from then.
    DWORD m_accelerationStartTick = 0;
    // A stop runs from StopAcceleration to OnAccelerationStopped; further stop requests meanwhile are dropped.
    bool m_stopping = false;
    // When "stop_acc_btn" was last clicked: "acc_btn" takes its place once the stop is done, and the rest of a
    // multiple click on the stop button must not start a new acceleration there.
    DWORD m_lastStopClickTick = 0;
    bool m_stopClicked = false;
    // The close button quits instead of hiding: "minorquit" is 1, or the user chose "close_opt" since. Kept here
    // as well, so that the choice holds for this run when local.cfg cannot be written (a read-only folder).
    bool m_closeQuits = false;
    std::wstring m_desktopShortcutPath;

    SkinUI::CControlUI* m_loginBtn = nullptr;
    SkinUI::CControlUI* m_registerBtn = nullptr;
    SkinUI::CControlUI* m_accountLab = nullptr;
    SkinUI::CControlUI* m_remainTimeLab = nullptr;
    SkinUI::CControlUI* m_updateTimeBtn = nullptr;
    SkinUI::CControlUI* m_serviceBtn = nullptr;
    SkinUI::CControlUI* m_accOpt = nullptr;
    SkinUI::CControlUI* m_userOpt = nullptr;
    SkinUI::CTabLayoutUI* m_mainTab = nullptr;
    SkinUI::CControlUI* m_accStatusLab = nullptr;
    SkinUI::CControlUI* m_lineInfoLab = nullptr;
    SkinUI::CControlUI* m_accTimeLab = nullptr;
    SkinUI::CControlUI* m_accFlowLab = nullptr;
    SkinUI::CControlUI* m_lineSelBtn = nullptr;
    SkinUI::CControlUI* m_accBtn = nullptr;
    SkinUI::CControlUI* m_stopAccBtn = nullptr;
    SkinUI::CControlUI* m_rechargeTimeBtn = nullptr;
    SkinUI::CControlUI* m_rechargeBtn1 = nullptr;
    SkinUI::CControlUI* m_rechargeBtn2 = nullptr;
    SkinUI::CControlUI* m_changePwdBtn = nullptr;
    SkinUI::COptionUI* m_minOpt = nullptr;
    SkinUI::COptionUI* m_closeOpt = nullptr;
    SkinUI::CControlUI* m_loginOutBtn = nullptr;
    SkinUI::CControlUI* m_noticeBtn = nullptr;
    SkinUI::CControlUI* m_versionLab = nullptr;
    SkinUI::CControlUI* m_initLoadingVer = nullptr;
};

// The heartbeat interval the window runs with, from the configuration's "pingtime" (seconds). A value that is not
// positive ("0", "-1", text) would stop the acceleration at the watchdog's first tick and gives the default of
// 300 s instead; a value whose eleven intervals overflow the watchdog's 32-bit milliseconds is cut to the longest
// that fits (390451 s). Every other value is the service's.
DWORD HeartbeatIntervalMs(int pingtimeSeconds);

// Window timers of the main window (the manager's own control timers stay below 255).
inline constexpr UINT_PTR kServerClockTimer = 4100;
inline constexpr UINT kAccelerationTickTimer = 4101; // control timer of "acc_time_lab"
inline constexpr UINT_PTR kHeartbeatTimer = 4104;
inline constexpr UINT_PTR kWatchdogTimer = 4105;
