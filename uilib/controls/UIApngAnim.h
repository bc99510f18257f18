#pragma once
// An animated PNG inside a label ("ApngAnim"): the GIF animation control with another loader. Every frame is
// composed onto the canvas by the APNG rules at load and kept as a whole-canvas bitmap, so playing, pausing,
// looping and painting are the GIF control's, with the file's play count as the loop count. "ApngButton" is the
// animated push button over it.

#include "uilib/controls/ApngDecoder.h"
#include "uilib/controls/UIGifAnim.h"
#include "uilib/controls/UIGifButton.h"

namespace SkinUI {

// A composed frame with a copy of the file's record for it.
struct ApngFrame : GifFrame {
    ApngFrame(int frameIndex, HBITMAP frameBitmap, int frameDelay, const ApngFrameRecord& frameRecord)
        : GifFrame(frameIndex, frameBitmap, frameDelay), record(frameRecord) {}
    ApngFrameRecord record;
};

class CApngAnimUI : public CGifAnimUI {
public:
    const wchar_t* GetTypeName() const override { return L"ApngAnim"; }
    void* AsInterface(const wchar_t* name) override;
    // As the GIF control, except that a failed load leaves the description where the load put it: the still
    // painting then shows what the still loader can read of it.
    void SetBkImage(const CWideString& description) override;
    // Decodes and composes every frame; a PNG without animation loads with no frames. False (and no frames) when
    // the bytes are not a PNG or a bitmap cannot be made.
    bool LoadFromMemory(const BYTE* data, DWORD size, DWORD mask) override;

    // The whole canvas as a premultiplied top-down DIB section, mask-coloured pixels cleared; NULL on failure.
    static HBITMAP CreateFrameBitmap(const BYTE* canvas, int width, int height, DWORD mask);
};

class CApngButtonUI : public CAnimationButtonUI<CApngAnimUI> {
public:
    // It answers "GifButton" as an interface, like every animation button, never "ApngButton".
    const wchar_t* GetTypeName() const override { return L"ApngButton"; }
};

} // namespace SkinUI
