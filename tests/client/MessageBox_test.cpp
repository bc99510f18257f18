// The message box as its callers use it: ShowMessageBoxEx runs its own modal loop, so each test drives the open box
// from a thread timer of the test thread, through the box's window messages (clicks, keys, system commands). Last,
// what a refusal with a huge message leaves in the log.

#include "client/MessageBox.h"
#include "tests/client/DialogTestSupport.h"
#include "tests/client/MessageBoxDriver.h"
#include "tests/foundation/ScratchTree.h"
#include "tests/service/DevService.h"

#include "client/ClientWindow.h"
#include "engine/WindowTargets.h"
#include "foundation/Log.h"
#include "foundation/MsgDispatch.h"
#include "foundation/StringUtil.h"
#include "uilib/controls/RichEdit.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIScrollBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace SkinUI;

namespace {

const std::wstring kOk = L"确定";
const std::wstring kCancel = L"取消";

// A client point of the box as the screen point that non-client and wheel messages carry.
LPARAM ScreenParam(HWND window, POINT point) {
    ::ClientToScreen(window, &point);
    return PointParam(point);
}

std::wstring WindowText(HWND window) {
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    return text;
}

// The hidden owner of the boxes; it has a call queue and a window timer like the client's windows.
class OwnerWindow : public CWindowWnd, public CMsgDispatch<OwnerWindow> {
public:
    static constexpr UINT_PTR kTimerId = 4096;

    OwnerWindow() { Create(nullptr, L"owner", WS_POPUP, WS_EX_TOOLWINDOW, 100, 100, 600, 400); }
    ~OwnerWindow() override {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }

    const wchar_t* GetWindowClass() const override { return L"MessageBoxTestOwner"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (IsDispatchWakeMessage(message)) {
            Drain();
            return 0;
        }
        if (message == WM_TIMER && wParam == kTimerId) {
            ++timerTicks;
            return 0;
        }
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }

    // A worker's result: noted, then the user answers the box that is still open.
    void OnWorkerResult(uintptr_t a, uintptr_t) {
        resultSeen = static_cast<int>(a);
        CMessageBoxExWnd* box = FindOpenBox();
        boxOpenAtResult = box != nullptr;
        if (box != nullptr)
            ClickControl(*box, L"cancel_btn");
    }

    int timerTicks = 0;
    int resultSeen = 0;
    bool boxOpenAtResult = false;
};

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }

    // A client box owned by the test's owner window.
    int Show(const std::wstring& title, const std::wstring& text, int buttons, bool showIcon = true) {
        return ShowMessageBoxEx(owner.GetWindowHandle(), title, text, showIcon, buttons, kOk, kCancel, 492, 352);
    }

    OwnerWindow owner;
};

