// The uninstaller's entry: COM, its own skin archive, the browser emulation value, the installation folder and
// log from the client's uninstall entry, the move into the temporary folder, the single-instance check and the
// window's modal loop.

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/RegistryUtil.h"
#include "foundation/WriteLogFile.h"
#include "uilib/core/ControlFactory.h"
#include "uilib/core/WindowManager.h"
#include "uninstaller/GifAnim.h"
#include "uninstaller/MainWnd.h"
#include "uninstaller/Relaunch.h"
#include "uninstaller/UninstallerLook.h"
#include "uninstaller/UninstallerUtil.h"

#include <windows.h>

#include <objbase.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kSkinResource = 102;
constexpr char kSkinPassword[] = "kwTRbM4j";
constexpr DWORD kBrowserEmulation = 8000;

// The uninstaller's log names no source file or line, and its writers take turns through an event.
CWriteLogFile& UninstallerLog() {
    static CWriteLogFile log(CWriteLogFile::SourceTag::Omitted, CWriteLogFile::Turns::Event);
    return log;
}

// Hands the embedded skin archive to the UI library; false when the resource is missing or empty.
bool UseSkinResource() {
    const HINSTANCE module = SkinUI::CWindowManagerUI::GetResourceModule();
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(kSkinResource), L"ZIPRES");
    if (resource == nullptr)
        return false;
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const DWORD size = ::SizeofResource(module, resource);
    if (loaded == nullptr || size == 0)
        return false;
    // The library reads the archive from this block for the life of the process.
    auto* block = new (std::nothrow) BYTE[size];
    if (block == nullptr)
        return false;
    std::memcpy(block, ::LockResource(loaded), size);
    SkinUI::CWindowManagerUI::SetSkinArchiveFromMemory(block, size, kSkinPassword);
    return true;
}

void SetBrowserEmulation(DWORD value) {
    wchar_t module[512] = {};
    ::GetModuleFileNameW(nullptr, module, 511);
    const std::wstring name = FileNameFromPath(module);
    const DWORD type = REG_DWORD;
    (void)WriteRegistryValue(HKEY_CURRENT_USER,
                             L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
                             name, &type, &value, sizeof(value));
    (void)WriteRegistryValue(HKEY_LOCAL_MACHINE,
                             L"SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION",
                             name, &type, &value, sizeof(value));
}

