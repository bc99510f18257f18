// CRenderer: the nine-grid image blit with its software blend, colour fills, gradients, lines, frames, plain text
// and the capture of what lies beneath a control.
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include "foundation/UniqueHandle.h"

#include <algorithm>
#include <optional>

namespace SkinUI {

namespace {

AlphaBlendFunction BlendOrFallback() {
    static const AlphaBlendFunction blend = GetAlphaBlend();
    return blend != nullptr ? blend : &CRenderer::BlendFallback;
}

bool Meets(const RECT& a, const RECT& b) {
    RECT overlap = {};
    return ::IntersectRect(&overlap, &a, &b) != FALSE;
}

// An image DC of a thread and the bitmap it holds (NULL: its own bitmap, original, is selected).
struct ImageSlot {
    UniqueMemoryDc dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;
    // Draws under way from this DC; one in use is never given another bitmap.
    int pins = 0;
    unsigned lastUse = 0;
};

// What the blits of one thread reuse. A paint makes hundreds of blits and fills, and under Wine every DC, bitmap
// and pen made or freed costs a round trip to the display: each thread keeps a few memory DCs for image blits, one
// holding a 1 x 1 pixel for colour fills, and the pens it drew with last.
//
// WINE: selecting a bitmap into a DC sets the DC up anew, its font selected again through the display driver (which
// rereads the X resources when the home holds none), so a select and a restore per image cost far more than the
// blit. Inside a paint (the thread's outermost PaintBracket) an image stays selected in its image DC until the paint
// ends, and an image drawn again is not selected again. Outside a paint nothing stays selected after its draw: a
// bitmap can be selected into one DC at a time, and one left selected could be neither deleted nor drawn into.
class BlitScratch {
public:
    // A DC holding bitmap for one draw; get() is NULL when the bitmap cannot be selected (a DC elsewhere holds it).
    class ImageDc {
    public:
        ImageDc(BlitScratch& scratch, HBITMAP bitmap) : m_scratch(scratch) {
            m_slot = m_scratch.SlotHolding(bitmap);
            if (m_slot != nullptr) {
                ++m_slot->pins;
                m_dc = m_slot->dc.get();
                return;
            }
            // Every image DC is in use by draws under way (a blending function that draws): one of this draw's own.
            m_own.reset(::CreateCompatibleDC(nullptr));
            if (!m_own)
                return;
            m_selected.emplace(m_own.get(), bitmap);
            if (m_selected->Selected())
                m_dc = m_own.get();
        }
        ImageDc(const ImageDc&) = delete;
        ImageDc& operator=(const ImageDc&) = delete;
        ~ImageDc() {
            if (m_slot != nullptr && --m_slot->pins == 0 && !m_scratch.m_holding)
                Empty(*m_slot);
        }
        HDC get() const { return m_dc; }

    private:
        BlitScratch& m_scratch;
        ImageSlot* m_slot = nullptr;
        // The selection is declared after the DC, so the bitmap goes back out before the DC is deleted.
        UniqueMemoryDc m_own;
        std::optional<SelectObjectScope> m_selected;
        HDC m_dc = nullptr;
    };

    static BlitScratch& ForThisThread() {
        thread_local BlitScratch scratch;
        return scratch;
    }

    // From now on images stay selected in the image DCs after their draws (the outermost paint has begun).
    void HoldImages() { m_holding = true; }

    // Every image DC gets its own bitmap back and images are selected per draw again (the paint has ended).
    void ReleaseImages() {
        m_holding = false;
        for (ImageSlot& slot : m_images) {
            if (slot.pins == 0)
                Empty(slot);
        }
    }

    // The image DC holding bitmap lets go of it, so that it can be deleted or selected elsewhere.
    void ReleaseImage(HBITMAP bitmap) {
        for (ImageSlot& slot : m_images) {
            if (slot.bitmap == bitmap && slot.pins == 0)
                Empty(slot);
        }
    }

