/*
 * Drives the animated background of the GifAnim control. A description passes through ReplaceImage
 * into LoadFromDescription and LoadFromMemory, which turn the decoded frames into GifFrame objects
 * in m_frames; StartLoadedImage then applies autosize and autoplay. Play arms the animation timer
 * through StartFrameTimer. Each OnTimer tick kills the timer, repaints, advances m_currentFrame
 * and arms it again, so every frame keeps its own interval. Visibility changes hold or resume the
 * timer through m_timerHeld, and PaintBackImage draws the current frame, or the still background
 * when there are no frames.
 */
#include "uilib/controls/UIGifAnim.h"

#include "uilib/core/ImageDescription.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

namespace SkinUI {

namespace {

// Frees a frame block or delay table of the frame decoders.
struct DecodedFramesDeleter {
    // The frame block and the delay table both come from CRenderer::LoadGifFrames and go back
    // through its FreeDecodedFrames, so the unique_ptrs in LoadFromMemory free them on every
    // return path.
    void operator()(void* block) const { CRenderer::FreeDecodedFrames(block); }
};

// A delay of 0 is shown for 100 ms.
UINT FrameInterval(const GifFrame* frame) {
    // A null frame, which GetFrame gives when no frames are loaded, also gets the 100 ms default,
    // and so does a negative delay.
    return frame != nullptr && frame->delay > 0 ? static_cast<UINT>(frame->delay) : 100;
}

} // namespace

CGifAnimUI::~CGifAnimUI() {
    DeleteFrames();
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
}

void* CGifAnimUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"GifAnim") == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

void CGifAnimUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    if (visible) {
        // Play does nothing while already playing, so a timer held while the control was hidden is
        // started by ResumeFrameTimer instead.
        Play();
        ResumeFrameTimer();
    } else {
        // Stop also clears m_timerHeld, so nothing resumes when the control is shown again later.
        Stop();
    }
}

void CGifAnimUI::SetInheritedVisible(bool visible) {
    const bool wasVisible = IsVisible();
    CLabelUI::SetInheritedVisible(visible);
    // Only a real change in this control's effective visibility touches the timer, and only when
    // it is attached to a manager.
    if (m_manager == nullptr || IsVisible() == wasVisible)
        return;
    // The hold is set only when KillTimer reports a running timer, so a paused animation is not
    // started again on show.
    if (IsVisible())
        ResumeFrameTimer();
    else if (m_manager->KillTimer(this, kAnimationTimerId))
        m_timerHeld = true;
}

void CGifAnimUI::OnEvent(ControlEvent& event) {
    if (event.type == EventTimer) {
        // The timer id travels in wParam; OnTimer ignores other ids, and timer events never reach
        // the label.
        OnTimer(static_cast<UINT>(event.wParam));
        return;
    }
    CLabelUI::OnEvent(event);
}

void CGifAnimUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    // Only the exact string "true" turns autoplay or autosize on; any other value turns it off.
    if (std::wcscmp(name, L"bkimage") == 0)
        SetBkImage(CWideString(value));
    else if (std::wcscmp(name, L"autoplay") == 0)
        SetAutoPlay(std::wcscmp(value, L"true") == 0);
    else if (std::wcscmp(name, L"autosize") == 0)
        SetAutoSize(std::wcscmp(value, L"true") == 0);
    else
        CLabelUI::SetAttribute(name, value);
}

void CGifAnimUI::SetBkImage(const CWideString& description) {
    // On Failed the old frames are already deleted, so the description is handed to the base class
    // as a plain still image.
    switch (ReplaceImage(description)) {
    case ImageChange::Same:
        return;
    case ImageChange::Failed:
        CControlUI::SetBkImage(description);
        return;
    case ImageChange::Loaded:
        StartLoadedImage();
        return;
    }
}

