#include "client/AppStartup.h"

#include "client/MainWnd.h"
#include "engine/OpenVpnController.h"
#include "engine/ThreadFunc.h"
#include "foundation/AppDirectory.h"
#include "foundation/Log.h"
#include "foundation/SingleInstance.h"
#include "foundation/SystemHelper.h"
#include "foundation/UniqueHandle.h"
#include "service/TransferShare.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/WindowManager.h"

#include <ole2.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

// The main window's creation style: a popup with caption and sizing frame, which its creation removes again.
constexpr DWORD kMainWindowStyle = 0x96CF0000;
// A bound on the main window's layout far above any real layout.
constexpr DWORD kMaxLayoutBytes = 16 * 1024 * 1024;
// How long a second client waits for the running one's main window (its start-up, the firewall and the skin, comes
// first) or for the count to come free.
constexpr DWORD kHandOverWaitMs = 15000;
constexpr DWORD kWindowPollMs = 100;

std::wstring ModuleFilePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

void AuthorizeClientInFirewall() {
    FirewallAuthorizedApps firewall;
    AuthorizeInFirewall(firewall, ModuleFilePath(), AppDirectory());
}

void ShowSystemBox(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), kMainWindowTitle, MB_OK);
}

} // namespace

void RunMainWindow(const std::function<void()>& afterFirstPaint) {
    try {
        CMainWnd window;
        window.SetFirstPaintWork(afterFirstPaint);
        if (window.Create(nullptr, kMainWindowTitle, kMainWindowStyle, 0, 0, 0, 0, 0) == nullptr) {
            VLOG(L"主窗口创建失败 err=%lu", ::GetLastError());
            window.RunFirstPaintWork();
            ShowSystemBox(kSkinFailureText);
            return;
        }
        window.CenterWindow();
        window.RunModal();
        // A client that ended before its first paint was done still leaves the system as a whole start-up would.
        window.RunFirstPaintWork();
    } catch (...) {
        VLOG(L"程序发生了异常");
    }
}

bool BringRunningClientToFront() {
    const HWND running = ::FindWindowW(kMainWindowClass, kMainWindowTitle);
    if (running == nullptr)
        return false;
    ::ShowWindow(running, SW_RESTORE);
    // The sign-in window or question the main window waits for comes forward with it and takes the input: raised
    // alone, the main window would cover the window the user has to answer.
    const HWND popup = ::GetLastActivePopup(running);
    if (popup != nullptr && popup != running && ::IsWindowVisible(popup)) {
        // WINE: made topmost for a moment, an owned window stays topmost; the top of the ordinary windows does.
        ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(popup);
        return true;
    }
    ::SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(running, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

bool ClaimOrHandOver(SingleInstanceSemaphore& semaphore, DWORD waitMs, const std::function<bool()>& handOver) {
    for (DWORD waited = 0;; waited += kWindowPollMs) {
        if (semaphore.Claim())
            return !handOver();
        if (handOver())
            return false;
        if (waited == 0)
            VLOG(L"另一个客户端正在运行，等待它的窗口");
        if (waited >= waitMs) {
            // The semaphore is open to every user, so any program can take its count and keep it: waiting on
            // would keep the client away for good, with nothing on screen. A client still starting shows its
            // window well within the wait; what holds the count now is not one, and this client runs.
            VLOG(L"单实例计数被占用，%lu毫秒内没有客户端窗口出现，继续启动", static_cast<unsigned long>(waitMs));
            return true;
        }
        ::Sleep(kWindowPollMs);
    }
}

void AuthorizeInFirewall(FirewallAuthorizedApps& firewall, const std::wstring& clientExe,
                         const std::wstring& appDirectory) {
    const struct {
        std::wstring path;
        const wchar_t* name;
    } entries[] = {{clientExe, L"Velkaro"}, {appDirectory + L"Torv.exe", L"Velkaro-Torv"}};
    for (const auto& entry : entries) {
        if (!firewall.IsAuthorized(entry.path) && !firewall.Add(entry.path, entry.name))
            VLOG(L"防火墙添加失败：%s", entry.path.c_str());
    }
}

bool LoadSkinArchive(const std::wstring& path, SkinLoadFailure* failure) {
    const SkinLoadFailure unreadable = {L"skin.txt文件读写异常", kSkinFailureText};
    try {
        UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            wchar_t text[128] = {};
            _snwprintf(text, 127, L"skin.dll打开失败，请重启尝试！err=[%lu]", ::GetLastError());
            *failure = {text, text};
            return false;
        }
        LARGE_INTEGER size = {};
        if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF)
            throw std::bad_alloc();
        const DWORD bytes = static_cast<DWORD>(size.QuadPart);
        // The library reads entries out of the block on demand, for the life of the process.
        auto* block = new unsigned char[bytes]();
        DWORD read = 0;
        if (!::ReadFile(file.get(), block, bytes, &read, nullptr) || read != bytes) {
            delete[] block;
            throw std::bad_alloc();
        }
        SkinUI::CWindowManagerUI::SetSkinArchiveFromMemory(block, bytes, kSkinArchivePassword);
        // The archive's directory opens without the password: reading the main window's layout is what shows that
        // the password fits and the entry is there. Without it no window of the client could be built.
        std::vector<BYTE> layout;
        const SkinUI::SkinFileStatus status = SkinUI::CWindowManagerUI::GetSkinArchiveHandle() == nullptr
                                                  ? SkinUI::SkinFileStatus::NoArchive
                                                  : SkinUI::ReadSkinFile(kMainWindowLayout, kMaxLayoutBytes, layout);
        if (status != SkinUI::SkinFileStatus::Ok) {
            *failure = unreadable;
            failure->logLine += L"：" + std::wstring(kMainWindowLayout) + L" status=" +
                                std::to_wstring(static_cast<int>(status));
            return false;
        }
        return true;
    } catch (...) {
        *failure = unreadable;
        return false;
    }
}

