/*
 * Composes the frames of an animated PNG onto one RGBA canvas that starts transparent black, and
 * hands each finished canvas to a sink. ComposeApngFrames takes the records in order. For each one
 * it checks that the rectangle lies on the canvas, then blends the frame's pixels with SOURCE or
 * OVER, then calls the sink, then disposes. Disposal either restores a saved copy of the canvas or
 * clears the rectangle. The frames' pixels are read one after another from the block, and the
 * blend and clear helpers share one pixel walker.
 */
#include "uilib/controls/ApngCompose.h"

#include <cstring>
#include <memory>
#include <new>

namespace SkinUI {

namespace {

// Calls fn(canvasPixel, framePixel) for every pixel of the frame's rectangle.
template <typename Fn> void ForEachFramePixel(BYTE* canvas, int canvasWidth, const ApngFrameRect& frame, Fn fn) {
    for (int row = 0; row < frame.height; ++row) {
        // Frame row r starts at canvas row y+r, column x, 4 bytes a pixel, computed in size_t.
        // Example: with canvas width 10 and a frame at (2,3), row 0 starts at (3*10+2)*4 = 128.
        BYTE* target = canvas + (static_cast<size_t>(frame.y + row) * canvasWidth + frame.x) * 4;
        const size_t sourceRow = static_cast<size_t>(row) * frame.width * 4;
        for (int column = 0; column < frame.width; ++column)
            fn(target + column * 4, sourceRow + static_cast<size_t>(column) * 4);
    }
}

bool InsideCanvas(const ApngFrameRecord& record, int width, int height) {
    // The sums are widened to 64 bits so that a huge offset plus a width cannot wrap around and
    // pass the check.
    return static_cast<uint64_t>(record.x) + record.width <= static_cast<uint64_t>(width) &&
           static_cast<uint64_t>(record.y) + record.height <= static_cast<uint64_t>(height);
}

} // namespace

void ApngBlendSource(BYTE* canvas, int canvasWidth, int /*canvasHeight*/, const ApngFrameRect& frame,
                     const BYTE* framePixels) {
    ForEachFramePixel(canvas, canvasWidth, frame,
                      [&](BYTE* target, size_t source) { std::memcpy(target, framePixels + source, 4); });
}

void ApngBlendOver(BYTE* canvas, int canvasWidth, int /*canvasHeight*/, const ApngFrameRect& frame,
                   const BYTE* framePixels) {
    ForEachFramePixel(canvas, canvasWidth, frame, [&](BYTE* target, size_t source) {
        const BYTE* pixel = framePixels + source;
        const unsigned sourceAlpha = pixel[3];
        const unsigned targetAlpha = target[3];
        // A fully transparent source pixel leaves the canvas pixel as it was.
        if (sourceAlpha == 0)
            return;
        // An opaque source or an empty target gives exactly the source pixel, so it is copied
        // without rounding.
        if (sourceAlpha == 255 || targetAlpha == 0) {
            std::memcpy(target, pixel, 4);
            return;
        }
        // m and n are the source and target weights, scaled by 255. Colour is their weighted mean
        // and alpha is their sum over 255. Example: source alpha 128 over target alpha 255 gives
        // m=32640, n=32385, t=65025, alpha 255.
        const unsigned m = sourceAlpha * 255;
        const unsigned n = (255 - sourceAlpha) * targetAlpha;
        const unsigned t = m + n;
        for (int channel = 0; channel < 3; ++channel)
            target[channel] = static_cast<BYTE>((pixel[channel] * m + target[channel] * n) / t);
        target[3] = static_cast<BYTE>(t / 255);
    });
}

void ApngClearRect(BYTE* canvas, int canvasWidth, int /*canvasHeight*/, const ApngFrameRect& frame) {
    ForEachFramePixel(canvas, canvasWidth, frame, [](BYTE* target, size_t) { std::memset(target, 0, 4); });
}

// Example: 5/0 counts as 5/100, which is 50 ms.
int ApngDelayMilliseconds(uint16_t numerator, uint16_t denominator) {
    const double divisor = denominator == 0 ? 100.0 : static_cast<double>(denominator);
    // In this order, so that 201/100 gives 2009 as the animation has always shown it.
    return static_cast<int>(static_cast<double>(numerator) / divisor * 1000.0);
}

bool ComposeApngFrames(const BYTE* block, int width, int height, const ApngFrameRecord* records, uint32_t frameCount,
                       bool defaultIsNotFrame, const ApngFrameSink& sink) {
    // Zero frames means nothing to compose and counts as success.
    if (frameCount == 0)
        return true;
    const size_t canvasBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The trailing () zero-fills both buffers, so the canvas starts transparent black; nothrow
    // turns a failed allocation into a false return.
    std::unique_ptr<BYTE[]> canvas(new (std::nothrow) BYTE[canvasBytes]());
    std::unique_ptr<BYTE[]> saved(new (std::nothrow) BYTE[canvasBytes]());
    if (!canvas || !saved)
        return false;

    // When the default image is not a frame, its whole canvas of pixels comes first in the block,
    // before frame 0's pixels.
    const BYTE* framePixels = block + (defaultIsNotFrame ? canvasBytes : 0);
    for (uint32_t i = 0; i < frameCount; ++i) {
        // The record is copied, so the fixes for frame 0 below never change the caller's records.
        ApngFrameRecord record = records[i];
        if (!InsideCanvas(record, width, height))
            return false;
        if (i == 0) {
            // There is nothing under frame 0 to blend with or to go back to.
            record.blendOp = kApngBlendSource;
            if (record.disposeOp == kApngDisposePrevious)
                record.disposeOp = kApngDisposeBackground;
        }
        const ApngFrameRect rect = {static_cast<int>(record.x), static_cast<int>(record.y),
                                    static_cast<int>(record.width), static_cast<int>(record.height)};
        // The copy is taken before drawing, so PREVIOUS restores the canvas as it was under this
        // frame.
        if (record.disposeOp == kApngDisposePrevious)
            std::memcpy(saved.get(), canvas.get(), canvasBytes);
        if (record.blendOp == kApngBlendOver)
            ApngBlendOver(canvas.get(), width, height, rect, framePixels);
        else
            ApngBlendSource(canvas.get(), width, height, rect, framePixels);
        // The sink sees the canvas after drawing and before disposal.
        if (!sink(static_cast<int>(i), record, ApngDelayMilliseconds(record.delayNumerator, record.delayDenominator),
                  canvas.get()))
            return false;
        if (record.disposeOp == kApngDisposePrevious)
            std::memcpy(canvas.get(), saved.get(), canvasBytes);
        else if (record.disposeOp == kApngDisposeBackground)
            ApngClearRect(canvas.get(), width, height, rect);
        // The next frame's pixels begin right after this frame's width*height*4 bytes.
        framePixels += static_cast<size_t>(record.width) * record.height * 4;
    }
    return true;
}

} // namespace SkinUI
