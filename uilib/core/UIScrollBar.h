#pragma once
// Placeholder of the container scroll bar's interface, so that controls which drive their container's bars compile
// before the scroll-bar control exists. No container creates a bar yet; the real control replaces this file.

#include "uilib/core/UIControl.h"

namespace SkinUI {

class CScrollBarUI : public CControlUI {
public:
    const wchar_t* GetTypeName() const override { return L"ScrollBar"; }
    int GetScrollRange() const { return m_range; }
    void SetScrollRange(int range) { m_range = range < 0 ? 0 : range; }
    int GetScrollPos() const { return m_position; }
    void SetScrollPos(int position, bool = true) { m_position = position < 0 ? 0 : position; }

private:
    int m_range = 100;
    int m_position = 0;
};

} // namespace SkinUI
