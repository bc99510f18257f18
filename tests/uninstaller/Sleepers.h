#pragma once
// Copies of the foundation's sleeper program (or of another test program) started under the names of the client's
// processes, each in its own scratch folder; whatever still runs is ended with the object.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <vector>

class Sleepers {
public:
    explicit Sleepers(std::wstring folder) : folder_(std::move(folder)) {}
    ~Sleepers();
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

    // Starts a sleeper named name; its index for Running.
    size_t Start(const std::wstring& name);
    // Starts a copy of program (a path relative to the test program's folder) named name, with arguments.
    size_t Start(const std::wstring& name, const std::wstring& program, const std::wstring& arguments);
    // Starts a copy of program (as above) at path, which names the copy's folder and file, with arguments.
    size_t StartAt(const std::wstring& path, const std::wstring& program, const std::wstring& arguments);
    // Whether the sleeper still runs after waiting up to waitMs for it to end.
    bool Running(size_t index, DWORD waitMs = 0) const;

private:
    std::wstring folder_;
    std::vector<UniqueKernelHandle> processes_;
};
