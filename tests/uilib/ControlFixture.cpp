/*
 * Implements the fixture helpers. WindowTree attaches a fresh root container and a recording
 * listener to a hidden TestWindow's manager, then sizes the root to the client area. FiveNodeTree
 * wires a fixed two-level tree and deletes it through its root. The free functions turn
 * coordinates into message parameters, deliver timer ticks, filter what a listener recorded and
 * read pixels back from surfaces and bitmaps.
 */
#include "tests/uilib/ControlFixture.h"

#include <cwchar>

namespace SkinUITest {

using SkinUI::CContainerUI;
using SkinUI::CControlUI;

WindowTree::WindowTree(int width, int height)
    : window(nullptr, width, height), manager(window.manager), root(new CContainerUI) {
    (void)manager.AttachRoot(root);
    (void)manager.AddNotifyListener(&listener);
    // The root gets the full client rectangle at once, so its bounds are known before any paint
    // pass runs.
    root->SetRect(RECT{0, 0, width, height});
}

void WindowTree::Place(CControlUI* control, const RECT& rect) {
    (void)root->Add(control);
    control->SetRect(rect);
}

LRESULT WindowTree::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(window.GetWindowHandle(), message, wParam, lParam);
}

void WindowTree::LayOut() {
    // Showing the window gives it an update region, without which UpdateWindow would send no
    // paint; it is hidden again once both passes ran.
    window.ShowWindow(true, false);
    // The first pass lays out and asks for a second one, which moves the focus.
    ::UpdateWindow(window.GetWindowHandle());
    ::UpdateWindow(window.GetWindowHandle());
    window.ShowWindow(false);
}

FiveNodeTree::FiveNodeTree()
    : root(new CContainerUI), a(new CControlUI), b(new CContainerUI), c(new CControlUI), d(new CControlUI) {
    root->SetName(L"root");
    a->SetName(L"a");
    b->SetName(L"b");
    c->SetName(L"c");
    d->SetName(L"d");
    (void)root->Add(a);
    (void)root->Add(b);
    (void)b->Add(c);
    (void)b->Add(d);
    root->SetRect(RECT{0, 0, 100, 100});
    a->SetRect(RECT{0, 0, 50, 50});
    b->SetRect(RECT{50, 0, 100, 100});
    c->SetRect(RECT{50, 0, 100, 50});
    d->SetRect(RECT{50, 50, 100, 100});
}

FiveNodeTree::~FiveNodeTree() {
    // a, b, c and d all hang under root, so deleting root takes them with it; none of them is
    // deleted separately.
    root->DeleteSelf();
}

void* ListRow::AsInterface(const wchar_t* name) {
    // A null name falls through to the base class rather than reaching wcscmp.
    if (name != nullptr && std::wcscmp(name, L"IListItem") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void DeliverTimerTick(CControlUI* control, UINT timerId) {
    SkinUI::ControlEvent event;
    event.type = SkinUI::EventTimer;
    event.sender = control;
    event.wParam = timerId;
    control->HandleEvent(event);
}

LPARAM ClientPoint(int x, int y) {
    // The WORD casts keep the low 16 bits as mouse messages carry them, so x = -1 packs as 0xFFFF.
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

LPARAM ScreenPoint(HWND window, int x, int y) {
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    return ClientPoint(point.x, point.y);
}

std::vector<std::wstring> NotificationTypes(const RecordingListener& listener) {
    std::vector<std::wstring> types;
    for (const SeenNotification& seen : listener.seen)
        types.push_back(seen.type);
    return types;
}

int CountRgb(const PixelSurface& surface, DWORD rgb) {
    int count = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x)
            count += Rgb(surface.At(x, y)) == rgb ? 1 : 0;
    }
    return count;
}

std::vector<CControlUI*> SendersOf(const RecordingListener& listener, const wchar_t* type) {
    std::vector<CControlUI*> senders;
    for (const SeenNotification& seen : listener.seen) {
        if (seen.type == type)
            senders.push_back(seen.sender);
    }
    return senders;
}

BitmapPixels::BitmapPixels(HBITMAP bitmap) {
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof(info), &info);
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for a top-down copy, so row 0 of pixels is the top row,
    // matching At(x, y).
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    // 32 bits per pixel with BI_RGB gives exactly one DWORD per pixel, which is why pixels holds
    // width * height entries.
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<size_t>(width) * height);
    // GetDIBits needs a device context for the colour format; the screen DC is borrowed only for
    // this one call.
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, height, pixels.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
}

} // namespace SkinUITest
