#include "bench/PaintFloor.h"

#include <algorithm>

namespace {

constexpr int kRows = 10;
constexpr int kColumns = 20;
constexpr int kRowHeight = 60;
constexpr int kColumnWidth = 40;
constexpr int kFrameSize = 32;
constexpr int kCorner = 4;

void StretchPiece(HDC dc, HDC source, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    ::StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, SRCCOPY);
}

} // namespace

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

PaintFloor::Surface PaintFloor::MakeSurface(int width, int height, const std::vector<DWORD>& pixels) {
    const BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    Surface surface;
    surface.bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    surface.dc.reset(::CreateCompatibleDC(nullptr));
    if (bits != nullptr)
        std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
    ::SelectObject(surface.dc.get(), surface.bitmap.get());
    return surface;
}

PaintFloor::PaintFloor(HFONT font, const std::vector<int>& rowTops) : m_rowTops(rowTops) {
    std::vector<DWORD> frame(kFrameSize * kFrameSize);
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            const bool edge = x < 4 || y < 4 || x >= kFrameSize - 4 || y >= kFrameSize - 4;
            frame[y * kFrameSize + x] = edge ? 0xFF3A6EA5 : 0xFFE8F0F8;
        }
    }
    m_frame = MakeSurface(kFrameSize, kFrameSize, frame);
    m_rootColor = MakeSurface(1, 1, {0xFFF4F6F8});
    m_optionColor = MakeSurface(1, 1, {0xFFEEEEEE});
    m_selectedColor = MakeSurface(1, 1, {0xFF9CC3E6});
    // #40FFA500 premultiplied.
    m_tint = MakeSurface(1, 1, {0x40u << 24 | (0xFFu * 0x40 / 255) << 16 | (0xA5u * 0x40 / 255) << 8});
    m_rowPen.reset(::CreatePen(PS_SOLID, 1, RGB(0xC8, 0xD0, 0xDA)));
    m_framePen.reset(::CreatePen(PS_SOLID | PS_INSIDEFRAME, 1, RGB(0x3A, 0x6E, 0xA5)));
    LOGFONTW description = {};
    ::GetObjectW(font, sizeof(description), &description);
    m_font.reset(::CreateFontIndirectW(&description));
    for (int i = 0; i < kRows * kColumns; ++i)
        m_texts.push_back(L"Line " + std::to_wstring(i));
}

void PaintFloor::Paint(HDC dc) const {
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ previousFont = ::SelectObject(dc, m_font.get());
    const HGDIOBJ previousBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    const HGDIOBJ previousPen = ::SelectObject(dc, m_framePen.get());
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::StretchBlt(dc, 0, 0, kColumns * kColumnWidth, kRows * kRowHeight, m_rootColor.dc.get(), 0, 0, 1, 1, SRCCOPY);
    for (int row = 0; row < kRows; ++row) {
        const int top = m_rowTops[row];
        TRIVERTEX vertices[2] = {{0, top, 0xFF00, 0xFF00, 0xFF00, 0xFF00},
                                 {kColumns * kColumnWidth, top + kRowHeight, 0xE000, 0xE600, 0xEE00, 0xFF00}};
        GRADIENT_RECT mesh = {0, 1};
        ::GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
        ::SelectObject(dc, m_rowPen.get());
        ::MoveToEx(dc, 0, top + kRowHeight - 1, nullptr);
        ::LineTo(dc, kColumns * kColumnWidth, top + kRowHeight - 1);
        ::SelectObject(dc, m_framePen.get());
        for (int column = 0; column < kColumns; ++column) {
            RECT rect = {column * kColumnWidth + 1, top + 2, column * kColumnWidth + 1 + kColumnWidth - 2,
                         top + 2 + kRowHeight - 4};
            const int width = rect.right - rect.left;
            const int height = rect.bottom - rect.top;
            const std::wstring& text = m_texts[row * kColumns + column];
            switch (column % 3) {
            case 0:
                ::AlphaBlend(dc, rect.left + 2, rect.top + 2, 36, 8, m_tint.dc.get(), 0, 0, 1, 1, blend);
                ::SetTextColor(dc, RGB(0x33, 0x33, 0x33));
                ::DrawTextW(dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
                break;
            case 1: {
                const HDC frame = m_frame.dc.get();
                const int c = kCorner;
                const int inner = kFrameSize - 2 * c;
                StretchPiece(dc, frame, rect.left + c, rect.top + c, width - 2 * c, height - 2 * c, c, c, inner, inner);
                StretchPiece(dc, frame, rect.left, rect.top, c, c, 0, 0, c, c);
                StretchPiece(dc, frame, rect.left + c, rect.top, width - 2 * c, c, c, 0, inner, c);
                StretchPiece(dc, frame, rect.right - c, rect.top, c, c, kFrameSize - c, 0, c, c);
                StretchPiece(dc, frame, rect.left, rect.top + c, c, height - 2 * c, 0, c, c, inner);
                StretchPiece(dc, frame, rect.right - c, rect.top + c, c, height - 2 * c, kFrameSize - c, c, c, inner);
                StretchPiece(dc, frame, rect.left, rect.bottom - c, c, c, 0, kFrameSize - c, c, c);
                StretchPiece(dc, frame, rect.left + c, rect.bottom - c, width - 2 * c, c, c, kFrameSize - c, inner, c);
                StretchPiece(dc, frame, rect.right - c, rect.bottom - c, c, c, kFrameSize - c, kFrameSize - c, c, c);
                ::SetTextColor(dc, RGB(0x1E, 0x3A, 0x5F));
                RECT textRect = rect;
                ::DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
                ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
                break;
            }
            default:
                ::StretchBlt(dc, rect.left, rect.top, width, height,
                             (column == 2 ? m_selectedColor : m_optionColor).dc.get(), 0, 0, 1, 1, SRCCOPY);
                // Black text is drawn as (0, 0, 1): GDI cannot tell opaque black from no colour.
                ::SetTextColor(dc, RGB(0, 0, 1));
                ::DrawTextW(dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
                break;
            }
        }
    }
    ::SelectObject(dc, previousPen);
    ::SelectObject(dc, previousBrush);
    ::SelectObject(dc, previousFont);
}
