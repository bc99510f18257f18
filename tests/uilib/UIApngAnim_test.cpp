/*
 * Tests the animated PNG control against small APNG files built in memory: each frame is composed
 * into a bitmap of the whole canvas with its delay and frame record, the play count decides
 * whether playback halts or loops, still PNGs and foreign or truncated bytes are handled, and the
 * button variant answers its interface names.
 */
#include "uilib/controls/UIApngAnim.h"

#include "tests/uilib/ControlFixture.h"
#include "tests/uilib/PngFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};

// Two pixels wide: frame 0 red, frame 1 paints green over pixel 1 (1/3 s), frame 2 disposes to the previous
// canvas (2.01 s); played the given number of times.
Bytes ThreeFrameApng(uint32_t plays) {
    auto line = [](uint32_t width, const std::vector<Rgba>& pixels) {
        return CompressImage(RgbaImage(width, 1, pixels));
    };
    // FrameControl arguments follow the APNG fcTL order: sequence, width, height, x and y offset,
    // delay numerator and denominator, dispose op and blend op; the fdAT chunks take the sequence
    // numbers in between. Frame 0 waits 1/10 s, frame 1 covers only pixel 1, and frame 2 covers
    // pixel 0 with dispose op 2.
    return PngWriter()
        .Header(2, 1)
        .AnimationControl(3, plays)
        .FrameControl(0, 2, 1, 0, 0, 1, 10, 0, 0)
        .ImageData(line(2, {kRed, kRed}))
        .FrameControl(1, 1, 1, 1, 0, 1, 3, 0, 0)
        .FrameData(2, line(1, {kGreen}))
        .FrameControl(3, 1, 1, 0, 0, 201, 100, 2, 0)
        .FrameData(4, line(1, {kGreen}))
        .End()
        .bytes;
}

// Pixel x of a frame's top-down 32-bit bitmap as 0xAARRGGBB.
DWORD BitmapPixel(const GifFrame* frame, int x) {
    DIBSECTION section = {};
    if (frame == nullptr || ::GetObjectW(frame->bitmap.get(), sizeof(section), &section) != sizeof(section))
        return 0xDEADBEEF;
    // Only row 0 is read, which is the whole image for these one-line canvases.
    return static_cast<const DWORD*>(section.dsBm.bmBits)[x];
}

bool Load(CApngAnimUI& anim, const Bytes& file) {
    return anim.LoadFromMemory(file.data(), static_cast<DWORD>(file.size()), 0);
}

} // namespace

TEST(ApngAnim, every_frame_becomes_a_whole_canvas_bitmap_with_its_delay_and_record) {
    WindowTree tree;
    auto* anim = new CApngAnimUI;
    tree.Place(anim, RECT{0, 0, 20, 20});
    ASSERT_TRUE(Load(*anim, ThreeFrameApng(0)));
    ASSERT_EQ(3, anim->GetFrameCount());
    EXPECT_EQ(2, anim->GetCanvasSize().cx);
    const struct {
        DWORD left, right;
        int delay;
    } expected[] = {{0xFFFF0000, 0xFFFF0000, 100}, {0xFFFF0000, 0xFF00FF00, 333}, {0xFF00FF00, 0xFF00FF00, 2009}};
    for (int i = 0; i < 3; ++i) {
        const auto* frame = static_cast<const ApngFrame*>(anim->GetFrame(i));
        EXPECT_EQ(expected[i].left, BitmapPixel(frame, 0)) << i;
        EXPECT_EQ(expected[i].right, BitmapPixel(frame, 1)) << i;
        EXPECT_EQ(expected[i].delay, frame->delay) << i;
        // The record keeps each frame's own region, 2 pixels wide for frame 0 and 1 pixel for the
        // others.
        EXPECT_EQ(static_cast<uint32_t>(i == 0 ? 2 : 1), frame->record.width) << i;
    }
}

TEST(ApngAnim, a_play_count_of_one_halts_on_frame_0_and_zero_loops) {
    // In APNG a play count of 0 means the animation loops without end.
    for (const uint32_t plays : {1u, 0u}) {
        SCOPED_TRACE(plays);
        WindowTree tree;
        auto* anim = new CApngAnimUI;
        tree.Place(anim, RECT{0, 0, 20, 20});
        ASSERT_TRUE(Load(*anim, ThreeFrameApng(plays)));
        anim->Play();
        for (int i = 0; i < 4; ++i)
            DeliverTimerTick(anim, CGifAnimUI::kAnimationTimerId);
        // Four ticks: frames 1, 2, then 0 again, then frame 1 unless the single pass has ended.
        EXPECT_EQ(plays == 1 ? 0 : 1, anim->GetCurrentFrame());
    }
}

TEST(ApngAnim, a_still_png_loads_without_frames_and_other_bytes_do_not_load) {
    CApngAnimUI anim;
    EXPECT_TRUE(Load(anim, StillPng(1, 1, {kRed})));
    EXPECT_EQ(0, anim.GetFrameCount());
    EXPECT_FALSE(Load(anim, Bytes{'G', 'I', 'F', '8', '9', 'a'}));
    Bytes broken = ThreeFrameApng(0);
    broken.resize(broken.size() / 2);
    // A file cut in half fails to load and leaves no frames behind.
    EXPECT_FALSE(Load(anim, broken));
    EXPECT_EQ(0, anim.GetFrameCount());
}

TEST(ApngButton, answers_gif_button_but_is_typed_apng_button) {
    CApngButtonUI button;
    EXPECT_STREQ(L"ApngButton", button.GetTypeName());
    EXPECT_EQ(&button, button.AsInterface(L"GifButton"));
    EXPECT_EQ(&button, button.AsInterface(L"ApngAnim"));
    // The button answers to GifButton and ApngAnim but not to its own type name.
    EXPECT_EQ(nullptr, button.AsInterface(L"ApngButton"));
    CApngAnimUI anim;
    EXPECT_STREQ(L"ApngAnim", anim.GetTypeName());
    EXPECT_EQ(&anim, anim.AsInterface(L"GifAnim"));
}
