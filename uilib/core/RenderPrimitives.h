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

// CRenderer::DrawImage with blend as the per-pixel blending function (never NULL).
void DrawImageWith(AlphaBlendFunction blend, HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect,
                   const RECT& source, const RECT& corners, bool hasAlpha, BYTE fade, bool hole, bool xTiled,
                   bool yTiled);

// CRenderer::DrawGradient with blend (never NULL) and gradientFill (NULL: stepped bands of solid colour).
void DrawGradientWith(AlphaBlendFunction blend, GradientFillFunction gradientFill, HDC dc, const RECT& rect,
                      DWORD color1, DWORD color2, bool vertical, int steps);

} // namespace SkinUI
