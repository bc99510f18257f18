/*
 * Implements the shared test helpers: scratch folders named uniquely per process, tick and
 * instance; whole-file reads and writes; and one log object that receives this test program's
 * ProgramLog calls. ProgramLog and ProgramLogRaw forward to TestProgramLog, so a test that calls
 * SetLogFile on it before running the code under test catches that code's entries in its file.
 */
#include "TestSupport.h"

#include "foundation/Log.h"
#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <atomic>

ScratchFolder::ScratchFolder() {
    // The counter makes two folders created by one process within the same tick still differ.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"velkaro-foundation-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(FindFirstFileW((path_ + L"\\*").c_str(), &found));
    if (find) {
        do {
            // Only files directly inside the folder are deleted before the folder itself is
            // removed.
            DeleteFileW(File(found.cFileName).c_str()); // "." and ".." simply fail
        } while (FindNextFileW(find.get(), &found));
    }
    // The search handle is closed before RemoveDirectoryW, so the open search cannot get in the
    // way of removing the folder.
    find.reset();
    RemoveDirectoryW(path_.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    if (!file)
        return {};
    std::string bytes(GetFileSize(file.get(), nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // The string is trimmed to the bytes actually read, so a failed or short read gives back only
    // what arrived.
    bytes.resize(read);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // ASSERT in a void helper returns from this helper only; the calling test goes on running, but
    // it is marked as failed.
    ASSERT_TRUE(file) << "cannot create the fixture file";
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ASSERT_EQ(written, bytes.size());
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CWriteLogFile& TestProgramLog() {
    // Created on first use and shared by every caller for the rest of the program.
    static CWriteLogFile log;
    return log;
}

void ProgramLog(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    TestProgramLog().LogV(sourceFile, line, format, args);
    va_end(args);
}

void ProgramLogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept {
    TestProgramLog().LogRaw(sourceFile, line, text);
}
