#pragma once
// The uninstaller's animated GIF controls ("GifAnim", "GifButton"): GDI+ decodes and steps the frames, the control
// draws the current frame stretched over itself with its own text on top. Control timer 100 steps the frames for
// ever with each frame's delay; there is no pause and no loop count. The library's own GIF controls play the
// client's layouts; these play the uninstaller's.

#include "uilib/core/UIControl.h"

#include <windows.h>

#include <objidl.h>

#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

namespace Uninstaller {

class CGifAnimUI : public SkinUI::CControlUI {
public:
    // The control timer that steps the frames.
    static constexpr UINT kAnimationTimerId = 100;

    CGifAnimUI();
    // Drops the image and stops the timer.
    ~CGifAnimUI() override;

    const wchar_t* GetTypeName() const override { return L"GifAnim"; }
    void* AsInterface(const wchar_t* name) override;
    // Showing plays, hiding stops and rewinds.
    void SetVisible(bool visible = true) override;
    // A container that hides the control holds timer 100 (it stays playing on its frame); showing it again
    // restarts the timer.
    void SetInheritedVisible(bool visible = true) override;
    // Loads the image named by "bkimage".
    void OnInit() override;
    // Timer 100 steps the frames; the rest is the base control's.
    void OnEvent(SkinUI::ControlEvent& event) override;
    // "bkimage", "autoplay", "autosize", "align", "valign", "textcolor", "disabledtextcolor", "rhaa", "multiline",
    // "font", "textpadding"; the rest are the base control's.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Only the frame and the text: no background, state image or border.
    bool PaintSelf(HDC dc, const RECT& paintArea, SkinUI::CControlUI* stopControl) override;

    // A skin file name; an empty or unchanged name is ignored, another stops and drops the image until the next
    // load (at init or at the next paint).
    void SetBkImage(const SkinUI::CWideString& name);
    const SkinUI::CWideString& GetBkImage() const { return m_imageName; }
    void SetAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    void SetAutoSize(bool autoSize) { m_autoSize = autoSize; }
    void SetTextColor(DWORD color) { m_textColor = color; }
    void SetDisabledTextColor(DWORD color) { m_disabledTextColor = color; }
    // A font id of the window manager; -1 its default font.
    void SetFont(int font) { m_font = font; }
    int GetFont() const { return m_font; }
    void SetTextPadding(const RECT& padding) { m_textPadding = padding; }
    void SetMultiLine(bool multiLine);
    // A GDI+ text rendering hint.
    void SetRenderingHint(int hint) { m_renderingHint = hint; }
    // Plays from the current frame (only while stopped, with an image that has frame delays); timer 100 ticks
    // with the current frame's delay while the control can be seen.
    void Play();
    // Stops timer 100 and rewinds to the first frame.
    void Stop();
    // Loads the named image, takes its frame count and delays, applies autosize and autoplay.
    void LoadImage();
    void FreeImage();
    void OnTimer(UINT timerId);
    // Timer 100 runs exactly while playing and visible through every container: a hidden animation would repaint
    // nothing anyone sees.
    void SyncFrameTimer();
    // The image's active frame stretched over the control, then the text; selects the current frame for the
    // next paint.
    void DrawFrame(HDC dc);
    // The image from the skin (folder or archive), else from the plain file of that name; NULL when neither.
    Gdiplus::Image* LoadGifFile(const SkinUI::CWideString& name);
    // NULL when GDI+ cannot read the bytes; the stream behind the image is kept with it.
    Gdiplus::Image* LoadGifFromMemory(const BYTE* bytes, DWORD size);

    UINT GetFrameCount() const { return m_frameCount; }
    UINT GetCurrentFrame() const { return m_currentFrame; }
    bool IsPlaying() const { return m_playing; }
    bool HasImage() const { return m_image != nullptr; }

protected:
    // DrawFrame with the given text colour.
    void DrawFrameInColor(HDC dc, DWORD textColor);

private:
    struct StreamReleaser {
        void operator()(IStream* stream) const { stream->Release(); }
    };
    struct ImageDeleter {
        void operator()(Gdiplus::Image* image) const;
    };

    // The delay of the current frame in milliseconds: hundredths of a second, 100 ms for 0.
    UINT CurrentDelayMs() const;

    SkinUI::CWideString m_imageName;
    std::unique_ptr<Gdiplus::Image, ImageDeleter> m_image;
    UINT m_frameCount = 0;
    UINT m_currentFrame = 0;
    // One 32-bit delay per frame in hundredths of a second; empty when the image has none.
    std::vector<UINT> m_delays;
    bool m_autoPlay = true;
    bool m_autoSize = false;
    bool m_playing = false;
    std::unique_ptr<IStream, StreamReleaser> m_stream;
    DWORD m_textColor = 0xFF000000;
    DWORD m_disabledTextColor = 0xFF000000;
    int m_font = -1;
    RECT m_textPadding = {0, 0, 0, 0};
    UINT m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    int m_renderingHint = 4;
};

class CGifButtonUI : public CGifAnimUI {
public:
    const wchar_t* GetTypeName() const override { return L"GifButton"; }
    void* AsInterface(const wchar_t* name) override;
    // A tab stop while keyboard-enabled that wants the set-cursor event while enabled.
    UINT GetInputFlags() override;
    // Sends "click" when visible and enabled.
    bool Activate() override;
    // A button that becomes disabled forgets its hot, pushed and captured state.
    void SetEnabled(bool enabled = true) override;
    void OnEvent(SkinUI::ControlEvent& event) override;
    // "cursor", "hottextcolor"; the rest are the animation's.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool PaintSelf(HDC dc, const RECT& paintArea, SkinUI::CControlUI* stopControl) override;

    // "arrow" or "hand"; shown at once while the pointer is over the enabled button.
    void SetCursor(const SkinUI::CWideString& name);
    void SetHotTextColor(DWORD color) { m_hotTextColor = color; }
    DWORD GetHotTextColor() const { return m_hotTextColor; }
    // The animation's drawing, in the hot text colour while hot when that colour is set.
    void DrawFrame(HDC dc);
    UINT GetState() const { return m_state; }

private:
    UINT m_state = 0;
    SkinUI::CWideString m_cursorName{L"hand"};
    DWORD m_hotTextColor = 0xFF000000;
};

// The uninstaller's control factory: "ApngAnim" and "ApngButton" make nothing, "GifAnim" and "GifButton" make the
// controls above, every other tag is the library's. Given to SkinUI::SetControlTagLookup at start-up.
SkinUI::CControlUI* CreateUninstallerControl(const wchar_t* tag);

} // namespace Uninstaller
