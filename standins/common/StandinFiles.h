#pragma once
// File access shared by the stand-ins: one lock over every process that runs them, escaped text fields and the
// replacing and appending writes behind the call logs and the state file.

#include "foundation/UniqueHandle.h"

#include <string>

// Holds the stand-ins' cross-process file lock while it lives. The client (with proxysdk.dll loaded), Torv.exe
// and the tests read and change the same files from several processes and threads, so every access takes it.
// A process killed while holding it leaves it abandoned, which the next holder simply takes over.
class StandinFileLock {
public:
    StandinFileLock() noexcept;
    ~StandinFileLock();
    StandinFileLock(const StandinFileLock&) = delete;
    StandinFileLock& operator=(const StandinFileLock&) = delete;

    // False when the lock could not be had within the wait limit; the caller then leaves the files alone.
    bool held() const noexcept { return held_; }

private:
    UniqueKernelHandle mutex_;
    bool held_ = false;
};

// One text field of a log line or a state value, with "%" and every control character (tab and line breaks
// included) written as "%XX", so that fields and lines can be split again; other bytes are kept as they are.
std::string EscapeField(const std::string& text);
// The inverse of EscapeField; a "%" not followed by two hex digits is kept as it is.
std::string UnescapeField(const std::string& text);

// Appends bytes to the file, creating it when missing; false when it cannot be opened or written.
[[nodiscard]] bool AppendToFile(const std::wstring& path, const std::string& bytes);

// Replaces the file's content through a temporary file beside it, so that a process killed half way leaves the
// old content, never a truncated one.
[[nodiscard]] bool ReplaceFileContent(const std::wstring& path, const std::string& bytes);
