#pragma once
// The UI library's drawing functions: loading skin images into premultiplied 32-bit bitmaps, image descriptions,
// the nine-grid blit, colour fills, gradients, lines and frames, plain and HTML-like text, clip guards, HSL
// adjustment and the capture of what lies beneath a control. Everything runs on the thread that paints.

#include "uilib/core/ResourceRef.h"
#include "uilib/core/WideString.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace SkinUI {

struct ApngFrameRecord;
class CControlUI;
class CWindowManagerUI;

// One decoded image: a top-down 32-bit DIB section whose pixels are premultiplied BGRA (0xAARRGGBB as a value).
struct LoadedImage {
    HBITMAP bitmap = nullptr;
    BYTE* pixels = nullptr;
    // A copy of the pixels kept for the HSL adjustment, else NULL.
    BYTE* unadjustedPixels = nullptr;
    int width = 0;
    int height = 0;
    // Some pixel has an alpha below 255 or was cleared by the mask colour: drawing blends.
    bool hasAlpha = false;
    bool usesHsl = false;
    // The type under which the image was loaded (empty for skin files).
    CWideString resourceType;
    DWORD mask = 0;
};

// One image-description string of a control and what was parsed from it; the image is borrowed from the window
// manager's table.
struct ImageDrawInfo {
    ImageDrawInfo() { Clear(); }

    // Back to "not parsed": strings emptied, rectangles and flags zero, fade 255.
    void Clear();
    // Takes a new description (parsed and loaded at the next draw); false, with nothing changed, when it equals the
    // current one and that image is loaded.
    bool TakeDescription(const CWideString& newDescription);

    CWideString description;
    CWideString imageName;
    // Parsing has been attempted (whether or not the image was found); a failed image is not retried.
    bool loaded;
    LoadedImage* image;
    // Relative to the control rectangle's top-left corner; all zero means the whole control.
    RECT dest;
    // In image pixels; (0, 0, width, height) once the image is found unless the description gave one.
    RECT source;
    // The nine-grid margins (left, top, right, bottom).
    RECT corner;
    BYTE fade;
    bool hole;
    bool xTiled;
    bool yTiled;
};

// A clip guard kept on the caller's stack while something paints: narrows the DC's clip and puts the previous
// clip back when it goes out of scope.
class CClipRegion {
public:
    CClipRegion() = default;
    CClipRegion(const CClipRegion&) = delete;
    CClipRegion& operator=(const CClipRegion&) = delete;
    // Selects the previous clip back into the DC and deletes both regions.
    ~CClipRegion();

    // Clips dc to rect within its current clip.
    static void ClipToRect(HDC dc, const RECT& rect, CClipRegion& clip);
    // As ClipToRect, further limited to the round rectangle of itemRect (corner ellipse roundWidth x roundHeight).
    static void ClipToRoundRect(HDC dc, const RECT& rect, const RECT& itemRect, int roundWidth, int roundHeight,
                                CClipRegion& clip);
    // Selects the previous (outer) clip, so that scroll bars and float children can paint outside the inner one.
    static void UseOuterClip(HDC dc, CClipRegion& clip);
    // Selects the clip's own region again.
    static void UseInnerClip(HDC dc, CClipRegion& clip);

    const RECT& GetRect() const { return m_rect; }

private:
    void Restore();

    RECT m_rect = {0, 0, 0, 0};
    HDC m_dc = nullptr;
    HRGN m_region = nullptr;
    // The clip in force before; NULL when the DC had no clip region.
    HRGN m_previous = nullptr;
};

class CRenderer {
public:
    // ---- HSL adjustment ----

    // The colour with its hue shifted by (hue - 180) degrees and its saturation and lightness scaled by percent;
    // (180, 100, 100) returns the colour unchanged. The alpha byte is kept.
    static DWORD AdjustColorHsl(DWORD color, short hue, short saturation, short lightness);
    // Hue in degrees (0..360), saturation and lightness 0..1 of the colour's red, green and blue bytes.
    static void RgbToHsl(DWORD color, float& hue, float& saturation, float& lightness);
    // Overwrites the colour bytes of color (keeping its alpha byte) with the colour of hue, saturation, lightness.
    static void HslToRgb(DWORD& color, float hue, float saturation, float lightness);
    // Recomputes an HSL-adjusted image's pixels from its unadjusted copy; apply false restores the copy.
    static void AdjustImageHsl(bool apply, LoadedImage* image, short hue, short saturation, short lightness);

    // ---- images ----

