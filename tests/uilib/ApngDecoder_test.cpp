// The PNG decoder with its animation chunks: still images decode as stb_image decodes them, animated files give
// their frames and frame directory, and broken files are refused without reading past their bytes.
#include "uilib/controls/ApngDecoder.h"
#include "uilib/core/ImageDecoder.h"
#include "uilib/core/UIRender.h"

#include "tests/uilib/PngFixture.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Deleters that return decoded buffers through the decoder's own free functions: FreeDecodedPixels
// for a still image, FreeDecodedFrames for an animation block.
struct DecodedPixels {
    void operator()(BYTE* pixels) const { FreeDecodedPixels(pixels); }
};
struct DecodedFrames {
    void operator()(BYTE* block) const { CRenderer::FreeDecodedFrames(block); }
};
using PixelsPtr = std::unique_ptr<BYTE, DecodedPixels>;
using FramesPtr = std::unique_ptr<BYTE, DecodedFrames>;

// What LoadApngFrames gave.
struct Animation {
    // Owns the whole block; records, when not null, points inside it.
    FramesPtr block;
    const ApngFrameRecord* records = nullptr;
    int width = -1;
    int height = -1;
    uint32_t frameCount = 0;
    uint32_t playCount = 0;
    bool defaultIsNotFrame = false;
};

// Runs LoadApngFrames and gathers everything it wrote. A null block means the file was refused,
// and the tests below then read the reason from stbi_failure_reason.
Animation LoadFrames(const Bytes& file) {
    Animation result;
    result.block.reset(CRenderer::LoadApngFrames(file.data(), file.size(), result.records, result.width, result.height,
                                                 result.frameCount, result.playCount, result.defaultIsNotFrame));
    return result;
}

// stb_image's own PNG path, which every image must match.
Bytes StbReference(const Bytes& file, int& width, int& height) {
    int channels = 0;
    // Asking for 4 channels makes stb_image convert every format, 16-bit ones included, to 8-bit
    // RGBA. A null result means stb_image refused the file, and an empty Bytes is returned.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (pixels == nullptr)
        return {};
    // Copied into a Bytes so that stb_image's buffer can be freed at once.
    Bytes copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return copy;
}

// depth and colorType are the IHDR fields, and bytesPerPixel counts the raw sample bytes of one
// pixel, for example 8 for 16-bit RGBA. palette and transparency, when not empty, become PLTE and
// tRNS chunks.
struct Format {
    const char* name;
    uint8_t depth;
    uint8_t colorType;
    uint32_t bytesPerPixel;
    bool interlaced;
    Bytes palette;
    Bytes transparency;
};

// Colour types 6, 2, 0, 4 and 3 are RGBA, RGB, grey, grey with alpha, and palette. A tRNS for RGB
// holds one 16-bit value per channel, and for grey a single 16-bit value, each making a colour
// key. For the palette it gives alpha 0 and 128 to the first two of its four entries, and the rest
// stay opaque.
const Format kFormats[] = {
    {"rgba8", 8, 6, 4, false, {}, {}},
    {"rgb8", 8, 2, 3, false, {}, {}},
    {"rgb8 colour key", 8, 2, 3, false, {}, {0, 5, 0, 42, 0, 79}},
    {"grey8 colour key", 8, 0, 1, false, {}, {0, 5}},
    {"grey alpha8", 8, 4, 2, false, {}, {}},
    {"palette with alpha", 8, 3, 1, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {0, 128}},
    {"rgba16", 16, 6, 8, false, {}, {}},
    {"rgb16 colour key", 16, 2, 6, false, {}, {5, 42, 79, 116, 153, 190}},
    {"rgb8 interlaced", 8, 2, 3, true, {}, {}},
    {"rgba16 interlaced", 16, 6, 8, true, {}, {}},
};

// Fills width × height × bytesPerPixel sample bytes with (i × 37 + seed × 11 + 5) & 0xFF, so
// different seeds give different images; seed 1 starts 16, 53, 90. Palette samples are cut to 0–3
// so that each index names one of the four PLTE entries.
RawImage Pattern(const Format& format, uint32_t width, uint32_t height, uint32_t seed) {
    RawImage image{width, height, format.bytesPerPixel, {}};
    const size_t count = static_cast<size_t>(width) * height * format.bytesPerPixel;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t sample = (static_cast<uint32_t>(i) * 37 + seed * 11 + 5) & 0xFF;
        image.samples.push_back(static_cast<uint8_t>(format.colorType == 3 ? sample % 4 : sample));
    }
    return image;
}