    // A DC holding one premultiplied pixel of the colour; NULL when GDI cannot make it.
    HDC ColorPixel(DWORD premultiplied) {
        if (!m_pixelDc) {
            m_pixelDc.reset(::CreateCompatibleDC(nullptr));
            m_pixel.reset(CreateDib32(m_pixelDc.get(), 1, 1, reinterpret_cast<void**>(&m_pixelBits)));
            if (!m_pixelDc || !m_pixel || m_pixelBits == nullptr ||
                ::SelectObject(m_pixelDc.get(), m_pixel.get()) == nullptr) {
                m_pixelDc.reset();
                return nullptr;
            }
        }
        // GDI may still be writing the last fill; the pixel changes only after it has.
        ::GdiFlush();
        *m_pixelBits = premultiplied;
        return m_pixelDc.get();
    }

    // A pen as CreatePenIndirect makes it, shared by the draws that ask for the same one; NULL on failure.
    HPEN Pen(UINT style, int width, COLORREF color) {
        for (PenEntry& entry : m_pens) {
            if (entry.pen && entry.style == style && entry.width == width && entry.color == color)
                return entry.pen.get();
        }
        const LOGPEN description = {style, POINT{width, 0}, color};
        PenEntry& slot = m_pens[m_nextPen];
        m_nextPen = (m_nextPen + 1) % kPens;
        slot.pen.reset(::CreatePenIndirect(&description));
        slot.style = style;
        slot.width = width;
        slot.color = color;
        return slot.pen.get();
    }

private:
    static void Empty(ImageSlot& slot) {
        if (slot.bitmap == nullptr)
            return;
        ::SelectObject(slot.dc.get(), slot.original);
        slot.bitmap = nullptr;
    }

    struct PenEntry {
        UniqueGdiObject<HPEN> pen;
        UINT style = 0;
        int width = 0;
        COLORREF color = 0;
    };
    static constexpr size_t kPens = 16;

    BlitScratch() = default;

    // The image DC holding bitmap, selecting it into a free or else the least recently used idle one; NULL when
    // every one is in use by draws under way or the bitmap cannot be selected.
    ImageSlot* SlotHolding(HBITMAP bitmap) {
        ImageSlot* chosen = nullptr;
        for (ImageSlot& slot : m_images) {
            if (slot.bitmap == bitmap) {
                slot.lastUse = ++m_useCount;
                return &slot;
            }
            if (slot.pins > 0 || (chosen != nullptr && chosen->bitmap == nullptr))
                continue;
            if (chosen == nullptr || slot.bitmap == nullptr || slot.lastUse < chosen->lastUse)
                chosen = &slot;
        }
        if (chosen == nullptr)
            return nullptr;
        if (!chosen->dc)
            chosen->dc.reset(::CreateCompatibleDC(nullptr));
        if (!chosen->dc)
            return nullptr;
        const HGDIOBJ previous = ::SelectObject(chosen->dc.get(), bitmap);
        if (previous == nullptr || previous == HGDI_ERROR)
            return nullptr;
        if (chosen->bitmap == nullptr)
            chosen->original = previous;
        chosen->bitmap = bitmap;
        chosen->lastUse = ++m_useCount;
        return chosen;
    }

    // The pixel is declared before its DC, so the DC goes first and lets go of it.
    UniqueGdiObject<HBITMAP> m_pixel;
    UniqueMemoryDc m_pixelDc;
    DWORD* m_pixelBits = nullptr;
    static constexpr size_t kImageDcs = 8;
    ImageSlot m_images[kImageDcs];
    unsigned m_useCount = 0;
    bool m_holding = false;
    PenEntry m_pens[kPens];
    size_t m_nextPen = 0;
};

// The pieces of one nine-grid blit: the memory DC holding the bitmap and how pieces are copied onto dc.
class NineGrid {
public:
    NineGrid(AlphaBlendFunction blend, HDC dc, HDC source, bool blending, BYTE fade)
        : m_blend(blend), m_dc(dc), m_source(source), m_blending(blending) {
        m_function.BlendOp = AC_SRC_OVER;
        m_function.BlendFlags = 0;
        m_function.SourceConstantAlpha = fade;
        m_function.AlphaFormat = AC_SRC_ALPHA;
    }

