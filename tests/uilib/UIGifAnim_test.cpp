/*
 * Tests GIF decoding and the two animated controls built on it. CRenderer::LoadGifFrames turns GIF
 * bytes into one block of composed 4-byte RGBA canvases, a per-frame delay array and a loop count,
 * and Decoded frees both arrays when it goes away. CGifAnimUI loads those frames through its
 * bkimage and advances one frame on each tick of kAnimationTimerId. The tests drive it with
 * TickOnce instead of waiting for the real timer, and probe whether the timer exists with the
 * manager's KillTimer, which also removes it. They cover start, pause and stop, visibility, pass
 * limits, autosize, masking, fallbacks, and CGifButtonUI's clicks, keys, hover, menu and
 * background.
 */
#include "uilib/controls/UIGifAnim.h"
#include "uilib/controls/UIGifButton.h"

#include "tests/uilib/ControlFixture.h"
#include "tests/uilib/GifFixture.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The RGBA pixel (x, y) of frame i of a decoded block of 4 x 4 frames, as 0xAARRGGBB.
DWORD FramePixel(const BYTE* block, int frame, int x, int y) {
    // Frames follow one another, each 16 pixels of 4 bytes in R, G, B, A order. For frame 2, pixel
    // (3, 3), the offset is (32 + 12 + 3) * 4 = 188.
    const BYTE* p = block + (frame * 16 + y * 4 + x) * 4;
    // Reorders the bytes to 0xAARRGGBB, so an opaque pure red reads 0xFFFF0000.
    return (DWORD{p[3]} << 24) | (DWORD{p[0]} << 16) | (DWORD{p[1]} << 8) | p[2];
}

struct Decoded {
    BYTE* block = nullptr;
    int* delays = nullptr;
    // The -1 starting values let a test tell written outputs from untouched ones. A failed decode
    // is still expected to set loops to 0.
    int width = -1, height = -1, count = -1, loops = -1;
    explicit Decoded(const std::string& bytes) {
        block = CRenderer::LoadGifFrames(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                         &delays, &width, &height, &count, &loops);
    }
    ~Decoded() {
        CRenderer::FreeDecodedFrames(block);
        CRenderer::FreeDecodedFrames(delays);
    }
};

// A control that can be given a limited number of passes, as animation formats with a play count have.
class LimitedGifAnim : public CGifAnimUI {
public:
    // Writes the inherited m_loopCount directly, giving the number of passes before the animation
    // halts.
    void SetLoopCount(int passes) { m_loopCount = passes; }
};

void TickOnce(CControlUI* control, UINT timerId = CGifAnimUI::kAnimationTimerId) {
    DeliverTimerTick(control, timerId);
}

// A skin folder holding anim.gif (the three-frame GIF).
struct GifSkin {
    // folder is declared before skin, so it is constructed first and its path is ready for skin's
    // initialiser. The trailing backslash makes the path a folder prefix.
    GifSkin() : skin(folder.path() + L"\\") { WriteFileBytes(folder.File(L"anim.gif"), ThreeFrameGif()); }
    ScratchFolder folder;
    PlainSkinFolder skin;
};

} // namespace

// The delays of the three frames are 50, 0 and 120. Frame 1 keeps frame 0's red at (2, 2) while
// painting green at (1, 1), which shows that each frame is drawn over the previous canvas.
TEST(GifFrames, every_frame_is_composed_on_the_canvas_with_its_delay) {
    const Decoded gif(ThreeFrameGif());
    ASSERT_NE(nullptr, gif.block);
    EXPECT_EQ(4, gif.width);
    EXPECT_EQ(4, gif.height);
    ASSERT_EQ(3, gif.count);
    EXPECT_EQ(0, gif.loops);
    EXPECT_EQ(50, gif.delays[0]);
    EXPECT_EQ(0, gif.delays[1]);
    EXPECT_EQ(120, gif.delays[2]);
    EXPECT_EQ(0xFFFF0000u, FramePixel(gif.block, 0, 1, 1));
    EXPECT_EQ(0xFF00FF00u, FramePixel(gif.block, 1, 1, 1));
    EXPECT_EQ(0xFFFF0000u, FramePixel(gif.block, 1, 2, 2));
    EXPECT_EQ(0xFF00FF00u, FramePixel(gif.block, 2, 0, 0));
    EXPECT_EQ(0xFF0000FFu, FramePixel(gif.block, 2, 3, 3));
}

