// The floor of start-up, memory and idle: a bare window built with the same toolchain that paints itself once with
// GDI+ (a filled background, a rounded panel and a line of text) and then waits for messages.
//   bare_window.exe
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

namespace {

constexpr wchar_t kTitle[] = L"Velkaro bench bare window";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        {
            Gdiplus::Graphics graphics(dc);
            graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            const Gdiplus::SolidBrush background(Gdiplus::Color(255, 38, 38, 46));
            graphics.FillRectangle(&background, 0, 0, 380, 580);
            const Gdiplus::SolidBrush panel(Gdiplus::Color(255, 247, 147, 30));
            graphics.FillEllipse(&panel, 110, 160, 160, 160);
            const Gdiplus::FontFamily family(L"WenQuanYi Micro Hei");
            const Gdiplus::Font font(&family, 14, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
            const Gdiplus::SolidBrush text(Gdiplus::Color(255, 255, 255, 255));
            graphics.DrawString(L"Velkaro", -1, &font, Gdiplus::PointF(20, 20), &text);
        }
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return 1;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"VelkaroBenchBareWindow";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, kTitle, WS_POPUP | WS_VISIBLE, 400, 200, 380,
                                          580, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
