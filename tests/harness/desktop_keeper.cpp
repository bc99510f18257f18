// Holds Wine's desktop process open for a whole test run.
//
// WINE: the first GUI program of a session starts the desktop process (explorer.exe), which inherits that
// program's standard output. When that program is a test run by CTest, the desktop keeps the test's output pipe
// open for as long as any other GUI program runs, and CTest waits for the pipe. Started first, with its output
// going nowhere, this program owns the desktop for the run; it ends when the harness stops the wineserver.
#include <windows.h>

int main() {
    HWND window = CreateWindowExW(0, L"STATIC", L"desktop keeper", 0, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
