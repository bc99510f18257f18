/*
 * The uninstaller's main window and the thread that does the uninstall. The window builds its
 * layout from main.xml, adds a tray icon, and on "windowinit" may ask the user to confirm when the
 * client is running. The uninstall button starts UninstallWorker, which runs the Actions in order
 * (end the client, delete files, shortcuts, registry, own files) and marks progress through
 * m_filesDone and m_shortcutDone, which cap a 10 ms progress-bar timer. The worker then stores its
 * UninstallPlan under m_threadLock and posts WM_UNINSTALL_FINISHED, whose handler reads that plan
 * and shows the finish page. Worker handles are kept in m_threads so that Quit can terminate them.
 */
#include "uninstaller/MainWnd.h"

#include "foundation/Log.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UIControl.h"
#include "uninstaller/EndClient.h"
#include "uninstaller/Relaunch.h"
#include "uninstaller/UninstallSteps.h"
#include "uninstaller/UninstallerLook.h"
#include "uninstaller/UninstallerUtil.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

using namespace SkinUI;

namespace {

// The worker thread reaches the window only through this pointer; the constructor sets it, the
// destructor clears it, and the worker checks it again before each step.
std::atomic<CMainWnd*> g_mainWnd{nullptr};

// Command ids of the tray icon's pop-up menu, returned by TrackPopupMenu.
constexpr UINT kShowWindowCommand = 101;
constexpr UINT kQuitCommand = 100;
constexpr UINT kProgressIntervalMs = 10;
// The progress bar's starting width; each timer tick adds 5.
constexpr int kProgressStart = 5;

// The finish page's icon shrinks to this size when the page has more to say, and its text grows by what it gives up.
constexpr int kSmallIconSize = 64;

// Killing first lets a timer stopped at a cap by NextProgressValue start again once the worker has
// finished a step.
void RestartProgressTimer(HWND window) {
    ::KillTimer(window, TIMER_UNINSTALL_PROGRESS);
    ::SetTimer(window, TIMER_UNINSTALL_PROGRESS, kProgressIntervalMs, nullptr);
}

} // namespace

// Returns the next bar width, or -1 to stop the timer: it halts past 200 until the files are done,
// past 400 until the shortcuts are done, and stops for good at 600.
int NextProgressValue(int value, bool filesDone, bool shortcutDone) {
    // Starting at 5, ticks climb to 205 and then stop while files are pending; after m_filesDone
    // and a restart, 205 goes to 210.
    if ((value > 200 && !filesDone) || (value > 400 && !shortcutDone) || value >= 600)
        return -1;
    return value + 5;
}

// The real actions, in the field order ask, exitProcess, endClient, deleteFiles, deleteShortcuts,
// deleteRegistry, deleteOwnFiles; ask returns 1 when the user confirms.
CMainWnd::Actions CMainWnd::DefaultActions() {
    return Actions{[](const std::wstring& text) { return ShowUninstallerMessage(text, 2); },
                   [] {
                       LeaveTempFolder();
                       ::ExitProcess(0);
                   },
                   [] {
                       (void)EndClient(kClientQuitWaitMs);
                       // Leftovers are cleared whether the client quit by itself or had to be
                       // forced.
                       ClearClientLeftovers(ReadInstallFolder());
                   },
                   &UninstallFilesStep,
                   [](Removal removal) { return DeleteShortcutStep(removal, ClientStartMenuFolder()); },
                   [](Removal removal) { return DeleteRegistryStep(removal); },
                   [](const std::vector<std::wstring>& paths) { return DeleteOwnFiles(paths); }};
}

// Registers this window as the one Instance returns, so only one window at a time is visible to
// the worker.
CMainWnd::CMainWnd(Actions actions) : m_actions(std::move(actions)) {
    g_mainWnd = this;
}

CMainWnd::~CMainWnd() {
    g_mainWnd = nullptr;
}

CMainWnd* CMainWnd::Instance() {
    return g_mainWnd;
}

