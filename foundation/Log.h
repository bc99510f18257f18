#pragma once
// The program's log sink, declared here so that library code can log with one macro.
//
// Each program defines ProgramLog and ProgramLogRaw once, over its own log object (the client forwards to its
// global CWriteLogFile, which prints the source file and line; the uninstaller's line carries neither).

// Formats printf-style (MS conventions: "%s" takes a wide string) and writes one entry.
void ProgramLog(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept;

// Writes text as it is, with no formatting.
void ProgramLogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept;

// Entries name the source file as ".\NetManager.cpp": its own name, whatever folder it lies in or the build runs in.
#define VLOG_WIDEN2(text) L##text
#define VLOG_WIDEN(text) VLOG_WIDEN2(text)
#define VLOG_SOURCE_FILE L".\\" VLOG_WIDEN(__FILE_NAME__)

#define VLOG(...) ProgramLog(VLOG_SOURCE_FILE, __LINE__, __VA_ARGS__)
#define VLOG_RAW(text) ProgramLogRaw(VLOG_SOURCE_FILE, __LINE__, text)
