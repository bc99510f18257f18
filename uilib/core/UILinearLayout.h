#pragma once
// The linear layouts: a horizontal layout places its children side by side from left to right, a vertical layout
// one below the other. Children with a size of their own keep it, the others share what is left; child padding
// and each child's own padding stay free, children are aligned across the axis, and the space they need goes to
// the scroll bars. Either layout may carry a separator band along one of its own edges with which the user
// drags the layout's own size.

#include "uilib/core/UIContainer.h"

namespace SkinUI {

// The two linear layouts are one algorithm along one axis; the main axis runs along the children.
class CLinearLayoutUI : public CContainerUI {
public:
    // 2 (wants the set-cursor event) while enabled with a separator.
    UINT GetInputFlags() override;
    // Two passes: measure the children with a size of their own, then place every child along the axis.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // The separator drag; everything else is the container's.
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // During a deferred drag, a translucent black band shows where the separator will go.
    bool PostPaint(HDC dc, const RECT& paintArea) override;

    // Immediate: the layout is resized at every mouse move of a drag instead of on release.
    void SetSeparatorImmediate(bool immediate);
    // The separator band: on the rectangle the drag would give while one is under way and useNewPosition is set,
    // else on the layout's rectangle.
    RECT GetSeparatorRect(bool useNewPosition) const;

protected:
    explicit CLinearLayoutUI(bool vertical) : m_vertical(vertical) {}

    // Thickness of the band; negative puts it at the leading (left or top) edge, 0 switches it off.
    void SetSeparatorSize(int size) { m_separatorSize = size; }

private:
    // One mouse move of a drag: moves the band within the layout's minimum and maximum size.
    void DragTo(POINT point);

    const bool m_vertical;
    int m_separatorSize = 0;
    // Only the Captured bit is used: set while the band is dragged.
    UINT m_buttonState = 0;
    POINT m_lastMouse = {0, 0};
    // The layout's rectangle as the drag would make it.
    RECT m_newPosition = {0, 0, 0, 0};
    bool m_immediate = false;
};

class CHorizontalLayoutUI : public CLinearLayoutUI {
public:
    CHorizontalLayoutUI() : CLinearLayoutUI(false) {}

    const wchar_t* GetTypeName() const override { return L"HorizontalLayout"; }
    void* AsInterface(const wchar_t* name) override;

    // "sepwidth": the band's width; nothing is laid out again.
    void SetSeparatorWidth(int width) { SetSeparatorSize(width); }
};

class CVerticalLayoutUI : public CLinearLayoutUI {
public:
    CVerticalLayoutUI() : CLinearLayoutUI(true) {}

    const wchar_t* GetTypeName() const override { return L"VerticalLayout"; }
    void* AsInterface(const wchar_t* name) override;

    // "sepheight": the band's height; nothing is laid out again.
    void SetSeparatorHeight(int height) { SetSeparatorSize(height); }
};

} // namespace SkinUI