// A handler that leaves handled set returns its result directly; otherwise the message goes to the
// UI manager and then to the default window procedure.
LRESULT CMainWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = true;
    switch (message) {
    case WM_CREATE:
        result = OnCreate(wParam, lParam, handled);
        break;
    case WM_SIZE:
        result = OnSize(wParam, lParam, handled);
        break;
    case WM_NCCALCSIZE:
        // The client area is the whole window.
        break;
    case WM_NCHITTEST:
        result = OnNcHitTest(wParam, lParam, handled);
        break;
    case WM_KEYDOWN:
        result = OnKeyDown(wParam, lParam, handled);
        break;
    case WM_SYSCOMMAND:
        result = OnSysCommand(wParam, lParam, handled);
        break;
    case WM_TIMER:
        result = OnTimer(wParam, lParam, handled);
        break;
    case WM_TRAYICON:
        result = OnTrayIcon(wParam, lParam, handled);
        break;
    case WM_UNINSTALL_FINISHED:
        result = OnUninstallFinished(wParam, lParam, handled);
        break;
    case WM_RBUTTONUP:
        // The uninstaller's controls never see a right-button release; the system still makes its context menu.
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    default:
        // The taskbar broadcasts this message when it is recreated; the icon is added again, and
        // the message still goes on to the manager.
        if (message == m_trayIcon.TaskbarCreatedMessage())
            m_trayIcon.ReAdd();
        handled = false;
        break;
    }
    // WM_NCCALCSIZE reaches this point handled with result 0, which makes the client area cover
    // the whole window.
    if (handled)
        return result;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

// Removing the caption and thick frame leaves all drawing to the layout; the notify listener is
// what routes "windowinit" and clicks to OnNotify.
LRESULT CMainWnd::OnCreate(WPARAM, LPARAM, bool&) {
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_manager.Init(m_hWnd);
    CDialogBuilder builder;
    // A failed build is only logged: the window still opens, with an empty root.
    CControlUI* root = builder.Build(L"main.xml", nullptr, nullptr, &m_manager, nullptr);
    if (root == nullptr)
        VLOG(L"界面布局加载失败");
    (void)m_manager.AttachRoot(root);
    (void)m_manager.AddNotifyListener(this);
    return 0;
}

// Rounded corners come from a window region sized to the window; the +1 is there because
// CreateRoundRectRgn leaves out the right and bottom edges.
LRESULT CMainWnd::OnSize(WPARAM wParam, LPARAM, bool& handled) {
    const SIZE corner = m_manager.GetRoundCorner();
    if (wParam != SIZE_MINIMIZED && (corner.cx != 0 || corner.cy != 0)) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        ::OffsetRect(&window, -window.left, -window.top);
        // The region belongs to the system once set.
        const HRGN region =
            ::CreateRoundRectRgn(window.left, window.top, window.right + 1, window.bottom + 1, corner.cx, corner.cy);
        ::SetWindowRgn(m_hWnd, region, TRUE);
    }
    // WM_SIZE still goes on to the manager so that the layout follows the new size.
    handled = false;
    return 0;
}

// Points inside the layout's caption band report HTCAPTION, so the system drags the window, except
// over buttons, options, combo boxes or empty space.
LRESULT CMainWnd::OnNcHitTest(WPARAM, LPARAM lParam, bool&) {
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_hWnd, &point);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const RECT& caption = m_manager.GetCaptionRect();
    // Caption left and right are insets from the client edges, while top and bottom are absolute
    // rows: a caption of 0,0,0,30 covers the top 30 rows across the full width.
    if (point.x < client.left + caption.left || point.x >= client.right - caption.right || point.y < caption.top ||
        point.y >= caption.bottom)
        return HTCLIENT;
    const CControlUI* control = m_manager.FindControlAt(point);
    if (control == nullptr)
        return HTCLIENT;
    const wchar_t* type = control->GetTypeName();
    // These control types must keep receiving clicks, so they stay client area inside the caption
    // band.
    if (std::wcscmp(type, L"Button") == 0 || std::wcscmp(type, L"Option") == 0 || std::wcscmp(type, L"Combo") == 0)
        return HTCLIENT;
    return HTCAPTION;
}

// Enter is swallowed, and every other key goes to the manager.
LRESULT CMainWnd::OnKeyDown(WPARAM wParam, LPARAM, bool& handled) {
    // Enter must not press whatever button has the focus.
    handled = wParam == VK_RETURN;
    return 0;
}

LRESULT CMainWnd::OnSysCommand(WPARAM wParam, LPARAM lParam, bool&) {
    if (wParam == SC_CLOSE) {
        // Closing only hides: the tray icon brings the window back.
        ShowWindow(false);
        return 0;
    }
    // SC_KEYMENU is swallowed, so Alt and F10 open no system menu in the frameless window.
    if (wParam == SC_KEYMENU)
        return 0;
    return CWindowWnd::ProcessMessage(WM_SYSCOMMAND, wParam, lParam);
}