void EndRivalPrograms() {
    CSystemHelper helper;
    for (const wchar_t* name : {L"Quillajiasu.exe", L"Ostreljiasu.exe", L"Lumbrijiasu.exe"})
        (void)helper.KillProcessesByName(name, true);
}

int AppMain(HINSTANCE instance) {
    SingleInstanceSemaphore semaphore;
    semaphore.Create(kSingleInstanceName);
    // The semaphore's one count decides, atomically: of two clients started at the same moment only one goes on.
    // The other hands the user the running one as soon as its window exists, or goes on itself when the count
    // comes free (the one that held it was closing) or no window comes.
    if (!ClaimOrHandOver(semaphore, kHandOverWaitMs, BringRunningClientToFront))
        return 0;
    // Made after the acceleration core, so it goes before it at exit, when it signals OpenVPN's exit event and
    // ends every "openvpn.exe". Not before the check above: a start that only hands over must end nothing.
    (void)GetWorkerServices();
    const OpenVpnController openVpn;
    // The start-up thread's first request needs it; reading it meanwhile takes it off the way to the sign-in window.
    const TrustStoreReadAhead trustStoreReadAhead;
    if (FAILED(::CoInitialize(nullptr)))
        return 0;
    (void)::OleInitialize(nullptr);
    SkinUI::CWindowManagerUI::SetInstance(instance);
    SkinLoadFailure failure;
    if (!LoadSkinArchive(AppDirectory() + kSkinArchiveFile, &failure)) {
        AuthorizeClientInFirewall();
        VLOG(L"%s", failure.logLine.c_str());
        ShowSystemBox(failure.boxText);
    } else {
        // The firewall entries and the clean-up of what an earlier run may have left behind change nothing on
        // screen: they wait until the main window is painted, and still come before anything the user can do in it
        // and before the start-up worker sends its first request.
        RunMainWindow([] {
            AuthorizeClientInFirewall();
            EndRivalPrograms();
            GetWorkerServices().core->Init();
        });
    }
    ::OleUninitialize();
    ::CoUninitialize();
    return 0;
}
