/*
 * Copies a test program into a numbered folder under the given folder and starts it as a detached
 * process, keeping each process handle so that callers can poll it by the index returned. The
 * destructor then ends whatever is still running.
 */
#include "tests/uninstaller/Sleepers.h"

#include "foundation/FileUtil.h"

#include <gtest/gtest.h>

// Waits up to 5 seconds after each termination, so the processes have ended before the object
// goes.
Sleepers::~Sleepers() {
    for (const auto& process : processes_) {
        ::TerminateProcess(process.get(), 0);
        ::WaitForSingleObject(process.get(), 5000);
    }
}

size_t Sleepers::Start(const std::wstring& name) {
    return Start(name, L"..\\foundation\\velkaro_sleeper.exe", L"60000");
}

size_t Sleepers::Start(const std::wstring& name, const std::wstring& program, const std::wstring& arguments) {
    // The folder's number is the count of processes started so far, so two sleepers with the same
    // name get separate folders, for example sleeper0 and sleeper1.
    const std::wstring folder = folder_ + L"\\sleeper" + std::to_wstring(processes_.size());
    EXPECT_TRUE(CreateDirectoryTree(folder));
    return StartAt(folder + L"\\" + name, program, arguments);
}

size_t Sleepers::StartAt(const std::wstring& path, const std::wstring& program, const std::wstring& arguments) {
    EXPECT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + program).c_str(), path.c_str(), FALSE));
    // The path is quoted so that spaces in it do not split the command line, and CreateProcessW
    // needs a writable buffer here.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // WINE: a console of their own would keep the test's output pipe open; sleepers need none.
    EXPECT_TRUE(::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                 nullptr, &startup, &info));
    ::CloseHandle(info.hThread);
    processes_.emplace_back(info.hProcess);
    return processes_.size() - 1;
}

bool Sleepers::Running(size_t index, DWORD waitMs) const {
    // With the default wait of 0 this only checks the process once.
    return ::WaitForSingleObject(processes_[index].get(), waitMs) == WAIT_TIMEOUT;
}