    // A stretched piece.
    void Stretch(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
        if (m_blending) {
            m_blend(m_dc, x, y, width, height, m_source, sourceX, sourceY, sourceWidth, sourceHeight, m_function);
        } else {
            ::StretchBlt(m_dc, x, y, width, height, m_source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
        }
    }

    // A piece copied at its natural size.
    void Copy(int x, int y, int width, int height, int sourceX, int sourceY) {
        if (m_blending)
            m_blend(m_dc, x, y, width, height, m_source, sourceX, sourceY, width, height, m_function);
        else
            ::BitBlt(m_dc, x, y, width, height, m_source, sourceX, sourceY, SRCCOPY);
    }

    // The centre piece: stretched, or tiled along one or both axes from its source (the last tile cut, not
    // squeezed).
    void Centre(const RECT& dest, const RECT& source, bool xTiled, bool yTiled) {
        const int width = dest.right - dest.left;
        const int height = dest.bottom - dest.top;
        const int tileWidth = source.right - source.left;
        const int tileHeight = source.bottom - source.top;
        if (!xTiled && !yTiled) {
            Stretch(dest.left, dest.top, width, height, source.left, source.top, tileWidth, tileHeight);
            return;
        }
        if ((xTiled && tileWidth <= 0) || (yTiled && tileHeight <= 0))
            return;
        if (xTiled && yTiled) {
            for (int y = 0; y < height; y += tileHeight) {
                const int rowHeight = std::min(tileHeight, height - y);
                for (int x = 0; x < width; x += tileWidth)
                    Copy(dest.left + x, dest.top + y, std::min(tileWidth, width - x), rowHeight, source.left,
                         source.top);
            }
        } else if (yTiled) {
            for (int y = 0; y < height; y += tileHeight) {
                const int rowHeight = std::min(tileHeight, height - y);
                Stretch(dest.left, dest.top + y, width, rowHeight, source.left, source.top, tileWidth, rowHeight);
            }
        } else {
            for (int x = 0; x < width; x += tileWidth) {
                const int columnWidth = std::min(tileWidth, width - x);
                Stretch(dest.left + x, dest.top, columnWidth, height, source.left, source.top, columnWidth, tileHeight);
            }
        }
    }

private:
    AlphaBlendFunction m_blend;
    HDC m_dc;
    HDC m_source;
    bool m_blending;
    BLENDFUNCTION m_function = {};
};

} // namespace

DWORD VisibleColor(DWORD color) {
    return color == 0 || color == 0xFF000000 ? 0xFF000001 : color;
}

COLORREF ToColorRef(DWORD argb) {
    return RGB(GetBValue(argb), GetGValue(argb), GetRValue(argb));
}

HBITMAP CreateDib32(HDC dc, int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height < 0 ? -height : height) * 4;
    return ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void DrawImageWith(AlphaBlendFunction blend, HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect,
                   const RECT& source, const RECT& corners, bool hasAlpha, BYTE fade, bool hole, bool xTiled,
                   bool yTiled) {
    if (bitmap == nullptr)
        return;
    const BlitScratch::ImageDc memory(BlitScratch::ForThisThread(), bitmap);
    if (memory.get() == nullptr)
        return;
    ::SetStretchBltMode(dc, COLORONCOLOR);

    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    const int cl = corners.left;
    const int ct = corners.top;
    const int cr = corners.right;
    const int cb = corners.bottom;
    const bool blending = hasAlpha || fade != 255;
    NineGrid grid(blend, dc, memory.get(), blending, fade);

    if (!blending && width == sourceWidth && height == sourceHeight && cl == 0 && ct == 0 && cr == 0 && cb == 0) {
        RECT visible = {};
        if (::IntersectRect(&visible, &dest, &paintRect)) {
            ::BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top,
                     memory.get(), source.left + visible.left - dest.left, source.top + visible.top - dest.top,
                     SRCCOPY);
        }
        return;
    }

