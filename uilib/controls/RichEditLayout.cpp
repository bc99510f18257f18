// The rich edit's geometry: layout and moves that keep the text host's client rectangle in step, the scroll steps
// that the text services carry out, and painting (text, tip, self-drawn caret, scroll bars).

#include "uilib/controls/RichEdit.h"
#include "uilib/controls/RichEditHost.h"
#include "uilib/core/UIScrollBar.h"

#include <algorithm>

namespace SkinUI {

namespace {

bool IsShown(const CScrollBarUI* bar) {
    return bar != nullptr && bar->IsVisible();
}

// Each side moves inward by the matching side of by: {0, 0, 100, 50} shrunk by {2, 3, 4, 5} gives
// {2, 3, 96, 45}.
RECT Shrink(RECT rect, const RECT& by) {
    rect.left += by.left;
    rect.top += by.top;
    rect.right -= by.right;
    rect.bottom -= by.bottom;
    return rect;
}

} // namespace

// The visible text area in window coordinates: the control's rectangle less its inset, less the
// width of a shown vertical bar and the height of a shown horizontal bar.
RECT CRichEditUI::ViewRect() const {
    RECT view = Shrink(m_rect, m_inset);
    if (const CScrollBarUI* vertical = GetVerticalScrollBar(); IsShown(vertical))
        view.right -= vertical->GetFixedWidth();
    if (const CScrollBarUI* horizontal = GetHorizontalScrollBar(); IsShown(horizontal))
        view.bottom -= horizontal->GetFixedHeight();
    return view;
}

// TXTNS_FITTOCONTENT with an extent of -1 asks the text services for the height the whole text
// needs at the given width; width is passed by pointer and any change to it stays in this copy.
LONG CRichEditUI::NaturalHeight(LONG width) const {
    const SIZEL extent = {-1, -1};
    LONG height = 0;
    m_host->GetTextServices()->TxGetNaturalSize(DVASPECT_CONTENT,
                                                m_manager != nullptr ? m_manager->GetDeviceContext() : nullptr, nullptr,
                                                nullptr, TXTNS_FITTOCONTENT, &extent, &width, &height);
    return height;
}

void CRichEditUI::SetRect(const RECT& rect, bool invalidate) {
    CScrollBarUI* vertical = GetVerticalScrollBar();
    CScrollBarUI* horizontal = GetHorizontalScrollBar();
    // A size change zeroes the range of a shown bar, so the range left over from the old size does
    // not stretch the content rectangle worked out below.
    if (rect.right - rect.left != GetWidth() && IsShown(horizontal))
        horizontal->SetScrollRange(0);
    if (rect.bottom - rect.top != GetHeight() && IsShown(vertical))
        vertical->SetScrollRange(0);

    CControlUI::SetRect(rect, invalidate);

    // content is the whole scrollable text area, moved up and left by the scroll positions and
    // grown by the ranges; view is the part on screen. With top 10, position 30 and range 200,
    // content runs from -20 to 200 below the view's bottom.
    RECT content = Shrink(m_rect, m_inset);
    RECT view = content;
    const bool verticalShown = IsShown(vertical);
    if (verticalShown) {
        content.top -= vertical->GetScrollPos();
        content.bottom += vertical->GetScrollRange();
        content.right -= vertical->GetFixedWidth();
        view.right -= vertical->GetFixedWidth();
    }
    if (IsShown(horizontal)) {
        content.left -= horizontal->GetScrollPos();
        content.right += horizontal->GetScrollRange();
        content.bottom -= horizontal->GetFixedHeight();
        view.bottom -= horizontal->GetFixedHeight();
    }

    if (m_host != nullptr) {
        // The host is given the visible area less the text padding; the padded content rectangle
        // serves only for the overflow test below.
        const RECT client = Shrink(view, m_textPadding);
        const RECT text = Shrink(content, m_textPadding);
        m_host->SetClientRect(client);
        // verticalShown was taken before the client rectangle changed. If the bar has gone since,
        // or the control is already keeping it, the natural height, measured with the bar's width
        // given back, decides.
        if (verticalShown && (!vertical->IsVisible() || m_overflowBarShown)) {
            // The text services hide the bar while they think the text fits; the control keeps it for overflow.
            const LONG height = NaturalHeight(text.right - text.left + vertical->GetFixedWidth());
            // With a text area 80 high, a natural height of 120 shows the bar at position 0 and
            // sets the flag; a height of 60 hides a bar that only the flag had kept.
            if (height > text.bottom - text.top) {
                vertical->SetVisible(true);
                vertical->SetScrollPos(0);
                m_overflowBarShown = true;
            } else if (m_overflowBarShown) {
                vertical->SetVisible(false);
                m_overflowBarShown = false;
            }
        }
    }

    // The bars fill the strips that ViewRect and view left free along the right and bottom edges.
    if (IsShown(vertical))
        vertical->SetRect(RECT{view.right, view.top, view.right + vertical->GetFixedWidth(), view.bottom});
    if (IsShown(horizontal))
        horizontal->SetRect(RECT{view.left, view.bottom, view.right, view.bottom + horizontal->GetFixedHeight()});

    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            PlaceFloatChild(i);
            continue;
        }
        // A docked child takes the content size clamped to its own limits, anchored at the
        // content's top-left corner, so it scrolls with the text.
        const int width = std::clamp<int>(content.right - content.left, child->GetMinWidth(), child->GetMaxWidth());
        const int height = std::clamp<int>(content.bottom - content.top, child->GetMinHeight(), child->GetMaxHeight());
        child->SetRect(RECT{content.left, content.top, content.left + width, content.top + height}, false);
    }
}

