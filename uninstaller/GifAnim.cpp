/*
 * Animated GIF controls built on GDI+. The skin's bytes are copied into a memory stream, GDI+
 * decodes them, and the frame count and per-frame delays are read once per load. Play, Stop,
 * visibility changes and the control timer share m_playing, m_currentFrame and timer 100: each
 * tick invalidates, advances the frame index and rearms the timer with the new frame's delay. Each
 * paint draws the selected frame and the text, then selects the current frame for the next paint.
 * The button variant adds push-button state and a hot text colour to the same drawing, and the
 * factory maps layout tags to both controls.
 */
#include "uninstaller/GifAnim.h"

#include "uilib/controls/MemoryStream.h"
#include "uilib/core/ControlFactory.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <gdiplus.h>

#include <cstring>
#include <cwchar>

using namespace SkinUI;

namespace Uninstaller {

namespace {

// Exact, case-sensitive comparison of attribute and interface names; both pointers must be
// non-null.
bool Is(const wchar_t* name, const wchar_t* key) {
    return std::wcscmp(name, key) == 0;
}

// The frame delays of an image (property 0x5100): one 32-bit value per frame; empty when it has none.
std::vector<UINT> ReadFrameDelays(Gdiplus::Image& image) {
    // The size covers the PropertyItem header plus its value bytes, so a size no larger than the
    // header means there are no delays to read.
    const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size <= sizeof(Gdiplus::PropertyItem))
        return {};
    std::vector<BYTE> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    // GetPropertyItem fills the header and points item->value into the same buffer, so the buffer
    // must outlive the copy below.
    if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok || item->value == nullptr)
        return {};
    // Whole 32-bit values only: a 12-byte value gives three delays, and a stray trailing byte is
    // dropped.
    std::vector<UINT> delays(item->length / sizeof(UINT));
    std::memcpy(delays.data(), item->value, delays.size() * sizeof(UINT));
    return delays;
}

} // namespace

// Defined here rather than in the header, where Gdiplus::Image is only declared, because deleting
// it needs the complete type.
void CGifAnimUI::ImageDeleter::operator()(Gdiplus::Image* image) const {
    delete image;
}

CGifAnimUI::CGifAnimUI() = default;

// The image and stream are dropped first; the timer can only be killed while the control still has
// a window manager.
CGifAnimUI::~CGifAnimUI() {
    FreeImage();
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
}

// Only the exact name "GifAnim" is answered here; every other name, including a null one, goes to
// the base control.
void* CGifAnimUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && Is(name, L"GifAnim"))
        return this;
    return CControlUI::AsInterface(name);
}

// Showing first tries to start playback, then brings timer 100 in line with visibility, which also
// covers a control that was already playing.
void CGifAnimUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    if (visible) {
        Play();
        SyncFrameTimer();
    } else {
        Stop();
    }
}

// m_playing stays as it was; only the timer follows the new visibility.
void CGifAnimUI::SetInheritedVisible(bool visible) {
    CControlUI::SetInheritedVisible(visible);
    SyncFrameTimer();
}

void CGifAnimUI::OnInit() {
    LoadImage();
}

// The timer id travels in wParam, and OnTimer ignores any id other than 100.
void CGifAnimUI::OnEvent(ControlEvent& event) {
    if (event.type == EventTimer) {
        OnTimer(static_cast<UINT>(event.wParam));
        return;
    }
    CControlUI::OnEvent(event);
}

// The three text-style names are folded into the m_textStyle flags that DrawFrameInColor turns
// into GDI+ alignments; "rhaa" and "font" are base-10 integers, and text that is not a number
// gives 0.
void CGifAnimUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (Is(name, L"bkimage"))
        SetBkImage(CWideString(value));
    else if (Is(name, L"autoplay"))
        SetAutoPlay(ParseFlag(value));
    else if (Is(name, L"autosize"))
        SetAutoSize(ParseFlag(value));
    else if (Is(name, L"align") || Is(name, L"valign") || Is(name, L"multiline"))
        (void)ApplyTextStyleAttribute(name, value, m_textStyle);
    else if (Is(name, L"textcolor"))
        SetTextColor(ParseColor(value));
    else if (Is(name, L"disabledtextcolor"))
        SetDisabledTextColor(ParseColor(value));
    else if (Is(name, L"rhaa"))
        SetRenderingHint(static_cast<int>(std::wcstol(value, nullptr, 10)));
    else if (Is(name, L"font"))
        SetFont(static_cast<int>(std::wcstol(value, nullptr, 10)));
    else if (Is(name, L"textpadding"))
        SetTextPadding(ParseRect(value));
    else
        CControlUI::SetAttribute(name, value);
}

