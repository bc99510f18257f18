#pragma once
// The skinned scroll bar: two arrow buttons, a track and a thumb with a grip, each with images for the normal, hot,
// pushed and disabled states. It keeps a range and a position, lays its parts out whenever its rectangle or values
// change and turns presses, holds and drags into scrolling. A bar that belongs to a container hands every step to
// it; a bar of its own scrolls itself and reports "scroll".

#include "uilib/core/UIControl.h"

namespace SkinUI {

class CContainerUI;

// The painted parts of a scroll bar.
enum ScrollBarPart : int {
    ScrollBarBackground = 0,
    ScrollBarButton1 = 1,
    ScrollBarButton2 = 2,
    ScrollBarThumb = 3,
    // The grip drawn on the thumb.
    ScrollBarRail = 4,
};

// The image states of each part.
enum ScrollBarImageState : int {
    ScrollBarNormal = 0,
    ScrollBarHot = 1,
    ScrollBarPushed = 2,
    ScrollBarDisabled = 3,
};

class CScrollBarUI : public CControlUI {
public:
    // A vertical bar 16 pixels wide, range 100, position 0, line size 8, scroll unit 1, both buttons shown.
    CScrollBarUI();

    const wchar_t* GetTypeName() const override { return L"ScrollBar"; }
    void* AsInterface(const wchar_t* name) override;
    // Places the buttons and the thumb inside rect.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // Only the flag: the owner shows and hides its bars itself and lays itself out afterwards.
    void SetVisible(bool visible = true) override;
    // A disabled bar forgets the hot and pushed states of its parts.
    void SetEnabled(bool enabled = true) override;
    // The owner takes the focus in the bar's place.
    void SetFocus() override;
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Background colour and image, the state background, the buttons, the thumb, its grip and the border.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

    CContainerUI* GetOwner() const { return m_owner; }
    // The container that scrolls in the bar's place; NULL for a bar of its own.
    void SetOwner(CContainerUI* owner) { m_owner = owner; }
    bool IsHorizontal() const { return m_horizontal; }
    // A change also swaps a default thickness to the other axis.
    void SetHorizontal(bool horizontal = true);
    int GetScrollRange() const { return m_range; }
    // A negative range is stored as 0; the position is lowered into the range.
    void SetScrollRange(int range);
    int GetScrollPos() const { return m_position; }
    // Clamps to 0..range after rounding up to a multiple of the scroll unit; with notify a "scroll" notification
    // (new position, old position) is queued, at most one waiting at a time.
    void SetScrollPos(int position, bool notify = true);
    // The line step: the scroll unit when it is 2 or more, else the line size.
    int GetLineSize() const { return m_scrollUnit >= 2 ? m_scrollUnit : m_lineSize; }
    // Negative values are ignored.
    void SetLineSize(int size);
    int GetScrollUnit() const { return m_scrollUnit; }
    void SetScrollUnit(int unit);
    void SetShowButton1(bool show);
    void SetShowButton2(bool show);
    void SetButton1Color(DWORD color);
    void SetButton2Color(DWORD color);
    void SetThumbColor(DWORD color);
    const CWideString& GetImage(ScrollBarPart part, ScrollBarImageState state) const {
        return m_images[part][state].description;
    }
    // One image description per part and state.
    void SetImage(ScrollBarPart part, ScrollBarImageState state, const CWideString& description);

    const RECT& GetButton1Rect() const { return m_button1.rect; }
    const RECT& GetButton2Rect() const { return m_button2.rect; }
    // All zero when the bar has no room for a track.
    const RECT& GetThumbRect() const { return m_thumb.rect; }
    UINT GetButton1State() const { return m_button1.state; }
    UINT GetButton2State() const { return m_button2.state; }
    UINT GetThumbState() const { return m_thumb.state; }

    // The control timer that repeats a held press and applies a thumb drag.
    static constexpr UINT kRepeatTimerId = 10;

private:
    struct Part {
        bool shown = true;
        RECT rect = {0, 0, 0, 0};
        UINT state = 0;
        DWORD color = 0;
    };

    // The thickness: fixed height of a horizontal bar, fixed width of a vertical one.
    int Thickness() const { return m_horizontal ? m_fixedHeight : m_fixedWidth; }
    // The bar's length along its axis.
    int Length() const { return m_horizontal ? GetWidth() : GetHeight(); }
    // The coordinate of point along the bar's axis.
    LONG Along(const POINT& point) const { return m_horizontal ? point.x : point.y; }
    void LayOutAgain();
    // A line or a page back or forward: through the owner's steps, or on the bar itself without one.
    void Step(bool forward, bool page);
    // Pages towards point when it lies before or after the thumb.
    void PageTowards(const POINT& point);
    void Press(const POINT& point);
    void Release();
    void TrackMouse(const POINT& point);
    void RepeatTick();
    // Passes an event to the owner, or to the base handling without one.
    void PassOn(ControlEvent& event);
    void SetPartColor(Part& part, DWORD color);
    // Draws the image of the first state bit set (disabled, pushed, hot), else or failing that the normal image;
    // with place, the images are drawn there instead of over the whole bar.
    void DrawPartImage(HDC dc, ScrollBarPart part, UINT state, const RECT* place);
    void PaintPart(HDC dc, ScrollBarPart part, Part& fields);

    bool m_horizontal = false;
    int m_range = 100;
    int m_position = 0;
    int m_lineSize = 8;
    int m_scrollUnit = 1;
    CContainerUI* m_owner = nullptr;
    POINT m_dragAnchor = {0, 0};
    int m_dragAnchorPosition = 0;
    int m_dragOffset = 0;
    int m_repeatTicks = 0;
    Part m_button1;
    Part m_button2;
    Part m_thumb;
    ImageDrawInfo m_images[5][4];
};

} // namespace SkinUI
