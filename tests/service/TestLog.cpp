// The service tests' ProgramLog: entries go to a log file that the tests read back.
#include "tests/service/TestLog.h"

#include "foundation/Log.h"

#include <windows.h>

namespace {

std::wstring LogPath() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"velkaro-service-tests-" + std::to_wstring(GetCurrentProcessId()) + L".log";
}

// Tests look for whole entries of bodies several MB long: the log must not start afresh under them.
constexpr int kNeverStartedAfreshKB = 1024 * 1024;

CWriteLogFile& Log() {
    static CWriteLogFile log;
    static const bool opened = (log.SetLogFile(LogPath(), kNeverStartedAfreshKB), true);
    (void)opened;
    return log;
}

} // namespace

std::wstring ReadTestLog() {
    Log();
    HANDLE file = CreateFileW(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    if (!text.empty())
        ReadFile(file, &text[0], static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    return text;
}

std::wstring ReadTestLogSince(size_t mark) {
    const std::wstring text = ReadTestLog();
    return text.size() >= mark ? text.substr(mark) : text;
}

void ProgramLog(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    Log().LogV(sourceFile, line, format, args);
    va_end(args);
}

void ProgramLogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept {
    Log().LogRaw(sourceFile, line, text);
}