// An image dropped by SetBkImage, or never loaded, is loaded on demand here; when loading fails,
// DrawFrame draws nothing.
bool CGifAnimUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    if (!m_image)
        LoadImage();
    DrawFrame(dc);
    return true;
}

// The new image is not loaded here: the next PaintSelf loads it because m_image is now empty.
void CGifAnimUI::SetBkImage(const CWideString& name) {
    if (name.IsEmpty() || m_imageName == name.GetData())
        return;
    m_imageName = name;
    Stop();
    FreeImage();
    Invalidate();
}

void CGifAnimUI::SetMultiLine(bool multiLine) {
    (void)ApplyTextStyleAttribute(L"multiline", multiLine ? L"true" : L"false", m_textStyle);
}

UINT CGifAnimUI::CurrentDelayMs() const {
    // Delays are in hundredths of a second: a stored 5 gives 50 ms; a delay of 0, or a frame index
    // past the delay list, gives 100 ms.
    const UINT delay = m_currentFrame < m_delays.size() ? m_delays[m_currentFrame] * 10 : 0;
    return delay == 0 ? 100 : delay;
}

// Each of these conditions would leave the timer unable to run or to advance meaningfully, so
// playback does not start.
void CGifAnimUI::Play() {
    if (m_playing || !m_image || m_delays.empty() || m_manager == nullptr)
        return;
    m_playing = true;
    SyncFrameTimer();
}

// Killing a timer that is not running is harmless, so every call can simply match timer 100 to the
// current state.
void CGifAnimUI::SyncFrameTimer() {
    if (m_manager == nullptr)
        return;
    if (m_playing && IsVisible())
        m_manager->SetTimer(this, kAnimationTimerId, CurrentDelayMs());
    else
        m_manager->KillTimer(this, kAnimationTimerId);
}

// A control that is not playing keeps its current frame; only a real stop rewinds it to frame 0.
void CGifAnimUI::Stop() {
    if (!m_playing)
        return;
    if (m_manager != nullptr)
        m_manager->KillTimer(this, kAnimationTimerId);
    // The rewind is invalidated before m_playing is cleared, so the next paint selects frame 0.
    m_currentFrame = 0;
    Invalidate();
    m_playing = false;
}

// m_stream is replaced inside LoadGifFromMemory, so the stream and the image come from the same
// load.
void CGifAnimUI::LoadImage() {
    Gdiplus::Image* image = LoadGifFile(m_imageName);
    if (image == nullptr)
        return;
    m_image.reset(image);
    // The frame count is taken along the first frame dimension the image reports; an image with no
    // dimensions keeps a frame count of 0.
    const UINT dimensions = image->GetFrameDimensionsCount();
    if (dimensions > 0) {
        std::vector<GUID> ids(dimensions);
        image->GetFrameDimensionsList(ids.data(), dimensions);
        // For an animated GIF this first dimension is time, the same dimension DrawFrameInColor
        // selects frames along.
        m_frameCount = image->GetFrameCount(&ids[0]);
    }
    m_delays = ReadFrameDelays(*image);
    if (m_autoSize) {
        SetFixedWidth(static_cast<int>(image->GetWidth()));
        SetFixedHeight(static_cast<int>(image->GetHeight()));
    }
    // A still image has no delays, so autoplay never starts a timer for it.
    if (m_autoPlay && !m_delays.empty())
        Play();
}

