#pragma once
// The layout of the block that the animated-PNG front-end (CRenderer::LoadApngFrames) returns: the default image,
// then the pixels of every frame that has its own at the frame's own size, then a frame directory.
//
// Block: W x H x 4 bytes of the default image (R, G, B, A, straight alpha, rows from the top); for each frame with
// pixels of its own, in frame order, w x h x 4 bytes; then, only when the file is animated, padding to a multiple of
// 4, an ApngDirectoryHeader and one ApngFrameRecord per frame. All numbers are little-endian.

#include <cstdint>

namespace SkinUI {

// The bytes "APNG" read as a little-endian number: marks a valid directory.
constexpr uint32_t kApngDirectoryMagic = 0x474E5041;

// Dispose and blend operations of a frame, as the file gives them.
constexpr uint8_t kApngDisposeNone = 0;
constexpr uint8_t kApngDisposeBackground = 1;
constexpr uint8_t kApngDisposePrevious = 2;
constexpr uint8_t kApngBlendSource = 0;
constexpr uint8_t kApngBlendOver = 1;

struct ApngDirectoryHeader {
    uint32_t magic;
    uint32_t frameCount;
    // 1 when frame 0 has no pixels of its own: the default image is frame 0.
    uint32_t defaultImageIsFrame;
    // How many times the animation plays; 0 without end.
    uint32_t playCount;
};
static_assert(sizeof(ApngDirectoryHeader) == 16, "the directory header is 16 bytes");

// One frame: its rectangle on the canvas, its delay as a fraction of a second and what happens around it.
struct ApngFrameRecord {
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
    uint16_t delayNumerator;
    uint16_t delayDenominator;
    // Frame 0 never carries kApngDisposePrevious: there is no earlier canvas to go back to.
    uint8_t disposeOp;
    uint8_t blendOp;
    uint8_t reserved[2];
};
static_assert(sizeof(ApngFrameRecord) == 24, "a frame record is 24 bytes");

} // namespace SkinUI