// With the argument 3, frame 2 no longer keeps frame 1's green at (0, 0). It shows frame 0's red
// there instead.
TEST(GifFrames, a_frame_disposed_to_the_previous_canvas_is_undone_from_inside_the_block) {
    const Decoded gif(ThreeFrameGif(3));
    ASSERT_NE(nullptr, gif.block);
    ASSERT_EQ(3, gif.count);
    EXPECT_EQ(0xFF00FF00u, FramePixel(gif.block, 1, 0, 0));
    // The green square is taken back to the red of frame 0 before the blue pixel is drawn.
    EXPECT_EQ(0xFFFF0000u, FramePixel(gif.block, 2, 0, 0));
    EXPECT_EQ(0xFFFF0000u, FramePixel(gif.block, 2, 1, 1));
    EXPECT_EQ(0xFF0000FFu, FramePixel(gif.block, 2, 3, 3));
}

TEST(GifFrames, bytes_that_are_no_gif_decode_to_nothing) {
    const std::string whole = ThreeFrameGif();
    for (const std::string& bytes :
         {std::string(), std::string("GIF89a"), std::string("\x89PNG\r\n\x1a\n", 8), whole.substr(0, 13)}) {
        const Decoded gif(bytes);
        EXPECT_EQ(nullptr, gif.block);
        EXPECT_EQ(nullptr, gif.delays);
        EXPECT_EQ(0, gif.loops);
    }
}

TEST(GifAnim, bkimage_loads_the_frames_and_timer_100_steps_through_them) {
    GifSkin skin;
    WindowTree tree;
    auto* anim = new CGifAnimUI;
    tree.Place(anim, RECT{0, 0, 40, 40});
    anim->SetAttribute(L"bkimage", L"anim.gif");
    ASSERT_EQ(3, anim->GetFrameCount());
    EXPECT_EQ(50, anim->GetFrame(0)->delay);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(4, anim->GetCanvasSize().cx);
    EXPECT_EQ(0, anim->GetCurrentFrame());
    // Three frames wrap, so the frame advances 1, 2, 0 and then 1 again.
    for (const int expected : {1, 2, 0, 1}) {
        TickOnce(anim);
        EXPECT_EQ(expected, anim->GetCurrentFrame());
    }
    // Ticks of other ids end at the control, and no "timer" reaches the window.
    TickOnce(anim, 7);
    EXPECT_EQ(1, anim->GetCurrentFrame());
    EXPECT_TRUE(SendersOf(tree.listener, L"timer").empty());
    // The real window timer drives it too, a frame of delay 0 included.
    const int before = anim->GetCurrentFrame();
    // PumpUntil runs the message loop, so the window's own timer has to move the frame at least
    // once.
    EXPECT_TRUE(PumpUntil([&] { return anim->GetCurrentFrame() != before; }));
}

TEST(GifAnim, play_pause_stop_and_visibility) {
    GifSkin skin;
    struct Case {
        const char* what;
        const wchar_t* attributes;
        bool playing;
    };
    // Attribute order decides the outcome. When autoplay is off before bkimage, loading does not
    // start. When it comes after, playback has already begun.
    const Case cases[] = {
        {"autoplay off before bkimage stays still", L"autoplay=\"false\" bkimage=\"anim.gif\"", false},
        {"autoplay off after bkimage comes too late", L"bkimage=\"anim.gif\" autoplay=\"false\"", true},
    };
    for (const Case& row : cases) {
        WindowTree tree;
        auto* anim = new CGifAnimUI;
        tree.Place(anim, RECT{0, 0, 40, 40});
        anim->SetAttributeList(row.attributes);
        EXPECT_EQ(row.playing, anim->IsPlaying()) << row.what;
        // KillTimer returns true only if the timer existed, and it removes that timer. The
        // following SetVisible(true) therefore restarts playback in both rows.
        EXPECT_EQ(row.playing, tree.manager.KillTimer(anim, 100)) << row.what;
        anim->SetVisible(true);
        EXPECT_TRUE(anim->IsPlaying()) << row.what;
    }

    WindowTree tree;
    auto* anim = new CGifAnimUI;
    tree.Place(anim, RECT{0, 0, 40, 40});
    anim->SetBkImage(L"anim.gif");
    TickOnce(anim);
    // Pause keeps frame 1 and removes the timer, and Play resumes from that same frame. Hiding the
    // control stops it and rewinds to frame 0.
    anim->Pause();
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(1, anim->GetCurrentFrame());
    EXPECT_FALSE(tree.manager.KillTimer(anim, 100));
    anim->Play();
    EXPECT_EQ(1, anim->GetCurrentFrame());
    EXPECT_EQ(0, anim->GetPlays());
    TickOnce(anim);
    anim->SetVisible(false);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(0, anim->GetCurrentFrame());
    // The same description again neither reloads nor restarts.
    anim->SetBkImage(L"anim.gif");
    EXPECT_FALSE(anim->IsPlaying());
    anim->SetVisible(true);
    EXPECT_TRUE(anim->IsPlaying());
}