PngWriter StartFile(const Format& format, uint32_t width, uint32_t height) {
    PngWriter png;
    // Header takes width, height, bit depth, colour type and interlace method, where 1 is Adam7.
    png.Header(width, height, format.depth, format.colorType, format.interlaced ? 1 : 0);
    // PLTE is written before tRNS, the order PNG requires.
    if (!format.palette.empty())
        png.Chunk("PLTE", format.palette);
    if (!format.transparency.empty())
        png.Chunk("tRNS", format.transparency);
    return png;
}

Bytes StillOf(const Format& format, const RawImage& image) {
    // A single-image PNG of image, compressed with the format's interlacing.
    return StartFile(format, image.width, image.height).ImageData(CompressImage(image, format.interlaced)).End().bytes;
}

std::vector<Rgba> Solid(size_t count, Rgba colour) {
    return std::vector<Rgba>(count, colour);
}

// Image data for a width × height RGBA image of one colour.
Bytes Compressed(uint32_t width, uint32_t height, Rgba colour) {
    return CompressImage(RgbaImage(width, height, Solid(static_cast<size_t>(width) * height, colour)));
}

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
// Despite its name, kBlue is half transparent, with alpha 128.
const Rgba kBlue = {0, 0, 255, 128};

} // namespace

TEST(ApngDecoder, still_png_decodes_to_rgba) {
    const std::vector<Rgba> pixels = {{1, 2, 3, 255}, {10, 20, 30, 0}, {200, 100, 50, 128}, {0, 0, 0, 255}};
    // A 2×2 RGBA image whose second pixel is fully transparent yet keeps its colour 10, 20, 30.
    // Comparing all 16 bytes therefore shows the output is straight alpha, not premultiplied.
    const Bytes file = StillPng(2, 2, pixels);
    int width = 0;
    int height = 0;
    PixelsPtr decoded(DecodeImageRgba(file.data(), file.size(), width, height));
    ASSERT_TRUE(decoded) << stbi_failure_reason();
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(std::memcmp(decoded.get(), pixels.data(), 16), 0);
}

// Every format, still and as the frames of an animation, comes out as stb_image's 8-bit RGBA of the same image.
TEST(ApngDecoder, every_format_decodes_still_and_as_frames_like_stb_image) {
    // Three images per format, each with its own seed: canvas is the 9×9 default image, full is a
    // 9×9 frame and part is a 5×3 frame.
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const RawImage canvas = Pattern(format, 9, 9, 1);
        const RawImage full = Pattern(format, 9, 9, 2);
        const RawImage part = Pattern(format, 5, 3, 3);

        int width = 0;
        int height = 0;
        const Bytes stillFile = StillOf(format, canvas);
        // width and height are overwritten by each load; only the bytes are compared.
        const Bytes expectedDefault = StbReference(stillFile, width, height);
        ASSERT_FALSE(expectedDefault.empty()) << stbi_failure_reason();
        PixelsPtr still(DecodeImageRgba(stillFile.data(), stillFile.size(), width, height));
        ASSERT_TRUE(still) << stbi_failure_reason();
        EXPECT_EQ(std::memcmp(still.get(), expectedDefault.data(), expectedDefault.size()), 0);

        const Bytes expectedFull = StbReference(StillOf(format, full), width, height);
        const Bytes expectedPart = StbReference(StillOf(format, part), width, height);
        // acTL announces 2 frames. IDAT comes before the first fcTL, so the default image is not a
        // frame and both frames carry fdAT data. Frame 1 sits at (2, 4), and 2 + 5 and 4 + 3 both
        // fit inside 9.
        const Bytes animated = StartFile(format, 9, 9)
                                   .AnimationControl(2, 0)
                                   .ImageData(CompressImage(canvas, format.interlaced))
                                   .FrameControl(0, 9, 9, 0, 0, 1, 10, 0, 0)
                                   .FrameData(1, CompressImage(full, format.interlaced))
                                   .FrameControl(2, 5, 3, 2, 4, 1, 10, 0, 1)
                                   .FrameData(3, CompressImage(part, format.interlaced))
                                   .End()
                                   .bytes;
        const Animation animation = LoadFrames(animated);
        ASSERT_TRUE(animation.block) << stbi_failure_reason();
        ASSERT_EQ(animation.frameCount, 2u);
        EXPECT_TRUE(animation.defaultIsNotFrame);
        const BYTE* block = animation.block.get();
        // The 9×9 default image takes 9 × 9 × 4 = 324 bytes, so frame 0 follows at 324 and frame 1
        // at 324 + 324 = 648.
        EXPECT_EQ(std::memcmp(block, expectedDefault.data(), expectedDefault.size()), 0);
        EXPECT_EQ(std::memcmp(block + 324, expectedFull.data(), expectedFull.size()), 0);
        EXPECT_EQ(std::memcmp(block + 648, expectedPart.data(), expectedPart.size()), 0);

        // The still load of the animated file is its default image.
        PixelsPtr stillOfAnimated(DecodeImageRgba(animated.data(), animated.size(), width, height));
        ASSERT_TRUE(stillOfAnimated);
        EXPECT_EQ(std::memcmp(stillOfAnimated.get(), expectedDefault.data(), expectedDefault.size()), 0);
    }
}