    const RECT centre = {dest.left + cl, dest.top + ct, dest.right - cr, dest.bottom - cb};
    if (!hole && Meets(centre, paintRect)) {
        const RECT centreSource = {source.left + cl, source.top + ct, source.right - cr, source.bottom - cb};
        grid.Centre(centre, centreSource, xTiled, yTiled);
    }

    // The eight border pieces: corners at their natural size, edges stretched along their length.
    const int centreWidth = width - cl - cr;
    const int centreHeight = height - ct - cb;
    const int centreSourceWidth = sourceWidth - cl - cr;
    const int centreSourceHeight = sourceHeight - ct - cb;
    auto piece = [&](bool wanted, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        const RECT area = {x, y, x + w, y + h};
        if (wanted && Meets(area, paintRect))
            grid.Stretch(x, y, w, h, sx, sy, sw, sh);
    };
    piece(cl > 0 && ct > 0, dest.left, dest.top, cl, ct, source.left, source.top, cl, ct);
    piece(ct > 0, dest.left + cl, dest.top, centreWidth, ct, source.left + cl, source.top, centreSourceWidth, ct);
    piece(cr > 0 && ct > 0, dest.right - cr, dest.top, cr, ct, source.right - cr, source.top, cr, ct);
    piece(cl > 0, dest.left, dest.top + ct, cl, centreHeight, source.left, source.top + ct, cl, centreSourceHeight);
    piece(cr > 0, dest.right - cr, dest.top + ct, cr, centreHeight, source.right - cr, source.top + ct, cr,
          centreSourceHeight);
    piece(cl > 0 && cb > 0, dest.left, dest.bottom - cb, cl, cb, source.left, source.bottom - cb, cl, cb);
    piece(cb > 0, dest.left + cl, dest.bottom - cb, centreWidth, cb, source.left + cl, source.bottom - cb,
          centreSourceWidth, cb);
    piece(cr > 0 && cb > 0, dest.right - cr, dest.bottom - cb, cr, cb, source.right - cr, source.bottom - cb, cr, cb);
}

void CRenderer::DrawImage(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect, const RECT& source,
                          const RECT& corners, bool hasAlpha, BYTE fade, bool hole, bool xTiled, bool yTiled) {
    DrawImageWith(BlendOrFallback(), dc, bitmap, dest, paintRect, source, corners, hasAlpha, fade, hole, xTiled,
                  yTiled);
}

DWORD CRenderer::BlendChannel(DWORD colorA, double weightA, DWORD colorB, double weightB) {
    DWORD result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double value = ((colorA >> shift) & 0xFF) * weightA + ((colorB >> shift) & 0xFF) * weightB;
        result |= static_cast<DWORD>(std::clamp(value, 0.0, 255.0)) << shift;
    }
    return result;
}