TEST(GifAnim, a_limited_number_of_passes_halts_on_frame_0) {
    GifSkin skin;
    WindowTree tree;
    auto* anim = new LimitedGifAnim;
    tree.Place(anim, RECT{0, 0, 40, 40});
    anim->SetBkImage(L"anim.gif");
    anim->SetLoopCount(1);
    // Three ticks complete one pass of the three frames and return to frame 0. With a limit of 1
    // the fourth tick stays there. IsPlaying still reports true, but no timer remains.
    for (int i = 0; i < 3; ++i)
        TickOnce(anim);
    EXPECT_EQ(0, anim->GetCurrentFrame());
    TickOnce(anim);
    EXPECT_EQ(0, anim->GetCurrentFrame());
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_FALSE(tree.manager.KillTimer(anim, 100));
}

TEST(GifAnim, autosize_takes_the_canvas_size_in_either_order) {
    GifSkin skin;
    for (const wchar_t* attributes :
         {L"autosize=\"true\" bkimage=\"anim.gif\"", L"bkimage=\"anim.gif\" autosize=\"true\""}) {
        WindowTree tree;
        auto* anim = new CGifAnimUI;
        tree.Place(anim, RECT{0, 0, 40, 40});
        anim->SetAttributeList(attributes);
        // The canvas of the three-frame GIF is 4 by 4 pixels.
        EXPECT_EQ(4, anim->GetFixedWidth());
        EXPECT_EQ(4, anim->GetFixedHeight());
    }
}

TEST(GifAnim, paints_the_current_frame_into_dest_with_the_mask_colour_cleared) {
    ScratchFolder folder;
    PlainSkinFolder skin(folder.path() + L"\\");
    // Frame 0: magenta left half, red right half; frame 1: all green.
    std::vector<BYTE> first(16);
    for (int i = 0; i < 16; ++i)
        first[i] = (i % 4) < 2 ? 3 : 0;
    WriteFileBytes(folder.File(L"masked.gif"),
                   MakeGif(4, 4, {{0, 0, 4, 4, first, 5, 1}, {0, 0, 4, 4, std::vector<BYTE>(16, 1), 5, 1}}));
    WindowTree tree(60, 60);
    auto* anim = new CGifAnimUI;
    tree.Place(anim, RECT{0, 0, 60, 60});
    // The frame is drawn only into (0, 0, 32, 32), and mask-coloured pixels are left out. At (4,
    // 16) the grey surface shows through the masked half. (28, 16) is red. (45, 45) lies outside
    // dest and stays grey.
    anim->SetBkImage(L"file='masked.gif' dest='0,0,32,32' mask='#FFFF00FF'");
    ASSERT_EQ(2, anim->GetFrameCount());
    PixelSurface surface(60, 60, 0xFF808080);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0x808080u, Rgb(surface.At(4, 16)));
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(28, 16)));
    EXPECT_EQ(0x808080u, Rgb(surface.At(45, 45)));
    TickOnce(anim);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(4, 16)));
    EXPECT_EQ(0x808080u, Rgb(surface.At(45, 45)));
}