TEST(ApngDecoder, png_without_animation_gives_the_default_image_and_no_directory) {
    const Bytes file = StillPng(2, 1, {kRed, kGreen});
    Animation animation;
    // Sentinels: for a file without acTL, frameCount and playCount are left as they were, while
    // records is set to null.
    animation.frameCount = 77;
    animation.playCount = 78;
    animation.block.reset(CRenderer::LoadApngFrames(file.data(), file.size(), animation.records, animation.width,
                                                    animation.height, animation.frameCount, animation.playCount,
                                                    animation.defaultIsNotFrame));
    ASSERT_TRUE(animation.block);
    EXPECT_EQ(animation.width, 2);
    EXPECT_EQ(animation.height, 1);
    EXPECT_EQ(animation.frameCount, 77u);
    EXPECT_EQ(animation.playCount, 78u);
    EXPECT_EQ(animation.records, nullptr);
    // The block holds only the default image: red, then green.
    EXPECT_EQ(std::memcmp(animation.block.get(), &kRed, 4), 0);
    EXPECT_EQ(std::memcmp(animation.block.get() + 4, &kGreen, 4), 0);
}

// The first fcTL before the IDAT chunks makes the default image frame 0: it has no pixels of its own.
TEST(ApngDecoder, default_image_as_frame_zero_lays_out_block_and_directory) {
    // The fcTL before IDAT makes the 4×3 red image frame 0, with delay 1/0, dispose PREVIOUS and
    // blend OVER. Frame 1 is 2×2 green at (1, 1), and frame 2 is 1×1 half-transparent blue at (3,
    // 2).
    const Bytes file = PngWriter()
                           .Header(4, 3)
                           .AnimationControl(3, 2)
                           .FrameControl(0, 4, 3, 0, 0, 1, 0, 2, 1)
                           .ImageData(Compressed(4, 3, kRed))
                           .FrameControl(1, 2, 2, 1, 1, 1, 3, 0, 1)
                           .FrameData(2, Compressed(2, 2, kGreen))
                           .FrameControl(3, 1, 1, 3, 2, 201, 100, 2, 0)
                           .FrameData(4, Compressed(1, 1, kBlue))
                           .End()
                           .bytes;
    const Animation animation = LoadFrames(file);
    ASSERT_TRUE(animation.block) << stbi_failure_reason();
    EXPECT_EQ(animation.width, 4);
    EXPECT_EQ(animation.height, 3);
    EXPECT_EQ(animation.frameCount, 3u);
    EXPECT_EQ(animation.playCount, 2u);
    EXPECT_FALSE(animation.defaultIsNotFrame);

    const BYTE* block = animation.block.get();
    // The default image, shared with frame 0, takes 4 × 3 × 4 = 48 bytes. Frame 1 takes bytes 48
    // to 63, so block + 60 is its last pixel, and frame 2 takes 64 to 67.
    EXPECT_EQ(std::memcmp(block, &kRed, 4), 0);
    EXPECT_EQ(std::memcmp(block + 48, &kGreen, 4), 0);
    EXPECT_EQ(std::memcmp(block + 60, &kGreen, 4), 0);
    EXPECT_EQ(std::memcmp(block + 64, &kBlue, 4), 0);
    // The directory header starts right after the pixels, at 68, and its magic reads as the bytes
    // APNG. The records begin 16 bytes later, at 84.
    ApngDirectoryHeader header;
    std::memcpy(&header, block + 68, sizeof(header));
    EXPECT_EQ(header.magic, kApngDirectoryMagic);
    EXPECT_EQ(std::memcmp(block + 68, "APNG", 4), 0);
    EXPECT_EQ(header.frameCount, 3u);
    EXPECT_EQ(header.defaultImageIsFrame, 1u);
    EXPECT_EQ(header.playCount, 2u);
    ASSERT_EQ(reinterpret_cast<const BYTE*>(animation.records), block + 84);

    struct Expected {
        uint32_t width, height, x, y;
        uint16_t numerator, denominator;
        uint8_t dispose, blend;
    };
    // Frame 0 asked for PREVIOUS and carries BACKGROUND.
    const Expected expected[] = {{4, 3, 0, 0, 1, 0, 1, 1}, {2, 2, 1, 1, 1, 3, 0, 1}, {1, 1, 3, 2, 201, 100, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ApngFrameRecord& record = animation.records[i];
        EXPECT_EQ(record.width, expected[i].width);
        EXPECT_EQ(record.height, expected[i].height);
        EXPECT_EQ(record.x, expected[i].x);
        EXPECT_EQ(record.y, expected[i].y);
        EXPECT_EQ(record.delayNumerator, expected[i].numerator);
        EXPECT_EQ(record.delayDenominator, expected[i].denominator);
        EXPECT_EQ(record.disposeOp, expected[i].dispose);
        EXPECT_EQ(record.blendOp, expected[i].blend);
        EXPECT_EQ(record.reserved[0] | record.reserved[1], 0);
    }
}

TEST(ApngDecoder, image_data_before_first_frame_keeps_default_image_out_of_animation) {
    // IDAT comes before the first fcTL, so the red default image stays out of the animation and
    // both frames bring their own pixels.
    const Bytes file = PngWriter()
                           .Header(2, 2)
                           .AnimationControl(2, 0)
                           .ImageData(Compressed(2, 2, kRed))
                           .FrameControl(0, 2, 2, 0, 0, 1, 10, 0, 0)
                           .FrameData(1, Compressed(2, 2, kGreen))
                           .FrameControl(2, 1, 1, 1, 0, 1, 10, 0, 0)
                           .FrameData(3, Compressed(1, 1, kBlue))
                           .End()
                           .bytes;
    const Animation animation = LoadFrames(file);
    ASSERT_TRUE(animation.block) << stbi_failure_reason();
    EXPECT_TRUE(animation.defaultIsNotFrame);
    // The 2×2 default image fills bytes 0 to 15, frame 0 (green) 16 to 31, frame 1 (blue) 32 to
    // 35, and the 16-byte directory header 36 to 51, so the records start at 52.
    EXPECT_EQ(std::memcmp(animation.block.get() + 16, &kGreen, 4), 0);
    EXPECT_EQ(std::memcmp(animation.block.get() + 32, &kBlue, 4), 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(animation.records), animation.block.get() + 36 + 16);
}

// A frame 0 announced after the IDAT chunks without frame data of its own is the default image when it covers
// the canvas; chunk CRCs are not compared.
TEST(ApngDecoder, accepts_canvas_sized_frame_zero_without_data_and_wrong_crcs) {
    // acTL announces one frame, and its only fcTL, after IDAT, is 2×2 at (0, 0) with no fdAT.
    Bytes file = PngWriter()
                     .Header(2, 2)
                     .AnimationControl(1, 0)
                     .ImageData(Compressed(2, 2, kRed))
                     .FrameControl(0, 2, 2, 0, 0, 1, 10, 0, 0)
                     .End()
                     .bytes;
    // The CRCs of IHDR and IEND.
    file[8 + 8 + 13] ^= 0xFF;
    // Above, 8 + 8 + 13 skips the signature and IHDR's length, type and 13 data bytes to reach the
    // first byte of its CRC. Here, the file's last byte is part of IEND's CRC.
    file.back() ^= 0xFF;
    const Animation animation = LoadFrames(file);
    ASSERT_TRUE(animation.block) << stbi_failure_reason();
    EXPECT_EQ(animation.frameCount, 1u);
    // The frame took the default image's place, so frame 0 has no pixels of its own.
    EXPECT_FALSE(animation.defaultIsNotFrame);
}

TEST(ApngDecoder, broken_files_are_refused_with_their_reason) {
    const Bytes canvas = Compressed(2, 2, kRed);
    const Bytes pixel = Compressed(1, 1, kGreen);
    // Data that inflates to far more than the image it belongs to: inflating stops at the image's own size.
    const Bytes oversized = Compressed(64, 64, kBlue);
    using Build = std::function<void(PngWriter&)>;
    struct Case {
        const char* reason;
        Build build;
    };
    // Every row starts with a 2×2 IHDR and ends with IEND, and the reason must match
    // stbi_failure_reason exactly. For an fcTL before IDAT, offsets are checked before sizes: a
    // 1×2 frame at x 1 is reported for its x offset. Those default-image rows have no IDAT at all,
    // yet they fail on the fcTL rather than as "no IDAT".
    const Case cases[] = {
        {"invalid sequence number",
         [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(1, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas); }},
        {"invalid sequence number",
         [&](PngWriter& p) {
             // fcTL 0 and IDAT are fine, but the second fcTL is 1, so its fdAT must be 2, and 3 is
             // refused.
             p.AnimationControl(2, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas);
             p.FrameControl(1, 1, 1, 0, 0, 1, 1, 0, 0).FrameData(3, pixel);
         }},
        {"missing fcTL", [&](PngWriter& p) { p.AnimationControl(1, 0).ImageData(canvas).FrameData(0, pixel); }},
        {"invalid sequence number for IDAT",
         [&](PngWriter& p) {
             // The frame after IDAT is fine; the IDAT that follows its fdAT is refused with this
             // reason.
             p.AnimationControl(1, 0).ImageData(canvas).FrameControl(0, 1, 1, 0, 0, 1, 1, 0, 0).FrameData(1, pixel);
             p.ImageData(canvas);
         }},
        {"too many frames",
         [&](PngWriter& p) {
             // acTL announces 2 frames, but three fcTL follow, and the third is the one refused.
             p.AnimationControl(2, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas);
             p.FrameControl(1, 1, 1, 0, 0, 1, 1, 0, 0).FrameData(2, pixel);
             p.FrameControl(3, 1, 1, 0, 0, 1, 1, 0, 0).FrameData(4, pixel);
         }},
        {"missing fcTL chunks",
         [&](PngWriter& p) { p.AnimationControl(2, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas); }},
        {"missing fcTL chunks", [&](PngWriter& p) { p.AnimationControl(0xFFFFFFFF, 0).ImageData(canvas); }},
        {"fcTL out of image bounds",
         [&](PngWriter& p) { p.AnimationControl(2, 0).ImageData(canvas).FrameControl(0, 2, 2, 1, 0, 1, 1, 0, 0); }},
        {"fcTL out of image bounds",
         [&](PngWriter& p) {
             // x 0xFFFFFFFF plus width 2 wraps to 1 in 32 bits, yet the frame is still refused as
             // out of bounds, just as the x 1 row is, where 1 + 2 passes 2.
             p.AnimationControl(2, 0).ImageData(canvas).FrameControl(0, 2, 1, 0xFFFFFFFF, 0, 1, 1, 0, 0);
         }},
        {"acTL after IDAT", [&](PngWriter& p) { p.ImageData(canvas).AnimationControl(1, 0); }},
        {"acTL with 0 frames", [&](PngWriter& p) { p.AnimationControl(0, 0).ImageData(canvas); }},
        {"multiple acTL", [&](PngWriter& p) { p.AnimationControl(1, 0).AnimationControl(1, 0).ImageData(canvas); }},
        {"fcTL before acTL", [&](PngWriter& p) { p.FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas); }},
        {"zero width in fcTL",
         [&](PngWriter& p) { p.AnimationControl(1, 0).ImageData(canvas).FrameControl(0, 0, 1, 0, 0, 1, 1, 0, 0); }},
        {"zero height in fcTL",
         [&](PngWriter& p) { p.AnimationControl(1, 0).ImageData(canvas).FrameControl(0, 1, 0, 0, 0, 1, 1, 0, 0); }},
        {"invalid x_offset in fcTL for default image",
         [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(0, 1, 2, 1, 0, 1, 1, 0, 0); }},
        {"invalid y_offset in fcTL for default image",
         [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(0, 2, 1, 0, 1, 1, 1, 0, 0); }},
        {"invalid width in fcTL for default image",
         [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(0, 1, 2, 0, 0, 1, 1, 0, 0); }},
        {"invalid height in fcTL for default image",
         [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(0, 2, 1, 0, 0, 1, 1, 0, 0); }},
        {"missing fdAT",
         [&](PngWriter& p) {
             // Two frames are announced, but the second fcTL is never followed by an fdAT before
             // IEND.
             p.AnimationControl(2, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas);
             p.FrameControl(1, 1, 1, 0, 0, 1, 1, 0, 0);
         }},
        {"missing fdAT",
         [&](PngWriter& p) { p.AnimationControl(1, 0).ImageData(canvas).FrameControl(0, 1, 1, 1, 1, 1, 1, 0, 0); }},
        {"fdAT for default image",
         [&](PngWriter& p) {
             // When frame 0 is the default image its pixels are the IDAT ones, so an fdAT for it
             // is refused.
             p.AnimationControl(1, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas).FrameData(1, pixel);
         }},
        {"ABCD PNG chunk not known", [&](PngWriter& p) { p.Chunk("ABCD", {}).ImageData(canvas); }},
        {"no IDAT", [&](PngWriter& p) { p.AnimationControl(1, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0); }},
        {"output buffer limit", [&](PngWriter& p) { p.ImageData(oversized); }},
        {"output buffer limit",
         [&](PngWriter& p) {
             // The default image is fine; the 64×64 data given to a 1×1 frame is what hits the
             // limit.
             p.AnimationControl(2, 0).FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0).ImageData(canvas);
             p.FrameControl(1, 1, 1, 0, 0, 1, 1, 0, 0).FrameData(2, oversized);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.reason);
        PngWriter png;
        png.Header(2, 2);
        row.build(png);
        png.End();
        const Animation animation = LoadFrames(png.bytes);
        EXPECT_FALSE(animation.block);
        EXPECT_STREQ(stbi_failure_reason(), row.reason);
        int width = 0;
        int height = 0;
        // The same rules hold for a still load.
        PixelsPtr still(DecodeImageRgba(png.bytes.data(), png.bytes.size(), width, height));
        EXPECT_FALSE(still);
    }

    // acTL ahead of IHDR already fails on the first chunk.
    const Bytes acTlBeforeHeader = PngWriter().AnimationControl(1, 0).Header(2, 2).ImageData(canvas).End().bytes;
    EXPECT_FALSE(LoadFrames(acTlBeforeHeader).block);
    EXPECT_STREQ(stbi_failure_reason(), "first not IHDR");
}

