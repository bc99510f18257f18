// The client program's entry: the application folder, the log file and the version line, then the application
// main routine. The log sink of the whole program is the client's one log object.

#include "client/AppStartup.h"
#include "client/MainWnd.h"
#include "foundation/AppDirectory.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/WriteLogFile.h"

#include <windows.h>

#include <cstdarg>

namespace {

CWriteLogFile& ClientLog() {
    static CWriteLogFile log;
    return log;
}

} // namespace

void ProgramLog(const wchar_t* sourceFile, int line, const wchar_t* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    ClientLog().LogV(sourceFile, line, format, args);
    va_end(args);
}

void ProgramLogRaw(const wchar_t* sourceFile, int line, const wchar_t* text) noexcept {
    ClientLog().LogRaw(sourceFile, line, text);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    SetAppDirectory(GetModuleDirectory(nullptr));
    ClientLog().SetLogFile(AppDirectory() + L"log2.log", 1024);
    VLOG(L"当前版本：%s", kClientVersion);
    return AppMain(instance);
}
