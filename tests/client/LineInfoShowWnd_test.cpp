// The line selection window: the rows of the line list (cached or fetched from the local service), which row is
// marked, choices handed to the state object and the main window's queue, and the switch while accelerating.

#include "client/LineInfoShowWnd.h"

#include "foundation/StringUtil.h"
#include "tests/client/DialogTestSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/service/DevService.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UIOption.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace SkinUI;

namespace {

// Test layout with the controls the window looks up by name: update_btn, close_btn, a one-column
// line_list_tile of 480 x 50 items, and init_loading_ver, whose visibility Busy() reads.
const wchar_t kLayout[] = LR"(<Window size="520,400" caption="0,0,0,30">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Button name="update_btn" width="60" />
      <Button name="close_btn" width="30" />
    </HorizontalLayout>
    <TileLayout name="line_list_tile" itemsize="480,50" columns="1" />
    <VerticalLayout name="init_loading_ver" height="30" />
  </VerticalLayout>
</Window>)";

// The window on the test layout; its message boxes are recorded and answered with answer.
class LineWindow : public CLineInfoShowWnd {
public:
    // Creates the window hidden during construction, so each test starts with the list already
    // loaded or being fetched.
    explicit LineWindow(int currentLine, int answer = 1) : CLineInfoShowWnd(currentLine, kLayout), answer_(answer) {
        CreateHiddenDialog(*this, L"线路选择");
    }

    // Replaces real message boxes. It checks the title, records "text/buttons", and returns
    // answer_; for example, 2 declines the switch question in the accelerating test.
    int ShowMessage(const std::wstring& title, const std::wstring& text, int buttons) override {
        EXPECT_EQ(title, L"Korvessa");
        messages.push_back(WideToUtf8(text) + "/" + std::to_string(buttons));
        return answer_;
    }

    CControlUI* Control(const wchar_t* name) { return GetManager().FindControlByName(name); }
    CContainerUI& Tile() { return *dynamic_cast<CContainerUI*>(Control(L"line_list_tile")); }
    // Casts are unchecked against the layout: each row is a container whose item 0 is the name,
    // item 1 the ping and item 3 the selector.
    CContainerUI& Row(int index) { return *dynamic_cast<CContainerUI*>(Tile().GetItemAt(index)); }
    COptionUI& Selector(int index) { return *dynamic_cast<COptionUI*>(Row(index).GetItemAt(3)); }
    // The rows as "line id/mode text/name/ping", the marked one with a "*".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Tile().GetCount(); ++i) {
            CContainerUI& row = Row(i);
            // Builds an entry such as "7/模式二/乙线/31ms*" from the tag, the user data, the name and
            // the ping, with the selector deciding the star.
            rows.push_back(std::to_string(row.GetTag()) + "/" + WideToUtf8(row.GetUserData().GetData()) + "/" +
                           WideToUtf8(row.GetItemAt(0)->GetText().GetData()) + "/" +
                           WideToUtf8(row.GetItemAt(1)->GetText().GetData()) + (Selector(i).IsSelected() ? "*" : ""));
        }
        return rows;
    }
    bool Busy() { return Control(L"init_loading_ver")->IsVisible(); }
    // Sends the "click" notification straight to the manager, without mouse input.
    void Click(const wchar_t* name) { GetManager().SendNotification(Control(name), L"click"); }
    // A click on a row: its selector becomes selected and says so.
    void Choose(int index) { Selector(index).SetSelected(true, true); }

    std::vector<std::string> messages;

private:
    int answer_;
};

// Field order is id, mode, ping, name, then an empty final string.
LineItem Line(int id, int mode, int ping, const wchar_t* name) {
    return LineItem{id, mode, ping, name, L""};
}

// Line 7 in both modes between two lines in one mode.
std::deque<LineItem> CachedLines() {
    return {Line(5, 1, 12, L"甲线"), Line(7, 1, 30, L"乙线"), Line(7, 2, 31, L"乙线"), Line(9, 2, 48, L"丙线")};
}

} // namespace