TEST(GifAnim, an_image_that_cannot_be_had_falls_back_to_a_still_background) {
    ScratchFolder folder;
    PlainSkinFolder skin(folder.path() + L"\\");
    // 20 bytes cut from a valid GIF. Together with the missing file and the empty file, these give
    // no frames, and the fallback paints nothing over the grey surface. Only the bitmap shows its
    // blue.
    WriteFileBytes(folder.File(L"broken.gif"), ThreeFrameGif().substr(0, 20));
    WriteFileBytes(folder.File(L"empty.gif"), "");
    WriteBmpFile(folder.File(L"still.bmp"), 4, 4, [](int, int) { return 0x0000FFu; });
    struct Case {
        const wchar_t* description;
        DWORD color;
    };
    const Case cases[] = {
        {L"missing.gif", 0x808080}, {L"broken.gif", 0x808080}, {L"empty.gif", 0x808080}, {L"still.bmp", 0x0000FF}};
    for (const Case& row : cases) {
        WindowTree tree(20, 20);
        auto* anim = new CGifAnimUI;
        tree.Place(anim, RECT{0, 0, 20, 20});
        anim->SetBkImage(row.description);
        EXPECT_EQ(0, anim->GetFrameCount());
        EXPECT_FALSE(anim->IsPlaying());
        // The description is kept as given even when no frames load.
        EXPECT_EQ(std::wstring(row.description), anim->GetBkImage().GetData());
        PixelSurface surface(20, 20, 0xFF808080);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        EXPECT_EQ(row.color, Rgb(surface.At(10, 10)));
    }
}

TEST(GifButton, a_click_needs_a_press_and_a_release_inside) {
    struct Step {
        UINT message;
        int x;
    };
    struct Case {
        std::vector<Step> steps;
        size_t clicks;
    };
    // The button is 50 wide. A press and release at x = 10 clicks. A release at 80 falls outside
    // and does not click. Leaving to 80 and coming back to 20 before the release clicks again.
    const Case cases[] = {
        {{{WM_LBUTTONDOWN, 10}, {WM_LBUTTONUP, 10}}, 1},
        {{{WM_LBUTTONDOWN, 10}, {WM_MOUSEMOVE, 80}, {WM_LBUTTONUP, 80}}, 0},
        {{{WM_LBUTTONDOWN, 10}, {WM_MOUSEMOVE, 80}, {WM_MOUSEMOVE, 20}, {WM_LBUTTONUP, 20}}, 1},
    };
    for (const Case& row : cases) {
        WindowTree tree;
        auto* button = new CGifButtonUI;
        tree.Place(button, RECT{0, 0, 50, 50});
        for (const Step& step : row.steps)
            tree.Send(step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, ClientPoint(step.x, 10));
        EXPECT_EQ(row.clicks, SendersOf(tree.listener, L"click").size());
        // Neither the pushed nor the captured flag may be left over after any of the sequences.
        EXPECT_EQ(0u, button->GetState() & (StatePushed | StateCaptured));
    }
}

TEST(GifButton, keys_hover_menu_and_identity) {
    WindowTree tree;
    auto* button = new CGifButtonUI;
    tree.Place(button, RECT{0, 0, 50, 50});
    EXPECT_STREQ(L"GifButton", button->GetTypeName());
    EXPECT_EQ(button, button->AsInterface(L"GifButton"));
    EXPECT_EQ(button, button->AsInterface(L"GifAnim"));
    EXPECT_EQ(3u, button->GetInputFlags());
    EXPECT_EQ(DT_CENTER | DT_VCENTER | DT_SINGLELINE, button->GetTextStyle());
    EXPECT_EQ(0xFF000000u, button->GetHotTextColor());
    button->SetFocus();
    // Return clicks the focused button, and 'A' does nothing, so one click results.
    tree.Send(WM_KEYDOWN, VK_RETURN);
    tree.Send(WM_KEYDOWN, 'A');
    EXPECT_EQ(1u, SendersOf(tree.listener, L"click").size());
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    EXPECT_NE(0u, button->GetState() & StateHot);
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(100, 10));
    EXPECT_EQ(0u, button->GetState() & StateHot);
    // With menu turned on, a context-menu event is reported as "menu", passing its wParam (5) and
    // lParam (6) through unchanged.
    button->SetAttribute(L"menu", L"true");
    ControlEvent menu;
    menu.type = EventContextMenu;
    menu.wParam = 5;
    menu.lParam = 6;
    button->HandleEvent(menu);
    ASSERT_EQ(1u, SendersOf(tree.listener, L"menu").size());
    EXPECT_EQ(5u, tree.listener.seen.back().wParam);
    EXPECT_EQ(6, tree.listener.seen.back().lParam);
    EXPECT_EQ((std::vector<std::wstring>{L"setfocus", L"click", L"mouseenter", L"mouseleave", L"menu"}),
              NotificationTypes(tree.listener));
    button->SetEnabled(false);
    EXPECT_EQ(0u, button->GetInputFlags());
    // A disabled button refuses Activate and accepts no input.
    EXPECT_FALSE(button->Activate());
}