TEST_F(MessageBoxTest, every_way_out_answers_with_its_result) {
    struct Row {
        const char* way;
        std::function<void(CMessageBoxExWnd&)> act;
        int expected;
    };
    const std::vector<Row> rows = {
        {"ok_btn", [](CMessageBoxExWnd& box) { ClickControl(box, L"ok_btn"); }, 1},
        {"cancel_btn", [](CMessageBoxExWnd& box) { ClickControl(box, L"cancel_btn"); }, 2},
        {"close_btn", [](CMessageBoxExWnd& box) { ClickControl(box, L"close_btn"); }, 0},
        {"Esc", [](CMessageBoxExWnd& box) { box.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); }, 0},
        {"system close", [](CMessageBoxExWnd& box) { box.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
        {"WM_CLOSE from elsewhere", [](CMessageBoxExWnd& box) { box.PostMessage(WM_CLOSE, 7, 0); }, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        bool ownerDisabled = false;
        BoxDriver driver([&](CMessageBoxExWnd& box) {
            ownerDisabled = !::IsWindowEnabled(owner.GetWindowHandle());
            row.act(box);
            return true;
        });
        EXPECT_EQ(row.expected, Show(L"Korvessa", L"继续吗？", 2));
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
        EXPECT_EQ(nullptr, FindBoxWindow());
    }
}

TEST_F(MessageBoxTest, client_box_has_its_size_and_texts_and_centres_on_its_owner) {
    RECT window = {};
    std::wstring nativeText;
    LONG style = 0;
    LONG exStyle = 0;
    std::wstring title, content, contentType, ok, cancel;
    SIZE contentSize = {};
    BoxDriver driver([&](CMessageBoxExWnd& box) {
        ::GetWindowRect(box.GetWindowHandle(), &window);
        nativeText = WindowText(box.GetWindowHandle());
        style = ::GetWindowLongW(box.GetWindowHandle(), GWL_STYLE);
        exStyle = ::GetWindowLongW(box.GetWindowHandle(), GWL_EXSTYLE);
        title = Control(box, L"title_lab").GetText().GetData();
        CControlUI& message = Control(box, L"content_lab");
        content = message.GetText().GetData();
        contentType = message.GetTypeName();
        contentSize = SIZE{message.GetWidth(), message.GetHeight()};
        ok = Control(box, L"ok_btn").GetText().GetData();
        cancel = Control(box, L"cancel_btn").GetText().GetData();
        ClickControl(box, L"ok_btn");
        return true;
    });
    ASSERT_EQ(1, Show(L"错误提示", L"登录失败，请稍后再试", 2));

    EXPECT_EQ(492, window.right - window.left);
    EXPECT_EQ(352, window.bottom - window.top);
    RECT ownerRect = {};
    ::GetWindowRect(owner.GetWindowHandle(), &ownerRect);
    EXPECT_EQ(Centre(ownerRect).x, Centre(window).x);
    EXPECT_EQ(Centre(ownerRect).y, Centre(window).y);
    // The native text stays the program's name; the title shows only in the title row.
    EXPECT_EQ(L"Korvessa", nativeText);
    EXPECT_EQ(0, style & WS_CAPTION);
    EXPECT_NE(0, exStyle & WS_EX_LAYERED);
    EXPECT_EQ(L"错误提示", title);
    EXPECT_EQ(L"Label", contentType);
    EXPECT_EQ(L"登录失败，请稍后再试", content);
    EXPECT_EQ(450, contentSize.cx);
    EXPECT_EQ(230, contentSize.cy);
    EXPECT_EQ(kOk, ok);
    EXPECT_EQ(kCancel, cancel);
}

TEST_F(MessageBoxTest, button_count_decides_which_buttons_show_and_they_stay_centred) {
    struct Row {
        int buttons;
        bool showIcon;
        bool ok;
        bool cancel;
    };
    const Row rows[] = {
        {1, true, true, false}, {2, false, true, true}, {0, true, false, false}, {3, false, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.buttons);
        bool ok = false, cancel = false, gap = false, icon = false;
        RECT okRect = {}, cancelRect = {}, buttonRow = {}, contentRect = {}, bodyRow = {};
        BoxDriver driver([&](CMessageBoxExWnd& box) {
            ok = Control(box, L"ok_btn").IsVisible();
            cancel = Control(box, L"cancel_btn").IsVisible();
            gap = Control(box, L"mid_ctr").IsVisible();
            icon = Control(box, L"waring_ico_ver").IsVisible();
            okRect = Control(box, L"ok_btn").GetRect();
            cancelRect = Control(box, L"cancel_btn").GetRect();
            buttonRow = Control(box, L"ok_btn").GetParent()->GetRect();
            contentRect = Control(box, L"content_lab").GetRect();
            bodyRow = Control(box, L"content_lab").GetParent()->GetContentRect();
            box.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        });
        EXPECT_EQ(0, Show(L"Korvessa", L"提示", row.buttons, row.showIcon));
        EXPECT_EQ(row.ok, ok);
        EXPECT_EQ(row.cancel, cancel);
        EXPECT_EQ(row.cancel, gap);
        EXPECT_EQ(row.showIcon, icon);
        // The icon column is a one-pixel gap before the message; it shows no picture.
        EXPECT_EQ(bodyRow.left + (row.showIcon ? 1 : 0), contentRect.left);
        const int middle = Centre(buttonRow).x;
        if (row.buttons == 1) {
            EXPECT_NEAR(middle, Centre(okRect).x, 1);
        } else if (row.buttons == 2) {
            EXPECT_EQ(okRect.right + 40, cancelRect.left);
            EXPECT_NEAR(middle, (okRect.left + cancelRect.right) / 2, 1);
            EXPECT_EQ(150, okRect.right - okRect.left);
            EXPECT_EQ(40, okRect.bottom - okRect.top);
        }
    }
}

TEST_F(MessageBoxTest, notice_titles_get_a_scrolling_rich_edit_that_cannot_be_edited) {
    struct Row {
        const wchar_t* title;
        const wchar_t* type;
    };
    const Row rows[] = {{L"公告", L"RichEdit"},
                        {L"系统公告", L"RichEdit"},
                        {L"公告：维护通知", L"RichEdit"},
                        {L"Korvessa", L"Label"},
                        {L"公 告", L"Label"}};
    std::wstring notice;
    for (int line = 0; line < 60; ++line)
        notice += L"第" + std::to_wstring(line) + L"行：服务器维护通知\r\n";
    for (const Row& row : rows) {
        // Other titles get the label for a message that fits it (a longer one scrolls too, tested below).
        const std::wstring text = row.type == std::wstring(L"RichEdit") ? notice : L"服务器维护通知";
        SCOPED_TRACE(testing::Message() << static_cast<int>(std::wstring(row.title).size()));
        std::wstring type;
        int range = -1, before = -1, after = -1;
        std::wstring textBefore, textAfter;
        int step = 0;
        BoxDriver driver([&](CMessageBoxExWnd& box) {
            CControlUI& content = Control(box, L"content_lab");
            type = content.GetTypeName();
            auto* edit = dynamic_cast<CRichEditUI*>(&content);
            if (edit == nullptr || edit->GetVerticalScrollBar() == nullptr) {
                box.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
                return true;
            }
            CScrollBarUI& bar = *edit->GetVerticalScrollBar();
            if (step++ == 0) {
                before = bar.GetScrollPos();
                textBefore = edit->GetText().GetData();
                // The box opens without taking the focus, and the wheel goes to the window that has it: give the
                // box the focus as a user's click would, so the test does not depend on what other windows do.
                ::SetFocus(box.GetWindowHandle());
                edit->SetFocus();
                box.SendMessage(WM_CHAR, L'x', 1);
                box.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
                                ScreenParam(box.GetWindowHandle(), Centre(content.GetRect())));
                return false;
            }
            after = bar.GetScrollPos();
            range = bar.GetScrollRange();
            textAfter = edit->GetText().GetData();
            ClickControl(box, L"ok_btn");
            return true;
        });
        const int result = Show(row.title, text, 2);
        EXPECT_EQ(row.type, type);
        if (type != L"RichEdit")
            continue;
        EXPECT_EQ(1, result);
        EXPECT_GT(range, 0);
        EXPECT_EQ(0, before);
        EXPECT_GT(after, before);
        EXPECT_TRUE(textAfter == textBefore) << "a typed character changed the notice";
        EXPECT_NE(std::wstring::npos, textAfter.find(L"第59行"));
    }
}

// The painted pixels of the box's last frame, top-down, as 0xAARRGGBB.
std::vector<DWORD> FramePixels(CWindowManagerUI& manager, int& width) {
    BITMAP info = {};
    ::GetObjectW(manager.GetOffscreenBitmap(), sizeof(info), &info);
    width = info.bmWidth;
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = info.bmWidth;
    request.bmiHeader.biHeight = -info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, manager.GetOffscreenBitmap(), 0, info.bmHeight, pixels.data(), &request, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(MessageBoxTest, long_message_wraps_into_lines_inside_the_message_area) {
    std::wstring text;
    for (int i = 0; i < 12; ++i)
        text += L"网络连接已断开，请检查网络设置后重新连接。";
    RECT content = {}, body = {};
    int firstInk = -1, lastInk = -1, strayInk = 0;
    BoxDriver driver([&](CMessageBoxExWnd& box) {
        if (box.GetManager().GetOffscreenBitmap() == nullptr)
            return false;
        content = Control(box, L"content_lab").GetRect();
        body = Control(box, L"content_lab").GetParent()->GetRect();
        int width = 0;
        const std::vector<DWORD> pixels = FramePixels(box.GetManager(), width);
        firstInk = lastInk = -1;
        strayInk = 0;
        for (int y = body.top; y < body.bottom; ++y) {
            for (int x = body.left; x < body.right; ++x) {
                // The text colour's green (0xA5) stands far above the background's (0x27).
                if (((pixels[static_cast<size_t>(y) * width + x] >> 8) & 0xFF) < 0x70)
                    continue;
                const POINT point = {x, y};
                if (!::PtInRect(&content, point)) {
                    ++strayInk;
                    continue;
                }
                if (firstInk < 0)
                    firstInk = y;
                lastInk = y;
            }
        }
        if (firstInk < 0)
            return false;
        ClickControl(box, L"ok_btn");
        return true;
    });
    ASSERT_EQ(1, Show(L"Korvessa", text, 1));
    ASSERT_GE(firstInk, 0);
    // The 240 characters cannot fit on one line of 450 pixels: several lines, none outside the message area.
    EXPECT_GT(lastInk - firstInk, 60);
    EXPECT_EQ(0, strayInk);
}

TEST_F(MessageBoxTest, keys_other_than_escape_never_reach_the_buttons) {
    int step = 0;
    BoxDriver driver([&](CMessageBoxExWnd& box) {
        switch (step++) {
        case 0:
            Control(box, L"ok_btn").SetFocus();
            for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}, WPARAM{'Y'}}) {
                box.PostMessage(WM_KEYDOWN, key, 1);
                box.PostMessage(WM_KEYUP, key, 0xC0000001);
            }
            return false;
        case 1:
        case 2:
            return false;
        default:
            box.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        }
    });
    EXPECT_EQ(0, Show(L"Korvessa", L"继续吗？", 2));
}