CGifAnimUI::ImageChange CGifAnimUI::ReplaceImage(const CWideString& description) {
    // The stored description is compared even when its last load failed, because it is stored
    // before loading; setting the same failing description again does not retry.
    if (m_description == description.GetData())
        return ImageChange::Same;
    m_description = description;
    // Stop comes before DeleteFrames, so no timer tick can step into frames that are being
    // deleted.
    Stop();
    DeleteFrames();
    return LoadFromDescription(description) ? ImageChange::Loaded : ImageChange::Failed;
}

void CGifAnimUI::StartLoadedImage() {
    // m_width and m_height are the canvas size that LoadFromMemory just read.
    if (m_autoSize) {
        SetFixedWidth(m_width);
        SetFixedHeight(m_height);
    }
    // With autoplay off, the animation stays stopped on frame 0 after a load.
    if (m_autoPlay && !m_frames.IsEmpty())
        Play();
}

void CGifAnimUI::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (m_autoSize && !m_frames.IsEmpty()) {
        SetFixedWidth(m_width);
        SetFixedHeight(m_height);
    }
}

void CGifAnimUI::StartFrameTimer() {
    if (m_manager == nullptr)
        return;
    // Without a manager, m_timerHeld is left as it was. Example: if Play runs while the control is
    // hidden, the hold is set and no timer is armed; a later SetVisible(true) or
    // SetInheritedVisible calls ResumeFrameTimer, which arms it.
    m_timerHeld = !IsVisible();
    if (!m_timerHeld)
        m_manager->SetTimer(this, kAnimationTimerId, FrameInterval(GetFrame(m_currentFrame)));
}

void CGifAnimUI::ResumeFrameTimer() {
    if (m_timerHeld && IsVisible())
        StartFrameTimer();
}

void CGifAnimUI::Play() {
    if (m_playing || m_frames.IsEmpty())
        return;
    m_plays = 0;
    StartFrameTimer();
    m_playing = true;
    Invalidate();
}

void CGifAnimUI::Pause() {
    if (!m_playing || m_frames.IsEmpty())
        return;
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
    // The hold is cleared so that showing the control again does not resume a paused animation.
    m_timerHeld = false;
    Invalidate();
    m_playing = false;
}

void CGifAnimUI::Stop() {
    if (!m_playing)
        return;
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
    // As in Pause, the cleared hold keeps a later show from restarting the timer.
    m_timerHeld = false;
    m_currentFrame = 0;
    Invalidate();
    m_playing = false;
    m_plays = 0;
}

void CGifAnimUI::OnTimer(UINT timerId) {
    if (timerId != kAnimationTimerId)
        return;
    // The timer is killed and set again on each tick because each frame can have a different
    // delay.
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
    Invalidate();
    // Example with m_loopCount 2 and three frames: the ticks taken at frame 0 raise m_plays to 1
    // and then 2 while the frames run 0,1,2,0,1,2. The next arrival at frame 0 makes it 3, and the
    // method returns without arming the timer.
    if (m_loopCount > 0) {
        if (m_currentFrame == 0)
            ++m_plays;
        // The last of a limited number of passes halts on frame 0, still counted as playing until Stop.
        if (m_plays > m_loopCount)
            return;
    }
    if (!m_frames.IsEmpty())
        m_currentFrame = (m_currentFrame + 1) % m_frames.GetSize();
    // The new interval is the delay of the frame just made current.
    StartFrameTimer();
}