    // A bottom-up 32-bit DIB section of width x height created on dc (for layered-window surfaces); NULL on failure.
    static HBITMAP CreateArgbBitmap(HDC dc, int width, int height, BYTE** bits);
    // Reads the image (a skin file when type is NULL, else a resource of that type, "*COLOR*" for a one-pixel
    // image of the hexadecimal colour in name), falling back to name as a plain file path; NULL on failure.
    static LoadedImage* LoadImage(ResourceRef name, const wchar_t* type, DWORD mask);
    // A top-down 32-bit DIB section of width x height filled from rgba (red, green, blue, alpha rows from the top):
    // colour premultiplied where alpha is below 255, then pixels equal to mask (0xAARRGGBB) cleared. pixels and
    // hasAlpha, when given, receive the DIB's bits and whether any pixel is translucent. NULL on failure.
    static HBITMAP CreatePremultipliedBitmap(const BYTE* rgba, int width, int height, DWORD mask,
                                             BYTE** pixels = nullptr, bool* hasAlpha = nullptr);
    // Every frame of a GIF composed onto its canvas (frameCount blocks of width x height x 4 bytes, R, G, B, A)
    // with the frame delays in milliseconds; loopCount is always 0 (GIF animations repeat without end). NULL when
    // the bytes do not decode. The block and the delay table are freed with FreeDecodedFrames.
    static BYTE* LoadGifFrames(const BYTE* data, DWORD size, int** delays, int* width, int* height, int* frameCount,
                               int* loopCount);
    // Returns a frame block (GIF or APNG) or a delay table of the frame decoders to the heap. NULL is ignored.
    static void FreeDecodedFrames(void* block);
    // Lets go of bitmap where a paint under way on this thread keeps it selected after drawing it, so that it can
    // be deleted or selected into another DC; whoever deletes a bitmap it drew with DrawImage calls this first.
    static void ReleaseDrawnBitmap(HBITMAP bitmap);
    // Frees the bitmap and the unadjusted copy and, when asked, the record. NULL is ignored.
    static void FreeImage(LoadedImage* image, bool deleteRecord = true);
    // Parses and loads the description on first use and draws it into rect (a NULL dc only parses and loads).
    // True without a manager or when the image is had; false when it cannot be had (not retried until cleared).
    static bool DrawImageDescription(HDC dc, CWindowManagerUI* manager, const RECT& rect, const RECT& paintRect,
                                     ImageDrawInfo& info);
    // Nine-grid blit of the source part of bitmap into dest, limited to the pieces that meet paintRect; blends
    // with per-pixel alpha (premultiplied source) when hasAlpha is set or fade is below 255.
    static void DrawImage(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect, const RECT& source,
                          const RECT& corners, bool hasAlpha, BYTE fade = 255, bool hole = false, bool xTiled = false,
                          bool yTiled = false);
    // The per-pixel replacement of AlphaBlend for systems without it (same parameters and result); the source is
    // treated as not premultiplied.
    static BOOL WINAPI BlendFallback(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX,
                                     int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
    // weightA x colorA + weightB x colorB per colour channel (bits 0-7, 8-15, 16-23), truncated; alpha 0.
    static DWORD BlendChannel(DWORD colorA, double weightA, DWORD colorB, double weightB);

    // ---- animation frames ----

    // Decodes a PNG with its animation into one block (laid out as uilib/controls/ApngDecoder.h describes), pixels
    // 8-bit RGBA. width and height receive the canvas. Only for an animated file are frameCount, playCount,
    // defaultIsNotFrame and records (pointing into the block) written. NULL when the bytes do not decode.
    static BYTE* LoadApngFrames(const BYTE* data, size_t size, const ApngFrameRecord*& records, int& width, int& height,
                                uint32_t& frameCount, uint32_t& playCount, bool& defaultIsNotFrame);

    // ---- colours, gradients, lines and frames ----

    // Fills rect with the ARGB colour at its alpha; nothing when the alpha is 0.
    static void DrawColor(HDC dc, const RECT& rect, DWORD color);
    // color1 at the top (vertical) or left, color2 at the bottom or right; steps only matters without GradientFill.
    static void DrawGradient(HDC dc, const RECT& rect, DWORD color1, DWORD color2, bool vertical, int steps);
    // A line from (left, top) to (right, bottom).
    static void DrawLine(HDC dc, const RECT& rect, int size, DWORD color, int style = PS_SOLID);
    // A frame, not filled.
    static void DrawRect(HDC dc, const RECT& rect, int size, DWORD color, int style = PS_SOLID);
    // A rounded frame, not filled.
    static void DrawRoundRect(HDC dc, const RECT& rect, int size, int roundWidth, int roundHeight, DWORD color,
                              int style = PS_SOLID);

    // ---- text ----

    // Plain text in the manager's font id (negative or unknown: the default font), DrawTextW semantics with
    // DT_NOPREFIX added; with DT_CALCRECT it measures into rect instead.
    static void DrawText(HDC dc, CWindowManagerUI* manager, RECT& rect, const wchar_t* text, DWORD color, int font,
                         UINT style);
    // Text with the library's one-letter markup. linkCount is in: the capacity of links and linkTexts (and the
    // number of rectangles valid from the previous call); out: the links found. With DT_CALCRECT it measures
    // into rect; when drawing, DT_SINGLELINE alignment moves rect.
    static void DrawHtmlText(HDC dc, CWindowManagerUI* manager, RECT& rect, const wchar_t* text, DWORD color,
                             RECT* links, CWideString* linkTexts, int& linkCount, int font, UINT style);

    // ---- capture ----

    // What lies beneath control (every control painted before it; the whole window when control is NULL) within
    // rect, as a new 32-bit bitmap owned by the caller, covered with color when that has alpha; NULL on failure.
    static HBITMAP CaptureToBitmap(CWindowManagerUI* manager, const RECT& rect, CControlUI* control, DWORD color);
};

} // namespace SkinUI
