#include "uninstaller/Relaunch.h"

#include "foundation/FileUtil.h"
#include "foundation/SingleInstance.h"
#include "foundation/SystemHelper.h"
#include "uninstaller/UninstallerLook.h"
#include "uninstaller/UninstallerUtil.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <deque>

namespace {

constexpr char kRunningName[] = "Global\\_ONCE_RUN_Velkaro_uninstall_";
constexpr wchar_t kMoveLockName[] = L"Global\\_Velkaro_uninstall_move_";
// Longer than a starter may hold the lock (kCopyStartWaitMs and the copying): past it the program goes on alone.
constexpr DWORD kMoveLockWaitMs = 60000;
// How long a starter waits for its copy to open its window.
constexpr DWORD kCopyStartWaitMs = 30000;
// How long a later start waits for the window of a copy that another start has started.
constexpr DWORD kStartingCopyWaitMs = 10000;
// A copy that has just closed its window may still run for a moment, holding its file.
constexpr DWORD kCopyInUseWaitMs = 5000;
constexpr DWORD kPollMs = 50;

SingleInstanceSemaphore& RunningMark() {
    static SingleInstanceSemaphore mark;
    return mark;
}

// The lock under which one uninstaller at a time moves into the temporary folder or removes its copies there.
class MoveLock {
public:
    explicit MoveLock(DWORD waitMs = kMoveLockWaitMs) {
        alignas(void*) unsigned char descriptor[SECURITY_DESCRIPTOR_MIN_LENGTH];
        SECURITY_ATTRIBUTES attributes{};
        lock_.reset(::CreateMutexW(InitNullDaclSecurityAttributes(&attributes, descriptor), FALSE, kMoveLockName));
        // A holder that ended without giving the lock back leaves it to the next.
        const DWORD waited = lock_ ? ::WaitForSingleObject(lock_.get(), waitMs) : WAIT_FAILED;
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~MoveLock() { Release(); }
    MoveLock(const MoveLock&) = delete;
    MoveLock& operator=(const MoveLock&) = delete;

    bool Held() const { return held_; }

    // Given back before the process ends by ExitProcess, which runs no destructor.
    void Release() {
        if (held_)
            ::ReleaseMutex(lock_.get());
        held_ = false;
    }

private:
    UniqueKernelHandle lock_;
    bool held_ = false;
};

// Whether any uninstaller process has marked itself as running.
bool UninstallerRuns() {
    UniqueKernelHandle mark(::OpenSemaphoreA(SYNCHRONIZE, FALSE, kRunningName));
    return static_cast<bool>(mark);
}

std::wstring ModulePath() {
    wchar_t module[512] = {};
    ::GetModuleFileNameW(nullptr, module, 511);
    return module;
}

// Copies the executable over the copy in the temporary folder; a copy that is still ending holds its file for a
// moment, so a sharing violation is tried again for a while. The last error code, or 0.
DWORD CopyExecutable(const std::wstring& executable, const std::wstring& tempExecutable) {
    for (DWORD waited = 0;; waited += kPollMs) {
        if (::CopyFileW(executable.c_str(), tempExecutable.c_str(), FALSE))
            return 0;
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION || waited >= kCopyInUseWaitMs)
            return error;
        ::Sleep(kPollMs);
    }
}

// Whether an uninstaller runs as the copy in the temporary folder (another process than this one): such a copy
// holds its file until it ends, and it is ours, not another program's.
bool TempCopyRuns(const std::wstring& temp) {
    std::deque<DWORD> ids;
    ListProcessIdsByName(kUninstallerExeName, ids, false);
    for (const DWORD id : ids) {
        if (id == ::GetCurrentProcessId())
            continue;
        UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        wchar_t image[1024] = {};
        DWORD size = 1024;
        if (process && ::QueryFullProcessImageNameW(process.get(), 0, image, &size) &&
            IsSameFolder(FolderOfPath(std::wstring(image, size)), temp))
            return true;
    }
    return false;
}

// Whether an uninstaller's window is open: the one of the process with that id, or any when the id is 0. Another
// program may keep a window of the same class and title.
bool UninstallerWindowOpen(DWORD processId) {
    if (processId == 0)
        return FindUninstallerWindow() != nullptr;
    for (HWND window = ::FindWindowExW(nullptr, nullptr, kUninstallerWindowClass, kUninstallerTitle); window != nullptr;
         window = ::FindWindowExW(nullptr, window, kUninstallerWindowClass, kUninstallerTitle)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return true;
    }
    return false;
}

// Waits until the copy has opened its own window or has ended, so that an uninstaller started meanwhile finds it.
// Without the copy's process (null) any uninstaller's window ends the wait.
void WaitForCopyToRun(HANDLE copy) {
    const DWORD copyId = copy == nullptr ? 0 : ::GetProcessId(copy);
    for (DWORD waited = 0; waited < kCopyStartWaitMs && !UninstallerWindowOpen(copyId); waited += kPollMs) {
        if (copy == nullptr)
            ::Sleep(kPollMs);
        else if (::WaitForSingleObject(copy, kPollMs) == WAIT_OBJECT_0)
            return;
    }
}

// Whether an uninstaller runs with its window: the running mark is held, and its window is there or comes within a
// short time from a copy in the temporary folder that is still starting. Without the mark a window of that class and
// title is another program's; the mark alone says nothing either: a copy whose window has closed, another session's
// uninstaller or any other program may hold it.
bool UninstallerWindowComes(const std::wstring& temp) {
    for (DWORD waited = 0;; waited += kPollMs) {
        if (!UninstallerRuns())
            return false;
        if (FindUninstallerWindow() != nullptr)
            return true;
        if (waited >= kStartingCopyWaitMs || !TempCopyRuns(temp))
            return false;
        ::Sleep(kPollMs);
    }
}

} // namespace