bool CGifAnimUI::LoadFromDescription(const CWideString& description) {
    // An empty description returns false, which SetBkImage turns into a still-image fallback.
    if (description.IsEmpty())
        return false;
    // Every description starts from clean keys, so a new image never inherits the rectangles of the last one.
    m_bkImage.Clear();
    ImageSource source;
    // Parsing fills the image record's keys (source, dest, corner and others) and gives back the
    // file name and colour mask in source.
    ParseImageDescription(description.GetData(), m_bkImage, source);
    m_bkImage.description = description;
    m_bkImage.imageName = source.name;

    std::vector<BYTE> bytes;
    if (!ReadSkinImageBytes(source.name.GetData(), true, bytes))
        return false;
    if (!LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), source.mask))
        return false;
    const RECT& sourceRect = m_bkImage.source;
    // An all-zero source rectangle means none was given, so the whole canvas becomes the source.
    if (sourceRect.left == 0 && sourceRect.top == 0 && sourceRect.right == 0 && sourceRect.bottom == 0)
        m_bkImage.source = RECT{0, 0, m_width, m_height};
    return true;
}

bool CGifAnimUI::LoadFromMemory(const BYTE* data, DWORD size, DWORD mask) {
    int* delayTable = nullptr;
    int width = 0;
    int height = 0;
    int frameCount = 0;
    int loopCount = 0;
    const std::unique_ptr<BYTE, DecodedFramesDeleter> block(
        CRenderer::LoadGifFrames(data, size, &delayTable, &width, &height, &frameCount, &loopCount));
    const std::unique_ptr<int, DecodedFramesDeleter> delays(delayTable);
    // The delay table is freed even when no frame block came back.
    if (!block)
        return false;
    m_width = width;
    m_height = height;
    m_loopCount = loopCount;
    // Frames lie back to back in the block, 4 bytes per pixel. With a 10x20 canvas each frame is
    // 800 bytes, and frame 2 starts at byte 1600.
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (int i = 0; i < frameCount; ++i) {
        const HBITMAP bitmap = CRenderer::CreatePremultipliedBitmap(block.get() + i * frameBytes, width, height, mask);
        if (bitmap == nullptr) {
            DeleteFrames();
            return false;
        }
        // Without a delay table every frame gets delay 0, which is shown for 100 ms.
        auto frame = std::make_unique<GifFrame>(i, bitmap, delays ? delays.get()[i] : 0);
        // The unique_ptr still owns the frame until the array holds it; on failure it deletes that
        // frame, and DeleteFrames drops the frames already added.
        if (!m_frames.Add(frame.get())) {
            DeleteFrames();
            return false;
        }
        // Ownership passes to m_frames, whose entries only DeleteFrames deletes.
        frame.release();
    }
    return true;
}

void CGifAnimUI::DeleteFrames() {
    // The array holds untyped pointers, so each one is cast back to GifFrame for its virtual
    // destructor to run.
    for (int i = 0; i < m_frames.GetSize(); ++i)
        delete static_cast<GifFrame*>(m_frames[i]);
    m_frames.Empty();
    m_currentFrame = 0;
}

void CGifAnimUI::PaintBackImage(HDC dc) {
    // DeleteFrames rewinds m_currentFrame to 0, so an empty list gives null here and the still
    // background is painted instead.
    const GifFrame* frame = GetFrame(m_currentFrame);
    if (frame == nullptr) {
        CControlUI::PaintBackImage(dc);
        return;
    }
    RECT dest = m_rect;
    const RECT& offsets = m_bkImage.dest;
    // Non-zero dest offsets place the frame inside the control, with right and bottom clipped to
    // its edges. Example: rect 100,50,300,150 with dest 10,10,80,60 gives 110,60,180,110.
    if (offsets.left != 0 || offsets.top != 0 || offsets.right != 0 || offsets.bottom != 0) {
        dest = RECT{m_rect.left + offsets.left, m_rect.top + offsets.top,
                    std::min(m_rect.left + offsets.right, m_rect.right),
                    std::min(m_rect.top + offsets.bottom, m_rect.bottom)};
    }
    CRenderer::DrawImage(dc, frame->bitmap.get(), dest, m_paintRect, m_bkImage.source, m_bkImage.corner, true,
                         m_bkImage.fade, m_bkImage.hole, m_bkImage.xTiled, m_bkImage.yTiled);
}

} // namespace SkinUI
