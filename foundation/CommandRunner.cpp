#include "foundation/CommandRunner.h"

#include "foundation/UniqueHandle.h"

#include <vector>

namespace {

// Appends whatever the pipe holds now without blocking.
bool DrainPipe(HANDLE pipe, std::string* output) {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return false; // the writers are gone and the pipe is empty
        if (available == 0)
            return true;
        std::vector<char> chunk(available);
        DWORD read = 0;
        if (!::ReadFile(pipe, chunk.data(), available, &read, nullptr))
            return false;
        output->append(chunk.data(), read);
    }
}

class SystemCommandRunnerImpl final : public CommandRunner {
public:
    bool Run(const std::wstring& commandLine, DWORD timeoutMs, std::string* output) override {
        output->clear();
        SECURITY_ATTRIBUTES security{};
        security.nLength = sizeof(security);
        security.bInheritHandle = TRUE;
        UniqueKernelHandle readEnd;
        UniqueKernelHandle writeEnd;
        if (!::CreatePipe(readEnd.put(), writeEnd.put(), &security, 0)) {
            ::OutputDebugStringW(L"匿名管道创建失败\n");
            return false;
        }
        // Only the write end goes to the child.
        ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup{};
        ::GetStartupInfoW(&startup);
        startup.cb = sizeof(startup);
        startup.hStdOutput = writeEnd.get();
        startup.hStdError = writeEnd.get();
        startup.wShowWindow = SW_HIDE;
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        PROCESS_INFORMATION process{};
        std::wstring mutableLine = commandLine;
        if (!::CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process)) {
            ::OutputDebugStringW(L"查询端口cmd执行失败,CreateProcess失败\n");
            return false;
        }
        UniqueKernelHandle child(process.hProcess);
        UniqueKernelHandle childThread(process.hThread);
        writeEnd.reset();

        // Reading while the command runs keeps a long output from filling the pipe and stalling the command.
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        for (;;) {
            const bool ended = ::WaitForSingleObject(child.get(), 10) == WAIT_OBJECT_0;
            const bool open = DrainPipe(readEnd.get(), output);
            if (ended || !open)
                break;
            if (::GetTickCount64() >= deadline) {
                ::TerminateProcess(child.get(), 0);
                ::OutputDebugStringW(L"查询端口cmd执行超时失败\n");
                return false;
            }
        }
        // The pipeline's last writer may still be flushing after cmd itself ended.
        while (::GetTickCount64() < deadline && DrainPipe(readEnd.get(), output))
            ::Sleep(10);
        return true;
    }
};

} // namespace

CommandRunner& SystemCommandRunner() {
    static SystemCommandRunnerImpl runner;
    return runner;
}