// Puts another process's window in front of every window that is not topmost, without keeping it there.
void BringToFront(HWND window) {
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

struct BoxSearch {
    HWND wizard;
    DWORD process;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM found) noexcept {
    auto& search = *reinterpret_cast<BoxSearch*>(found);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (window == search.wizard || process != search.process || !::IsWindowVisible(window) ||
        (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
        return TRUE;
    try {
        search.boxes.push_back(window);
        return TRUE;
    } catch (...) {
        // Out of memory: the boxes found so far are raised.
        return FALSE;
    }
}

// The other shown top-level windows of the wizard's process that are not topmost, the front one first: the boxes it
// shows, such as the question about the running client, which has no owner to keep it above the wizard.
std::vector<HWND> BoxesOfWizard(HWND wizard) {
    BoxSearch search{wizard, 0, {}};
    ::GetWindowThreadProcessId(wizard, &search.process);
    // Top-level windows come front to back.
    (void)::EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.boxes;
}

// Brings the window of a running uninstaller to the front; false when there is none. A box that uninstaller shows
// waits for an answer the wizard cannot act without, so it stays above the wizard and gets the keyboard.
bool RaiseRunningUninstaller() {
    const HWND window = FindUninstallerWindow();
    if (window == nullptr)
        return false;
    ::ShowWindow(window, SW_RESTORE);
    BringToFront(window);
    const std::vector<HWND> boxes = BoxesOfWizard(window);
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        BringToFront(*box);
    if (!boxes.empty())
        ::SetForegroundWindow(boxes.front());
    return true;
}

void RunWindow() {
    try {
        CMainWnd window;
        if (window.Create(nullptr, kUninstallerTitle, 0x16000000, 0, 0, 0, 0, 0) == nullptr) {
            VLOG(L"窗口创建失败, err=%lu", ::GetLastError());
            return;
        }
        window.CenterWindow();
        (void)window.RunModal();
        // The window is gone: a start from now on opens one of its own, even while this process still ends.
        GiveBackRunningMark();
    } catch (...) {
        VLOG(L"程序发生了异常");
    }
}

} // namespace

void ProgramLog(const wchar_t*, int, const wchar_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    UninstallerLog().LogV(nullptr, 0, format, args);
    va_end(args);
}

void ProgramLogRaw(const wchar_t*, int, const wchar_t* text) noexcept {
    UninstallerLog().LogRaw(nullptr, 0, text);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (FAILED(::CoInitialize(nullptr)))
        return 0;
    SkinUI::CWindowManagerUI::SetInstance(instance);
    SkinUI::SetControlTagLookup(&Uninstaller::CreateUninstallerControl);
    if (!UseSkinResource())
        return 0;
    // Without the client's entry there is nothing to uninstall (the copy left in the temporary folder started after
    // a complete uninstall): the user is told, and nothing is written or deleted.
    std::wstring uninstallString;
    if (!ReadUninstallValue(L"UninstallString", &uninstallString)) {
        (void)ShowUninstallerMessage(L"Korvessa未安装或已卸载，无需卸载。", 1);
        return 0;
    }
    SetBrowserEmulation(kBrowserEmulation);

    // The log goes into the client's installation folder only: with an entry that points elsewhere (a drive's root,
    // the temporary folder, a folder spelt with "." pieces) it goes beside the executable, and nothing is uninstalled.
    const std::wstring installFolder = ReadInstallFolder();
    const bool clientFolder = IsClientInstallFolder(installFolder);
    UninstallerLog().SetLogFile((clientFolder ? installFolder : GetModuleDirectory(nullptr)) + L"log2.log", 1024);
    if (!clientFolder) {
        const std::wstring entryFolder = FolderOfPath(uninstallString);
        const std::wstring& named = entryFolder.empty() ? uninstallString : entryFolder;
        VLOG(L"安装信息指向的目录不是客户端的安装目录: %s", uninstallString.c_str());
        (void)ShowUninstallerMessage(L"安装信息有误：[" + named + L"]不是Korvessa的安装目录，无法卸载。", 1);
        return 0;
    }

    wchar_t errorText[1024] = {};
    switch (RelaunchFromTemp(errorText, 1023)) {
    case RelaunchOutcome::InTempFolder:
        break;
    case RelaunchOutcome::CopyRuns:
        // The uninstaller started first is the one the user gets, as the user left it: a hidden wizard comes back
        // through its tray icon, and a question it asks stays in front of it.
        VLOG(L"卸载程序已在运行，本次启动不再打开窗口，也不改动运行中的窗口");
        return 0;
    case RelaunchOutcome::NoFileList:
        VLOG(L"");
        return 0;
    case RelaunchOutcome::CopyInUse:
        VLOG(L"%s", errorText);
        (void)ShowUninstallerMessage(L"临时目录中的卸载程序[" + TempFolder() + L"\\" + kUninstallerExeName +
                                         L"]正被其他程序使用，无法卸载。请关闭它后重试。",
                                     1);
        return 0;
    case RelaunchOutcome::CopyStillRuns: {
        // Our own copy, not another program: it has no window here (it is ending, or runs in another session).
        const std::wstring text = L"卸载程序仍在运行，请等它结束或关闭它后重试。";
        VLOG(L"%s %s", errorText, text.c_str());
        (void)ShowUninstallerMessage(text, 1);
        return 0;
    }
    case RelaunchOutcome::Failed:
        // The temporary folder is not usable (it may name a folder that does not exist): the user is told, not left
        // without any sign.
        VLOG(L"%s", errorText);
        (void)ShowUninstallerMessage(L"临时目录[" + TempFolder() + L"]不可用，无法卸载。", 1);
        return 0;
    }

    if (MarkUninstallerRunning() && RaiseRunningUninstaller()) {
        LeaveTempFolder();
        return 0;
    }
    RunWindow();
    ::CoUninitialize();
    LeaveTempFolder();
    return 0;
}
