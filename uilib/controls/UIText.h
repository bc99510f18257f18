#pragma once
// The running-text label (layout tag "Text"): word-wrapped by default and, with "showhtml", drawn with the
// library's markup. It remembers where the links of its text were drawn, shows the hand over them and reports a
// click on one as "link" with the link's index.

#include "uilib/core/UILabel.h"

namespace SkinUI {

class CTextUI : public CLabelUI {
public:
    // The most links one paint records.
    static constexpr int kMaxLinks = 8;

    CTextUI();

    const wchar_t* GetTypeName() const override { return L"Text"; }
    void* AsInterface(const wchar_t* name) override;
    // Wants the set-cursor event while enabled with links drawn.
    UINT GetInputFlags() override;
    void OnEvent(ControlEvent& event) override;
    // Draws the text and records its links.
    void PaintText(HDC dc) override;

    // The links found by the last paint.
    int GetLinkCount() const { return m_linkCount; }
    // The rectangle of link index (0 .. count - 1) in window client coordinates.
    const RECT& GetLinkRect(int index) const { return m_linkRects[index]; }
    const CWideString& GetLinkText(int index) const { return m_linkTexts[index]; }

private:
    // The index of the first link that contains point, or -1.
    int LinkAt(POINT point) const;

    int m_linkCount = 0;
    RECT m_linkRects[kMaxLinks] = {};
    CWideString m_linkTexts[kMaxLinks];
    int m_hoverLink = -1;
};

} // namespace SkinUI
