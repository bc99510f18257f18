#pragma once
// The slider (layout tag "Slider"): a progress bar with a thumb that the user drags or moves with the wheel,
// drawn with a normal, a hot and a pushed image. It reports changes as "valuechanged".

#include "uilib/controls/UIProgress.h"

namespace SkinUI {

class CSliderUI : public CProgressUI {
public:
    CSliderUI();

    const wchar_t* GetTypeName() const override { return L"Slider"; }
    void* AsInterface(const wchar_t* name) override;
    // A tab stop that wants the set-cursor event while enabled.
    UINT GetInputFlags() override;
    // A disabled slider forgets its hot and captured state.
    void SetEnabled(bool enabled = true) override;
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The fill, then the thumb.
    void PaintStateImage(HDC dc) override;

    UINT GetState() const { return m_state; }
    int GetStep() const { return m_step; }
    // The value change per wheel notch.
    void SetStep(int step) { m_step = step; }
    void SetThumbSize(int width, int height);
    // The thumb in window client coordinates.
    RECT GetThumbRect() const;
    // "valuechanged" on every move of a drag, not only at the release.
    void SetImmediateNotify(bool immediate) { m_immediateNotify = immediate; }
    bool IsImmediateNotify() const { return m_immediateNotify; }
    const CWideString& GetThumbImage() const { return m_thumbImage.description; }
    void SetThumbImage(const CWideString& description);
    const CWideString& GetThumbHotImage() const { return m_thumbHotImage.description; }
    void SetThumbHotImage(const CWideString& description);
    const CWideString& GetThumbPushedImage() const { return m_thumbPushedImage.description; }
    void SetThumbPushedImage(const CWideString& description);

private:
    // The value a press or drag at point stands for; the ends reach half a thumb into the track.
    int ValueAt(POINT point) const;
    void NotifyValueChanged();

    int m_thumbWidth = 10;
    int m_thumbHeight = 10;
    UINT m_state = 0;
    int m_step = 1;
    bool m_immediateNotify = false;
    ImageDrawInfo m_thumbImage;
    ImageDrawInfo m_thumbHotImage;
    ImageDrawInfo m_thumbPushedImage;
};

} // namespace SkinUI