TEST(LineInfoShowWnd, cached_list_is_shown_with_the_current_line_marked_and_nothing_told) {
    DialogServiceBed bed;
    bed.data().SetLineList(CachedLines());
    FakeMainWindow main;
    const struct {
        int current;
        int marked;
    } cases[] = {{7, 2}, {5, 0}, {0, 0}, {42, 0}}; // line 7 marks its mode-2 row; none or an unknown line the first
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        LineWindow window(c.current);
        // Rows are filled through queued messages, so the test pumps until all four exist.
        ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 4; }));
        std::vector<std::string> expected = {"5/模式一/甲线/12ms", "7/模式一/乙线/30ms", "7/模式二/乙线/31ms",
                                             "9/模式二/丙线/48ms"};
        // The star is added only to the row the case expects marked.
        expected[c.marked] += "*";
        EXPECT_EQ(window.Rows(), expected);
        EXPECT_FALSE(window.Busy());
        EXPECT_EQ(window.GetCurrentLine(), c.current);
    }
    // Showing a cached list tells the main window nothing and leaves the state's selected line at
    // 0.
    EXPECT_TRUE(main.Pump().empty());
    EXPECT_EQ(bed.data().GetSelectedLine(), 0);
    EXPECT_EQ(devservice::Log("/Speed/Server/getLines").size(), 0u) << "a cached list is not fetched again";
}

TEST(LineInfoShowWnd, empty_list_is_fetched_and_a_failed_fetch_shows_the_service_text) {
    DialogServiceBed bed;
    // Signed in so the window's fetch has a token.
    bed.SignInDemo();
    // The reply waits a little, so that the window is still fetching when it has been made: on a kept connection it
    // would otherwise come while the window is being made.
    devservice::Script("/Speed/Server/getLines",
                       devservice::Reply(R"({"code": 10006, "message": "线路维护中", "delay_ms": 1000})"));
    LineWindow window(0);
    // Still busy right after construction, because the scripted reply is delayed by 1000 ms.
    EXPECT_TRUE(window.Busy());
    ASSERT_TRUE(PumpUntil([&] { return !window.messages.empty(); }));
    // The service's message is shown with buttons value 1.
    EXPECT_EQ(window.messages, std::vector<std::string>{"线路维护中/1"});
    EXPECT_FALSE(window.Busy());
    EXPECT_EQ(window.Tile().GetCount(), 0);

    // The list is still empty, so the refresh fetches again at once.
    window.Click(L"update_btn");
    // The refresh fetches again, and the rows match the state's saved list one for one. Since the
    // current line is 0, the first row is marked.
    ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() > 0; }));
    const std::deque<LineItem> lines = bed.data().GetLineList();
    ASSERT_EQ(window.Tile().GetCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(window.Rows()[0], "101/模式一/华东电信一区/35ms*");
    EXPECT_EQ(window.Rows()[1], "101/模式二/华东电信一区/35ms");
    // Two requests in all: the failed fetch and the refresh.
    EXPECT_EQ(devservice::Log("/Speed/Server/getLines").size(), 2u);

    // A second refresh within 30 seconds only redraws the cached rows.
    window.Click(L"update_btn");
    // The cached redraw still shows busy briefly, then clears without a third request.
    EXPECT_TRUE(window.Busy());
    ASSERT_TRUE(PumpUntil([&] { return !window.Busy(); }));
    EXPECT_EQ(window.Tile().GetCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(devservice::Log("/Speed/Server/getLines").size(), 2u);
}

TEST(LineInfoShowWnd, an_unmeasured_ping_says_unknown_and_an_empty_list_says_there_is_no_line) {
    DialogServiceBed bed;
    // Ping -5 shows as unknown, while ping 0 still shows as "0ms".
    bed.data().SetLineList({Line(5, 1, -5, L"甲线"), Line(7, 2, 0, L"乙线")});
    {
        LineWindow window(5);
        ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 2; }));
        EXPECT_EQ(window.Rows(), (std::vector<std::string>{"5/模式一/甲线/未知*", "7/模式二/乙线/0ms"}));
    }

    bed.SignInDemo();
    devservice::Script("/Speed/Server/getLines", devservice::Reply(R"({"payload": {"line_list": []}})"));
    bed.data().SetLineList({});
    LineWindow window(0);
    // An empty reply gives a single placeholder item carrying the no-line text. The window is not
    // left busy and shows no box.
    ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 1; }));
    EXPECT_EQ(window.Tile().GetItemAt(0)->GetText(), L"暂无可用线路");
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(window.messages.empty());
}

