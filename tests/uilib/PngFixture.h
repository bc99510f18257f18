#pragma once
// Small PNG and APNG files built in memory for the image decoder and the animation tests: chunks with their
// CRCs, zlib-compressed scan lines (filter 0, optionally Adam7-interlaced) and the animation chunks.

#include <cstdint>
#include <string>
#include <vector>

namespace SkinUITest {

using Bytes = std::vector<uint8_t>;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
};

// One image as its raw samples: width x height pixels of bytesPerPixel bytes each (big-endian for 16-bit samples).
struct RawImage {
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;
    Bytes samples;
};

// An 8-bit RGBA raw image from pixels given row by row.
RawImage RgbaImage(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels);
// The zlib stream of the image's scan lines, each led by filter byte 0; Adam7 passes when interlaced.
Bytes CompressImage(const RawImage& image, bool interlaced = false);

// A PNG file under construction: the signature, then the chunks appended in call order.
class PngWriter {
public:
    PngWriter();

    // A chunk with its length and a correct CRC.
    PngWriter& Chunk(const char* type, const Bytes& data);
    PngWriter& Header(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colorType = 6, uint8_t interlace = 0);
    PngWriter& AnimationControl(uint32_t frames, uint32_t plays);
    PngWriter& FrameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                            uint16_t delayNumerator, uint16_t delayDenominator, uint8_t dispose, uint8_t blend);
    PngWriter& ImageData(const Bytes& compressed);
    PngWriter& FrameData(uint32_t sequence, const Bytes& compressed);
    PngWriter& End();

    Bytes bytes;
};

void AppendBigEndian32(Bytes& bytes, uint32_t value);

// The still RGBA PNG of pixels.
Bytes StillPng(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels);

} // namespace SkinUITest
