#include "uninstaller/Relaunch.h"

#include "foundation/FileUtil.h"
#include "uninstaller/UninstallerLook.h"
#include "uninstaller/UninstallerUtil.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

bool RelaunchFromTemp(wchar_t* errorText, int capacity) {
    const std::wstring temp = TempFolder();
    wchar_t module[512] = {};
    ::GetModuleFileNameW(nullptr, module, 511);
    const std::wstring executable = module;
    if (executable.find(temp) != std::wstring::npos)
        return true;

    const std::wstring tempExecutable = temp + L"\\" + kUninstallerExeName;
    if (!::CopyFileW(executable.c_str(), tempExecutable.c_str(), FALSE)) {
        const DWORD error = ::GetLastError();
        _snwprintf(errorText, capacity, L"复制到缓存目录失败,err=%ld", static_cast<long>(error));
        return false;
    }
    const std::wstring fileList = FolderOfPath(executable) + kFileListName;
    if (!FileExists(fileList.c_str())) {
        wchar_t text[1024] = {};
        _snwprintf(text, 1023, L"文件[%s]不存在，无法卸载", fileList.c_str());
        (void)ShowUninstallerMessage(text, 1);
        return false;
    }
    (void)::CopyFileW(fileList.c_str(), (temp + L"\\" + kFileListName).c_str(), FALSE);
    if (!StartTempCopy(tempExecutable, errorText, capacity))
        return false;
    ::ExitProcess(0);
}

bool StartTempCopy(const std::wstring& executable, wchar_t* errorText, int capacity) {
    // ShellExecuteW returns a value above 32 when the program started, an error code otherwise.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", executable.c_str(), nullptr, L"", SW_SHOWNORMAL));
    if (result > 32)
        return true;
    _snwprintf(errorText, capacity, L"启动缓存目录中的卸载程序[%s]失败,err=%ld", executable.c_str(),
               static_cast<long>(result));
    return false;
}

void RemoveTempCopies() {
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return;
    wchar_t module[512] = {};
    ::GetModuleFileNameW(nullptr, module, 511);
    const std::wstring tempExecutable = temp + L"\\" + kUninstallerExeName;
    if (::CompareStringOrdinal(module, -1, tempExecutable.c_str(), -1, TRUE) != CSTR_EQUAL)
        return;
    // Nothing is logged: the log lies in the installation folder, which the uninstall has just emptied.
    (void)::DeleteFileW((temp + L"\\" + kFileListName).c_str());
    (void)::MoveFileExW(tempExecutable.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