TEST_F(MessageBoxTest, caption_rows_drag_the_box_except_over_its_buttons) {
    std::vector<std::pair<LRESULT, LRESULT>> answers;
    bool zoomed = true;
    BoxDriver driver([&](CMessageBoxExWnd& box) {
        const HWND window = box.GetWindowHandle();
        const POINT close = Centre(Control(box, L"close_btn").GetRect());
        // The title row spans rows 6 to 45 inside the shadow band; the caption ends at row 46.
        const std::vector<std::pair<POINT, LRESULT>> points = {
            {{40, 20}, HTCAPTION}, {{40, 45}, HTCAPTION}, {close, HTCLIENT}, {{40, 60}, HTCLIENT}, {{40, 2}, HTCLIENT},
        };
        for (const auto& [point, expected] : points)
            answers.emplace_back(expected, box.SendMessage(WM_NCHITTEST, 0, ScreenParam(window, point)));
        box.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenParam(window, POINT{40, 20}));
        zoomed = ::IsZoomed(window) != FALSE;
        ClickControl(box, L"close_btn");
        return true;
    });
    EXPECT_EQ(0, Show(L"Korvessa", L"提示", 1));
    ASSERT_EQ(5u, answers.size());
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].first, answers[i].second) << "point " << i;
    EXPECT_FALSE(zoomed);
}