TEST(LineInfoShowWnd, choices_while_idle_go_to_the_state_and_the_main_window_and_keep_the_window_open) {
    DialogServiceBed bed;
    bed.data().SetLineList(CachedLines());
    FakeMainWindow main;
    LineWindow window(5);
    ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 4; }));
    window.Choose(2);
    EXPECT_EQ(bed.data().GetSelectedLine(), 7);
    EXPECT_EQ(bed.data().GetSelectedMode(), 2);
    window.Choose(3);
    EXPECT_EQ(bed.data().GetSelectedLine(), 9);
    // Waits 300 ms for a call that never comes, collecting every call received; both choices
    // arrive in choice order.
    EXPECT_EQ(DescribeCalls(main.WaitFor("never", 300)),
              (std::vector<std::string>{"OnLineChanged(2,7)", "OnLineChanged(2,9)"}));
    // The current line follows the last choice.
    EXPECT_EQ(window.GetCurrentLine(), 9);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(window.Selector(2).IsSelected()) << "the rows form one option group";
    EXPECT_TRUE(::IsWindow(window.GetWindowHandle()));
    window.Click(L"close_btn");
    // The close button ends the window with 0, before the 15-second timer could make it -1.
    EXPECT_EQ(RunModalWithin(window), 0);
}

TEST(LineInfoShowWnd, choosing_while_accelerating_asks_and_restarts_or_puts_the_marking_back) {
    DialogServiceBed bed;
    bed.data().SetLineList(CachedLines());
    bed.data().SetAccelState(2, true, 7);
    bed.data().SetSelectedLine(7);
    bed.data().SetSelectedMode(2);
    FakeMainWindow main;
    // The question is expected with buttons value 2.
    const char* question = "切换线路，将断开正在加速中的游戏连接，是否继续操作？/2";
    {
        // Declined: the first row of the current line is marked again; nothing changes and nothing is told.
        LineWindow window(7, 2);
        // The window answers 2, declining the switch.
        ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 4; }));
        window.Choose(3);
        EXPECT_EQ(window.messages, std::vector<std::string>{question});
        EXPECT_TRUE(window.Selector(1).IsSelected());
        EXPECT_FALSE(window.Selector(3).IsSelected());
        EXPECT_EQ(window.GetCurrentLine(), 7);
        EXPECT_EQ(bed.data().GetSelectedLine(), 7);
        // Nothing reaches the main window within 300 ms.
        EXPECT_TRUE(main.WaitFor("never", 300).empty());

        window.Click(L"update_btn");
        // A refresh during acceleration is refused with a box instead of a fetch.
        EXPECT_EQ(window.messages.back(), "加速过程中不可进行此操作/1");
        window.Click(L"close_btn");
        EXPECT_EQ(RunModalWithin(window), 0);
    }
    {
        // Confirmed: the main window stops with the restart flag and the user's reason, then the window closes.
        LineWindow window(7, 1);
        ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 4; }));
        window.Choose(0);
        EXPECT_EQ(bed.data().GetSelectedLine(), 5);
        EXPECT_EQ(bed.data().GetSelectedMode(), 1);
        EXPECT_EQ(RunModalWithin(window), 0);
    }
    EXPECT_EQ(DescribeCalls(main.WaitFor("StopAcceleration")), std::vector<std::string>{"StopAcceleration(1,200)"});
    // No request was made, because both windows used the cached list.
    EXPECT_EQ(devservice::Log("/Speed/Server/getLines").size(), 0u);
}

TEST(LineInfoShowWnd, system_close_ends_the_window_with_zero) {
    DialogServiceBed bed;
    bed.data().SetLineList(CachedLines());
    LineWindow window(5);
    // The system close comes before the modal loop starts, yet the loop still ends with 0 rather
    // than the timer's -1.
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(RunModalWithin(window), 0);
}