// The bar's current width is kept in the progress label's tag, and each tick both advances it and
// redraws it.
LRESULT CMainWnd::OnTimer(WPARAM wParam, LPARAM, bool& handled) {
    if (wParam != TIMER_UNINSTALL_PROGRESS) {
        handled = false;
        return 0;
    }
    // Without a label there is nothing to advance, so the timer stops for good.
    if (m_progressLabel == nullptr) {
        ::KillTimer(m_hWnd, TIMER_UNINSTALL_PROGRESS);
        return 0;
    }
    // The done flags are written by the worker thread and read here on the window thread on every
    // tick.
    const int value = NextProgressValue(static_cast<int>(m_progressLabel->GetTag()), m_filesDone, m_shortcutDone);
    if (value < 0) {
        ::KillTimer(m_hWnd, TIMER_UNINSTALL_PROGRESS);
        return 0;
    }
    m_progressLabel->SetTag(static_cast<UINT_PTR>(value));
    wchar_t image[256] = {};
    // The width becomes the image's destination width: a value of 300 draws the bar image over
    // 0,0,300,9.
    _snwprintf(image, 255, L"file='bk/unins_pro_bk.png' dest='0,0,%d,9' corner='0,0,5,0'", value);
    m_progressLabel->SetBkImage(CWideString(image));
    return 0;
}

void CMainWnd::ShowFromTray() {
    ShowWindow(true, true);
}