void CGifAnimUI::FreeImage() {
    m_image.reset();
    m_stream.reset();
    m_delays.clear();
    m_frameCount = 0;
    m_currentFrame = 0;
}

// The timer is killed and set again rather than left running, because each frame may carry a
// different delay.
void CGifAnimUI::OnTimer(UINT timerId) {
    if (timerId != kAnimationTimerId || m_manager == nullptr)
        return;
    // The invalidation comes before the index moves, but the repaint it causes draws the frame
    // selected at the end of the previous paint.
    m_manager->KillTimer(this, kAnimationTimerId);
    Invalidate();
    // Wraps at the frame count: with three frames, frame 2 goes to 0; with no known count the
    // index stays at 0.
    m_currentFrame = m_frameCount == 0 ? 0 : (m_currentFrame + 1) % m_frameCount;
    m_manager->SetTimer(this, kAnimationTimerId, CurrentDelayMs());
}

// An empty name loads nothing, which makes PaintSelf try again on every paint until a name is set.
Gdiplus::Image* CGifAnimUI::LoadGifFile(const CWideString& name) {
    if (name.IsEmpty())
        return nullptr;
    std::vector<BYTE> bytes;
    // The second argument lets the read fall back to a plain file of that name, as the header
    // describes.
    if (!ReadSkinImageBytes(name.GetData(), true, bytes) || bytes.empty())
        return nullptr;
    return LoadGifFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
}

Gdiplus::Image* CGifAnimUI::LoadGifFromMemory(const BYTE* bytes, DWORD size) {
    // The bytes are copied into the stream, so the caller's buffer may be freed once this returns.
    std::unique_ptr<IStream, StreamReleaser> stream(CreateMemoryStream(std::vector<BYTE>(bytes, bytes + size)));
    if (!stream)
        return nullptr;
    // FALSE disables GDI+ image validation; GDI+ may keep reading the stream for the image's whole
    // life, which is why the stream is stored with it.
    std::unique_ptr<Gdiplus::Image, ImageDeleter> image(Gdiplus::Image::FromStream(stream.get(), FALSE));
    if (!image || image->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    // The stream is kept only when the image decoded; on failure both unique_ptrs release what
    // they hold.
    m_stream = std::move(stream);
    return image.release();
}

void CGifAnimUI::DrawFrame(HDC dc) {
    DrawFrameInColor(dc, IsEnabled() ? m_textColor : m_disabledTextColor);
}

// Drawing happens only with both a device context and a loaded image.
void CGifAnimUI::DrawFrameInColor(HDC dc, DWORD textColor) {
    if (dc == nullptr || !m_image)
        return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(m_renderingHint));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // The image is stretched to fill m_rect whatever its own size; autosize is what makes the two
    // match.
    graphics.DrawImage(m_image.get(), static_cast<INT>(m_rect.left), static_cast<INT>(m_rect.top),
                       static_cast<INT>(m_rect.right - m_rect.left), static_cast<INT>(m_rect.bottom - m_rect.top));
    const CWideString text = GetText();
    if (!text.IsEmpty() && m_manager != nullptr) {
        Gdiplus::Font font(dc, m_manager->GetFont(m_font));
        // The layout box is the control rect minus the padding: a rect of 0,0,100,40 with padding
        // 10,5,10,5 gives a box at 10,5 sized 80 by 30.
        const Gdiplus::RectF layout(
            static_cast<Gdiplus::REAL>(m_rect.left + m_textPadding.left),
            static_cast<Gdiplus::REAL>(m_rect.top + m_textPadding.top),
            static_cast<Gdiplus::REAL>(m_rect.right - m_rect.left - m_textPadding.left - m_textPadding.right),
            static_cast<Gdiplus::REAL>(m_rect.bottom - m_rect.top - m_textPadding.top - m_textPadding.bottom));
        Gdiplus::StringFormat format;
        // DT_VCENTER wins over DT_BOTTOM, and with neither flag the text sits at the top; the
        // horizontal choice below follows the same order for DT_CENTER and DT_RIGHT.
        format.SetLineAlignment((m_textStyle & DT_VCENTER) != 0  ? Gdiplus::StringAlignmentCenter
                                : (m_textStyle & DT_BOTTOM) != 0 ? Gdiplus::StringAlignmentFar
                                                                 : Gdiplus::StringAlignmentNear);
        format.SetAlignment((m_textStyle & DT_CENTER) != 0  ? Gdiplus::StringAlignmentCenter
                            : (m_textStyle & DT_RIGHT) != 0 ? Gdiplus::StringAlignmentFar
                                                            : Gdiplus::StringAlignmentNear);
        // Without DT_SINGLELINE, GDI+ wraps the text inside the layout box.
        if ((m_textStyle & DT_SINGLELINE) != 0)
            format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        // The colour is an ARGB value; the default 0xFF000000 is opaque black.
        const Gdiplus::SolidBrush brush{Gdiplus::Color(textColor)};
        graphics.DrawString(text.GetData(), -1, &font, layout, &format, &brush);
    }
    // The frame selected now is the one the next paint draws.
    GUID dimension = Gdiplus::FrameDimensionTime;
    m_image->SelectActiveFrame(&dimension, m_currentFrame);
}

void* CGifButtonUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && Is(name, L"GifButton"))
        return this;
    return CGifAnimUI::AsInterface(name);
}

// Bit 0x1 is set while the control is keyboard-enabled and bit 0x2 while it is enabled.
UINT CGifButtonUI::GetInputFlags() {
    return (IsKeyboardEnabled() ? 0x1u : 0u) | (IsEnabled() ? 0x2u : 0u);
}

// A refusal from the base control, such as a hidden or disabled button, sends no "click".
bool CGifButtonUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    if (m_manager != nullptr)
        m_manager->SendNotification(this, L"click");
    return true;
}

// Clearing m_state drops any hot or pushed look, so a disabled button is not drawn in the hot
// colour.
void CGifButtonUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = 0;
}

// Push-button handling sees each event first; what it leaves, including timer 100, reaches the
// animation so frames keep stepping.
void CGifButtonUI::OnEvent(ControlEvent& event) {
    if (!HandlePushButtonEvent(*this, m_state, m_cursorName, event))
        CGifAnimUI::OnEvent(event);
}

void CGifButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (Is(name, L"cursor"))
        SetCursor(CWideString(value));
    else if (Is(name, L"hottextcolor"))
        SetHotTextColor(ParseColor(value));
    else
        CGifAnimUI::SetAttribute(name, value);
}

// Repeats the base PaintSelf so that this class's DrawFrame, which is not virtual, is the one
// called.
bool CGifButtonUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    if (!HasImage())
        LoadImage();
    DrawFrame(dc);
    return true;
}

void CGifButtonUI::SetCursor(const CWideString& name) {
    m_cursorName = name;
    ShowCursorIfHovered(*this, m_cursorName);
}

// Only a hot colour of 0 falls back to the normal or disabled colour; the default 0xFF000000 is
// used while hot.
void CGifButtonUI::DrawFrame(HDC dc) {
    if ((m_state & StateHot) != 0 && m_hotTextColor != 0)
        DrawFrameInColor(dc, m_hotTextColor);
    else
        CGifAnimUI::DrawFrame(dc);
}

namespace {

// Tag-to-constructor rows searched by CreateFromTable.
const FactoryRow kUninstallerControls[] = {
    {L"GifAnim", &MakeControl<CGifAnimUI>},
    {L"GifButton", &MakeControl<CGifButtonUI>},
};

} // namespace

// The animated-PNG tags are compared without regard to case, and a null tag makes nothing.
CControlUI* CreateUninstallerControl(const wchar_t* tag) {
    // The uninstaller's build has no animated-PNG controls.
    if (tag == nullptr || _wcsicmp(tag, L"ApngAnim") == 0 || _wcsicmp(tag, L"ApngButton") == 0)
        return nullptr;
    // Tags not in the table go to the library's own factory.
    if (CControlUI* control = CreateFromTable(kUninstallerControls, tag))
        return control;
    return CreateLibraryControl(tag);
}

} // namespace Uninstaller
