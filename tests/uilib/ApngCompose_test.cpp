// Composing animated-PNG frames onto the canvas: blend and dispose operations, frame 0's special rules, delays.
#include "uilib/controls/ApngCompose.h"
#include "uilib/core/UIRender.h"

#include "tests/uilib/PngFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Straight (not premultiplied) RGBA colours: kHalfBlue has alpha 128, so OVER mixes it with what
// lies under it, and kClear is fully transparent.
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kHalfBlue = {0, 0, 255, 128};
const Rgba kClear = {0, 0, 0, 0};

// Everything the sink was handed, one entry per frame in the order of the calls.
struct Composed {
    std::vector<std::vector<Rgba>> canvases;
    std::vector<ApngFrameRecord> records;
    std::vector<int> delays;
};

// Builds a sink that records each frame into out, which must outlive the sink because it is
// captured by reference. It checks that indexes arrive as 0, 1, 2 and so on, and copies pixelCount
// pixels of 4 bytes each from the canvas. It returns true so composition goes on; a sink that
// returns false stops it, as the last test shows.
ApngFrameSink Collect(Composed& out, int pixelCount) {
    return [&out, pixelCount](int index, const ApngFrameRecord& record, int delayMs, const BYTE* canvas) {
        EXPECT_EQ(index, static_cast<int>(out.canvases.size()));
        std::vector<Rgba> copy(static_cast<size_t>(pixelCount));
        std::memcpy(copy.data(), canvas, copy.size() * 4);
        out.canvases.push_back(copy);
        out.records.push_back(record);
        out.delays.push_back(delayMs);
        return true;
    };
}

// A frame record with a delay of 1/10 s, which ApngDelayMilliseconds turns into 100 ms.
// Value-initialising it first leaves every other field, the reserved bytes included, at zero.
ApngFrameRecord Record(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t dispose, uint8_t blend) {
    ApngFrameRecord record = {};
    record.width = width;
    record.height = height;
    record.x = x;
    record.y = y;
    record.delayNumerator = 1;
    record.delayDenominator = 10;
    record.disposeOp = dispose;
    record.blendOp = blend;
    return record;
}

} // namespace

