// The uninstaller's message box: the shared box in the uninstaller's look, with the same answers.
#include "uninstaller/UninstallerLook.h"

#include "tests/client/MessageBoxDriver.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

using namespace SkinUI;

// Each row closes the same box in one way and checks the answer it gives and the box's look. The
// answers are 1 for ok_btn, 2 for cancel_btn, and 0 for close_btn, Esc and Alt+F4.
TEST(UninstallerMessageBox, every_way_out_answers_and_the_box_has_the_uninstallers_look) {
    // Gives the window manager this module's instance before any box window is made.
    CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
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
        {"Alt+F4", [](CMessageBoxExWnd& box) { box.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        RECT window = {}, ok = {}, cancel = {};
        LONG exStyle = 0;
        wchar_t text[64] = {};
        DWORD titleColor = 0, okColor = 0, cancelBorder = 0;
        bool cancelShown = false;
        // The callback gets the open box and first reads its size, style, title and button looks.
        // Only then does it run the row's way out, so every capture comes from the box as shown.
        BoxDriver driver([&](CMessageBoxExWnd& box) {
            ::GetWindowRect(box.GetWindowHandle(), &window);
            exStyle = ::GetWindowLongW(box.GetWindowHandle(), GWL_EXSTYLE);
            ::GetWindowTextW(box.GetWindowHandle(), text, 64);
            titleColor = static_cast<CLabelUI&>(Control(box, L"title_lab")).GetTextColor();
            ok = Control(box, L"ok_btn").GetRect();
            okColor = Control(box, L"ok_btn").GetBkColor();
            cancel = Control(box, L"cancel_btn").GetRect();
            cancelBorder = Control(box, L"cancel_btn").GetBorderColor();
            cancelShown = Control(box, L"cancel_btn").IsVisible();
            row.act(box);
            return true;
        });
        // The checks below read values the callback filled in, so they hold only if this call
        // returned after the callback closed the box.
        EXPECT_EQ(row.expected, ShowUninstallerMessage(L"Korvessa正在运行中，确定卸载？", 2));
        // No box window may be left behind, whichever way was taken.
        EXPECT_EQ(nullptr, FindBoxWindow());
        EXPECT_EQ(335, window.right - window.left);
        EXPECT_EQ(255, window.bottom - window.top);
        EXPECT_NE(0, exStyle & WS_EX_TOOLWINDOW) << "no taskbar button, also without an owner";
        EXPECT_EQ(std::wstring(L"卸载向导"), text);
        EXPECT_EQ(0xFFFFFFFFu, titleColor);
        EXPECT_EQ(100, ok.right - ok.left);
        EXPECT_EQ(30, cancel.bottom - cancel.top);
        EXPECT_EQ(0xFFF89921u, okColor);
        EXPECT_EQ(0xFFF89921u, cancelBorder);
        EXPECT_TRUE(cancelShown);
    }
}
