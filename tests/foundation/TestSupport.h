#pragma once
// Small helpers shared by the foundation tests: scratch folders, whole-file reads and writes, the test log.

#include "foundation/WriteLogFile.h"

#include <windows.h>

#include <string>

// A fresh, empty folder under the temporary folder, deleted with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// The whole file as bytes; "" when it is missing.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// The log object behind this test program's ProgramLog.
CWriteLogFile& TestProgramLog();