// Each row blends one source pixel over one canvas pixel. In the half-over-half row the result
// alpha is 128 + 128 × 127 / 255 ≈ 191, and the colour channels are divided back out of that alpha
// rather than kept premultiplied.
TEST(ApngCompose, blend_over_mixes_straight_alpha) {
    struct Case {
        const char* name;
        Rgba source;
        Rgba target;
        Rgba expected;
    };
    const Case cases[] = {
        // Red keeps the red channel, blue the blue channel.
        {"half red over opaque blue", {255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
        {"transparent source leaves the canvas", {9, 9, 9, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"opaque source replaces", {9, 8, 7, 255}, {1, 2, 3, 4}, {9, 8, 7, 255}},
        {"empty canvas takes the source", {9, 8, 7, 100}, {1, 2, 3, 0}, {9, 8, 7, 100}},
        {"half over half", {200, 0, 0, 128}, {0, 0, 200, 128}, {133, 0, 66, 191}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A 2×1 canvas whose second pixel is green, while the rectangle {x 0, y 0, width 1, height
        // 1} covers only the first. canvas[1] staying green therefore shows that the blend writes
        // nothing outside the rectangle.
        Rgba canvas[2] = {row.target, kGreen};
        ApngBlendOver(reinterpret_cast<BYTE*>(canvas), 2, 1, {0, 0, 1, 1}, reinterpret_cast<const BYTE*>(&row.source));
        EXPECT_TRUE(canvas[0] == row.expected)
            << int(canvas[0].r) << "," << int(canvas[0].g) << "," << int(canvas[0].b) << "," << int(canvas[0].a);
        EXPECT_TRUE(canvas[1] == kGreen);
    }
}

TEST(ApngCompose, source_and_clear_touch_only_the_frame_rectangle) {
    std::vector<Rgba> canvas(3 * 3, kRed);
    const Rgba frame[2] = {kClear, kHalfBlue};
    // The rectangle is {x, y, width, height}, so {1, 1, 2, 1} on a 3×3 canvas covers indexes 4 and
    // 5 only. SOURCE copies the frame's pixels as they are, so the transparent first pixel
    // replaces the red instead of leaving it.
    ApngBlendSource(reinterpret_cast<BYTE*>(canvas.data()), 3, 3, {1, 1, 2, 1}, reinterpret_cast<const BYTE*>(frame));
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(canvas[i] == (i == 4 ? kClear : i == 5 ? kHalfBlue : kRed)) << i;
    // {0, 2, 1, 1} covers index 6 alone; index 7 beside it must stay red.
    ApngClearRect(reinterpret_cast<BYTE*>(canvas.data()), 3, 3, {0, 2, 1, 1});
    EXPECT_TRUE(canvas[6] == kClear);
    EXPECT_TRUE(canvas[7] == kRed);
}

TEST(ApngCompose, delays_in_milliseconds) {
    struct Case {
        uint16_t numerator;
        uint16_t denominator;
        int expected;
    };
    // The delay in seconds is numerator/denominator, converted to milliseconds and truncated, so
    // 1/3 gives 333. A denominator of 0 counts as 100, so 1/0 gives 10 ms. 65535/1 gives 65 535
    // 000, which still fits an int.
    const Case cases[] = {{1, 0, 10}, {1, 3, 333}, {201, 100, 2009}, {0, 7, 0}, {65535, 1, 65535000}, {3, 1000, 3}};
    for (const Case& row : cases)
        EXPECT_EQ(ApngDelayMilliseconds(row.numerator, row.denominator), row.expected)
            << row.numerator << "/" << row.denominator;
}

// A decoded animation composed frame by frame: NONE keeps, PREVIOUS goes back, BACKGROUND clears its rectangle.
TEST(ApngCompose, decoded_animation_composes_by_dispose_and_blend_ops) {
    // One-row image of the given width, compressed as image data.
    auto compressed = [](uint32_t width, const std::vector<Rgba>& pixels) {
        return CompressImage(RgbaImage(width, 1, pixels));
    };
    // FrameControl takes the sequence number, width, height, x, y, delay numerator, delay
    // denominator, dispose op and blend op. Dispose 0, 1 and 2 are NONE, BACKGROUND and PREVIOUS;
    // blend 0 and 1 are SOURCE and OVER. Sequence numbers run 0 to 6 across fcTL and fdAT. The
    // first fcTL comes before IDAT, so the red default image is frame 0.
    const Bytes file = PngWriter()
                           .Header(3, 1)
                           .AnimationControl(4, 1)
                           .FrameControl(0, 3, 1, 0, 0, 1, 0, 0, 1)
                           .ImageData(compressed(3, {kRed, kRed, kRed}))
                           .FrameControl(1, 1, 1, 1, 0, 1, 3, 2, 0)
                           .FrameData(2, compressed(1, {kGreen}))
                           .FrameControl(3, 1, 1, 0, 0, 201, 100, 1, 1)
                           .FrameData(4, compressed(1, {kHalfBlue}))
                           .FrameControl(5, 2, 1, 1, 0, 1, 10, 0, 1)
                           .FrameData(6, compressed(2, {kClear, kGreen}))
                           .End()
                           .bytes;
    const ApngFrameRecord* records = nullptr;
    int width = 0;
    int height = 0;
    uint32_t frameCount = 0;
    uint32_t playCount = 0;
    bool defaultIsNotFrame = true;
    // The block owns the pixels and also the records that records points into, so it is freed with
    // FreeDecodedFrames only after composing ends.
    std::unique_ptr<BYTE, void (*)(BYTE*)> block(CRenderer::LoadApngFrames(file.data(), file.size(), records, width,
                                                                           height, frameCount, playCount,
                                                                           defaultIsNotFrame),
                                                 [](BYTE* p) { CRenderer::FreeDecodedFrames(p); });
    ASSERT_TRUE(block);
    ASSERT_FALSE(defaultIsNotFrame);

    Composed out;
    ASSERT_TRUE(ComposeApngFrames(block.get(), width, height, records, frameCount, defaultIsNotFrame, Collect(out, 3)));
    // Half blue over red gives red 255 × 127 / 255 = 127 and blue 255 × 128 / 255 = 128, while
    // alpha stays 255.
    const Rgba mixed = {127, 0, 128, 255};
    const std::vector<std::vector<Rgba>> expected = {
        {kRed, kRed, kRed},
        {kRed, kGreen, kRed},
        // PREVIOUS put the red back before this frame was drawn.
        {mixed, kRed, kRed},
        // BACKGROUND cleared only pixel 0; a transparent OVER pixel leaves the red one.
        {kClear, kRed, kGreen},
    };
    ASSERT_EQ(out.canvases.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t p = 0; p < 3; ++p)
            EXPECT_TRUE(out.canvases[i][p] == expected[i][p]) << "frame " << i << " pixel " << p;
    }
    // These are 1/0, 1/3, 201/100 and 1/10 as ApngDelayMilliseconds converts them.
    EXPECT_EQ(out.delays, (std::vector<int>{10, 333, 2009, 100}));
    // Frame 0 asked for OVER and is handed on as SOURCE.
    EXPECT_EQ(out.records[0].blendOp, kApngBlendSource);
}

// Frame 0 is drawn as SOURCE, and a PREVIOUS on it clears its rectangle as BACKGROUND does; frame pixels follow
// the default image when it is not a frame.
TEST(ApngCompose, frame_zero_is_source_and_never_restores) {
    // Default image (2 pixels), frame 0 (1 pixel, half-transparent), frame 1 (1 pixel).
    const Rgba block[4] = {kRed, kRed, kHalfBlue, kGreen};
    const ApngFrameRecord records[2] = {Record(1, 1, 0, 0, kApngDisposePrevious, kApngBlendOver),
                                        Record(1, 1, 1, 0, kApngDisposeNone, kApngBlendSource)};
    Composed out;
    // Passing true for defaultIsNotFrame makes frame 0 read its pixel from after the two default
    // pixels rather than from the default image.
    ASSERT_TRUE(ComposeApngFrames(reinterpret_cast<const BYTE*>(block), 2, 1, records, 2, true, Collect(out, 2)));
    ASSERT_EQ(out.canvases.size(), 2u);
    // SOURCE puts the half-transparent blue down as it is, without mixing it with whatever the
    // canvas held.
    EXPECT_TRUE(out.canvases[0][0] == kHalfBlue);
    // Frame 0's PREVIOUS acted as BACKGROUND, so its pixel is transparent again before frame 1
    // draws at x 1.
    EXPECT_TRUE(out.canvases[1][0] == kClear);
    EXPECT_TRUE(out.canvases[1][1] == kGreen);
    EXPECT_EQ(out.records[0].disposeOp, kApngDisposeBackground);
    EXPECT_EQ(out.records[0].blendOp, kApngBlendSource);
}

TEST(ApngCompose, refused_frame_or_record_outside_the_canvas_stops) {
    const Rgba block[2] = {kRed, kGreen};
    const ApngFrameRecord inside[2] = {Record(2, 1, 0, 0, 0, 0), Record(2, 1, 0, 0, 0, 0)};
    int seen = 0;
    // The sink returns false on its first call (1 < 1 fails), so composition stops at once and
    // reports failure.
    EXPECT_FALSE(ComposeApngFrames(reinterpret_cast<const BYTE*>(block), 2, 1, inside, 2, false,
                                   [&](int, const ApngFrameRecord&, int, const BYTE*) { return ++seen < 1; }));
    EXPECT_EQ(seen, 1);
    // x 0xFFFFFFFF plus width 1 wraps to 0 in 32 bits. The record is still refused as outside the
    // 2-wide canvas, and before the sink is ever called.
    const ApngFrameRecord outside[1] = {Record(1, 1, 0xFFFFFFFF, 0, 0, 0)};
    seen = 0;
    EXPECT_FALSE(ComposeApngFrames(reinterpret_cast<const BYTE*>(block), 2, 1, outside, 1, false,
                                   [&](int, const ApngFrameRecord&, int, const BYTE*) { return ++seen > 0; }));
    EXPECT_EQ(seen, 0);
}
