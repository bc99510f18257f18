// The behaviour every client window shares, on a small window of its own kind: the frame, the caption drag, the
// round corner, the system commands, the call queue and closing with a result.

#include "client/ClientWindow.h"
#include "tests/client/MessageBoxDriver.h"

#include "engine/WindowTargets.h"
#include "foundation/StringUtil.h"
#include "tests/foundation/TestSupport.h"
#include "uilib/core/UIControl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SkinUI;

namespace {

// Layout for a 300 x 200 window whose top 40 pixels are caption, with corners rounded by 6. A
// label, a button and an option share that band, so the hit-test test can tell which of them drag
// and which are clicked.
const wchar_t kLayout[] = LR"(<Window size="300,200" caption="0,0,0,40" roundcorner="6,6">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Label name="title" text="caption" />
      <Button name="close" width="30" />
      <Option name="opt" width="30" />
    </HorizontalLayout>
    <Label name="body" />
  </VerticalLayout>
</Window>)";

// A client window that reports through the line window's queue and records what the queue runs.
class SmallWindow : public CClientWindow<LineWindowTarget> {
public:
    // The base builds the window from the layout text given here rather than from a skin file.
    SmallWindow() : CClientWindow<LineWindowTarget>(kLayout) {}
    const wchar_t* GetWindowClass() const override { return L"ClientWindowTest"; }
    void OnNotify(ControlNotification&) override {}
    // Records a * 10 + b so one number shows both arguments. The queued call with 2 and 3 is
    // recorded as 23.
    void OnLinesLoaded(uintptr_t a, uintptr_t b) override { calls.push_back(a * 10 + b); }
    // Takes ownership of b as a heap std::wstring and deletes it.
    void OnLinesFailed(uintptr_t, uintptr_t b) override { delete reinterpret_cast<std::wstring*>(b); }
    // Records only a; the queue test passes it as a member pointer to QueueCall.
    void Record(uintptr_t a, uintptr_t) { calls.push_back(a); }

    std::vector<uintptr_t> calls;
};

// The window created hidden and laid out.
void CreateHidden(SmallWindow& window) {
    // Create returns the handle, or nullptr on failure. The zero size is replaced by the
    // SetWindowPos below, which places the window at 100,100 with size 300 x 200.
    ASSERT_NE(window.Create(nullptr, L"small", 0x86CF0000, 0, 100, 100, 0, 0), nullptr);
    ::SetWindowPos(window.GetWindowHandle(), nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    // The manager lays out (and sends "windowinit") in its first paint, which a hidden window never gets.
    window.ShowWindow(true, false);
    ::UpdateWindow(window.GetWindowHandle());
    // Hidden again after that first paint, so each test starts without a visible window and shows
    // it only where it needs to.
    window.ShowWindow(false, false);
}

// Drains only the messages already queued on this thread and returns without waiting. Anything
// posted before the call is dispatched by the time it returns.
void PumpPending() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The hit-test answer for a point given in the window's client coordinates.
LRESULT HitTest(SmallWindow& window, int x, int y) {
    // WM_NCHITTEST carries screen coordinates, so the client point is converted first.
    POINT point = {x, y};
    ::ClientToScreen(window.GetWindowHandle(), &point);
    // MAKELPARAM keeps the low 16 bits of each coordinate, which is enough for the positive
    // positions used here.
    return window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
}

} // namespace

TEST(ClientWindow, frame_loses_caption_and_border_and_keeps_the_layout) {
    SmallWindow window;
    CreateHidden(window);
    const LONG style = ::GetWindowLongW(window.GetWindowHandle(), GWL_STYLE);
    // Both the caption bit and the thick-frame bit must be cleared.
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_NE(window.GetManager().FindControlByName(L"body"), nullptr);
    WNDCLASSEXW cls = {};
    cls.cbSize = sizeof(cls);
    // The class is registered in this module under the name GetWindowClass returns.
    ASSERT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), L"ClientWindowTest", &cls));
    // The class style is exactly CS_DBLCLKS, with no other class flags.
    EXPECT_EQ(cls.style, static_cast<UINT>(CS_DBLCLKS));
    // The round corner cuts the window to a region; the corner pixel lies outside it.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn answers ERROR when no region was set, so this also proves a region exists.
    ASSERT_NE(::GetWindowRgn(window.GetWindowHandle(), region), ERROR);
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    // The centre of the 300 x 200 window lies inside the region.
    EXPECT_TRUE(::PtInRegion(region, 150, 100));
    ::DeleteObject(region);
}

