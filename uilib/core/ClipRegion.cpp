// CClipRegion: the clip guard of painting code.
#include "uilib/core/UIRender.h"

namespace SkinUI {

namespace {

// A copy of the DC's clip region, or NULL when it has none (drawing is then limited only by the surface).
HRGN CopyClipRegion(HDC dc) {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (region != nullptr && ::GetClipRgn(dc, region) != 1) {
        ::DeleteObject(region);
        region = nullptr;
    }
    return region;
}

} // namespace

// The previous clip is kept as the exact region, not as its bounding box: an outer round clip (or an update
// region of several rectangles) must still hold after an inner clip has been released.
void CClipRegion::ClipToRect(HDC dc, const RECT& rect, CClipRegion& clip) {
    clip.Restore();
    clip.m_dc = dc;
    clip.m_rect = rect;
    clip.m_previous = CopyClipRegion(dc);
    clip.m_region = ::CreateRectRgnIndirect(&rect);
    if (clip.m_region == nullptr)
        return;
    if (clip.m_previous != nullptr)
        ::CombineRgn(clip.m_region, clip.m_region, clip.m_previous, RGN_AND);
    ::SelectClipRgn(dc, clip.m_region);
}

void CClipRegion::ClipToRoundRect(HDC dc, const RECT& rect, const RECT& itemRect, int roundWidth, int roundHeight,
                                  CClipRegion& clip) {
    ClipToRect(dc, rect, clip);
    if (clip.m_region == nullptr)
        return;
    // The round region leaves out the right and bottom edges, so it is made one pixel larger there.
    const HRGN round = ::CreateRoundRectRgn(itemRect.left, itemRect.top, itemRect.right + 1, itemRect.bottom + 1,
                                            roundWidth, roundHeight);
    if (round == nullptr)
        return;
    ::CombineRgn(clip.m_region, clip.m_region, round, RGN_AND);
    ::SelectClipRgn(dc, clip.m_region);
    ::DeleteObject(round);
}

void CClipRegion::UseOuterClip(HDC dc, CClipRegion& clip) {
    if (clip.m_dc != nullptr)
        ::SelectClipRgn(dc, clip.m_previous);
}

void CClipRegion::UseInnerClip(HDC dc, CClipRegion& clip) {
    if (clip.m_region != nullptr)
        ::SelectClipRgn(dc, clip.m_region);
}

CClipRegion::~CClipRegion() {
    Restore();
}

void CClipRegion::Restore() {
    if (m_dc != nullptr)
        ::SelectClipRgn(m_dc, m_previous);
    if (m_region != nullptr)
        ::DeleteObject(m_region);
    if (m_previous != nullptr)
        ::DeleteObject(m_previous);
    m_dc = nullptr;
    m_region = nullptr;
    m_previous = nullptr;
}

} // namespace SkinUI
