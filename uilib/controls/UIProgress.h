#pragma once
// The progress bar (layout tag "Progress"): a label that fills part of its rectangle with its fore image according
// to a value within a range, from the left when horizontal, from the bottom when vertical.

#include "uilib/core/UILabel.h"

namespace SkinUI {

class CProgressUI : public CLabelUI {
public:
    // 12 pixels high.
    CProgressUI();

    const wchar_t* GetTypeName() const override { return L"Progress"; }
    void* AsInterface(const wchar_t* name) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // The fill; repairs an empty range (max = min + 1) and an out-of-range value first, for good.
    void PaintStateImage(HDC dc) override;

    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal);
    int GetMinimum() const { return m_min; }
    // Neither bound is compared with the other or with the value.
    void SetMinimum(int minimum);
    int GetMaximum() const { return m_max; }
    void SetMaximum(int maximum);
    int GetValue() const { return m_value; }
    // Clamped to the maximum, then to the minimum.
    void SetValue(int value);
    // The fill image (not the base control's fore image).
    const CWideString& GetForeImage() const { return m_fillImage.description; }
    void SetForeImage(const CWideString& description);

protected:
    // The part of the range below the value, value - min, over max - min; 0 for an empty range.
    int ScaleByValue(int length) const;
    void PaintFill(HDC dc);

    bool m_horizontal = true;
    int m_max = 100;
    int m_min = 0;
    int m_value = 0;
    ImageDrawInfo m_fillImage;
};

} // namespace SkinUI