namespace {

// The window's controls painted afresh into a top-down 32-bit picture of its client area, as 0x00RRGGBB.
struct PaintedWindow {
    explicit PaintedWindow(CWindowManagerUI& manager) {
        RECT client = {};
        ::GetClientRect(manager.GetWindowHandle(), &client);
        width = client.right;
        const int height = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, so pixel (x, y) sits at index y * width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        const HDC dc = ::CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = ::SelectObject(dc, bitmap);
        // Paints the root into a memory DC holding the DIB, independent of what is on screen.
        manager.GetRoot()->Paint(dc, client, nullptr);
        ::GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        // Copied after GdiFlush, so the bits hold the finished painting.
        pixels.assign(first, first + static_cast<size_t>(width) * height);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    // Pixels of area brighter than the light grey of anti-aliased white text's core.
    int Bright(const RECT& area) const {
        int count = 0;
        for (LONG y = area.top; y < area.bottom; ++y) {
            for (LONG x = area.left; x < area.right; ++x) {
                const DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
                // A pixel counts only if all three channels exceed 0xC0. For example, 0x00FFFFFF
                // counts, while 0x00C0C0C0 does not.
                count += ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
            }
        }
        return count;
    }
    int width = 0;
    std::vector<DWORD> pixels;
};

} // namespace

TEST(LineInfoShowWnd, a_long_line_name_ends_in_an_ellipsis_before_the_ping_column) {
    DialogServiceBed bed;
    std::wstring longName;
    // The six-character phrase repeats until the name has at least 280 characters: 47 rounds give
    // 282, which is then cut to 280.
    while (longName.size() < 280)
        longName += L"超长线路名称";
    longName.resize(280);
    bed.data().SetLineList({Line(5, 1, 12, longName.c_str()), Line(6, 1, 20, L"甲线")});
    LineWindow window(5);
    ASSERT_TRUE(PumpUntil([&] { return window.Tile().GetCount() == 2; }));
    RECT client = {};
    ::GetClientRect(window.GetWindowHandle(), &client);
    // Lays the root out across the client area, so the item rectangles read below match what is
    // painted.
    window.GetManager().GetRoot()->SetRect(client);
    const PaintedWindow painted(window.GetManager());
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const RECT name = window.Row(index).GetItemAt(0)->GetRect();
        const RECT ping = window.Row(index).GetItemAt(1)->GetRect();
        // The name column ends before the ping column and is wider than 40 pixels.
        ASSERT_LE(name.right, ping.left);
        ASSERT_GT(name.right - name.left, 40);
        // The name is drawn, and stops short of the ping column with a gap.
        EXPECT_GT(painted.Bright(RECT{name.left, name.top, name.right - 8, name.bottom}), 20);
        EXPECT_EQ(0, painted.Bright(RECT{name.right - 8, name.top, ping.left + 20, name.bottom}));
    }
    // The row keeps the whole name: it shows as the name's tip.
    EXPECT_TRUE(window.Row(0).GetItemAt(0)->GetToolTip() == longName.c_str());
}

TEST(LineInfoShowWnd, a_layout_without_the_line_tile_creates_no_window) {
    struct Case {
        const char* name;
        const wchar_t* from;
        const wchar_t* to;
        bool created;
    };
    // Each case edits the first match of from in kLayout into to.
    const Case cases[] = {
        {"no tile", L"name=\"line_list_tile\"", L"name=\"tile\"", false},
        {"the tile is no container", L"<TileLayout name=\"line_list_tile\" itemsize=\"480,50\" columns=\"1\" />",
         L"<Label name=\"line_list_tile\" />", false},
        {"no refresh button: still usable", L"name=\"update_btn\"", L"name=\"refresh\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring layout = kLayout;
        const size_t at = layout.find(c.from);
        ASSERT_NE(at, std::wstring::npos);
        layout.replace(at, std::wcslen(c.from), c.to);
        // Uses the plain window, without the test subclass that creates itself, so Create is
        // called directly without WS_VISIBLE.
        CLineInfoShowWnd window(0, layout.c_str());
        const HWND hwnd = window.Create(nullptr, L"线路选择", kChildWindowStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0);
        // Create fails when the tile is missing or is not a container; a missing refresh button
        // still yields a window.
        EXPECT_EQ(hwnd != nullptr, c.created);
        if (hwnd != nullptr)
            ::DestroyWindow(hwnd);
    }
}
