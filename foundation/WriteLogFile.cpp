#include "foundation/WriteLogFile.h"

#include <windows.h>

#include <climits>
#include <cwchar>

CWriteLogFile::CWriteLogFile(SourceTag sourceTag, Turns turns) : sourceTag_(sourceTag), turns_(turns) {
    // Auto-reset: a wait that ends on the event takes the turn, so a finished entry lets exactly one writer in. A
    // manual-reset event let every waiting writer in at once, and their entries came out garbled.
    if (turns_ == Turns::Event)
        turnEvent_.reset(CreateEventW(nullptr, FALSE, TRUE, nullptr));
}

void CWriteLogFile::SetLogFile(const std::wstring& path, int maxSizeKB) {
    maxSizeBytes_ = static_cast<unsigned long long>(maxSizeKB < 0 ? 0 : maxSizeKB) * 1024u;
    unsigned size = GetLogFileSize(path);
    if (size == 0 || size > maxSizeBytes_)
        DeleteFileW(path.c_str()); // a missing file reads as 0; deleting it then does nothing
    path_ = path;
}

unsigned CWriteLogFile::GetLogFileSize(const std::wstring& path) noexcept {
    CMutexLockGuard guard(&lock_);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return data.nFileSizeHigh != 0 ? UINT_MAX : data.nFileSizeLow;
}

void CWriteLogFile::Log(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    LogV(sourceFile, line, format, args);
    va_end(args);
}

void CWriteLogFile::LogV(const wchar_t* sourceFile, int line, const wchar_t* format, va_list args) noexcept {
    // The MS formatter, not the C99 one: callers write "%s" for wide strings. Given a count it never writes past
    // it, but leaves a cut message unterminated (and answers -1), hence the terminator of our own in the last slot.
    // The buffer holds one character more than an entry keeps, so a message that is cut is seen to be.
    wchar_t message[MaxEntryChars + 2];
    message[0] = L'\0';
    int formatted = 0;
    if (format) {
        va_list counting;
        va_copy(counting, args);
        formatted = _vsnwprintf(message, MaxEntryChars + 1, format, args);
        if (formatted < 0)
            formatted = _vscwprintf(format, counting);
        va_end(counting);
    }
    message[MaxEntryChars + 1] = L'\0';
    const size_t length = wcslen(message);
    WriteEntry(sourceFile, line, message, length, formatted > 0 ? static_cast<size_t>(formatted) : length);
}

void CWriteLogFile::LogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept {
    const size_t length = text ? wcslen(text) : 0;
    WriteEntry(sourceFile, line, text ? text : L"", length, length);
}

void CWriteLogFile::WriteEntry(const wchar_t* sourceFile, int line, const wchar_t* message, size_t length,
                               size_t fullLength) noexcept {
    if (turns_ == Turns::Lock) {
        CMutexLockGuard guard(&lock_);
        AppendEntry(sourceFile, line, message, length, fullLength);
        return;
    }
    // The event is no strict lock: a writer that waited its time out writes anyway. Without an event there is no
    // turn to take: no entry.
    if (WaitForSingleObject(turnEvent_.get(), EventWaitMs) == WAIT_FAILED)
        return;
    AppendEntry(sourceFile, line, message, length, fullLength);
    SetEvent(turnEvent_.get());
}

void CWriteLogFile::AppendEntry(const wchar_t* sourceFile, int line, const wchar_t* message, size_t length,
                                size_t fullLength) noexcept {
    try {
        if (GetLogFileSize(path_) > maxSizeBytes_)
            DeleteFileW(path_.c_str());

        // Others may read or delete the file between entries; they may not hold it open against us, so share all.
        UniqueKernelHandle file(CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return; // the entry is lost; a log has nowhere to report that
        const bool created = GetLastError() != ERROR_ALREADY_EXISTS;

        SYSTEMTIME now{};
        GetLocalTime(&now);
        wchar_t stamp[48];
        std::swprintf(stamp, sizeof stamp / sizeof stamp[0], L"[%04d-%02d-%02d %02d:%02d:%02d]", now.wYear, now.wMonth,
                      now.wDay, now.wHour, now.wMinute, now.wSecond);

        std::wstring entry;
        if (created)
            entry += L'\xFEFF'; // written little-endian: FF FE
        entry += stamp;
        if (sourceTag_ == SourceTag::Shown) {
            wchar_t lineText[24];
            std::swprintf(lineText, sizeof lineText / sizeof lineText[0], L" %d]", line);
            entry += L'[';
            entry += sourceFile ? sourceFile : L"";
            entry += lineText;
        }
        const size_t total = fullLength > length ? fullLength : length;
        if (total <= MaxEntryChars) {
            entry.append(message, length);
        } else {
            size_t kept = MaxEntryChars;
            if (IS_HIGH_SURROGATE(message[kept - 1])) // never half a character
                --kept;
            entry.append(message, kept);
            entry += L"…(共" + std::to_wstring(total) + L"字)";
        }
        entry += L"\r\n";

        DWORD written = 0;
        WriteFile(file.get(), entry.data(), static_cast<DWORD>(entry.size() * sizeof(wchar_t)), &written, nullptr);
    } catch (...) {
        // Out of memory for the entry: it is dropped; logging must never take its caller down.
    }
}