TEST_F(MessageBoxTest, other_windows_keep_their_timers_and_queued_calls_while_the_box_is_open) {
    ::SetTimer(owner.GetWindowHandle(), OwnerWindow::kTimerId, 10, nullptr);
    std::thread worker;
    int ticksWhenPosted = 0;
    BoxDriver driver([&](CMessageBoxExWnd&) {
        ticksWhenPosted = owner.timerTicks;
        worker = std::thread([this] { owner.Post(owner.GetWindowHandle(), &OwnerWindow::OnWorkerResult, 42, 0); });
        return true;
    });
    const int result = Show(L"Korvessa", L"正在加速，确认要退出吗？", 2);
    worker.join();
    ::KillTimer(owner.GetWindowHandle(), OwnerWindow::kTimerId);
    // The worker's call ran inside the box's loop and answered it.
    EXPECT_EQ(2, result);
    EXPECT_EQ(42, owner.resultSeen);
    EXPECT_TRUE(owner.boxOpenAtResult);
    EXPECT_GT(ticksWhenPosted, 0);
}

TEST_F(MessageBoxTest, quit_while_open_ends_the_box_with_its_window_and_reaches_the_outer_loop) {
    BoxDriver driver([](CMessageBoxExWnd&) {
        ::PostQuitMessage(5);
        return true;
    });
    EXPECT_EQ(0, Show(L"Korvessa", L"提示", 1));
    EXPECT_EQ(nullptr, FindBoxWindow());
    EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
    MSG msg = {};
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(5u, msg.wParam);
}

TEST_F(MessageBoxTest, a_box_that_cannot_be_created_answers_as_closed) {
    const HWND noWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0001));
    EXPECT_EQ(0, ShowMessageBoxEx(noWindow, L"Korvessa", L"提示", true, 2, kOk, kCancel, 492, 352));
    EXPECT_EQ(nullptr, FindBoxWindow());
}