// The host's client rectangle is in window coordinates, so after a move it is worked out again
// from ViewRect.
void CRichEditUI::MoveBy(int dx, int dy, bool invalidate) {
    CContainerUI::MoveBy(dx, dy, invalidate);
    if (m_host != nullptr)
        m_host->SetClientRect(Shrink(ViewRect(), m_textPadding));
}

// ---- scrolling through the text services
// --------------------------------------------------------------------------------

void CRichEditUI::SetScrollPos(SIZE position, bool notify) {
    // The bars take the new positions first and may clamp them; only a move that actually happened
    // is sent on as SB_THUMBPOSITION, so the text services scroll to where the bar now is.
    CScrollBarUI* vertical = GetVerticalScrollBar();
    CScrollBarUI* horizontal = GetHorizontalScrollBar();
    int movedDown = 0;
    int movedRight = 0;
    if (IsShown(vertical)) {
        const int old = vertical->GetScrollPos();
        vertical->SetScrollPos(position.cy, notify);
        movedDown = vertical->GetScrollPos() - old;
    }
    if (IsShown(horizontal)) {
        const int old = horizontal->GetScrollPos();
        horizontal->SetScrollPos(position.cx, notify);
        movedRight = horizontal->GetScrollPos() - old;
    }
    if (movedDown != 0) {
        // before is the bar's clamped position; when plain text leaves the bar no further down
        // after the message, the bar is put back there.
        const int before = vertical->GetScrollPos();
        (void)SendTextServicesMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, before), 0, nullptr);
        // Plain text may refuse to scroll the last lines into view; the bar then stays where it was put.
        if (!m_richText && m_host != nullptr && IsShown(vertical) && movedDown > 0 &&
            vertical->GetScrollPos() <= before)
            vertical->SetScrollPos(before, notify);
    }
    if (movedRight != 0) {
        (void)SendTextServicesMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal->GetScrollPos()), 0, nullptr);
    }
}

// The scroll code goes in as wParam with no position; every line, page and edge step below comes
// through here.
void CRichEditUI::ScrollStep(UINT message, WORD code) {
    (void)SendTextServicesMessage(message, code, 0, nullptr);
}

void CRichEditUI::LineUp() {
    ScrollStep(WM_VSCROLL, SB_LINEUP);
}

// The bar's position is noted before the step; when plain text leaves it no further down, the bar
// is set to its full range.
void CRichEditUI::LineDown() {
    CScrollBarUI* vertical = GetVerticalScrollBar();
    const bool holdBar = !m_richText && m_host != nullptr && IsShown(vertical);
    const int before = holdBar ? vertical->GetScrollPos() : 0;
    ScrollStep(WM_VSCROLL, SB_LINEDOWN);
    // Plain text stops a line short of the end; the bar goes all the way.
    if (holdBar && vertical->GetScrollPos() <= before)
        vertical->SetScrollPos(vertical->GetScrollRange(), true);
}

