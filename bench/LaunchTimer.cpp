// Starts a program and reports when each named top-level window is first shown and painted (visible, with nothing
// left to paint), in milliseconds from the start; then keeps the program running, so that bench/run.sh can use and
// look at it, until its standard input ends or the given seconds have passed, and ends it.
//   launch_timer.exe HOLD_SECONDS PROGRAM TITLE...
// Prints "PAINTED <title index> <ms>" per window, "TIMEOUT <title index>" for one that never came, "HELD" before
// ending the program.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kWindowWaitMs = 30000;

bool Painted(const wchar_t* title) {
    const HWND window = ::FindWindowW(nullptr, title);
    return window != nullptr && ::IsWindowVisible(window) && !::GetUpdateRect(window, nullptr, FALSE);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::printf("usage: launch_timer.exe HOLD_SECONDS PROGRAM TITLE...\n");
        return 2;
    }
    const DWORD holdMs = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10) * 1000);
    std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const auto start = std::chrono::steady_clock::now();
    if (!::CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::printf("FAILED %lu\n", ::GetLastError());
        return 1;
    }
    std::vector<bool> seen(static_cast<size_t>(argc - 3), false);
    size_t remaining = seen.size();
    while (remaining > 0) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i])
                continue;
            if (Painted(argv[3 + i])) {
                seen[i] = true;
                --remaining;
                std::printf("PAINTED %u %.1f\n", static_cast<unsigned>(i), ms);
            } else if (ms > kWindowWaitMs) {
                seen[i] = true;
                --remaining;
                std::printf("TIMEOUT %u\n", static_cast<unsigned>(i));
            }
        }
        std::fflush(stdout);
        ::Sleep(1);
    }
    // The end of standard input (read on a thread of its own) ends the hold early.
    const HANDLE inputEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([inputEnded] {
        while (std::fgetc(stdin) != EOF) {
        }
        ::SetEvent(inputEnded);
    }).detach();
    const HANDLE waits[] = {process.hProcess, inputEnded};
    ::WaitForMultipleObjects(2, waits, FALSE, holdMs);
    std::printf("HELD\n");
    std::fflush(stdout);
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}