RelaunchOutcome RelaunchFromTemp(wchar_t* errorText, int capacity) {
    const std::wstring temp = TempFolder();
    const std::wstring executable = ModulePath();
    // Only the temporary folder itself: an installation below it (TEMP\Velkaro) moves out of its folder as any other.
    if (temp.empty() || IsSameFolder(FolderOfPath(executable), temp))
        return RelaunchOutcome::InTempFolder;

    MoveLock lock;
    // Started twice, the second start finds the first one's copy: that is the uninstaller the user gets.
    if (UninstallerWindowComes(temp))
        return RelaunchOutcome::CopyRuns;
    const std::wstring tempExecutable = temp + L"\\" + kUninstallerExeName;
    if (const DWORD error = CopyExecutable(executable, tempExecutable)) {
        _snwprintf(errorText, capacity, L"复制到缓存目录失败,err=%ld", static_cast<long>(error));
        if (error != ERROR_SHARING_VIOLATION)
            return RelaunchOutcome::Failed;
        return TempCopyRuns(temp) ? RelaunchOutcome::CopyStillRuns : RelaunchOutcome::CopyInUse;
    }
    const std::wstring fileList = FolderOfPath(executable) + kFileListName;
    if (!FileExists(fileList.c_str())) {
        // Another start need not wait for the user to read this.
        lock.Release();
        wchar_t text[1024] = {};
        _snwprintf(text, 1023, L"文件[%s]不存在，无法卸载", fileList.c_str());
        (void)ShowUninstallerMessage(text, 1);
        return RelaunchOutcome::NoFileList;
    }
    (void)::CopyFileW(fileList.c_str(), (temp + L"\\" + kFileListName).c_str(), FALSE);
    UniqueKernelHandle copy;
    if (!StartTempCopy(tempExecutable, &copy, errorText, capacity))
        return RelaunchOutcome::Failed;
    WaitForCopyToRun(copy.get());
    lock.Release();
    ::ExitProcess(0);
}

bool StartTempCopy(const std::wstring& executable, UniqueKernelHandle* process, wchar_t* errorText, int capacity) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = executable.c_str();
    info.lpDirectory = L"";
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        _snwprintf(errorText, capacity, L"启动缓存目录中的卸载程序[%s]失败,err=%lu", executable.c_str(),
                   ::GetLastError());
        return false;
    }
    process->reset(info.hProcess);
    return true;
}

bool MarkUninstallerRunning() {
    RunningMark().Create(kRunningName);
    return RunningMark().AlreadyExists();
}

void GiveBackRunningMark() {
    RunningMark().Close();
}

void LeaveTempFolder() {
    GiveBackRunningMark();
    // An uninstaller that holds the lock is moving into the temporary folder and needs the copies there: they stay,
    // and this process does not wait for it (it may be waiting for this one to end).
    MoveLock lock(0);
    const std::wstring temp = TempFolder();
    const std::wstring executable = ModulePath();
    if (!lock.Held() || temp.empty() || UninstallerRuns() ||
        ::CompareStringOrdinal(FileNameFromPath(executable).c_str(), -1, kUninstallerExeName, -1, TRUE) != CSTR_EQUAL ||
        !IsSameFolder(FolderOfPath(executable), temp))
        return;
    // Nothing is logged: the log lies in the installation folder, which the uninstall has just emptied.
    (void)::DeleteFileW((temp + L"\\" + kFileListName).c_str());
    (void)::MoveFileExW((temp + L"\\" + kUninstallerExeName).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