// Lengths that run past the end of the bytes are refused before anything is allocated for them.
TEST(ApngDecoder, chunk_lengths_past_the_end_are_refused) {
    const Bytes canvas = Compressed(2, 2, kRed);
    // 0x7FFFFFF0 fits a signed 32-bit int and 0xFFFFFFF0 does not, while the third length
    // overshoots the bytes by just 100.
    for (uint32_t claimed : {0x7FFFFFF0u, 0xFFFFFFF0u, static_cast<uint32_t>(canvas.size() + 100)}) {
        SCOPED_TRACE(claimed);
        Bytes idat = PngWriter().Header(2, 2).ImageData(canvas).End().bytes;
        // The 8 signature bytes plus IHDR's 12 + 13 put the IDAT length field at 33.
        const size_t at = 8 + 25;
        idat[at] = static_cast<uint8_t>(claimed >> 24);
        idat[at + 1] = static_cast<uint8_t>(claimed >> 16);
        idat[at + 2] = static_cast<uint8_t>(claimed >> 8);
        idat[at + 3] = static_cast<uint8_t>(claimed);
        EXPECT_FALSE(LoadFrames(idat).block);

        Bytes fdat = PngWriter()
                         .Header(2, 2)
                         .AnimationControl(1, 0)
                         .ImageData(canvas)
                         .FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0)
                         .FrameData(1, canvas)
                         .End()
                         .bytes;
        // Counting back from the end: IEND's 12 bytes, then the fdAT chunk's length, type and CRC
        // (12), its sequence number (4) and its data. That lands on its length field, and the
        // memcmp confirms the type sits 4 bytes after it.
        const size_t fdatAt = fdat.size() - 12 - (12 + 4 + canvas.size());
        ASSERT_EQ(std::memcmp(fdat.data() + fdatAt + 4, "fdAT", 4), 0);
        for (int k = 0; k < 4; ++k)
            fdat[fdatAt + k] = static_cast<uint8_t>(claimed >> (24 - 8 * k));
        EXPECT_FALSE(LoadFrames(fdat).block);
    }
    // An fdAT too short for its sequence number, and frame data that is not zlib.
    const Bytes shortFdat = PngWriter()
                                .Header(2, 2)
                                .AnimationControl(1, 0)
                                .ImageData(canvas)
                                .FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0)
                                .Chunk("fdAT", {0, 0})
                                .End()
                                .bytes;
    // Two data bytes cannot hold the 4-byte sequence number.
    EXPECT_FALSE(LoadFrames(shortFdat).block);
    const Bytes notZlib = PngWriter()
                              .Header(2, 2)
                              .AnimationControl(1, 0)
                              .ImageData(canvas)
                              .FrameControl(0, 2, 2, 0, 0, 1, 1, 0, 0)
                              .FrameData(1, {1, 2, 3, 4, 5})
                              .End()
                              .bytes;
    // Five bytes that are not a zlib stream are given as frame data.
    EXPECT_FALSE(LoadFrames(notZlib).block);
}

