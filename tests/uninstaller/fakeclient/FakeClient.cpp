// A stand-in for a running client, started under the client's program name: its main window has the client's class
// and title. Arguments: a marker file and "obey" or "ignore". Asked to quit for the uninstall, an obeying one writes
// the marker (its shut-down ran) and ends; an ignoring one goes on until it is ended (at most a minute).
// Two more arguments make it another program whose hidden window has the client's class and a title of its own: the
// title, and a file written once the window is there.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace {

const wchar_t* g_marker = L"";
bool g_obey = false;
UINT g_quitRequest = 0;

bool WriteEmptyFile(const wchar_t* path) {
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == g_quitRequest && g_quitRequest != 0) {
        if (g_obey) {
            (void)WriteEmptyFile(g_marker);
            ::DestroyWindow(window);
        }
        return 0;
    }
    if (message == WM_DESTROY)
        ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3)
        return 2;
    g_marker = arguments[1];
    g_obey = std::wcscmp(arguments[2], L"obey") == 0;
    g_quitRequest = ::RegisterWindowMessageW(L"Velkaro.QuitForUninstall");
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"CMainWnd";
    ::RegisterClassW(&windowClass);
    const wchar_t* title = count >= 5 ? arguments[3] : L"Korvessa";
    if (::CreateWindowExW(0, L"CMainWnd", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr) ==
        nullptr)
        return 3;
    if (count >= 5 && !WriteEmptyFile(arguments[4]))
        return 4;
    ::SetTimer(nullptr, 0, 60000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr)
            break;
        ::DispatchMessageW(&message);
    }
    return 0;
}
