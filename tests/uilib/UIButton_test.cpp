/*
 * Tests the button control inside a window tree: which press and release sequences make a click,
 * the state the click handler sees, keyboard activation, hover notifications, the alpha fade
 * between the normal and hot images, five-state image strips, disabled and translucent image
 * drawing, text colour precedence, measuring, and attribute parsing. Most tests send mouse
 * messages through the tree's window and read notifications back from its listener. Fade ticks are
 * fed straight to HandleEvent instead of waiting on a real timer.
 */
#include "uilib/core/UIButton.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

struct Step {
    UINT message;
    int x;
    int y;
};

// The colour of frame i of the five-state strip.
constexpr DWORD kFrameColors[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};

// Builds the event a timer with timerId would deliver, so a test can step that timer by calling
// HandleEvent itself.
ControlEvent TimerTick(CControlUI* control, UINT timerId) {
    ControlEvent event;
    event.type = EventTimer;
    event.sender = control;
    event.wParam = timerId;
    return event;
}

} // namespace

TEST(Button, a_click_needs_a_press_and_a_release_inside) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool enabled;
        size_t clicks;
    };
    // A click needs both the press and the release inside the 50 by 50 button; moving out and back
    // before the release still counts, and a double-click message acts as a second press.
    const Case cases[] = {
        {"press and release inside", {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}}, true, 1},
        {"released outside", {{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 80, 10}, {WM_LBUTTONUP, 80, 10}}, true, 0},
        {"back inside before the release",
         {{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 80, 10}, {WM_MOUSEMOVE, 20, 10}, {WM_LBUTTONUP, 20, 10}},
         true,
         1},
        {"a double click counts as a second press",
         {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}, {WM_LBUTTONDBLCLK, 10, 10}, {WM_LBUTTONUP, 10, 10}},
         true,
         2},
        {"pressed elsewhere", {{WM_LBUTTONDOWN, 80, 10}, {WM_LBUTTONUP, 10, 10}}, true, 0},
        {"disabled", {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}}, false, 0},
    };
    for (const Case& row : cases) {
        // Each row gets a fresh tree and button, so no state carries over between rows.
        WindowTree tree;
        auto* button = new CButtonUI;
        tree.Place(button, RECT{0, 0, 50, 50});
        button->SetEnabled(row.enabled);
        // A release is sent with no button flag, and every other step with MK_LBUTTON held.
        for (const Step& step : row.steps)
            tree.Send(step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, ClientPoint(step.x, step.y));
        EXPECT_EQ(row.clicks, SendersOf(tree.listener, L"click").size()) << row.what;
        // Whatever the sequence, the pushed and captured bits must both be clear at the end.
        EXPECT_EQ(0u, button->GetState() & (StatePushed | StateCaptured)) << row.what;
    }
}

TEST(Button, the_click_handler_sees_the_button_released) {
    WindowTree tree;
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    UINT stateAtClick = 0xFFFF;
    // The handler reads the state while "click" is being notified, so the button must drop pushed
    // and captured before it sends the notification.
    tree.listener.action = [&](ControlNotification& notification) {
        if (notification.type == L"click")
            stateAtClick = button->GetState();
    };
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    EXPECT_NE(0u, button->GetState() & StatePushed);
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10));
    EXPECT_EQ(0u, stateAtClick & (StatePushed | StateCaptured));
}

