#pragma once
// Runs a console command hidden and collects what it writes, behind a seam: the port-owner check reads
// "netstat -ano", which Wine answers only in part, so its parser is tested on recorded Windows output.

#include <windows.h>

#include <string>

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs commandLine with standard output and error captured; false when it cannot start or does not end
    // within timeoutMs (it is then terminated).
    [[nodiscard]] virtual bool Run(const std::wstring& commandLine, DWORD timeoutMs, std::string* output) = 0;
};

// Starts the command with CreateProcessW and reads its output through an anonymous pipe while it runs.
CommandRunner& SystemCommandRunner();