// lParam carries the mouse message the tray icon received.
LRESULT CMainWnd::OnTrayIcon(WPARAM, LPARAM lParam, bool&) {
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        ShowFromTray();
        ::BringWindowToTop(m_hWnd);
        ::SetForegroundWindow(m_hWnd);
        break;
    case WM_RBUTTONDOWN: {
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        // The menu is destroyed when this handle leaves scope, on every path.
        UniqueNullHandle<HMENU, &::DestroyMenu> menu(::CreatePopupMenu());
        if (!menu)
            break;
        ::AppendMenuW(menu.get(), MF_STRING, kShowWindowCommand, L"显示窗口");
        ::AppendMenuW(menu.get(), MF_STRING, kQuitCommand, L"退出程序");
        ::SetForegroundWindow(m_hWnd);
        // With TPM_RETURNCMD the chosen id is returned rather than posted, and 0 means the menu
        // was dismissed; bringing the window to the foreground first lets a click elsewhere close
        // the menu.
        const UINT command =
            static_cast<UINT>(::TrackPopupMenu(menu.get(), TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
        if (command == kShowWindowCommand)
            ShowFromTray();
        else if (command == kQuitCommand)
            Quit();
        break;
    }
    default:
        break;
    }
    return 0;
}

// Runs on the window thread after the worker has posted that it is done.
LRESULT CMainWnd::OnUninstallFinished(WPARAM, LPARAM, bool&) {
    // Without a stored result, which happens when the worker did not reach its end, the page is
    // judged from an empty file result.
    UninstallPlan plan{FileStepResult{}};
    {
        CSectionLockGuard guard(&m_threadLock);
        if (m_result != nullptr)
            plan = *m_result;
    }
    // The failure text appears only when the plan's ending is not Complete; the page switch below
    // happens either way.
    if (plan.Ending() != UninstallEnding::Complete)
        ShowUninstallFailure(plan);
    // The buttons' parents are hidden or shown, so each button's whole row changes together.
    if (m_noUninstallButton != nullptr && m_noUninstallButton->GetParent() != nullptr)
        m_noUninstallButton->GetParent()->SetVisible(false);
    if (m_finishButton != nullptr && m_finishButton->GetParent() != nullptr)
        m_finishButton->GetParent()->SetVisible(true);
    return 0;
}

// Rewrites the finish page for an incomplete uninstall: title, icon, the plan's text and a "close"
// label on the finish button.
void CMainWnd::ShowUninstallFailure(const UninstallPlan& plan) {
    // The finish page tells the truth: what is left, and how the user finishes the uninstall.
    std::wstring text = plan.PageText();
    if (CControlUI* title = m_manager.FindControlByName(L"unins_end_title"))
        title->SetText(L"卸载未完成");
    CControlUI* icon = m_manager.FindControlByName(L"unins_end_icon");
    CControlUI* tip = m_manager.FindControlByName(L"unins_end_tip");
    if (icon != nullptr) {
        icon->SetBkImage(L"bk/main_unins_bk.png");
        // The list of what is left needs more lines than the thanks it replaces: the icon makes room for them.
        if (tip != nullptr && icon->GetFixedHeight() > kSmallIconSize) {
            // The tip gains exactly the height the icon gives up: an icon 100 high and a tip 40
            // high become a 64 by 64 icon and a tip 76 high.
            tip->SetFixedHeight(tip->GetFixedHeight() + icon->GetFixedHeight() - kSmallIconSize);
            icon->SetFixedWidth(kSmallIconSize);
            icon->SetFixedHeight(kSmallIconSize);
        }
    }
    if (tip != nullptr)
        tip->SetText(CWideString(text.c_str()));
    // The log keeps what the user was told, except where the log itself has gone with the uninstaller's files.
    if (!plan.LogGone()) {
        // Newlines become spaces so that the page text fits on one log line.
        std::replace(text.begin(), text.end(), L'\n', L' ');
        VLOG(L"完成页: %s", text.c_str());
    }
    if (m_finishButton != nullptr)
        m_finishButton->SetText(L"关闭");
}

// "windowinit" sets up the page, and clicks are routed by sender; a click with no sender is
// ignored.
void CMainWnd::OnNotify(ControlNotification& notification) {
    if (notification.type == L"windowinit") {
        OnWindowInit();
        return;
    }
    if (!(notification.type == L"click") || notification.sender == nullptr)
        return;
    CControlUI* sender = notification.sender;
    if (sender->GetName() == L"close_btn" || sender == m_noUninstallButton || sender == m_finishButton)
        Quit();
    else if (sender == m_uninstallButton)
        StartUninstall();
}

// Adds the tray icon and window icon, checks for a running client, and raises the window by making
// it topmost and then not topmost, which brings it to the front without keeping it above other
// windows.
void CMainWnd::OnWindowInit() {
    m_trayIcon.Add(kUninstallerTitle, m_hWnd);
    SetIcon(kAppIconResource);
    // The search returns -1 cast to DWORD when no process of that name exists.
    if (FindProcessId(L"Velkaro.exe", false) != static_cast<DWORD>(-1)) {
        // Any answer other than 1 ends the process before any control is looked up.
        if (m_actions.ask(L"Korvessa正在运行中，确定卸载？") != 1) {
            m_actions.exitProcess();
            return;
        }
        // The client starts its own shut-down now; the uninstall waits for its end before it deletes anything.
        VLOG(L"请求客户端退出: %d个窗口", AskClientToQuit());
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The controls are looked up by layout name; any missing one stays null, and each use checks
    // for that.
    m_progressLabel = m_manager.FindControlByName(L"pro_unins_lab");
    m_noUninstallButton = m_manager.FindControlByName(L"no_unins_btn");
    m_uninstallButton = m_manager.FindControlByName(L"unins_btn");
    m_finishButton = m_manager.FindControlByName(L"ins_new_client_btn");
    // Both flags start false so that the progress bar stops at its first cap until the worker
    // reports.
    m_filesDone = false;
    m_shortcutDone = false;
    // This process is ended by force without asking.
    EndProcesses(L"hm.exe");
}

// Swaps the buttons for the progress bar, starts the bar's timer, and starts the worker thread.
void CMainWnd::StartUninstall() {
    if (m_noUninstallButton != nullptr)
        m_noUninstallButton->SetVisible(false);
    if (m_uninstallButton != nullptr)
        m_uninstallButton->SetVisible(false);
    if (m_progressLabel != nullptr) {
        m_progressLabel->SetVisible(true);
        // The bar restarts at its start width on each uninstall.
        m_progressLabel->SetTag(kProgressStart);
    }
    ::SetTimer(m_hWnd, TIMER_UNINSTALL_PROGRESS, kProgressIntervalMs, nullptr);
    unsigned threadId = 0;
    // _beginthreadex, not CreateThread, so the worker can use the C runtime; no argument is passed
    // because the worker finds the window through Instance.
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UninstallWorker, nullptr, 0, &threadId));
    // When the thread fails to start, the failure is logged with errno and the bar runs on to its
    // first cap and stops there.
    if (thread == nullptr) {
        VLOG(L"卸载线程启动失败, errno=%d", errno);
        return;
    }
    const DWORD id = threadId;
    // The handle is recorded under the lock, so both Quit and the worker's own removal can find
    // it.
    AddThread(&id, &thread);
}

// The window is hidden and the tray icon removed before any worker thread is ended and the window
// closed.
void CMainWnd::Quit() {
    ShowWindow(false);
    m_trayIcon.Remove();
    // Each recorded worker is stopped wherever it is, and its handle is closed.
    TerminateAllThreads();
    Close(0);
}