TEST_F(MessageBoxTest, another_look_changes_the_look_but_not_the_answers) {
    MessageBoxLook look = ClientMessageBoxLook();
    look.exStyle = WS_EX_TOOLWINDOW;
    look.windowText = L"卸载向导";
    look.captionBottom = 40;
    look.titleSize = SIZE{280, 40};
    look.noticeForm = false;
    look.contentSize = SIZE{0, 0};
    look.buttonRowHeight = 50;
    look.ok = MessageBoxButtonLook{{100, 30}, L"", 0xFFF89921, 0, 0, {3, 3}, -1};
    look.buttonGap = 20;
    std::wstring nativeText, contentType;
    LONG exStyle = 0;
    RECT caption = {}, ok = {}, title = {};
    DWORD okColor = 0;
    BoxDriver driver([&](CMessageBoxExWnd& box) {
        nativeText = WindowText(box.GetWindowHandle());
        exStyle = ::GetWindowLongW(box.GetWindowHandle(), GWL_EXSTYLE);
        caption = box.GetManager().GetCaptionRect();
        contentType = Control(box, L"content_lab").GetTypeName();
        ok = Control(box, L"ok_btn").GetRect();
        okColor = Control(box, L"ok_btn").GetBkColor();
        title = Control(box, L"title_lab").GetRect();
        ClickControl(box, L"ok_btn");
        return true;
    });
    EXPECT_EQ(1, ShowMessageBoxEx(nullptr, L"卸载向导公告", L"确定要卸载吗？", true, 2, kOk, kCancel, 335, 255, look));
    EXPECT_EQ(L"卸载向导", nativeText);
    EXPECT_NE(0, exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(40, caption.bottom);
    EXPECT_EQ(L"Label", contentType);
    EXPECT_EQ(100, ok.right - ok.left);
    EXPECT_EQ(30, ok.bottom - ok.top);
    EXPECT_EQ(0xFFF89921u, okColor);
    EXPECT_EQ(280, title.right - title.left);
}

} // namespace

