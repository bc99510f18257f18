/*
 * Builds PNG and APNG files in memory for the decoder tests. RgbaImage packs pixels into raw
 * samples, CompressImage turns samples into one zlib stream of filter-0 scan lines, plain or in
 * the seven Adam7 passes, and PngWriter appends the signature and then each chunk with its
 * big-endian length and CRC. Chunks go out in call order and no order is checked, so a test can
 * build malformed files as readily as valid ones. StillPng chains header, one IDAT and IEND for
 * the common still image.
 */
#include "tests/uilib/PngFixture.h"

#include <zlib.h>

#include <cstring>

namespace SkinUITest {

namespace {

// Most significant byte first, as PNG stores every multi-byte number.
void AppendBigEndian16(Bytes& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

// Appends the filter-0 scan lines of the width x height block of image whose pixel (i, j) lies at
// (xStart + i * xStep, yStart + j * yStep).
void AppendScanlines(Bytes& raw, const RawImage& image, uint32_t xStart, uint32_t yStart, uint32_t xStep,
                     uint32_t yStep) {
    // Rows run yStart, yStart + yStep and so on; a pass whose yStart is at or past the height
    // writes nothing.
    for (uint32_t y = yStart; y < image.height; y += yStep) {
        // A pass with no columns, such as xStart 4 on a 3-wide image, has no scan lines at all, so
        // it returns before writing any filter byte.
        if (xStart >= image.width)
            return;
        // Filter type 0 leads each scan line, so the samples follow unchanged.
        raw.push_back(0);
        for (uint32_t x = xStart; x < image.width; x += xStep) {
            // Byte offset of pixel (x, y) in the row-major samples: with 4 bytes per pixel and
            // width 3, pixel (2, 1) starts at (1 * 3 + 2) * 4 = 20.
            const size_t at = (static_cast<size_t>(y) * image.width + x) * image.bytesPerPixel;
            raw.insert(raw.end(), image.samples.begin() + static_cast<long>(at),
                       image.samples.begin() + static_cast<long>(at + image.bytesPerPixel));
        }
    }
}

} // namespace

void AppendBigEndian32(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Four samples per given pixel, in the order r, g, b, a; pixels is expected to hold width * height
// entries row by row.
RawImage RgbaImage(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
    RawImage image{width, height, 4, {}};
    for (const Rgba& pixel : pixels)
        image.samples.insert(image.samples.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
    return image;
}

Bytes CompressImage(const RawImage& image, bool interlaced) {
    Bytes raw;
    if (!interlaced) {
        AppendScanlines(raw, image, 0, 0, 1, 1);
    } else {
        // Adam7 origins and steps: pass 1 takes every eighth pixel of every eighth row from (0,
        // 0), and the last takes every pixel of the odd rows from y = 1; each pass's lines follow
        // the previous pass's.
        static const uint32_t kXStart[7] = {0, 4, 0, 2, 0, 1, 0};
        static const uint32_t kYStart[7] = {0, 0, 4, 0, 2, 0, 1};
        static const uint32_t kXStep[7] = {8, 8, 4, 4, 2, 2, 1};
        static const uint32_t kYStep[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass)
            AppendScanlines(raw, image, kXStart[pass], kYStart[pass], kXStep[pass], kYStep[pass]);
    }
    // compressBound gives room for the worst case; on success size holds the real length and the
    // buffer is cut to it, while a failure returns an empty vector.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(size);
    if (compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return {};
    compressed.resize(size);
    return compressed;
}

// The eight-byte PNG signature opens every file, before any chunk.
PngWriter::PngWriter() : bytes{137, 80, 78, 71, 13, 10, 26, 10} {}

PngWriter& PngWriter::Chunk(const char* type, const Bytes& data) {
    AppendBigEndian32(bytes, static_cast<uint32_t>(data.size()));
    const size_t typeAt = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence it starts at typeAt.
    const uLong crc = crc32(0, bytes.data() + typeAt, static_cast<uInt>(4 + data.size()));
    AppendBigEndian32(bytes, static_cast<uint32_t>(crc));
    return *this;
}

PngWriter& PngWriter::Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace) {
    Bytes data;
    AppendBigEndian32(data, width);
    AppendBigEndian32(data, height);
    // Compression and filter method are always 0; the defaults give 8-bit RGBA, colour type 6,
    // without interlacing.
    data.insert(data.end(), {depth, colorType, 0, 0, interlace});
    return Chunk("IHDR", data);
}

PngWriter& PngWriter::AnimationControl(uint32_t frames, uint32_t plays) {
    Bytes data;
    AppendBigEndian32(data, frames);
    AppendBigEndian32(data, plays);
    return Chunk("acTL", data);
}

PngWriter& PngWriter::FrameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                                   uint16_t delayNumerator, uint16_t delayDenominator, uint8_t dispose, uint8_t blend) {
    Bytes data;
    // Sequence number, frame size and offset, each 32 bits, then the 16-bit delay fraction and the
    // one-byte dispose and blend operations.
    for (uint32_t value : {sequence, width, height, x, y})
        AppendBigEndian32(data, value);
    AppendBigEndian16(data, delayNumerator);
    AppendBigEndian16(data, delayDenominator);
    data.insert(data.end(), {dispose, blend});
    return Chunk("fcTL", data);
}

PngWriter& PngWriter::ImageData(const Bytes& compressed) {
    return Chunk("IDAT", compressed);
}

PngWriter& PngWriter::FrameData(uint32_t sequence, const Bytes& compressed) {
    Bytes data;
    // An fdAT chunk is the frame's compressed data led by its own sequence number.
    AppendBigEndian32(data, sequence);
    data.insert(data.end(), compressed.begin(), compressed.end());
    return Chunk("fdAT", data);
}

PngWriter& PngWriter::End() {
    // IEND carries no data, so its CRC covers only the four type bytes.
    return Chunk("IEND", {});
}

Bytes StillPng(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
    return PngWriter().Header(width, height).ImageData(CompressImage(RgbaImage(width, height, pixels))).End().bytes;
}

} // namespace SkinUITest
