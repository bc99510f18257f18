/*
 * Shows one skin image turned about the control's centre. The bytes are read from the skin,
 * wrapped in a memory stream and decoded by GDI+, and the stream is kept for as long as the image
 * lives. Start and Stop only switch the running flag. SyncTurnTimer then sets or kills timer 100
 * from that flag and visibility. Each tick adds the step to the angle, and the paint rotates the
 * GDI+ world transform by that angle about the centre that SetRect worked out.
 */
#include "uilib/controls/UIRotateImage.h"

#include "uilib/controls/MemoryStream.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/WindowManager.h"

#include <gdiplus.h>

#include <cstring>
#include <cwchar>
#include <vector>

namespace SkinUI {

namespace {

int ParseDecimal(const wchar_t* value) {
    return static_cast<int>(std::wcstol(value, nullptr, 10));
}

} // namespace

void CRotateImageUI::ImageDeleter::operator()(Gdiplus::Image* image) const {
    delete image;
}

CRotateImageUI::CRotateImageUI() = default;

CRotateImageUI::~CRotateImageUI() {
    // The image goes before the timers are killed; the timers only need the manager and the
    // control pointer.
    ReleaseImage();
    if (m_manager != nullptr)
        m_manager->KillControlTimers(this);
}

void* CRotateImageUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"RotateImage") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void CRotateImageUI::SetRect(const RECT& rect, bool invalidate) {
    CControlUI::SetRect(rect, invalidate);
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    // An empty rectangle keeps the previous centre. The centre is in window client coordinates,
    // since m_rect is.
    if (width > 0 && height > 0) {
        m_centerX = static_cast<float>(m_rect.left) + static_cast<float>(width) / 2.0f;
        m_centerY = static_cast<float>(m_rect.top) + static_cast<float>(height) / 2.0f;
    }
}

void CRotateImageUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    // Showing starts the turn even with autostart off. Hiding clears the running flag, so the next
    // show starts it afresh.
    if (visible)
        Start();
    else
        Stop();
}

void CRotateImageUI::SetInheritedVisible(bool visible) {
    CControlUI::SetInheritedVisible(visible);
    // Only the timer follows inherited visibility; the running flag stays as it was.
    SyncTurnTimer();
}

void CRotateImageUI::OnInit() {
    LoadImage();
    // Each init shows the image at the fix angle again, whatever angle it had turned to.
    m_currentAngle = m_fixAngle;
    if (m_autoStart)
        Start();
}

void CRotateImageUI::OnEvent(ControlEvent& event) {
    // Other timer ids reach the window as "timer" through the base.
    if (event.type == EventTimer && event.wParam == kTurnTimerId) {
        // Stays within 0..359 because step and fix angle are never negative: 358 + 5 gives 363 %
        // 360 = 3.
        m_currentAngle = (m_currentAngle + m_angleStep) % 360;
        Invalidate();
        return;
    }
    CControlUI::OnEvent(event);
}

void CRotateImageUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"bkimage"))
        SetImage(CWideString(value));
    else if (is(L"timeinterval"))
        SetInterval(ParseDecimal(value));
    else if (is(L"eachtimeangle"))
        SetAngleStep(ParseDecimal(value));
    else if (is(L"stretch"))
        SetStretch(std::wcscmp(value, L"true") == 0);
    else if (is(L"autostart"))
        SetAutoStart(std::wcscmp(value, L"true") == 0);
    else if (is(L"fixangle"))
        SetFixAngle(ParseDecimal(value));
    else
        CControlUI::SetAttribute(name, value);
}

void CRotateImageUI::SetImage(const CWideString& name) {
    // The same name does nothing, so the image is not read again.
    if (m_imageName == name.GetData())
        return;
    // Released here as well as in LoadImage, because LoadImage returns early for an empty name; an
    // empty name therefore clears the image.
    ReleaseImage();
    m_imageName = name;
    LoadImage();
    Invalidate();
}

