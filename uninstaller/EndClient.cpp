#include "uninstaller/EndClient.h"

#include "client/ClientWindow.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/SystemHelper.h"
#include "foundation/UniqueHandle.h"
#include "uninstaller/UninstallerUtil.h"

#include <deque>

namespace {

constexpr DWORD kPollMs = 100;
// A client still starting up gets its window later: windows found meanwhile are asked too, this often.
constexpr DWORD kAskAgainMs = 1000;

bool ClientRuns() {
    std::deque<DWORD> ids;
    ListProcessIdsByName(kClientProgramName, ids, false);
    return !ids.empty();
}

// Calls a function of the driver library that takes nothing and logs what it returned: what its results mean is not
// settled, so the log tells the value, not a verdict.
void CallLibrary(HMODULE library, const char* name, const wchar_t* what) {
    using Function = int(__cdecl*)();
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
    if (function == nullptr)
        VLOG(L"驱动库缺少这一函数，未能%s", what);
    else
        VLOG(L"%s返回%d", what, function());
}

} // namespace

void EndProcesses(const wchar_t* name) {
    CSystemHelper helper;
    (void)helper.KillProcessesByName(name, true);
}

int AskClientToQuit() {
    const UINT request = ::RegisterWindowMessageW(kQuitForUninstallMessage);
    if (request == 0)
        return 0;
    int asked = 0;
    for (HWND window = ::FindWindowExW(nullptr, nullptr, kMainWindowClass, kMainWindowTitle); window != nullptr;
         window = ::FindWindowExW(nullptr, window, kMainWindowClass, kMainWindowTitle)) {
        if (::PostMessageW(window, request, 0, 0))
            ++asked;
    }
    return asked;
}

bool EndClient(DWORD waitMs) {
    if (!ClientRuns())
        return true;
    VLOG(L"请求客户端退出: %d个窗口", AskClientToQuit());
    for (DWORD waited = 0; waited < waitMs; waited += kPollMs) {
        ::Sleep(kPollMs);
        if (!ClientRuns()) {
            VLOG(L"客户端已退出");
            return true;
        }
        if ((waited + kPollMs) % kAskAgainMs == 0)
            (void)AskClientToQuit();
    }
    VLOG(L"客户端未在%lu毫秒内退出，强制结束", static_cast<unsigned long>(waitMs));
    EndProcesses(kClientProgramName);
    return false;
}

void ClearClientLeftovers(const std::wstring& installFolder) {
    EndProcesses(L"Torv.exe");
    EndProcesses(L"openvpn.exe");
    // The library is loaded from a folder that is the client's own only: a library elsewhere is not ours to run.
    if (!IsClientInstallFolder(installFolder))
        return;
    const std::wstring path = installFolder + L"proxysdk.dll";
    if (!FileExists(path.c_str()))
        return;
    // Unloaded before the files are deleted, the library among them.
    UniqueModule library(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) {
        VLOG(L"驱动库加载失败: %s, err=%lu", path.c_str(), ::GetLastError());
        return;
    }
    CallLibrary(library.get(), "DeleteRuleAll", L"清除转发规则");
    CallLibrary(library.get(), "DeleteVpn", L"删除VPN连接");
}