// Null and invalid handles are not recorded; a thread id already present is overwritten.
void CMainWnd::AddThread(const DWORD* threadId, const HANDLE* thread) {
    if (*thread == nullptr || *thread == INVALID_HANDLE_VALUE)
        return;
    CSectionLockGuard guard(&m_threadLock);
    m_threads[*threadId] = *thread;
}

// An id that is not recorded is ignored; otherwise the handle is closed, after terminating the
// thread when asked.
void CMainWnd::RemoveThread(const DWORD* threadId, bool terminate) {
    CSectionLockGuard guard(&m_threadLock);
    const auto found = m_threads.find(*threadId);
    if (found == m_threads.end())
        return;
    if (terminate)
        ::TerminateThread(found->second, 0);
    ::CloseHandle(found->second);
    m_threads.erase(found);
}

// The lock is held across every termination, so AddThread and RemoveThread wait until the map is
// empty.
void CMainWnd::TerminateAllThreads() {
    CSectionLockGuard guard(&m_threadLock);
    for (const auto& record : m_threads) {
        ::TerminateThread(record.second, 0);
        ::CloseHandle(record.second);
    }
    m_threads.clear();
}

// The whole uninstall runs on this thread, with each step guarded by Instance; any exception is
// logged and ends the thread without posting WM_UNINSTALL_FINISHED.
unsigned __stdcall UninstallWorker(void*) {
    try {
        CMainWnd* window = CMainWnd::Instance();
        const HWND handle = window != nullptr ? window->GetWindowHandle() : nullptr;
        FileStepResult files;
        // Nothing of the client may run while its files go: it is ended (by its own shut-down when it can) first.
        if (CMainWnd::Instance() != nullptr)
            window->m_actions.endClient();
        // Setting m_filesDone releases the bar's cap at 205, and the restart below lets the bar
        // climb again.
        if (CMainWnd::Instance() != nullptr) {
            files = window->m_actions.deleteFiles();
            window->m_filesDone = true;
        }
        // The restart is needed because the bar's timer stopped itself at the cap.
        RestartProgressTimer(handle);
        // What goes after the files is decided by what they left, and the ending by what each step could not remove.
        UninstallPlan plan(std::move(files));
        VLOG(L"文件列表状态%d, 客户端程序%s, 删除快捷方式和注册表%s", static_cast<int>(plan.Files().outcome),
             plan.Files().clientGone ? L"已删除" : L"仍在",
             !plan.RemovesShortcutsAndRegistry()    ? L"无"
             : plan.HowFar() == Removal::Everything ? L"全部"
                                                    : L"仅客户端");
        // Shortcuts and registry entries are removed only when the plan allows it, and only as far
        // as HowFar says.
        if (CMainWnd::Instance() != nullptr && plan.RemovesShortcutsAndRegistry())
            plan.ShortcutsLeft(window->m_actions.deleteShortcuts(plan.HowFar()));
        // m_shortcutDone is set even when the plan skipped the shortcuts, so the bar can always
        // reach 600.
        if (CMainWnd::Instance() != nullptr)
            window->m_shortcutDone = true;
        RestartProgressTimer(handle);
        if (CMainWnd::Instance() != nullptr && plan.RemovesShortcutsAndRegistry())
            plan.RegistryLeft(window->m_actions.deleteRegistry(plan.HowFar()));
        // The uninstaller's own files go last, once no run of theirs can be asked for; nothing is logged after them,
        // the log among them.
        if (CMainWnd::Instance() != nullptr && plan.RemovesOwnFiles())
            plan.OwnFilesLeft(window->m_actions.deleteOwnFiles(plan.Files().ownFiles));
        // The plan is stored under the same lock OnUninstallFinished takes, so the window never
        // reads a half-moved plan.
        if (CMainWnd::Instance() != nullptr) {
            {
                CSectionLockGuard guard(&window->m_threadLock);
                window->m_result = std::make_unique<UninstallPlan>(std::move(plan));
            }
            const DWORD self = ::GetCurrentThreadId();
            // The worker removes its own record without termination, which closes its handle so
            // that Quit cannot terminate it later.
            window->RemoveThread(&self, false);
        }
        ::PostMessageW(handle, WM_UNINSTALL_FINISHED, 0, 0);
    } catch (...) {
        // Only a log line; the finish page is then not shown.
        VLOG(L"卸载线程发生了异常");
    }
    return 0;
}