void CRotateImageUI::SetInterval(int interval) {
    if (interval < 1 || interval == m_interval)
        return;
    m_interval = interval;
    // A stopped control only stores the interval; the next Start uses it.
    if (m_running && m_manager != nullptr) {
        m_manager->KillTimer(this, kTurnTimerId);
        SyncTurnTimer();
    }
}

void CRotateImageUI::SetAngleStep(int degrees) {
    if (degrees < 1 || degrees == m_angleStep)
        return;
    m_angleStep = degrees;
}

void CRotateImageUI::SetFixAngle(int degrees) {
    if (degrees < 0 || degrees == m_fixAngle)
        return;
    m_fixAngle = degrees;
    // While running, the new fix angle is only stored and the turning angle goes on from where it
    // is.
    if (!m_running) {
        m_currentAngle = m_fixAngle;
        Invalidate();
    }
}

void CRotateImageUI::Start() {
    // Without a manager the call does nothing and the running flag stays false, so a later Start
    // has to be made once the manager is set.
    if (m_interval < 1 || m_angleStep < 1 || m_running || m_manager == nullptr)
        return;
    m_running = true;
    SyncTurnTimer();
}

void CRotateImageUI::Stop() {
    if (!m_running || m_manager == nullptr)
        return;
    m_running = false;
    SyncTurnTimer();
}

void CRotateImageUI::SyncTurnTimer() {
    if (m_manager == nullptr)
        return;
    if (m_running && IsVisible())
        m_manager->SetTimer(this, kTurnTimerId, static_cast<UINT>(m_interval));
    else
        m_manager->KillTimer(this, kTurnTimerId);
}

void CRotateImageUI::ReleaseImage() {
    m_image.reset();
    m_stream.reset();
}

void CRotateImageUI::LoadImage() {
    if (m_imageName.IsEmpty())
        return;
    ReleaseImage();
    // Releasing first means a read or decode that fails leaves the control with no image.
    std::vector<BYTE> bytes;
    if (!ReadSkinImageBytes(m_imageName.GetData(), true, bytes))
        return;
    std::unique_ptr<IStream, ComReleaser> stream(CreateMemoryStream(bytes));
    if (!stream)
        return;
    // The stream stays owned here until decoding succeeds. On any failure both unique_ptrs free
    // what they hold and the members stay empty.
    std::unique_ptr<Gdiplus::Image, ImageDeleter> image(Gdiplus::Image::FromStream(stream.get(), FALSE));
    if (!image || image->GetLastStatus() != Gdiplus::Ok)
        return;
    m_stream = std::move(stream);
    m_image = std::move(image);
}

void CRotateImageUI::PaintBackImage(HDC dc) {
    if (!m_image)
        return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    // Translating to the centre, rotating, then translating back turns the drawing about the
    // centre and not about the window origin; the angle is in degrees.
    graphics.TranslateTransform(m_centerX, m_centerY);
    graphics.RotateTransform(static_cast<Gdiplus::REAL>(m_currentAngle));
    graphics.TranslateTransform(-m_centerX, -m_centerY);
    if (m_stretch) {
        graphics.DrawImage(m_image.get(), static_cast<INT>(m_rect.left), static_cast<INT>(m_rect.top),
                           static_cast<INT>(m_rect.right - m_rect.left), static_cast<INT>(m_rect.bottom - m_rect.top));
        return;
    }
    // Unstretched, the image keeps its own size, centred: a 32 by 32 image with its centre at
    // (100, 50) is drawn from (84, 34).
    const auto width = static_cast<Gdiplus::REAL>(m_image->GetWidth());
    const auto height = static_cast<Gdiplus::REAL>(m_image->GetHeight());
    graphics.DrawImage(m_image.get(), m_centerX - width / 2, m_centerY - height / 2, width, height);
}

} // namespace SkinUI
