/*
 * Builds GIF89a files as byte strings for the animation tests. MakeGif writes the header, the
 * four-entry global palette and, for each frame, a graphic control block and an image descriptor.
 * EncodeRaster then adds the frame's LZW data, and a trailer byte closes the file.
 */
#include "tests/uilib/GifFixture.h"

namespace SkinUITest {

namespace {

// Writes the low 16 bits little-endian, as GIF stores all sizes and offsets.
void Put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// LZW data with 2-bit pixels: a clear code before every two pixels keeps every code 3 bits wide.
std::string EncodeRaster(const std::vector<BYTE>& pixels) {
    // Codes are 4 (clear) and 5 (end of information), which follow from a minimum code size of 2;
    // pixel values 0 to 3 are literal codes.
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(pixels[i]);
    }
    codes.push_back(5);
    std::string packed;
    unsigned buffer = 0;
    int bits = 0;
    for (int code : codes) {
        // Codes are packed least significant bit first; for example codes 4 and 0 fill bits 0 to 5
        // of the first byte.
        buffer |= static_cast<unsigned>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            packed += static_cast<char>(buffer & 0xFF);
            buffer >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        packed += static_cast<char>(buffer & 0xFF);
    // The leading byte is the minimum code size; each data sub-block is at most 255 bytes after
    // its length byte.
    std::string out(1, '\x02');
    for (size_t at = 0; at < packed.size(); at += 255) {
        const std::string block = packed.substr(at, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    return out;
}

} // namespace

std::string MakeGif(int width, int height, const std::vector<GifFrameSpec>& frames) {
    std::string out = "GIF89a";
    Put16(out, width);
    Put16(out, height);
    // Global colour table present with 2^(1+1) = 4 entries, which matches the 12-byte palette.
    out += '\xF1';
    out += std::string(2, '\0');
    out.append(reinterpret_cast<const char*>(kPalette), sizeof(kPalette));
    for (const GifFrameSpec& frame : frames) {
        out += "\x21\xF9\x04";
        // Disposal sits in bits 2 to 4 of the packed byte; the transparency flag stays clear.
        out += static_cast<char>(frame.disposal << 2);
        Put16(out, frame.delay);
        out += std::string(2, '\0');
        out += '\x2C';
        Put16(out, frame.x);
        Put16(out, frame.y);
        Put16(out, frame.width);
        Put16(out, frame.height);
        out += '\0';
        out += EncodeRaster(frame.pixels);
    }
    out += '\x3B';
    return out;
}

std::string ThreeFrameGif(int secondDisposal) {
    return MakeGif(4, 4,
                   {{0, 0, 4, 4, std::vector<BYTE>(16, 0), 5, 1},
                    {0, 0, 2, 2, std::vector<BYTE>(4, 1), 0, secondDisposal},
                    {3, 3, 1, 1, {2}, 12, 1}});
}

} // namespace SkinUITest
