#pragma once
// The image blit and the gradient with their blending entry points passed in: CRenderer hands them the functions
// of msimg32.dll, or the replacements when the system lacks them (which is how the replacements get exercised).

#include "uilib/core/RuntimeApi.h"

#include <windows.h>

namespace SkinUI {

// Text, line, frame and gradient colours: GDI cannot tell opaque black from "no colour", so 0 and 0xFF000000
// become 0xFF000001.
DWORD VisibleColor(DWORD color);
// The ARGB colour as GDI takes it: red in the low byte, alpha dropped.
COLORREF ToColorRef(DWORD argb);
// A 32-bit DIB section (bottom-up for a positive height, top-down for a negative one) with its pixels in bits.
HBITMAP CreateDib32(HDC dc, int width, int height, void** bits);

// One paint of a control tree into a DC. Plain text drawn into that DC inside it leaves its font selected for the
// next text, since every font selection is costly under Wine (it reads the X resources again), and every image drawn
// inside it stays selected in an image DC of the thread for its next draw; the outermost bracket of the thread gives
// the DC its own font and the image DCs their own bitmaps back at the end. Text drawn into any other DC selects and
// restores its font as usual.
class PaintBracket {
public:
    explicit PaintBracket(HDC dc) noexcept;
    PaintBracket(const PaintBracket&) = delete;
    PaintBracket& operator=(const PaintBracket&) = delete;
    ~PaintBracket();

    // True inside the outermost bracket of the thread over dc.
    static bool Holds(HDC dc) noexcept;

private:
    HDC m_dc = nullptr;
    HGDIOBJ m_font = nullptr;
};

// CRenderer::DrawImage with blend as the per-pixel blending function (never NULL).
void DrawImageWith(AlphaBlendFunction blend, HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect,
                   const RECT& source, const RECT& corners, bool hasAlpha, BYTE fade, bool hole, bool xTiled,
                   bool yTiled);

// CRenderer::DrawGradient with blend (never NULL) and gradientFill (NULL: stepped bands of solid colour).
void DrawGradientWith(AlphaBlendFunction blend, GradientFillFunction gradientFill, HDC dc, const RECT& rect,
                      DWORD color1, DWORD color2, bool vertical, int steps);

} // namespace SkinUI
