#pragma once
// Drawing targets for the renderer tests: a top-down 32-bit DIB section selected into a memory DC, whose pixels
// are read back as 0xAARRGGBB, premultiplied test images and BMP files built pixel by pixel, and rectangle helpers.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <functional>
#include <string>

namespace SkinUITest {

class PixelSurface {
public:
    // A width x height surface filled with background (alpha included).
    PixelSurface(int width, int height, DWORD background = 0xFFFFFFFF);
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;
    ~PixelSurface();

    HDC dc() const { return m_dc.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    RECT bounds() const { return RECT{0, 0, m_width, m_height}; }
    // The pixel as 0xAARRGGBB (flushes GDI first).
    DWORD At(int x, int y) const;
    void Fill(DWORD argb);
    // Every pixel of area equals argb.
    bool AllEqual(const RECT& area, DWORD argb) const;
    // How many pixels of area differ from argb.
    int CountDifferent(const RECT& area, DWORD argb) const;
    // The raw pixels, for comparing two surfaces.
    std::string Bytes() const;

private:
    int m_width;
    int m_height;
    DWORD* m_bits = nullptr;
    UniqueMemoryDc m_dc;
    UniqueGdiObject<HBITMAP> m_bitmap;
    HGDIOBJ m_previous = nullptr;
};

// A top-down 32-bit DIB whose pixel (x, y) is pixel(x, y), taken as premultiplied 0xAARRGGBB.
HBITMAP MakeImage(int width, int height, const std::function<DWORD(int, int)>& pixel);

// Writes an opaque 24-bit BMP file whose pixel (x, y) is the RGB of pixel(x, y).
void WriteBmpFile(const std::wstring& path, int width, int height, const std::function<DWORD(int, int)>& pixel);

// Channel distance: the largest difference of the four bytes.
int ColorDistance(DWORD a, DWORD b);

bool SameRect(const RECT& a, const RECT& b);
// "left,top,right,bottom", for failure messages.
std::string ShowRect(const RECT& rect);

} // namespace SkinUITest
