#pragma once
// An animated GIF inside a label ("GifAnim"): every frame is decoded once into its own premultiplied 32-bit
// bitmap, and control timer 100 steps through the frames with each frame's delay. The image comes from the
// "bkimage" description (skin folder, skin archive or a plain path); what cannot be decoded is shown as an
// ordinary still background image.

#include "foundation/UniqueHandle.h"
#include "uilib/core/PtrArray.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIRender.h"

namespace SkinUI {

// One decoded frame: a top-down 32-bit DIB section of the canvas size, owned by the frame.
struct GifFrame {
    GifFrame(int frameIndex, HBITMAP frameBitmap, int frameDelay)
        : index(frameIndex), bitmap(frameBitmap), delay(frameDelay) {}
    // Frames of other formats carry more; they are deleted through this type. A paint under way may still hold
    // the bitmap selected from drawing it, and a selected bitmap cannot be deleted.
    virtual ~GifFrame() { CRenderer::ReleaseDrawnBitmap(bitmap.get()); }

    int index;
    UniqueGdiObject<HBITMAP> bitmap;
    // Milliseconds; 0 is shown for 100 ms.
    int delay;
};

class CGifAnimUI : public CLabelUI {
public:
    // The control timer that steps the frames.
    static constexpr UINT kAnimationTimerId = 100;

    CGifAnimUI() = default;
    // Deletes the frames and stops the timer.
    ~CGifAnimUI() override;

    const wchar_t* GetTypeName() const override { return L"GifAnim"; }
    void* AsInterface(const wchar_t* name) override;
    // Shows or hides, then plays when shown and stops (rewinds) when hidden, whatever autoplay says.
    void SetVisible(bool visible = true) override;
    // A container that hides the control holds timer 100 (the animation stays playing on its frame); showing it
    // again restarts the timer.
    void SetInheritedVisible(bool visible = true) override;
    // Timer 100 steps the animation; other timer ids end here; everything else is the label's.
    void OnEvent(ControlEvent& event) override;
    // "bkimage", "autoplay", "autosize"; the rest are the label's.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The current frame when there are frames, else the still background image.
    void PaintBackImage(HDC dc) override;

    // A new description stops the animation, drops the old frames and loads; when that fails the description is
    // shown as a still background image. The same description again changes nothing.
    virtual void SetBkImage(const CWideString& description);
    // Only stored: it decides whether the next successful load starts playing.
    virtual void SetAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    virtual bool IsAutoPlay() const { return m_autoPlay; }
    // With frames loaded, true takes the canvas size as fixed size at once.
    virtual void SetAutoSize(bool autoSize);
    virtual bool IsAutoSize() const { return m_autoSize; }
    // Starts timer 100 at the current frame (the pass count starts again); nothing while playing or empty.
    virtual void Play();
    // Stops the timer and keeps the frame.
    virtual void Pause();
    // Stops the timer and rewinds to frame 0.
    virtual void Stop();
    virtual void OnTimer(UINT timerId);
    // Parses the description into the background image record, reads the image bytes and decodes them.
    virtual bool LoadFromDescription(const CWideString& description);
    // Decodes the bytes into frames; false (and no frames) when they are not a GIF or a bitmap cannot be made.
    virtual bool LoadFromMemory(const BYTE* data, DWORD size, DWORD mask);

    int GetFrameCount() const { return m_frames.GetSize(); }
    // NULL out of range.
    const GifFrame* GetFrame(int index) const { return static_cast<const GifFrame*>(m_frames.GetAt(index)); }
    int GetCurrentFrame() const { return m_currentFrame; }
    bool IsPlaying() const { return m_playing; }
    int GetPlays() const { return m_plays; }
    SIZE GetCanvasSize() const { return SIZE{m_width, m_height}; }

protected:
    enum class ImageChange { Same, Loaded, Failed };
    // The first steps of SetBkImage: nothing for the same description, else stop, drop the frames and load.
    ImageChange ReplaceImage(const CWideString& description);
    // The last steps of SetBkImage after a successful load: autosize and autoplay.
    void StartLoadedImage();
    // Deletes every frame with its bitmap and rewinds to frame 0.
    void DeleteFrames();
    // Starts timer 100 with the current frame's delay (100 ms for 0); while the control cannot be seen the timer
    // is held instead, to start when it is shown.
    void StartFrameTimer();
    // Starts a held timer 100 when the control can be seen.
    void ResumeFrameTimer();

    CPtrArray m_frames;
    int m_currentFrame = 0;
    int m_width = 0;
    int m_height = 0;
    // Passes to play; 0 or less plays without end (always 0 for GIF).
    int m_loopCount = 0;
    int m_plays = 0;
    CWideString m_description;
    bool m_autoPlay = true;
    bool m_autoSize = false;
    bool m_playing = false;
    // Timer 100 is due but held while the control is hidden: a hidden animation would repaint nothing anyone sees.
    bool m_timerHeld = false;
};

} // namespace SkinUI
