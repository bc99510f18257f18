#pragma once
// The diagnostic log: a UTF-16LE text file with one line per entry, written from any thread.

#include "foundation/MutexLock.h"

#include <cstdarg>
#include <string>

// Each entry reads "[YYYY-MM-DD hh:mm:ss][source line]message\r\n" in local time ("[YYYY-MM-DD hh:mm:ss]message\r\n"
// in the uninstaller's form, which names no source). The file is opened and closed
// for every entry, so others may read, move or delete it between entries; a file created by a write starts with
// the byte-order mark FF FE. Past its size limit the file is deleted before the next entry and starts again.
class CWriteLogFile {
public:
    // Longest message of one entry, in characters. A longer one keeps its first MaxEntryChars characters and a note
    // of its full length, "…(共N字)": a service message of hundreds of thousands of characters once filled the
    // file far past its limit in one entry, and the next entry deleted every line before it with the file.
    static constexpr size_t MaxEntryChars = 4000;

    // Whether an entry names the source file and line that wrote it.
    enum class SourceTag { Shown, Omitted };
    // How writers take turns. Lock: a lock that is handed on when its holder dies (the client). Event: the
    // uninstaller's event, which a writer waits for at most EventWaitMs and then writes anyway, so that a writer
    // stuck or killed in the middle of an entry delays the others but never stops them.
    enum class Turns { Lock, Event };
    static constexpr unsigned EventWaitMs = 3000;

    explicit CWriteLogFile(SourceTag sourceTag = SourceTag::Shown, Turns turns = Turns::Lock);
    virtual ~CWriteLogFile() = default;
    CWriteLogFile(const CWriteLogFile&) = delete;
    CWriteLogFile& operator=(const CWriteLogFile&) = delete;

    // Sets the file and its limit; an empty file, or one already over the limit, is deleted now. Called once,
    // before other threads exist. A negative limit counts as 0.
    void SetLogFile(const std::wstring& path, int maxSizeKB);

    // Size of the file at path in bytes; 0 when it is missing or unreadable, UINT_MAX beyond 4 GB.
    unsigned GetLogFileSize(const std::wstring& path) noexcept;

    // Formats printf-style (MS conventions: "%s" takes a wide string) and writes one entry.
    void Log(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept;
    void LogV(const wchar_t* sourceFile, int line, const wchar_t* format, va_list args) noexcept;

    // Writes one entry whose message is text as it is, with no formatting.
    void LogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept;

private:
    // message holds the first length characters of a message of fullLength characters.
    void WriteEntry(const wchar_t* sourceFile, int line, const wchar_t* message, size_t length,
                    size_t fullLength) noexcept;
    // The entry itself, once the writer has its turn.
    void AppendEntry(const wchar_t* sourceFile, int line, const wchar_t* message, size_t length,
                     size_t fullLength) noexcept;

    SourceTag sourceTag_;
    Turns turns_;
    UniqueKernelHandle turnEvent_; // Turns::Event: auto reset, signalled while no writer is at work
    std::wstring path_;
    unsigned long long maxSizeBytes_ = 0;
    CMutexLock lock_; // survives a worker killed mid-entry, which would otherwise stall every later entry
};