TEST(GifButton, background_follows_the_state) {
    struct Case {
        const char* state;
        void (*enter)(WindowTree&, CGifButtonUI&);
        DWORD color;
    };
    const Case cases[] = {
        {"normal", [](WindowTree&, CGifButtonUI&) {}, 0x0000FF},
        {"hot", [](WindowTree& t, CGifButtonUI&) { t.Send(WM_MOUSEMOVE, 0, ClientPoint(5, 5)); }, 0x00FF00},
        {"disabled", [](WindowTree&, CGifButtonUI& b) { b.SetEnabled(false); }, 0xFF0000},
    };
    for (const Case& row : cases) {
        WindowTree tree(50, 50);
        auto* button = new CGifButtonUI;
        tree.Place(button, RECT{0, 0, 50, 50});
        button->SetAttributeList(
            L"bkcolor=\"#FF0000FF\" hotbkcolor=\"#FF00FF00\" disabledbkcolor=\"#FFFF0000\" cursor=\"arrow\"");
        row.enter(tree, *button);
        PixelSurface surface(50, 50, 0xFF808080);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        // Pixel (25, 25), the centre of the 50 x 50 button, shows the background colour of its
        // state.
        EXPECT_EQ(row.color, Rgb(surface.At(25, 25))) << row.state;
        EXPECT_STREQ(L"arrow", button->GetCursor().GetData());
    }
}

TEST(GifAnim, a_hidden_container_holds_timer_100_on_the_current_frame) {
    GifSkin skin;
    WindowTree tree;
    auto* box = new CContainerUI;
    tree.Place(box, RECT{0, 0, 40, 40});
    auto* anim = new CGifAnimUI;
    ASSERT_TRUE(box->Add(anim));
    anim->SetBkImage(L"anim.gif");
    TickOnce(anim);
    // Hiding the container keeps IsPlaying true but removes the timer, holding frame 1. Showing it
    // again arms the timer once more.
    box->SetVisible(false);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(1, anim->GetCurrentFrame());
    EXPECT_FALSE(tree.manager.KillTimer(anim, CGifAnimUI::kAnimationTimerId));
    box->SetVisible(true);
    EXPECT_EQ(1, anim->GetCurrentFrame());
    EXPECT_TRUE(tree.manager.KillTimer(anim, CGifAnimUI::kAnimationTimerId)) << "shown again";

    // Loaded and played while hidden, its own flag shown too: the timer waits for the container.
    auto* late = new CGifAnimUI;
    box->SetVisible(false);
    ASSERT_TRUE(box->Add(late));
    late->SetBkImage(L"anim.gif");
    late->SetVisible(false);
    late->SetVisible(true);
    EXPECT_TRUE(late->IsPlaying());
    EXPECT_FALSE(tree.manager.KillTimer(late, CGifAnimUI::kAnimationTimerId));
    box->SetVisible(true);
    EXPECT_TRUE(tree.manager.KillTimer(late, CGifAnimUI::kAnimationTimerId));

    // Paused or stopped while hidden: showing the container starts nothing.
    box->SetVisible(false);
    // A pause made while the container is hidden must not be undone by showing the container.
    late->Pause();
    box->SetVisible(true);
    EXPECT_FALSE(late->IsPlaying());
    EXPECT_FALSE(tree.manager.KillTimer(late, CGifAnimUI::kAnimationTimerId));
}
