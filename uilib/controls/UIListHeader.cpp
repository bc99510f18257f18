/*
 * Measures the list header and runs its items. A header adds up its items' widths and takes its
 * height from its fixed height or from its tallest item. An item turns a press into "headerclick",
 * lets the user drag its separator band to set its fixed width, and paints state images, the
 * separator and its text. The drag keeps its state in m_buttonState and m_lastMouse from button
 * down through the moves to button up, and each step asks the parent for a new layout. Attributes
 * set the text style, the images and the separator's width, colour and image.
 */
#include "uilib/controls/UIListHeader.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace SkinUI {

namespace {

// The default font's height + 8: the height of headers and items that have none of their own.
int DefaultRowHeight(CWindowManagerUI& manager) {
    return manager.GetDefaultFontEntry()->metrics.tmHeight + 8;
}

} // namespace

void* CListHeaderUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ListHeader") == 0)
        return this;
    return CHorizontalLayoutUI::AsInterface(name);
}

SIZE CListHeaderUI::MeasureSize(SIZE available) {
    SIZE size = {0, m_fixedHeight};
    // Hidden items count too: a hidden header still measures what its columns need.
    for (int i = 0; i < m_children.GetSize(); ++i)
        size.cx += Child(i)->MeasureSize(available).cx;
    // Without a fixed height each item is measured a second time for its height; without a manager
    // a zero fixed height stays 0. Example: items 80 and 120 wide and 20 and 24 high, default font
    // 16 high, give (200, max(24, 24)) = (200, 24).
    if (size.cy == 0 && m_manager != nullptr) {
        for (int i = 0; i < m_children.GetSize(); ++i)
            size.cy = (std::max)(size.cy, Child(i)->MeasureSize(available).cy);
        size.cy = (std::max)(static_cast<int>(size.cy), DefaultRowHeight(*m_manager));
    }
    return size;
}

CListHeaderItemUI::CListHeaderItemUI() {
    SetMinWidth(16);
}

void* CListHeaderItemUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ListHeaderItem") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

UINT CListHeaderItemUI::GetInputFlags() {
    return IsEnabled() && m_separatorWidth != 0 ? 0x2u : 0u;
}

void CListHeaderItemUI::SetEnabled(bool enabled) {
    // Clearing every bit also ends a drag in progress, so the next button up finds no captured bit
    // and asks for no layout.
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_buttonState = 0;
}

RECT CListHeaderItemUI::GetSeparatorRect() const {
    // Example: an item spanning 100 to 200 with width 4 gets the band 196 to 200; with width -4 it
    // gets 100 to 104.
    if (m_separatorWidth >= 0)
        return RECT{m_rect.right - m_separatorWidth, m_rect.top, m_rect.right, m_rect.bottom};
    return RECT{m_rect.left, m_rect.top, m_rect.left - m_separatorWidth, m_rect.bottom};
}

SIZE CListHeaderItemUI::MeasureSize(SIZE available) {
    if (m_fixedHeight != 0 || m_manager == nullptr)
        return CControlUI::MeasureSize(available);
    return SIZE{m_fixedWidth, DefaultRowHeight(*m_manager)};
}

void CListHeaderItemUI::OnEvent(ControlEvent& event) {
    // With the mouse disabled, mouse events go on to the parent as if the item were not there.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    const RECT separator = GetSeparatorRect();
    const bool onSeparator = ::PtInRect(&separator, event.point) != FALSE;
    switch (event.type) {
    case EventSetFocus:
    case EventKillFocus:
        Invalidate();
        break;
    case EventButtonDown:
    case EventDoubleClick:
        // A disabled item swallows presses and double clicks without any state change.
        if (!IsEnabled())
            return;
        if (onSeparator) {
            // A press on the band never counts as a click, also when the column cannot be dragged.
            if (m_dragable) {
                m_buttonState |= StateCaptured;
                m_lastMouse = event.point;
            }
        } else {
            m_buttonState |= StatePushed;
            if (m_manager != nullptr)
                m_manager->SendNotification(this, L"headerclick");
            Invalidate();
        }
        return;
    case EventButtonUp:
        // The captured bit is checked first: ending a drag asks the parent to lay out again with
        // the new fixed width, while ending a press only repaints.
        if ((m_buttonState & StateCaptured) != 0) {
            m_buttonState &= ~StateCaptured;
            if (m_parent != nullptr)
                m_parent->NeedParentUpdate();
        } else if ((m_buttonState & StatePushed) != 0) {
            m_buttonState &= ~StatePushed;
            Invalidate();
        }
        return;
    case EventMouseMove:
        if ((m_buttonState & StateCaptured) != 0) {
            RECT rect = m_rect;
            // Example: a right-edge band with the last x at 300 and the pointer now at 310 moves
            // right by 10 and widens the column; a left-edge band moves left by 10 and narrows it.
            if (m_separatorWidth >= 0)
                rect.right -= m_lastMouse.x - event.point.x;
            else
                rect.left -= m_lastMouse.x - event.point.x;
            // Below the minimum the drag waits until the pointer comes back.
            if (rect.right - rect.left > GetMinWidth()) {
                // The rectangle takes the new width at once: the next move may come before the layout pass, and
                // its step must start from this width, not from the one before.
                m_rect = rect;
                m_fixedWidth = rect.right - rect.left;
                // Updated only on an accepted step, so after a rejected one the next step is
                // measured from the point where the width last changed.
                m_lastMouse = event.point;
                if (m_parent != nullptr)
                    m_parent->NeedParentUpdate();
            }
        }
        return;
    case EventSetCursor:
        // Only a draggable item shows the resize cursor, and then the default handling is skipped.
        if (IsEnabled() && m_dragable && onSeparator) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
            return;
        }
        break;
    case EventMouseEnter:
    case EventMouseLeave:
        // When the hot tracking consumes the enter or leave, the plain control never sees it.
        if (TrackHot(event, m_buttonState))
            return;
        break;
    default:
        break;
    }
    // Focus events, set-cursor away from the band, enter and leave not consumed, and every other
    // event end here.
    CControlUI::OnEvent(event);
}

void CListHeaderItemUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value is ignored.
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"dragable")) {
        m_dragable = ParseFlag(value);
        // Turning dragging off also ends a drag in progress.
        if (!m_dragable)
            m_buttonState &= ~StateCaptured;
    } else if (ApplyTextStyleAttribute(name, value, m_textStyle)) {
        // The next paint uses the bits.
    } else if (is(L"font")) {
        // wcstol gives 0 for a value that is not a number.
        m_font = static_cast<int>(std::wcstol(value, nullptr, 10));
    } else if (is(L"textcolor")) {
        m_textColor = ParseColor(value);
        // A colour written without alpha is meant opaque.
        if (m_textColor != 0 && m_textColor < 0x01000000)
            m_textColor |= 0xFF000000;
        Invalidate();
    } else if (is(L"textpadding")) {
        m_textPadding = ParseRect(value);
        Invalidate();
    } else if (is(L"showhtml")) {
        const bool showHtml = ParseFlag(value);
        if (showHtml != m_showHtml) {
            m_showHtml = showHtml;
            Invalidate();
        }
    } else if (is(L"normalimage")) {
        AssignImage(m_normalImage, CWideString(value));
    } else if (is(L"hotimage")) {
        AssignImage(m_hotImage, CWideString(value));
    } else if (is(L"pushedimage")) {
        AssignImage(m_pushedImage, CWideString(value));
    } else if (is(L"focusedimage")) {
        AssignImage(m_focusedImage, CWideString(value));
    } else if (is(L"sepwidth")) {
        // A negative value moves the band to the left edge; nothing is repainted here.
        m_separatorWidth = static_cast<int>(std::wcstol(value, nullptr, 10));
    } else if (is(L"sepcolor")) {
        m_separatorColor = ParseColor(value);
        Invalidate();
    } else if (is(L"sepimage")) {
        AssignImage(m_separatorImage, CWideString(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CListHeaderItemUI::PaintStateImage(HDC dc) {
    // The focused bit is synced only when painting.
    if (IsFocused())
        m_buttonState |= StateFocused;
    else
        m_buttonState &= ~StateFocused;
    ImageDrawInfo* stateImage = nullptr;
    // Pushed wins over hot, hot over focused; when the chosen image does not draw, the normal
    // image is drawn instead.
    if ((m_buttonState & StatePushed) != 0)
        stateImage = &m_pushedImage;
    else if ((m_buttonState & StateHot) != 0)
        stateImage = &m_hotImage;
    else if ((m_buttonState & StateFocused) != 0)
        stateImage = &m_focusedImage;
    if (stateImage == nullptr || !DrawImage(dc, *stateImage))
        DrawImage(dc, m_normalImage);

    // Only a right-edge band is painted; a left-edge band (negative width) still takes drags but
    // draws nothing here.
    if (m_separatorWidth <= 0)
        return;
    const RECT separator = GetSeparatorRect();
    // The image's destination is relative to the item's top-left corner.
    m_separatorImage.dest = RECT{separator.left - m_rect.left, separator.top - m_rect.top,
                                 separator.right - m_rect.left, separator.bottom - m_rect.top};
    if (DrawImage(dc, m_separatorImage) || m_separatorColor == 0)
        return;
    // The line is centred in the band: a band from 196 to 200 gives x = 198, drawn 4 pixels wide.
    const int x = separator.left + m_separatorWidth / 2;
    CRenderer::DrawLine(dc, RECT{x, separator.top, x, separator.bottom}, m_separatorWidth,
                        GetAdjustedColor(m_separatorColor));
}

void CListHeaderItemUI::PaintText(HDC dc) {
    // The default colour is stored, so later changes to the window's default colour do not reach
    // this item.
    if (m_textColor == 0 && m_manager != nullptr)
        m_textColor = m_manager->GetDefaultFontColor();
    if (m_text.IsEmpty())
        return;
    RECT rect = {m_rect.left + m_textPadding.left, m_rect.top + m_textPadding.top, m_rect.right - m_textPadding.right,
                 m_rect.bottom - m_textPadding.bottom};
    if (m_showHtml) {
        int links = 0;
        // Header text has no links to report, so no link arrays are passed and the count is
        // discarded.
        CRenderer::DrawHtmlText(dc, m_manager, rect, m_text.GetData(), m_textColor, nullptr, nullptr, links, m_font,
                                m_textStyle);
    } else {
        CRenderer::DrawText(dc, m_manager, rect, m_text.GetData(), m_textColor, m_font, m_textStyle);
    }
}

} // namespace SkinUI