// Blends like AlphaBlend: with AC_SRC_ALPHA the source is premultiplied and its alpha weighs the destination,
// otherwise only the constant alpha counts. Skin images and colour fills are premultiplied, so treating the source
// as straight colour would darken every translucent pixel, and a gradient's bitmap (alpha 0) would vanish.
BOOL WINAPI CRenderer::BlendFallback(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX,
                                     int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return FALSE;
    UniqueMemoryDc memory(::CreateCompatibleDC(destDc));
    if (!memory)
        return FALSE;
    void* sourceBits = nullptr;
    UniqueGdiObject<HBITMAP> sourceCopy(CreateDib32(destDc, width, height, &sourceBits));
    void* destBits = nullptr;
    UniqueGdiObject<HBITMAP> destCopy(CreateDib32(destDc, width, height, &destBits));
    if (!sourceCopy || !destCopy || sourceBits == nullptr || destBits == nullptr)
        return FALSE;
    {
        SelectObjectScope selected(memory.get(), sourceCopy.get());
        ::SetStretchBltMode(memory.get(), COLORONCOLOR);
        ::StretchBlt(memory.get(), 0, 0, width, height, sourceDc, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
    }
    SelectObjectScope selected(memory.get(), destCopy.get());
    ::BitBlt(memory.get(), 0, 0, width, height, destDc, x, y, SRCCOPY);
    ::GdiFlush();

    const double constant = blend.SourceConstantAlpha / 255.0;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const auto* sourcePixels = static_cast<const DWORD*>(sourceBits);
    auto* destPixels = static_cast<DWORD*>(destBits);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const DWORD s = sourcePixels[i];
        const DWORD d = destPixels[i];
        const double destWeight = 1.0 - (perPixel ? (s >> 24) / 255.0 * constant : constant);
        const double alpha = std::clamp((s >> 24) * constant + (d >> 24) * destWeight, 0.0, 255.0);
        destPixels[i] = BlendChannel(s, constant, d, destWeight) | static_cast<DWORD>(alpha) << 24;
    }
    ::BitBlt(destDc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
    return TRUE;
}

void CRenderer::DrawColor(HDC dc, const RECT& rect, DWORD color) {
    if (color <= 0x00FFFFFF)
        return;
    const DWORD alpha = color >> 24;
    const DWORD premultiplied = alpha << 24 | (((color >> 16) & 0xFF) * alpha / 255) << 16 |
                                (((color >> 8) & 0xFF) * alpha / 255) << 8 | (color & 0xFF) * alpha / 255;
    const HDC pixel = BlitScratch::ForThisThread().ColorPixel(premultiplied);
    if (pixel == nullptr)
        return;
    // The one-pixel image stretched over the rectangle, as an image blit with alpha would draw it. Blending an
    // opaque pixel leaves exactly that pixel, alpha included, so an opaque one is copied instead: far cheaper.
    ::SetStretchBltMode(dc, COLORONCOLOR);
    if (::IsRectEmpty(&rect))
        return;
    NineGrid(BlendOrFallback(), dc, pixel, alpha != 255, 255)
        .Stretch(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, 1, 1);
}

void DrawGradientWith(AlphaBlendFunction blend, GradientFillFunction gradientFill, HDC dc, const RECT& rect,
                      DWORD color1, DWORD color2, bool vertical, int steps) {
    const BYTE alpha = static_cast<BYTE>(((color1 >> 24) + (color2 >> 24)) / 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (alpha == 0 || width <= 0 || height <= 0)
        return;
    // A translucent gradient is drawn opaque off screen, then blended on with its constant alpha.
    HDC target = dc;
    RECT area = rect;
    UniqueMemoryDc memory;
    UniqueGdiObject<HBITMAP> surface;
    HGDIOBJ previousSurface = nullptr;
    if (alpha != 255) {
        memory.reset(::CreateCompatibleDC(dc));
        surface.reset(::CreateCompatibleBitmap(dc, width, height));
        if (!memory || !surface)
            return;
        previousSurface = ::SelectObject(memory.get(), surface.get());
        target = memory.get();
        area = RECT{0, 0, width, height};
    }
    color1 = VisibleColor(color1);
    color2 = VisibleColor(color2);

    if (gradientFill != nullptr) {
        TRIVERTEX vertices[2] = {};
        const DWORD colors[2] = {color1, color2};
        const POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
        for (int i = 0; i < 2; ++i) {
            vertices[i].x = corners[i].x;
            vertices[i].y = corners[i].y;
            vertices[i].Red = static_cast<COLOR16>(((colors[i] >> 16) & 0xFF) << 8);
            vertices[i].Green = static_cast<COLOR16>(((colors[i] >> 8) & 0xFF) << 8);
            vertices[i].Blue = static_cast<COLOR16>((colors[i] & 0xFF) << 8);
            vertices[i].Alpha = 0xFF00;
        }
        GRADIENT_RECT mesh = {0, 1};
        gradientFill(target, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    } else {
        // 2^shift bands of solid colour, colour 2 first from the bottom (or right).
        const int shift = steps >= 64 ? 6 : steps >= 32 ? 5 : steps >= 16 ? 4 : steps >= 8 ? 3 : steps >= 4 ? 2 : 1;
        const int bands = 1 << shift;
        const int length = vertical ? area.bottom - area.top : area.right - area.left;
        for (int i = 0; i < bands; ++i) {
            const int bandStart = (i * length) >> shift;
            const int bandEnd = ((i + 1) * length) >> shift;
            if (bandEnd == bandStart)
                continue;
            auto mix = [&](int channelShift) {
                const DWORD from = (color1 >> channelShift) & 0xFF;
                const DWORD to = (color2 >> channelShift) & 0xFF;
                return static_cast<BYTE>((to * (bands - i) + from * i) >> shift);
            };
            RECT band = area;
            if (vertical) {
                band.top = area.bottom - bandEnd;
                band.bottom = area.bottom - bandStart;
            } else {
                band.left = area.right - bandEnd;
                band.right = area.right - bandStart;
            }
            UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(mix(16), mix(8), mix(0))));
            if (brush)
                ::FillRect(target, &band, brush.get());
        }
    }

    if (alpha != 255) {
        const BLENDFUNCTION function = {AC_SRC_OVER, 0, alpha, 0};
        blend(dc, rect.left, rect.top, width, height, target, 0, 0, width, height, function);
        ::SelectObject(memory.get(), previousSurface);
    }
}

void CRenderer::DrawGradient(HDC dc, const RECT& rect, DWORD color1, DWORD color2, bool vertical, int steps) {
    static const AlphaBlendFunction blend = BlendOrFallback();
    static const GradientFillFunction gradientFill = GetGradientFill();
    DrawGradientWith(blend, gradientFill, dc, rect, color1, color2, vertical, steps);
}

void CRenderer::DrawLine(HDC dc, const RECT& rect, int size, DWORD color, int style) {
    const HPEN pen = BlitScratch::ForThisThread().Pen(static_cast<UINT>(style), size, ToColorRef(VisibleColor(color)));
    if (pen == nullptr)
        return;
    SelectObjectScope selected(dc, pen);
    ::MoveToEx(dc, rect.left, rect.top, nullptr);
    ::LineTo(dc, rect.right, rect.bottom);
}

void CRenderer::DrawRect(HDC dc, const RECT& rect, int size, DWORD color, int style) {
    const COLORREF colorRef = ToColorRef(VisibleColor(color));
    BlitScratch& scratch = BlitScratch::ForThisThread();
    HPEN pen = nullptr;
    // Dashes and dots exist only for one-pixel pens; every other frame stays inside its rectangle.
    if (size == 1 && (style & 7) != 0)
        pen = scratch.Pen(static_cast<UINT>(style), 1, colorRef);
    if (pen == nullptr)
        pen = scratch.Pen(static_cast<UINT>(style | PS_INSIDEFRAME), size, colorRef);
    if (pen == nullptr)
        return;
    SelectObjectScope selectedPen(dc, pen);
    SelectObjectScope selectedBrush(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void CRenderer::DrawRoundRect(HDC dc, const RECT& rect, int size, int roundWidth, int roundHeight, DWORD color,
                              int style) {
    const HPEN pen = BlitScratch::ForThisThread().Pen(static_cast<UINT>(style | PS_INSIDEFRAME), size,
                                                      ToColorRef(VisibleColor(color)));
    if (pen == nullptr)
        return;
    SelectObjectScope selectedPen(dc, pen);
    SelectObjectScope selectedBrush(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, roundWidth, roundHeight);
}

namespace {

// The DC of the outermost paint bracket of this thread.
thread_local HDC t_bracketDc = nullptr;

} // namespace

PaintBracket::PaintBracket(HDC dc) noexcept {
    if (t_bracketDc != nullptr || dc == nullptr)
        return;
    t_bracketDc = dc;
    m_dc = dc;
    m_font = ::GetCurrentObject(dc, OBJ_FONT);
    BlitScratch::ForThisThread().HoldImages();
}

PaintBracket::~PaintBracket() {
    if (m_dc == nullptr)
        return;
    BlitScratch::ForThisThread().ReleaseImages();
    if (m_font != nullptr && ::GetCurrentObject(m_dc, OBJ_FONT) != m_font)
        ::SelectObject(m_dc, m_font);
    t_bracketDc = nullptr;
}

bool PaintBracket::Holds(HDC dc) noexcept {
    return dc != nullptr && dc == t_bracketDc;
}

void CRenderer::ReleaseDrawnBitmap(HBITMAP bitmap) {
    if (bitmap != nullptr)
        BlitScratch::ForThisThread().ReleaseImage(bitmap);
}

void CRenderer::DrawText(HDC dc, CWindowManagerUI* manager, RECT& rect, const wchar_t* text, DWORD color, int font,
                         UINT style) {
    if (text == nullptr || manager == nullptr)
        return;
    CWideString shown(text);
    CWindowManagerUI::ReplaceLanguageTokens(shown);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(VisibleColor(color)));
    const HFONT textFont = manager->GetFont(font);
    std::optional<SelectObjectScope> selected;
    if (!PaintBracket::Holds(dc))
        selected.emplace(dc, textFont);
    else if (::GetCurrentObject(dc, OBJ_FONT) != textFont)
        ::SelectObject(dc, textFont);
    ::DrawTextW(dc, shown.GetData(), -1, &rect, style | DT_NOPREFIX);
}

HBITMAP CRenderer::CaptureToBitmap(CWindowManagerUI* manager, const RECT& rect, CControlUI* control, DWORD color) {
    if (manager == nullptr)
        return nullptr;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    const HDC windowDc = manager->GetDeviceContext();
    // The manager's own off-screen picture serves when the whole window is wanted and no paint is drawing it;
    // otherwise the controls before the given one are painted afresh, which is exactly what lies beneath it.
    HDC source = control == nullptr && !manager->IsLayered() && !manager->IsPainting() ? manager->GetOffscreenDc()
                                                                                        : nullptr;
    UniqueMemoryDc scene;
    // Declared before the selection, so that it is deleted after the selection has put the DC's own bitmap back:
    // Windows refuses to delete a bitmap that is still selected into a DC, and the bitmap would leak.
    UniqueGdiObject<HBITMAP> painted;
    std::optional<SelectObjectScope> selectedScene;
    if (source == nullptr) {
        scene.reset(::CreateCompatibleDC(windowDc));
        painted.reset(::CreateCompatibleBitmap(windowDc, rect.right, rect.bottom));
        if (!scene || !painted)
            return nullptr;
        selectedScene.emplace(scene.get(), painted.get());
        if (manager->GetRoot() != nullptr)
            manager->GetRoot()->Paint(scene.get(), rect, control);
        source = scene.get();
    }

    UniqueMemoryDc capture(::CreateCompatibleDC(windowDc));
    void* bits = nullptr;
    UniqueGdiObject<HBITMAP> result(CreateDib32(windowDc, width, height, &bits));
    if (!capture || !result)
        return nullptr;
    {
        SelectObjectScope selectedResult(capture.get(), result.get());
        ::BitBlt(capture.get(), 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
        if (color > 0x00FFFFFF)
            DrawColor(capture.get(), RECT{0, 0, width, height}, color);
    }
    ::GdiFlush();
    return result.release();
}

} // namespace SkinUI