TEST(Button, space_and_enter_click_a_focused_keyboard_enabled_button) {
    struct Case {
        WPARAM key;
        bool keyboard;
        size_t clicks;
    };
    // Space and Enter click only a focused button with keyboard input enabled; any other key does
    // nothing.
    const Case cases[] = {{VK_SPACE, true, 1}, {VK_RETURN, true, 1}, {'A', true, 0}, {VK_SPACE, false, 0}};
    for (const Case& row : cases) {
        WindowTree tree;
        auto* button = new CButtonUI;
        tree.Place(button, RECT{0, 0, 50, 50});
        button->SetKeyboardEnabled(row.keyboard);
        button->SetFocus();
        tree.Send(WM_KEYDOWN, row.key);
        EXPECT_EQ(row.clicks, SendersOf(tree.listener, L"click").size());
    }
    CButtonUI button;
    // The flags are 3 with both kinds of input, 2 once keyboard input is off, and 0 once the
    // button is disabled, which also makes Activate fail.
    EXPECT_EQ(3u, button.GetInputFlags());
    button.SetKeyboardEnabled(false);
    EXPECT_EQ(2u, button.GetInputFlags());
    button.SetEnabled(false);
    EXPECT_EQ(0u, button.GetInputFlags());
    EXPECT_FALSE(button.Activate());
}

TEST(Button, hover_sets_hot_and_sends_enter_and_leave) {
    WindowTree tree;
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    EXPECT_NE(0u, button->GetState() & StateHot);
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(100, 10));
    EXPECT_EQ(0u, button->GetState() & StateHot);
    // Only entering and leaving are notified, in that order.
    EXPECT_EQ((std::vector<std::wstring>{L"mouseenter", L"mouseleave"}), NotificationTypes(tree.listener));
    // Without a fade step no timer runs.
    EXPECT_FALSE(tree.manager.KillTimer(button, 11));
}

TEST(Button, the_fade_steps_alpha_down_while_hot_and_back_up_after) {
    WindowTree tree;
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    // A delta of 51 takes alpha from 255 to 0 in five steps.
    button->SetAttribute(L"fadedelta", L"51");
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    std::vector<int> alphas;
    for (int tick = 0; tick < 6; ++tick) {
        ControlEvent event = TimerTick(button, 11);
        button->HandleEvent(event);
        alphas.push_back(button->GetFadeAlpha());
    }
    // The sixth tick leaves alpha at 0 instead of going below it.
    EXPECT_EQ((std::vector<int>{204, 153, 102, 51, 0, 0}), alphas);
    // The timer stopped at 0.
    EXPECT_FALSE(tree.manager.KillTimer(button, 11));
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(100, 10));
    alphas.clear();
    for (int tick = 0; tick < 5; ++tick) {
        ControlEvent event = TimerTick(button, 11);
        button->HandleEvent(event);
        alphas.push_back(button->GetFadeAlpha());
    }
    // After the mouse leaves, each tick adds 51 back until alpha reaches 255.
    EXPECT_EQ((std::vector<int>{51, 102, 153, 204, 255}), alphas);
    // Other timer ids are ordinary control timers.
    ControlEvent other = TimerTick(button, 3);
    button->HandleEvent(other);
    // Only the tick with id 3 reaches the listener as "timer"; none of the fade ticks above sent
    // one.
    EXPECT_EQ(std::vector<CControlUI*>{button}, SendersOf(tree.listener, L"timer"));
}

TEST(Button, the_fade_blends_the_hot_image_over_the_normal_one) {
    WindowTree tree(50, 50);
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    button->SetAttributeList(L"normalimage=\"color='#FFFF0000'\" hotimage=\"color='#FF0000FF'\" fadedelta=\"51\"");
    PixelSurface surface(50, 50, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // At full alpha only the red of the normal image shows.
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(25, 25)));
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    for (int tick = 0; tick < 2; ++tick) {
        ControlEvent event = TimerTick(button, 11);
        button->HandleEvent(event);
    }
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    const DWORD mixed = surface.At(25, 25);
    // After two ticks alpha is 153, so the pixel holds both the red of the normal image and the
    // blue of the hot one.
    EXPECT_GT((mixed >> 16) & 0xFF, 0x30u);
    EXPECT_GT(mixed & 0xFF, 0x30u);
    for (int tick = 0; tick < 3; ++tick) {
        ControlEvent event = TimerTick(button, 11);
        button->HandleEvent(event);
    }
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Five ticks in all bring alpha to 0, leaving only the hot blue.
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(25, 25)));
}

