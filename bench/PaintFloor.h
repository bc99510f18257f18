#pragma once
// The floor of bench/paint_bench: the bench's picture (ten rows of twenty labels, nine-grid buttons and options)
// drawn straight with GDI, every object it needs made once, so that what is left per paint is the GDI calls the
// picture itself takes.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <vector>

// The header of a top-down 32-bit picture of that size, as the floor's surfaces and the bench's read-back use.
BITMAPINFO TopDown32(int width, int height);

class PaintFloor {
public:
    // font: a copy of it draws the text, as the library's default font draws the bench's. rowTops: where the
    // layout put the ten rows (their float anchors go through floating point, whose rounding the floor takes as
    // it comes).
    PaintFloor(HFONT font, const std::vector<int>& rowTops);

    // The whole 800 x 600 picture.
    void Paint(HDC dc) const;

private:
    // A memory DC holding a 32-bit DIB of the given pixels (width x height, top-down, premultiplied).
    struct Surface {
        UniqueGdiObject<HBITMAP> bitmap;
        UniqueMemoryDc dc;
    };
    static Surface MakeSurface(int width, int height, const std::vector<DWORD>& pixels);

    Surface m_frame;
    Surface m_rootColor;
    Surface m_optionColor;
    Surface m_selectedColor;
    Surface m_tint;
    UniqueGdiObject<HPEN> m_rowPen;
    UniqueGdiObject<HPEN> m_framePen;
    UniqueGdiObject<HFONT> m_font;
    std::vector<std::wstring> m_texts;
    std::vector<int> m_rowTops;
};
