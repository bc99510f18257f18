#pragma once
// The list's column header: a horizontal row of header items whose rectangles define the list's columns. An item
// shows a text with state images, reports "headerclick" when pressed, and carries a separator band that the user
// drags to change the column's width.

#include "uilib/core/UILinearLayout.h"

namespace SkinUI {

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI() = default;

    const wchar_t* GetTypeName() const override { return L"ListHeader"; }
    void* AsInterface(const wchar_t* name) override;
    // Height: the fixed one, else the tallest item (at least the default font's height + 8); width: the items' sum.
    SIZE MeasureSize(SIZE available) override;
};

class CListHeaderItemUI : public CControlUI {
public:
    // No column can be dragged to 16 pixels or less.
    CListHeaderItemUI();

    const wchar_t* GetTypeName() const override { return L"ListHeaderItem"; }
    void* AsInterface(const wchar_t* name) override;
    // 2 (wants the set-cursor event) while enabled with a separator.
    UINT GetInputFlags() override;
    // A disabled item loses its hot, pushed and captured state.
    void SetEnabled(bool enabled = true) override;
    // The separator drag, the press that sends "headerclick" and the hot state.
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // (fixed width, fixed height), or the default font's height + 8 without a fixed height.
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC dc) override;
    void PaintText(HDC dc) override;

    // The draggable band: at the right edge, or at the left edge for a negative separator width.
    RECT GetSeparatorRect() const;

private:
    POINT m_lastMouse = {0, 0};
    bool m_dragable = true;
    // Hot, pushed, captured and focused bits.
    UINT m_buttonState = 0;
    int m_separatorWidth = 4;
    // 0 takes the window's default text colour at the first paint.
    DWORD m_textColor = 0;
    // 0 draws no separator line.
    DWORD m_separatorColor = 0;
    int m_font = -1;
    UINT m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    bool m_showHtml = false;
    RECT m_textPadding = {2, 0, 2, 0};
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_separatorImage;
};

} // namespace SkinUI