TEST(Button, five_state_images_cut_one_strip_into_frames) {
    ScratchFolder folder;
    PlainSkinFolder skin(folder.path() + L"\\");
    // A 503-pixel strip still gives 100-pixel frames (503 / 5 = 100 in integer division); its
    // three spare columns get the last frame's colour from the drawing function.
    for (const int width : {500, 503}) {
        const std::wstring name = L"five" + std::to_wstring(width) + L".bmp";
        WriteBmpFile(folder.File(name), width, 10, [](int x, int) { return kFrameColors[(std::min)(x / 100, 4)]; });
        struct Case {
            const char* state;
            void (*enter)(WindowTree&, CButtonUI&);
            DWORD color;
        };
        // Frames are taken in the order normal, pushed, hot, focused, disabled; pushed needs only
        // the press, and hot needs only a move over the button.
        const Case cases[] = {
            {"normal", [](WindowTree&, CButtonUI&) {}, kFrameColors[0]},
            {"pushed", [](WindowTree& t, CButtonUI&) { t.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5)); },
             kFrameColors[1]},
            {"hot", [](WindowTree& t, CButtonUI&) { t.Send(WM_MOUSEMOVE, 0, ClientPoint(5, 5)); }, kFrameColors[2]},
            {"focused", [](WindowTree&, CButtonUI& b) { b.SetFocus(); }, kFrameColors[3]},
            {"disabled", [](WindowTree&, CButtonUI& b) { b.SetEnabled(false); }, kFrameColors[4]},
        };
        for (const Case& row : cases) {
            WindowTree tree(200, 50);
            auto* button = new CButtonUI;
            button->SetFloat(true);
            (void)tree.root->Add(button);
            button->SetAttribute(L"fivestatusimage", name.c_str());
            // The fixed size comes from one frame of the strip: 100 wide and the image's 10 rows
            // high.
            EXPECT_EQ(100, button->GetFixedWidth());
            EXPECT_EQ(10, button->GetFixedHeight());
            // The button is placed only here, after its fixed size has been taken from the image.
            tree.root->PlaceFloatChild(0);
            row.enter(tree, *button);
            PixelSurface surface(200, 50, 0xFF808080);
            tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
            EXPECT_EQ(row.color, Rgb(surface.At(50, 5))) << row.state << " " << width;
            // Column 99 is the last of the first frame, so the cut must end exactly at the frame's
            // edge.
            EXPECT_EQ(row.color, Rgb(surface.At(99, 5))) << row.state << " " << width;
        }
    }
}

TEST(Button, a_disabled_button_without_a_disabled_image_shows_its_normal_image) {
    WindowTree tree(50, 50);
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    button->SetAttribute(L"normalimage", L"color='#FFFF0000'");
    button->SetEnabled(false);
    PixelSurface surface(50, 50, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(25, 25)));
    // Disabling sets the disabled bit and no other state bit.
    EXPECT_EQ(0u, button->GetState() & ~StateDisabled);
}

TEST(Button, a_translucent_fore_image_is_drawn_once_while_hot) {
    WindowTree tree(50, 50);
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    button->SetAttributeList(
        L"normalimage=\"color='#FFFFFFFF'\" hotimage=\"color='#FFFFFFFF'\" foreimage=\"color='#80000000'\"");
    PixelSurface normal(50, 50, 0xFFFFFFFF);
    tree.root->Paint(normal.dc(), normal.bounds(), nullptr);
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    ASSERT_NE(0u, button->GetState() & StateHot);
    PixelSurface hot(50, 50, 0xFFFFFFFF);
    tree.root->Paint(hot.dc(), hot.bounds(), nullptr);
    // The hot image is the same white as the normal one, so a darker hot pixel would mean the
    // half-transparent fore image was drawn more than once; a distance of at most 1 rules that
    // out.
    EXPECT_LE(ColorDistance(normal.At(25, 25), hot.At(25, 25)), 1);
    // Black at alpha 0x80 over white leaves the blue channel near 0x7F, above 0x60, so the fore
    // image is drawn translucent rather than opaque.
    EXPECT_GT(Rgb(normal.At(25, 25)) & 0xFF, 0x60u);
}