// Whatever the caller passes, the box shows something, and all of it can be read inside the message area: an empty
// message gets the fallback text, one too long for the label gets the scrolling text, and one past the bound its
// first part.
TEST_F(MessageBoxTest, every_message_shows_readably_inside_the_message_area) {
    std::wstring thousand, tenThousand;
    while (thousand.size() < 1000)
        thousand += L"账号或密码错误，请重新输入。";
    thousand.resize(1000);
    while (tenThousand.size() < 10000)
        tenThousand += L"Error: upstream refused the request 服务暂时不可用 ";
    tenThousand.resize(10000);
    // Past the bound a character beyond the BMP straddles the cut: it goes whole.
    const std::wstring straddling = std::wstring(999, L'字') + L"\U0001F600" + std::wstring(500, L'字');
    const struct {
        const char* name;
        std::wstring text;
        const wchar_t* type;
        std::wstring shown;
    } cases[] = {
        {"empty", L"", L"Label", L"接口访问失败"},
        {"blanks only", L" \r\n\t\u3000", L"Label", L"接口访问失败"},
        {"short", L"账号或密码错误", L"Label", L"账号或密码错误"},
        {"1,000 characters", thousand, L"RichEdit", thousand},
        {"10,000 characters: the first 1,000 and a mark", tenThousand, L"RichEdit", tenThousand.substr(0, 1000) + L"…"},
        {"a pair at the cut", straddling, L"RichEdit", std::wstring(999, L'字') + L"…"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::wstring type, shown;
        int range = 0, ink = 0, strayInk = 0;
        BoxDriver driver([&](CMessageBoxExWnd& box) {
            if (box.GetManager().GetOffscreenBitmap() == nullptr)
                return false;
            CControlUI& content = Control(box, L"content_lab");
            type = content.GetTypeName();
            shown = content.GetText().GetData();
            if (auto* edit = dynamic_cast<CRichEditUI*>(&content)) {
                // The bar comes with the layout after the first frame.
                CScrollBarUI* bar = edit->GetVerticalScrollBar();
                range = bar != nullptr && bar->IsVisible() ? bar->GetScrollRange() : 0;
                if (range <= 0)
                    return false;
            }
            const RECT area = content.GetRect();
            const RECT body = content.GetParent()->GetRect();
            int width = 0;
            const std::vector<DWORD> pixels = FramePixels(box.GetManager(), width);
            ink = strayInk = 0;
            for (int y = body.top; y < body.bottom; ++y) {
                for (int x = body.left; x < body.right; ++x) {
                    // The text colour's green (0xA5) stands far above the background's (0x27).
                    if (((pixels[static_cast<size_t>(y) * width + x] >> 8) & 0xFF) < 0x70)
                        continue;
                    ++(::PtInRect(&area, POINT{x, y}) ? ink : strayInk);
                }
            }
            if (ink == 0)
                return false;
            ClickControl(box, L"ok_btn");
            return true;
        });
        ASSERT_EQ(1, Show(L"Korvessa", row.text, 1));
        EXPECT_EQ(row.type, type);
        EXPECT_TRUE(shown == row.shown) << "the box does not show what it should of the message";
        EXPECT_GT(ink, 50) << "an empty box";
        EXPECT_EQ(0, strayInk) << "text outside the message area";
        if (type == L"RichEdit") {
            // Wrapped at the message's width, the text is taller than its area (the first 1,000 characters of the
            // mixed row by less than a line).
            EXPECT_GT(range, 10) << "the end of the message cannot be scrolled into view";
            // Lines of the message's width hold dozens of characters: well under a pixel of height per character
            // (a text wrapped before the layout, one character a line, would be fourteen).
            EXPECT_LT(range, static_cast<int>(row.text.size())) << "a range left from before the layout";
        }
    }
}

namespace {

// A client window that only tells the user things, as the sign-in window tells a refused sign-in.
class TellingWindow : public CClientWindow<LineWindowTarget> {
public:
    TellingWindow() : CClientWindow<LineWindowTarget>(L"<Window><VerticalLayout /></Window>") {}
    const wchar_t* GetWindowClass() const override { return L"MessageBoxTestTeller"; }
    void OnNotify(ControlNotification&) override {}
    void OnLinesLoaded(uintptr_t, uintptr_t) override {}
    void OnLinesFailed(uintptr_t, uintptr_t) override {}
};

size_t Occurrences(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

// A sign-in the service refuses with a message of 400,000 characters, logged as the client logs it: the service's
// failure line, then the box the window shows with the line that records its text. Each keeps a part of the
// message and its length, once; the log keeps its start-up line and stays within its limit at the next entry.
TEST_F(MessageBoxTest, a_refusal_with_a_huge_message_leaves_the_log_its_history) {
    DialogServiceBed bed;
    std::wstring huge = L"登录被拒绝：";
    while (huge.size() < 400000)
        huge += L"服务暂时不可用 Service unavailable ";
    huge.resize(400000);
    Json::Value refusal;
    refusal["code"] = 10002;
    refusal["message"] = WideToUtf8(huge);
    devservice::Script("/Speed/User/login", refusal);

    ScratchTree scratch;
    const std::wstring path = scratch.File(L"log2.log");
    TestProgramLog().SetLogFile(path, 1024);
    VLOG(L"当前版本：%s", L"V1.0.9");
    int code = 0;
    std::wstring error;
    EXPECT_FALSE(bed.net().Login(&code, &error, "demo", "wrong99"));
    EXPECT_TRUE(error == huge) << "the service's message did not arrive whole: " << error.size();
    {
        TellingWindow window;
        BoxDriver driver([](CMessageBoxExWnd& box) {
            ClickControl(box, L"ok_btn");
            return true;
        });
        EXPECT_EQ(1, window.ShowMessage(L"Korvessa", error, 1));
    }
    VLOG(L"下一条");
    const std::string bytes = ReadFileBytes(path);
    TestProgramLog().SetLogFile(L"", 0);
    EXPECT_LE(bytes.size(), 1024u * 1024u);
    const std::wstring logged(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    EXPECT_NE(logged.find(L"当前版本：V1.0.9"), std::wstring::npos) << "the log lost its history";
    EXPECT_NE(logged.find(L"下一条"), std::wstring::npos);
    EXPECT_EQ(Occurrences(logged, L"登录被拒绝："), 2u) << "the failure line and the box's text, once each";
    EXPECT_EQ(Occurrences(logged, L"字)\r\n"), 2u) << "an entry cut without its length";
    EXPECT_EQ(Occurrences(logged, L"…(共400000字)\r\n"), 1u) << "the failure line is the message";
}
