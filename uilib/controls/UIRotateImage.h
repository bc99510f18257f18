#pragma once
// A rotating image ("RotateImage"): one image turned about the centre of the control and, while running, turned
// further by a fixed step on every tick of control timer 100. The image is read from the skin like the animation
// controls' images and decoded by GDI+ from a memory stream; drawing uses a GDI+ world transform.

#include "uilib/core/UIControl.h"

#include <objidl.h>

#include <memory>

namespace Gdiplus {
class Image;
} // namespace Gdiplus

namespace SkinUI {

class CRotateImageUI : public CControlUI {
public:
    // The control timer that turns the image.
    static constexpr UINT kTurnTimerId = 100;

    CRotateImageUI();
    // Releases the image with its stream and kills the control's timers.
    ~CRotateImageUI() override;

    const wchar_t* GetTypeName() const override { return L"RotateImage"; }
    void* AsInterface(const wchar_t* name) override;
    // The base placement; a non-empty rectangle moves the centre of rotation.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // Shows or hides, then starts when shown and stops when hidden.
    void SetVisible(bool visible = true) override;
    // A container that hides the control holds timer 100 (it stays running); showing it again restarts the timer.
    void SetInheritedVisible(bool visible = true) override;
    // Reads the image again, shows it at the fix angle and starts when autostart is on.
    void OnInit() override;
    // Timer 100 turns by the step; other timer ids reach the window as "timer".
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The image turned by the current angle about the control's centre.
    void PaintBackImage(HDC dc) override;

    // A new name (a plain image name) replaces the image at once.
    void SetImage(const CWideString& name);
    // Values below 1 are ignored; a new value restarts a running timer.
    void SetInterval(int interval);
    int GetInterval() const { return m_interval; }
    // Values below 1 are ignored.
    void SetAngleStep(int degrees);
    int GetAngleStep() const { return m_angleStep; }
    void SetStretch(bool stretch) { m_stretch = stretch; }
    void SetAutoStart(bool autoStart) { m_autoStart = autoStart; }
    // Negative values are ignored; while stopped the image turns to the new angle at once.
    void SetFixAngle(int degrees);
    int GetCurrentAngle() const { return m_currentAngle; }
    bool IsRunning() const { return m_running; }
    bool HasImage() const { return m_image != nullptr; }
    // Runs (with a window manager, a positive interval and step); timer 100 ticks while the control can be seen.
    void Start();
    void Stop();

private:
    struct ComReleaser {
        void operator()(IStream* stream) const { stream->Release(); }
    };
    struct ImageDeleter {
        void operator()(Gdiplus::Image* image) const;
    };

    // Timer 100 runs exactly while running and visible through every container: a hidden image turns unseen.
    void SyncTurnTimer();
    // Reads and decodes the image of the stored name (nothing for an empty name).
    void LoadImage();
    // The image goes first: it reads from the stream as long as it lives.
    void ReleaseImage();

    int m_interval = 40;
    int m_angleStep = 1;
    bool m_stretch = false;
    bool m_autoStart = true;
    int m_fixAngle = 0;
    int m_currentAngle = 0;
    std::unique_ptr<Gdiplus::Image, ImageDeleter> m_image;
    std::unique_ptr<IStream, ComReleaser> m_stream;
    CWideString m_imageName;
    bool m_running = false;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
};

} // namespace SkinUI