TEST(Button, the_pushed_text_colour_wins_over_the_hot_one) {
    WindowTree tree(60, 40);
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 60, 40});
    button->SetAttributeList(L"text=\"WWW\" textcolor=\"#FF000000\" hottextcolor=\"#FF00FF00\" "
                             L"pushedtextcolor=\"#FFFF0000\"");
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    PixelSurface surface(60, 40, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_GT(CountRgb(surface, 0x00FF00), 0);
    // The press keeps the mouse over the button, so it is hot and pushed at once; the pushed
    // colour must replace the hot one entirely.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    surface.Fill(0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_GT(CountRgb(surface, 0xFF0000), 0);
    EXPECT_EQ(0, CountRgb(surface, 0x00FF00));
}

TEST(Button, a_button_measures_one_font_line_plus_eight_whatever_its_text) {
    WindowTree tree;
    auto* button = new CButtonUI;
    tree.Place(button, RECT{0, 0, 10, 10});
    TEXTMETRICW metrics = {};
    const HDC dc = ::GetDC(nullptr);
    // The manager's font for index -1 is measured through the screen DC.
    const HGDIOBJ previous = ::SelectObject(dc, tree.manager.GetFont(-1));
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);
    for (const wchar_t* text : {L"", L"a much longer caption"}) {
        button->SetText(text);
        const SIZE size = button->MeasureSize(SIZE{500, 500});
        EXPECT_EQ(0, size.cx);
        EXPECT_EQ(metrics.tmHeight + 8, size.cy);
    }
    button->SetFixedHeight(30);
    button->SetFixedWidth(70);
    // Fixed width and height replace the measured values.
    const SIZE fixed = button->MeasureSize(SIZE{500, 500});
    EXPECT_EQ(70, fixed.cx);
    EXPECT_EQ(30, fixed.cy);
}

TEST(Button, attributes_of_buttons) {
    CButtonUI button;
    button.SetAttributeList(L"hotbkcolor=\"#FF010101\" hottextcolor=\"#FF020202\" pushedtextcolor=\"#03\" "
                            L"focusedtextcolor=\"#FF040404\" focusedbkcolor=\"#FF050505\" fadedelta=\"300\" "
                            L"cursor=\"arrow\" normalimage=\"n.png\" hotforeimage=\"hf.png\" align=\"left\"");
    EXPECT_EQ(0xFF010101u, button.GetHotBkColor());
    EXPECT_EQ(0xFF020202u, button.GetHotTextColor());
    // "#03" is read as 0x03, with no alpha added.
    EXPECT_EQ(0x03u, button.GetPushedTextColor());
    EXPECT_EQ(0xFF040404u, button.GetFocusedTextColor());
    EXPECT_EQ(0xFF050505u, button.GetFocusedBkColor());
    // A fadedelta of 300 comes back as 44, which is 300 − 256.
    EXPECT_EQ(44, button.GetFadeAlphaDelta());
    EXPECT_TRUE(button.GetCursorName() == L"arrow");
    EXPECT_TRUE(button.GetNormalImage() == L"n.png");
    EXPECT_TRUE(button.GetHotForeImage() == L"hf.png");
    // align="left" leaves only DT_SINGLELINE | DT_VCENTER, because DT_LEFT is zero.
    EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_VCENTER), button.GetTextStyle());
    EXPECT_EQ(&button, button.AsInterface(L"Button"));
    // A button also answers as a Label.
    EXPECT_EQ(&button, button.AsInterface(L"Label"));
}
