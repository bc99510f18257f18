#pragma once
// Helpers of the control, container, painting and input tests: a hidden window whose root container is laid out
// at a known size, the five-node control tree, client points for synthetic mouse messages and the notification
// types a listener saw.

#include "tests/uilib/PixelSurface.h"
#include "tests/uilib/TestSupport.h"

#include <string>
#include <vector>

namespace SkinUITest {

// A hidden test window with a root container attached and laid out over (0, 0, width, height).
class WindowTree {
public:
    explicit WindowTree(int width = 200, int height = 120);
    WindowTree(const WindowTree&) = delete;
    WindowTree& operator=(const WindowTree&) = delete;

    // Adds control to the root and places it at rect (a float control relative to the root).
    void Place(SkinUI::CControlUI* control, const RECT& rect);
    // Delivers a message as the window procedure would.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Runs the first paint passes (layout, "windowinit", the focus on the first tab stop) and hides the window.
    void LayOut();

    // Declared first, so that it outlives the window and its manager.
    RecordingListener listener;
    TestWindow window;
    SkinUI::CWindowManagerUI& manager;
    SkinUI::CContainerUI* root;
};

// Five controls: root (0,0,100,100) holds a (0,0,50,50) and the container b (50,0,100,100), which holds
// c (50,0,100,50) and d (50,50,100,100). No window manager.
struct FiveNodeTree {
    FiveNodeTree();
    ~FiveNodeTree();
    FiveNodeTree(const FiveNodeTree&) = delete;
    FiveNodeTree& operator=(const FiveNodeTree&) = delete;

    SkinUI::CContainerUI* root;
    SkinUI::CControlUI* a;
    SkinUI::CContainerUI* b;
    SkinUI::CControlUI* c;
    SkinUI::CControlUI* d;
};

// A control that answers as a list row, so that containers count it as selectable.
class ListRow : public SkinUI::CControlUI {
public:
    void* AsInterface(const wchar_t* name) override;
};

// A layout that records what it hands to the scroll bars and can pretend that its bars stand scrolled.
template <class Layout> class ScrollProbe : public Layout {
public:
    SIZE GetScrollPos() const override { return scrollPos; }
    SIZE GetScrollRange() const override { return scrollRange; }
    void UpdateScrollBars(const RECT& area, int width, int height) override {
        barArea = area;
        required = SIZE{width, height};
    }

    SIZE scrollPos = {0, 0};
    SIZE scrollRange = {0, 0};
    RECT barArea = {0, 0, 0, 0};
    // (-1, -1) until a layout pass reached the bars.
    SIZE required = {-1, -1};
};

// Delivers one tick of the control timer timerId to control, as the window manager does.
void DeliverTimerTick(SkinUI::CControlUI* control, UINT timerId);
// The lParam of a mouse message at a client point.
LPARAM ClientPoint(int x, int y);
// The lParam of a message that carries a screen point, for the client point (x, y) of window.
LPARAM ScreenPoint(HWND window, int x, int y);
std::vector<std::wstring> NotificationTypes(const RecordingListener& listener);
// GDI leaves the alpha byte of what it draws at 0, so painted colours are compared without it.
inline DWORD Rgb(DWORD argb) {
    return argb & 0x00FFFFFF;
}
// How many pixels of surface have the colour rgb, alpha ignored.
int CountRgb(const PixelSurface& surface, DWORD rgb);
// The notifications of one type that listener saw, with their senders.
std::vector<SkinUI::CControlUI*> SendersOf(const RecordingListener& listener, const wchar_t* type);

// The pixels of a bitmap that no DC holds, top-down, as 0xAARRGGBB.
struct BitmapPixels {
    explicit BitmapPixels(HBITMAP bitmap);
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
};

// Counts the paints of a control, to wait for a paint pass.
struct PaintCounter {
    bool OnPaint(void*) {
        ++paints;
        return true;
    }
    int paints = 0;
};

// Holds a key down for the life of the scope in this thread's keyboard state.
class HeldKey {
public:
    explicit HeldKey(BYTE key) : m_key(key) { Set(0x80); }
    ~HeldKey() { Set(0); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    void Set(BYTE value) {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[m_key] = value;
        ::SetKeyboardState(state);
    }
    BYTE m_key;
};

} // namespace SkinUITest
