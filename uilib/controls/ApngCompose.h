#pragma once
// Composes the frames of an animated PNG onto its canvas by the APNG rules (blend SOURCE or OVER, dispose NONE,
// BACKGROUND or PREVIOUS), so that every frame becomes a whole canvas that can be shown on its own. Pixels are
// R, G, B, A with straight alpha, rows from the top, as the decoder's block holds them.

#include "uilib/controls/ApngDecoder.h"

#include <windows.h>

#include <functional>

namespace SkinUI {

// The frame's rectangle on the canvas; every operation below touches only the canvas pixels inside it.
struct ApngFrameRect {
    int x;
    int y;
    int width;
    int height;
};

// Canvas pixels become the frame's pixels, alpha included.
void ApngBlendSource(BYTE* canvas, int canvasWidth, int canvasHeight, const ApngFrameRect& frame,
                     const BYTE* framePixels);
// The frame's pixels drawn over the canvas with straight-alpha "over" compositing.
void ApngBlendOver(BYTE* canvas, int canvasWidth, int canvasHeight, const ApngFrameRect& frame,
                   const BYTE* framePixels);
// Canvas pixels become transparent black.
void ApngClearRect(BYTE* canvas, int canvasWidth, int canvasHeight, const ApngFrameRect& frame);

// How long a frame shows: numerator / denominator seconds in milliseconds, truncated; a denominator of 0 means
// hundredths of a second.
int ApngDelayMilliseconds(uint16_t numerator, uint16_t denominator);

// Receives one composed frame: its index, its record (frame 0 with blend SOURCE and never dispose PREVIOUS), its
// delay and the whole canvas after it was drawn (valid only during the call). False stops the composition.
using ApngFrameSink = std::function<bool(int index, const ApngFrameRecord& record, int delayMs, const BYTE* canvas)>;

// Composes every frame of a block from CRenderer::LoadApngFrames and hands each to sink in frame order. False when
// a canvas cannot be allocated, a record leaves the canvas, or sink refuses a frame.
bool ComposeApngFrames(const BYTE* block, int width, int height, const ApngFrameRecord* records, uint32_t frameCount,
                       bool defaultIsNotFrame, const ApngFrameSink& sink);

} // namespace SkinUI
