#pragma once
// The uninstaller's only window: a wizard from the skin's "main.xml". Its start page offers to uninstall; the
// uninstall hides the buttons, runs the worker (listed files, shortcuts, registry keys, the uninstaller's own files)
// behind a growing progress bar and then shows the finish page, which says what is left and how to finish. When it
// opens it asks a running client to quit, after asking the user; the worker waits for the client's end before it
// deletes anything.

#include "client/TrayIcon.h"
#include "foundation/SectionLock.h"
#include "uninstaller/UninstallSteps.h"
#include "uninstaller/UninstallerUtil.h"
#include "uilib/controls/WebBrowserEventHandler.h"
#include "uilib/core/UIInterfaces.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Posted by the worker after its steps; the window takes the uninstall's ending from the worker's report.
constexpr UINT WM_UNINSTALL_FINISHED = WM_USER + 1005;
// The window timer that grows the progress bar, every 10 ms.
constexpr UINT_PTR TIMER_UNINSTALL_PROGRESS = 4098;

// The progress value after one tick of the timer, or -1 when the timer stops there: the bar waits past 200 for
// the file step and past 400 for the shortcut step, and ends at 600.
int NextProgressValue(int value, bool filesDone, bool shortcutDone);

class CMainWnd : public SkinUI::CWindowWnd, public SkinUI::INotifyUI, public SkinUI::CWebBrowserEventHandler {
public:
    // What the window asks of the user and of the process when a client runs; tests put doubles here.
    struct Actions {
        // The question in a message box; 1 means "确定".
        std::function<int(const std::wstring& text)> ask;
        // Ends the program at once.
        std::function<void()> exitProcess;
        // The worker's first step: the client and what it runs are ended before anything is deleted.
        std::function<void()> endClient;
        // The worker's uninstall steps: the files, the shortcuts, the registry data, the uninstaller's own files.
        std::function<FileStepResult()> deleteFiles;
        std::function<std::vector<std::wstring>(Removal)> deleteShortcuts;
        std::function<RegistryStepResult(Removal)> deleteRegistry;
        std::function<std::vector<std::wstring>(const std::vector<std::wstring>&)> deleteOwnFiles;
    };
    static Actions DefaultActions();

    explicit CMainWnd(Actions actions = DefaultActions());
    ~CMainWnd() override;

    // The live window, for the worker thread; NULL when none.
    static CMainWnd* Instance();

    const wchar_t* GetWindowClass() const override { return kUninstallerWindowClass; }
    UINT GetWindowClassStyle() const override { return CS_DBLCLKS; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Sets the round-corner region; left unhandled so that the manager lays out again.
    virtual LRESULT OnSize(WPARAM wParam, LPARAM lParam, bool& handled);
    void OnNotify(SkinUI::ControlNotification& notification) override;

    SkinUI::CWindowManagerUI& GetManager() { return m_manager; }

    // The worker's records of its thread, and their end.
    void AddThread(const DWORD* threadId, const HANDLE* thread);
    void RemoveThread(const DWORD* threadId, bool terminate);
    void TerminateAllThreads();

private:
    friend unsigned __stdcall UninstallWorker(void*);

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnTrayIcon(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnUninstallFinished(WPARAM wParam, LPARAM lParam, bool& handled);
    void OnWindowInit();
    void StartUninstall();
    void Quit();
    void ShowFromTray();
    void ShowUninstallFailure(const UninstallPlan& plan);

    SkinUI::CWindowManagerUI m_manager;
    TrayIcon m_trayIcon;
    CSectionLock m_threadLock;
    std::map<DWORD, HANDLE> m_threads;
    SkinUI::CControlUI* m_noUninstallButton = nullptr;
    SkinUI::CControlUI* m_uninstallButton = nullptr;
    SkinUI::CControlUI* m_progressLabel = nullptr;
    SkinUI::CControlUI* m_finishButton = nullptr;
    // Written by the worker, read by the timer: they gate the progress bar.
    volatile bool m_filesDone = false;
    volatile bool m_shortcutDone = false;
    // How the uninstall ended and what it left; set by the worker (under the thread lock) before it posts
    // WM_UNINSTALL_FINISHED.
    std::unique_ptr<UninstallPlan> m_result;
    Actions m_actions;
};

// The worker thread: the three uninstall steps, then WM_UNINSTALL_FINISHED to the window.
unsigned __stdcall UninstallWorker(void* unused);
