#pragma once
// Small GIF files built in memory for the animation tests: four palette colours, 2-bit LZW data.

#include <windows.h>

#include <string>
#include <vector>

namespace SkinUITest {

// Palette of the test GIFs: 0 red, 1 green, 2 blue, 3 magenta.
constexpr BYTE kPalette[12] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0xFF};

struct GifFrameSpec {
    int x, y, width, height;
    // One palette index per pixel, rows from the top.
    std::vector<BYTE> pixels;
    // Hundredths of a second.
    int delay;
    // 1 keep, 2 background, 3 restore the previous canvas.
    int disposal;
};

// A GIF89a file of the canvas size with the global palette and one graphic control block per frame.
std::string MakeGif(int width, int height, const std::vector<GifFrameSpec>& frames);

// Three 4 x 4 frames: all red (50 ms), a green 2 x 2 square at (0, 0) (no delay), a blue pixel at (3, 3) (120 ms).
std::string ThreeFrameGif(int secondDisposal = 1);

} // namespace SkinUITest