TEST(ClientWindow, caption_drags_except_over_buttons_and_options) {
    SmallWindow window;
    CreateHidden(window);
    const CControlUI* close = window.GetManager().FindControlByName(L"close");
    const CControlUI* opt = window.GetManager().FindControlByName(L"opt");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(opt, nullptr);
    struct Case {
        const char* name;
        POINT point;
        LRESULT expected;
    };
    // Points are in client coordinates. The button and option points lie 5 pixels into each
    // control at y 10, inside the 40-pixel caption band.
    const Case cases[] = {
        {"label in the caption", {10, 10}, HTCAPTION},
        {"button in the caption", {close->GetRect().left + 5, 10}, HTCLIENT},
        {"option in the caption", {opt->GetRect().left + 5, 10}, HTCLIENT},
        {"below the caption", {10, 100}, HTCLIENT},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from the loop body.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HitTest(window, c.point.x, c.point.y), c.expected);
    }
    // A double click on the caption is answered with 0.
    EXPECT_EQ(window.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0), 0);
}

TEST(ClientWindow, system_close_hides_and_maximise_is_ignored) {
    SmallWindow window;
    CreateHidden(window);
    const HWND hwnd = window.GetWindowHandle();
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // Maximise is answered with 0 and leaves the window unzoomed.
    EXPECT_EQ(window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
    EXPECT_FALSE(::IsZoomed(hwnd));
    // The keyboard menu command is also answered with 0.
    EXPECT_EQ(window.SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    // Close is answered with 0 and only hides, so the handle stays valid.
    EXPECT_EQ(window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::IsWindow(hwnd)) << "the system close only hides";
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // Minimise is not swallowed: the window becomes iconic.
    window.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(hwnd));
}

TEST(ClientWindow, a_message_box_tells_the_log_what_it_showed) {
    SmallWindow window;
    CreateHidden(window);
    ScratchFolder scratch;
    TestProgramLog().SetLogFile(scratch.File(L"log2.log"), 1024);
    // The driver clicks the box's ok_btn when the box appears.
    BoxDriver driver([](CMessageBoxExWnd& box) {
        ClickControl(box, L"ok_btn");
        return true;
    });
    // The box shown with buttons value 1 returns 1 once ok is clicked.
    EXPECT_EQ(window.ShowMessage(L"错误提示", L"登录失败，请稍后再试", 1), 1);
    const std::string bytes = ReadFileBytes(scratch.File(L"log2.log"));
    TestProgramLog().SetLogFile(L"", 0);
    // The file's bytes are read as UTF-16, which halves the byte count into characters.
    const std::wstring logged(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // On failure, the whole log is printed as UTF-8.
    EXPECT_NE(logged.find(L"提示框[错误提示]：登录失败，请稍后再试\r\n"), std::wstring::npos) << WideToUtf8(logged);
}

TEST(ClientWindow, queued_calls_run_once_in_order_and_close_with_a_result) {
    {
        SmallWindow window;
        EXPECT_EQ(LineWindowTarget::Instance(), &window);
        CreateHidden(window);
        // Calls posted by the window and through QueueToWindow share one queue and run in posting
        // order once pumped. The middle entry, 23, is OnLinesLoaded(2, 3).
        window.QueueCall(&SmallWindow::Record, 1, 0);
        EXPECT_TRUE(QueueToWindow(&LineWindowTarget::OnLinesLoaded, 2, 3));
        window.QueueCall(&SmallWindow::Record, 4, 0);
        PumpPending();
        EXPECT_EQ(window.calls, (std::vector<uintptr_t>{1, 23, 4}));

        // Queued before RunModal, so the modal loop itself dispatches it and ends with b, here 7.
        window.QueueCall(&SmallWindow::CloseWithResult, 0, 7);
        EXPECT_EQ(window.RunModal(false, false), 7);
    }
    EXPECT_EQ(LineWindowTarget::Instance(), nullptr);
}

TEST(ClientWindow, destruction_ends_the_workers_before_the_instance_goes) {
    // Static so the capture-less thread function can reach it; atomic because a worker thread
    // writes it while the test thread reads it.
    static std::atomic<bool> sawInstance{false};
    {
        SmallWindow window;
        // StartThread answers nonzero on success. The worker loops forever, so only the window's
        // destruction can end it.
        ASSERT_NE(window.GetThreads().StartThread(
                      [](void*) {
                          for (;;) {
                              sawInstance = LineWindowTarget::Instance() != nullptr;
                              ::Sleep(1);
                          }
                      },
                      nullptr),
                  0u);
        ::Sleep(50);
    }
    // The worker saw the instance while the window lived, and the instance is gone once the scope
    // ends.
    EXPECT_TRUE(sawInstance.load());
    EXPECT_EQ(LineWindowTarget::Instance(), nullptr);
}
