/*
 * Backs the renderer tests with a 32-bit top-down DIB section selected into a memory DC, so GDI
 * drawing through dc() lands in memory that At, Fill, CountDifferent and Bytes then read or write
 * directly. Each direct access calls GdiFlush first, so batched GDI work reaches the bits before
 * they are read or overwritten. MakeImage fills a new bitmap of the same top-down layout through a
 * per-pixel callback. WriteBmpFile builds a bottom-up 24-bit BMP with padded rows from the same
 * kind of callback, and the rest are comparison and message helpers.
 */
#include "tests/uilib/PixelSurface.h"

#include "tests/foundation/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace SkinUITest {

namespace {

// A negative height makes the DIB top-down, so row y starts y * width DWORDs into the bits; at 32
// bits per pixel no row carries padding.
HBITMAP CreateTopDown(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

// The bitmap is selected into m_dc before Fill so later drawing through dc() targets these bits;
// the bitmap the DC held is kept in m_previous for the destructor.
PixelSurface::PixelSurface(int width, int height, DWORD background)
    : m_width(width), m_height(height), m_dc(::CreateCompatibleDC(nullptr)) {
    void* bits = nullptr;
    m_bitmap.reset(CreateTopDown(width, height, &bits));
    m_bits = static_cast<DWORD*>(bits);
    m_previous = ::SelectObject(m_dc.get(), m_bitmap.get());
    Fill(background);
}

// Putting the DC's own bitmap back first means the DIB is no longer selected when m_bitmap,
// declared after m_dc, deletes it.
PixelSurface::~PixelSurface() {
    ::SelectObject(m_dc.get(), m_previous);
}

DWORD PixelSurface::At(int x, int y) const {
    ::GdiFlush();
    // Row-major index into the top-down bits: on a 12-wide surface (5, 3) is element 3 * 12 + 5 =
    // 41. x and y must lie inside the surface.
    return m_bits[static_cast<size_t>(y) * m_width + x];
}

void PixelSurface::Fill(DWORD argb) {
    ::GdiFlush();
    // Writes the bits directly, so the alpha byte ends up exactly as given.
    std::fill(m_bits, m_bits + static_cast<size_t>(m_width) * m_height, argb);
}

bool PixelSurface::AllEqual(const RECT& area, DWORD argb) const {
    return CountDifferent(area, argb) == 0;
}

// The area is half-open, right and bottom excluded: {2, 3, 10, 9} covers 8 x 6 pixels. It must lie
// inside the surface.
int PixelSurface::CountDifferent(const RECT& area, DWORD argb) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            count += At(x, y) != argb ? 1 : 0;
    }
    return count;
}

std::string PixelSurface::Bytes() const {
    ::GdiFlush();
    // Four bytes per pixel in memory order, so two surfaces of equal size compare byte for byte.
    return std::string(reinterpret_cast<const char*>(m_bits), static_cast<size_t>(m_width) * m_height * 4);
}

// Values from pixel are stored unchanged, so images meant for per-pixel blending must already be
// premultiplied. The caller owns the returned bitmap, which no DC holds.
HBITMAP MakeImage(int width, int height, const std::function<DWORD(int, int)>& pixel) {
    void* bits = nullptr;
    const HBITMAP bitmap = CreateTopDown(width, height, &bits);
    auto* pixels = static_cast<DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
    }
    return bitmap;
}

void WriteBmpFile(const std::wstring& path, int width, int height, const std::function<DWORD(int, int)>& pixel) {
    // Each 24-bit row is padded to a multiple of four bytes: width 5 needs 15 bytes, rounded up to
    // 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // Pixel data follows the two headers directly, with no colour table between.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height means bottom-up storage, which is why rows are written from y = height - 1
    // down to 0.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int y = height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < width; ++x) {
            const DWORD color = pixel(x, y);
            // Blue, green, red order, from the low three bytes of 0xAARRGGBB; the alpha byte is
            // dropped.
            row[x * 3] = static_cast<char>(color & 0xFF);
            row[x * 3 + 1] = static_cast<char>((color >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((color >> 16) & 0xFF);
        }
        bytes += row;
    }
    WriteFileBytes(path, bytes);
}

// All four bytes count, alpha included, and the largest gap wins: 0xFFFF7F7F against 0xFFFF8080
// gives 1.
int ColorDistance(DWORD a, DWORD b) {
    int distance = 0;
    for (int shift = 0; shift < 32; shift += 8)
        distance =
            std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return distance;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string ShowRect(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

} // namespace SkinUITest