void CRichEditUI::PageUp() {
    ScrollStep(WM_VSCROLL, SB_PAGEUP);
}

void CRichEditUI::PageDown() {
    ScrollStep(WM_VSCROLL, SB_PAGEDOWN);
}

void CRichEditUI::ScrollToTop() {
    ScrollStep(WM_VSCROLL, SB_TOP);
}

void CRichEditUI::ScrollToBottom() {
    ScrollStep(WM_VSCROLL, SB_BOTTOM);
}

void CRichEditUI::LineLeft() {
    ScrollStep(WM_HSCROLL, SB_LINELEFT);
}

void CRichEditUI::LineRight() {
    ScrollStep(WM_HSCROLL, SB_LINERIGHT);
}

void CRichEditUI::PageLeft() {
    ScrollStep(WM_HSCROLL, SB_PAGELEFT);
}

void CRichEditUI::PageRight() {
    ScrollStep(WM_HSCROLL, SB_PAGERIGHT);
}

void CRichEditUI::ScrollToLeft() {
    ScrollStep(WM_HSCROLL, SB_LEFT);
}

void CRichEditUI::ScrollToRight() {
    ScrollStep(WM_HSCROLL, SB_RIGHT);
}

// ---- painting
// ---------------------------------------------------------------------------------------------------------

void CRichEditUI::PaintStateImage(HDC dc) {
    // When the control is focused and the focused image is drawn, the disabled image is not tried.
    if (IsFocused() && DrawImage(dc, m_focusedImage))
        return;
    if (!IsEnabled())
        (void)DrawImage(dc, m_disabledImage);
}

// In a layered window the caret is drawn here as a line of the caret's width in the text colour at
// the system caret's position, only during the on phase of the blink and only while that position
// lies inside the control.
void CRichEditUI::PaintCaret(HDC dc) const {
    if (m_host == nullptr || !m_host->IsCaretShown() || m_manager == nullptr || !m_manager->IsLayered() ||
        !IsFocused() || !m_caretBlinkOn)
        return;
    POINT caret = {0, 0};
    ::GetCaretPos(&caret);
    if (!::PtInRect(&m_rect, caret))
        return;
    const RECT line = {caret.x, caret.y, caret.x, caret.y + m_host->GetCaretHeight()};
    CRenderer::DrawLine(dc, line, m_host->GetCaretWidth(), m_textColor, 0);
}

// With no overlap there is nothing to paint and true lets painting go on. All further drawing is
// clipped to the overlap.
bool CRichEditUI::PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    RECT area = {};
    if (!::IntersectRect(&area, &paintArea, &m_rect))
        return true;
    CClipRegion clip;
    CClipRegion::ClipToRect(dc, area, clip);
    CControlUI::PaintSelf(dc, paintArea, stopControl);

    if (m_host != nullptr) {
        const RECT client = m_host->GetClientRect();
        RECT update = paintArea;
        {
            // WINE: the text services draw a line that is partly scrolled out over the text padding; the text
            // stays inside its own area.
            CClipRegion textClip;
            CClipRegion::ClipToRect(dc, client, textClip);
            m_host->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr,
                                              reinterpret_cast<LPCRECTL>(&client), nullptr, &update, nullptr, 0, 0);
        }
        CScrollBarUI* vertical = GetVerticalScrollBar();
        // While the control keeps the bar for overflow, text that fits again asks for a new
        // layout, and SetRect then hides the bar.
        if (m_overflowBarShown && vertical != nullptr) {
            const LONG height = NaturalHeight(client.right - client.left + vertical->GetFixedWidth());
            // The content fits again: the next layout hides the bar.
            if (height <= client.bottom - client.top)
                NeedUpdate();
        }
        // The tip is shown only while the control holds no text.
        if (GetTextLength(GTL_DEFAULT) == 0 && !m_tipValue.IsEmpty()) {
            RECT tipArea = client;
            CRenderer::DrawText(dc, m_manager, tipArea, m_tipValue.GetData(), m_tipColor, m_font, DT_VCENTER);
        }
    }

    // A false from the children goes straight up, skipping the caret and the scroll bars.
    if (!m_children.IsEmpty() && !PaintChildren(dc, paintArea, stopControl))
        return false;
    PaintCaret(dc);
    return PaintScrollBars(dc, paintArea, stopControl);
}

} // namespace SkinUI
