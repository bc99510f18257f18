#pragma once
// The busy indicator ("ChrysanthemumLoading"): a ring of spokes round the centre of the control in which one
// full-colour spoke moves on by one position on every tick of control timer 100 while the spokes behind it fade,
// with an optional text on top. Each tick renders the picture with GDI+ into an off-screen bitmap of the control's
// size; painting only draws that bitmap.

#include "uilib/core/UIControl.h"

#include <memory>
#include <vector>

namespace Gdiplus {
class Bitmap;
} // namespace Gdiplus

namespace SkinUI {

class CChrysanthemumLoadingUI : public CControlUI {
public:
    // The control timer that advances the spokes.
    static constexpr UINT kSpinTimerId = 100;

    CChrysanthemumLoadingUI();
    ~CChrysanthemumLoadingUI() override;

    const wchar_t* GetTypeName() const override { return L"ChrysanthemumLoading"; }
    void* AsInterface(const wchar_t* name) override;
    // The base placement, then a new rendering at the new size.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // Shows or hides, then runs timer 100 while the control can be seen.
    void SetVisible(bool visible = true) override;
    // A container that hides the control stops timer 100; showing it again restarts it.
    void SetInheritedVisible(bool visible = true) override;
    // Renders the first frame and starts timer 100 when the control can be seen.
    void OnInit() override;
    // Timer 100 renders the next frame; other timer ids reach the window as "timer".
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Draws the last rendered bitmap at the control's top-left corner, nothing else.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

    // A new interval restarts timer 100 when the control can be seen.
    void SetTimeInterval(int interval);
    int GetTimeInterval() const { return m_interval; }
    // A new count rebuilds the spokes at once; negative counts are taken as 0 (no spokes).
    void SetSpokeNum(int count);
    int GetSpokeNum() const { return m_spokeCount; }
    void SetThickness(int thickness) { m_thickness = thickness; }
    void SetOutRadius(int radius) { m_outerRadius = radius; }
    void SetInnerRadius(int radius) { m_innerRadius = radius; }
    // A new colour rebuilds the spokes at once.
    void SetSpokeColor(DWORD color);
    void SetTextColor(DWORD color) { m_textColor = color; }
    void SetRenderingHint(int hint) { m_renderingHint = hint; }
    // True: word-wrapped lines; false: one line (a word-break flag stays as it was).
    void SetMultiLine(bool multiLine);
    void SetFont(int font) { m_font = font; }
    void SetTextPadding(const RECT& padding) { m_textPadding = padding; }
    UINT GetTextStyle() const { return m_textStyle; }
    // The angle index that carries the full-colour spoke.
    int GetHead() const { return m_head; }
    // Spoke j's colour (j = 0 is the full-colour spoke); 0 out of range.
    DWORD GetSpokeColorAt(int index) const;
    // Angle k in degrees; 0 out of range.
    double GetSpokeAngle(int index) const;

    // Replaces the angle and colour tables for the spoke count, then renders.
    void RebuildSpokes();
    // Advances the head and renders background, spokes and text into a new bitmap of the control's size.
    void RenderFrame();

private:
    // Timer 100 runs exactly while the control is visible itself and through its containers: a hidden indicator
    // would render frames nobody sees.
    void SyncSpinTimer();

    int m_interval = 40;
    int m_spokeCount = 10;
    int m_thickness = 4;
    int m_head = 0;
    int m_outerRadius = 0;
    int m_innerRadius = 0;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    DWORD m_spokeColor = 0xFF000000;
    std::vector<DWORD> m_colors;
    std::vector<double> m_angles;
    UINT m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    DWORD m_textColor = 0xFF000000;
    int m_font = -1;
    RECT m_textPadding = {0, 0, 0, 0};
    int m_renderingHint = 4;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
};

} // namespace SkinUI