// Every truncation and every single damaged byte of a valid animation either fails or gives a block whose
// directory only points at pixels inside it.
TEST(ApngDecoder, truncated_or_damaged_animation_never_reads_past_its_data) {
    // A 3×2 canvas whose default image is frame 0, plus two frames with fdAT, all inside the
    // canvas.
    const Bytes file = PngWriter()
                           .Header(3, 2)
                           .AnimationControl(3, 0)
                           .FrameControl(0, 3, 2, 0, 0, 1, 10, 2, 1)
                           .ImageData(Compressed(3, 2, kRed))
                           .FrameControl(1, 2, 1, 1, 1, 1, 10, 1, 1)
                           .FrameData(2, Compressed(2, 1, kGreen))
                           .FrameControl(3, 1, 2, 2, 0, 1, 10, 0, 0)
                           .FrameData(4, Compressed(1, 2, kBlue))
                           .End()
                           .bytes;
    // The undamaged file must load, so each failure below comes from the cut or from the damaged
    // byte.
    ASSERT_TRUE(LoadFrames(file).block);
    // The CRC of IEND is never read, so only shorter prefixes must fail.
    for (size_t length = 0; length + 4 < file.size(); ++length) {
        // A copy of exactly that many bytes, so that reading past it is caught by the heap checks.
        const Bytes prefix(file.begin(), file.begin() + static_cast<long>(length));
        EXPECT_FALSE(LoadFrames(prefix).block) << length;
    }
    // Every byte from 8 on, past the signature, is set in turn to 0, to 0xFF and to its value plus
    // one (0xFF wraps to 0).
    for (size_t at = 8; at < file.size(); ++at) {
        for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(file[at] + 1)}) {
            Bytes damaged = file;
            damaged[at] = value;
            const Animation animation = LoadFrames(damaged);
            if (!animation.block)
                continue;
            SCOPED_TRACE(at);
            // These are the pixel bytes the directory must follow: the canvas, then each frame
            // that has pixels of its own, which is every frame except frame 0 when it is the
            // default image. For the undamaged file that is 24 + 8 + 8 = 40.
            uint64_t pixelBytes = static_cast<uint64_t>(animation.width) * animation.height * 4;
            for (uint32_t i = 0; i < animation.frameCount; ++i) {
                const ApngFrameRecord& record = animation.records[i];
                // The sums are done in 64 bits, so a damaged x or width cannot wrap past the
                // check.
                EXPECT_LE(static_cast<uint64_t>(record.x) + record.width, static_cast<uint64_t>(animation.width));
                EXPECT_LE(static_cast<uint64_t>(record.y) + record.height, static_cast<uint64_t>(animation.height));
                if (i > 0 || animation.defaultIsNotFrame)
                    pixelBytes += static_cast<uint64_t>(record.width) * record.height * 4;
            }
            // records is null for a still result, which has no directory to check.
            if (animation.records != nullptr) {
                const auto directory =
                    static_cast<uint64_t>(reinterpret_cast<const BYTE*>(animation.records) - animation.block.get());
                // The 16-byte directory header sits between the pixels and the records, so the
                // records can start no earlier than the pixel bytes plus 16.
                EXPECT_LE(pixelBytes + 16, directory);
            }
        }
    }
}
