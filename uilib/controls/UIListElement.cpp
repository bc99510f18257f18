/*
 * Implements the plain list rows. CListElementUI gives anything that activation does not take to
 * its owner. CListLabelElementUI draws one text in its state colour and caches its measured size,
 * measuring again only when the text, the fixed size, the owner or the style fields it depends on
 * change. CListTextElementUI keeps one heap string per column or asks the owner list's text
 * callback, draws one cell per column, and records up to kMaxLinks HTML links, which its mouse
 * handlers test for the hand cursor, the hot link and the "link" notification.
 */
#include "uilib/controls/UIListElement.h"

#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

namespace {

bool Is(const wchar_t* name, const wchar_t* key) {
    return name != nullptr && std::wcscmp(name, key) == 0;
}

RECT LessPadding(const RECT& rect, const RECT& padding) {
    return RECT{rect.left + padding.left, rect.top + padding.top, rect.right - padding.right,
                rect.bottom - padding.bottom};
}

// A row whose width is known returns at once with its fixed height or the owner's item height.
bool KnownSize(int width, int fixedHeight, const ListItemStyle& style, SIZE& size) {
    // Example: fixed width 200, no fixed height and an item height of 24 give (200, 24); a width
    // of 0, or no height from either source, falls through to measuring the text.
    if (width <= 0 || (fixedHeight <= 0 && style.itemHeight == 0))
        return false;
    size = SIZE{width, fixedHeight > 0 ? fixedHeight : style.itemHeight};
    return true;
}

} // namespace

// ---- the base row ---------------------------------------------------------------------------------------------------

void* CListElementUI::AsInterface(const wchar_t* name) {
    if (Is(name, L"ListElement"))
        return this;
    return CListRowUI<CControlUI>::AsInterface(name);
}

void CListElementUI::OnEvent(ControlEvent& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    // Events that activation does not take go to the owner.
    if (!HandleActivation(event))
        PassToOwner(event);
}

// ---- label row ------------------------------------------------------------------------------------------------------

void* CListLabelElementUI::AsInterface(const wchar_t* name) {
    if (Is(name, L"ListLabelElement"))
        return this;
    return CListElementUI::AsInterface(name);
}

void CListLabelElementUI::SetText(const CWideString& text) {
    // Each setter that changes what is measured marks the cached size as stale before passing on.
    m_needsMeasure = true;
    CListElementUI::SetText(text);
}

void CListLabelElementUI::SetFixedWidth(int width) {
    m_needsMeasure = true;
    CListElementUI::SetFixedWidth(width);
}

void CListLabelElementUI::SetFixedHeight(int height) {
    m_needsMeasure = true;
    CListElementUI::SetFixedHeight(height);
}

void CListLabelElementUI::SetOwner(CControlUI* owner) {
    m_needsMeasure = true;
    CListElementUI::SetOwner(owner);
}

void CListLabelElementUI::OnEvent(ControlEvent& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        PassToOwner(event);
        return;
    }
    // Press and hot state are tried first; what they leave goes to the base row, which tries
    // activation and then the owner.
    if (HandlePress(event) || TrackHot(event))
        return;
    CListElementUI::OnEvent(event);
}

DWORD CListLabelElementUI::StateTextColor(const ListItemStyle& style) const {
    // Later checks override earlier ones: disabled beats selected, which beats hot, so a selected,
    // hot and disabled row uses disabledTextColor.
    DWORD color = style.textColor;
    if ((m_buttonState & StateHot) != 0)
        color = style.hotTextColor;
    if (m_selected)
        color = style.selectedTextColor;
    if (!IsEnabled())
        color = style.disabledTextColor;
    return color;
}

void CListLabelElementUI::DrawStyledText(HDC dc, RECT& rect, const wchar_t* text, DWORD color,
                                         const ListItemStyle& style, UINT format, RECT* links, CWideString* linkTexts,
                                         int& linkCount) {
    // Only the HTML path collects links; the plain path leaves linkCount as it was.
    if (style.showHtml)
        CRenderer::DrawHtmlText(dc, m_manager, rect, text, color, links, linkTexts, linkCount, style.font, format);
    else
        CRenderer::DrawText(dc, m_manager, rect, text, color, style.font, format);
}

SIZE CListLabelElementUI::MeasureText(SIZE available, const ListItemStyle& style, int width, const wchar_t* text) {
    // Wrapped text depends on the available size, while single-line text does not, so only
    // multi-line text is measured again when that size changes.
    if ((style.textStyle & DT_SINGLELINE) == 0 &&
        (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_needsMeasure = true;
    if (style.itemHeight != m_lastItemHeight || style.font != m_lastFont || style.textStyle != m_lastTextStyle ||
        ::EqualRect(&style.textPadding, &m_lastTextPadding) == FALSE)
        m_needsMeasure = true;
    if (!m_needsMeasure)
        return m_measured;
    // Without a window there is no font to measure with: the next measure tries again.
    m_needsMeasure = m_manager == nullptr;
    // The inputs are remembered even without a window, so later calls compare against them.
    m_lastAvailable = available;
    m_lastItemHeight = style.itemHeight;
    m_lastFont = style.font;
    m_lastTextStyle = style.textStyle;
    m_lastTextPadding = style.textPadding;

    // A fixed height wins over the item height; a height of 0 is measured below.
    SIZE size = {width, m_fixedHeight != 0 ? m_fixedHeight : style.itemHeight};
    const RECT& padding = style.textPadding;
    // Horizontal alignment is dropped and DT_CALCRECT added, so DrawStyledText only measures into
    // the rectangle.
    const UINT format = (style.textStyle & ~static_cast<UINT>(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    int noLinks = 0;
    if ((style.textStyle & DT_SINGLELINE) != 0) {
        if (size.cy == 0 && m_manager != nullptr)
            size.cy = m_manager->GetFontEntry(style.font)->metrics.tmHeight + 8 + padding.top + padding.bottom;
        if (size.cx == 0 && m_manager != nullptr) {
            RECT measured = {0, 0, 9999, size.cy};
            DrawStyledText(m_manager->GetDeviceContext(), measured, text, 0, style, format, nullptr, nullptr, noLinks);
            // The measured text width plus the horizontal text padding becomes the row's width.
            size.cx = measured.right - measured.left + padding.left + padding.right;
        }
    } else {
        // Multi-line text takes the available width when none is fixed and is measured between the
        // horizontal paddings; its height comes out of the wrapping.
        if (size.cx == 0)
            size.cx = available.cx;
        if (m_manager != nullptr) {
            RECT measured = {padding.left, 0, size.cx - padding.right, 9999};
            DrawStyledText(m_manager->GetDeviceContext(), measured, text, 0, style, format, nullptr, nullptr, noLinks);
            size.cy = measured.bottom - measured.top + padding.top + padding.bottom;
        }
    }
    m_measured = size;
    return size;
}

SIZE CListLabelElementUI::MeasureSize(SIZE available) {
    const ListItemStyle* style = Style();
    if (style == nullptr)
        return SIZE{0, 0};
    SIZE size = {0, 0};
    // A size known from width and height skips measuring the text.
    if (KnownSize(m_fixedWidth, m_fixedHeight, *style, size))
        return size;
    return MeasureText(available, *style, m_fixedWidth, m_text.GetData());
}

bool CListLabelElementUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    DrawItemBk(dc, m_rect);
    DrawItemText(dc, m_rect);
    return true;
}

void CListLabelElementUI::DrawItemText(HDC dc, const RECT& item) {
    const ListItemStyle* style = Style();
    if (m_text.IsEmpty() || style == nullptr)
        return;
    RECT rect = LessPadding(item, style->textPadding);
    int noLinks = 0;
    DrawStyledText(dc, rect, m_text.GetData(), StateTextColor(*style), *style, style->textStyle, nullptr, nullptr,
                   noLinks);
}

// ---- text row -------------------------------------------------------------------------------------------------------

CListTextElementUI::~CListTextElementUI() {
    // Every slot holds a heap CWideString owned by this row, or null.
    for (int i = 0; i < m_columnTexts.GetSize(); ++i)
        delete static_cast<CWideString*>(m_columnTexts[i]);
}

void* CListTextElementUI::AsInterface(const wchar_t* name) {
    if (Is(name, L"ListTextElement"))
        return this;
    return CListLabelElementUI::AsInterface(name);
}

UINT CListTextElementUI::GetInputFlags() {
    // The flags differ only when the row is enabled and its last paint found links.
    return IsEnabled() && m_linkCount > 0 ? 6 : 4;
}

void CListTextElementUI::SetOwner(CControlUI* owner) {
    // A null owner is ignored and the previous owner kept; m_ownerList is null when the owner has
    // no IList interface.
    if (owner == nullptr)
        return;
    CListLabelElementUI::SetOwner(owner);
    m_ownerList = static_cast<IListUI*>(owner->AsInterface(L"IList"));
}

const wchar_t* CListTextElementUI::GetColumnText(int column) const {
    // Returns null for a column without text.
    const auto* text = static_cast<const CWideString*>(m_columnTexts.GetAt(column));
    return text != nullptr ? text->GetData() : nullptr;
}

void CListTextElementUI::SetColumnText(int column, const wchar_t* text) {
    if (column < 0)
        return;
    // The array grows with null slots: column 3 on an empty array adds four slots. A failed Add
    // returns with nothing set.
    while (m_columnTexts.GetSize() <= column) {
        if (!m_columnTexts.Add(nullptr))
            return;
    }
    void** slots = m_columnTexts.GetData();
    // The previous string of that column is freed; a null text leaves the slot empty.
    delete static_cast<CWideString*>(slots[column]);
    slots[column] = text != nullptr ? new CWideString(text) : nullptr;
    m_needsMeasure = true;
    Invalidate();
}

CWideString CListTextElementUI::MeasuredText() {
    // Only the first column is measured; the callback wins, then m_text when no column texts are
    // set.
    IListTextCallbackUI* callback = m_ownerList != nullptr ? m_ownerList->GetTextCallback() : nullptr;
    const wchar_t* text = nullptr;
    if (callback != nullptr)
        text = callback->GetCellText(this, m_index, 0);
    else if (m_columnTexts.IsEmpty())
        text = m_text.GetData();
    else
        text = GetColumnText(0);
    return CWideString(text != nullptr ? text : L"");
}

SIZE CListTextElementUI::MeasureSize(SIZE available) {
    const ListItemStyle* style = Style();
    if (m_ownerList == nullptr || style == nullptr)
        return SIZE{0, 0};
    int width = m_fixedWidth;
    if (width == 0 && style->columnCount > 0) {
        // Without a fixed width the row spans the columns: columns 0..80 and 80..200 give 200, and
        // any change of that span marks the cache stale.
        width = style->columns[style->columnCount - 1].right - style->columns[0].left;
        if (width != m_measured.cx)
            m_needsMeasure = true;
    }
    SIZE size = {0, 0};
    if (KnownSize(width, m_fixedHeight, *style, size))
        return size;
    const CWideString text = MeasuredText();
    // A different text marks the cache stale and is stored for the next comparison.
    if (!(m_lastMeasuredText == text.GetData()))
        m_needsMeasure = true;
    if (m_needsMeasure)
        m_lastMeasuredText = text;
    return MeasureText(available, *style, width, text.GetData());
}

void CListTextElementUI::DrawItemText(HDC dc, const RECT& item) {
    const ListItemStyle* style = Style();
    if (m_ownerList == nullptr || style == nullptr)
        return;
    const DWORD color = StateTextColor(*style);
    IListTextCallbackUI* callback = m_ownerList->GetTextCallback();
    // Links are counted afresh at every paint.
    m_linkCount = 0;
    // Links are collected in column order until the eight places are taken.
    const auto drawCell = [&](RECT cell, const wchar_t* text) {
        cell = LessPadding(cell, style->textPadding);
        // found goes in as the number of free link places and comes back as the number filled; it
        // is added only for HTML text.
        int found = kMaxLinks - m_linkCount;
        DrawStyledText(dc, cell, text != nullptr ? text : L"", color, *style, style->textStyle, m_links + m_linkCount,
                       m_linkTexts + m_linkCount, found);
        if (style->showHtml)
            m_linkCount += found;
    };
    // Without columns, one cell covers the whole row.
    if (style->columnCount <= 0) {
        const wchar_t* text = nullptr;
        if (callback != nullptr)
            text = callback->GetCellText(this, m_index, 0);
        else
            text = m_columnTexts.IsEmpty() ? m_text.GetData() : GetColumnText(0);
        drawCell(item, text);
    } else {
        for (int i = 0; i < style->columnCount; ++i) {
            RECT cell = {style->columns[i].left, item.top, style->columns[i].right, item.bottom};
            // Each column but the last draws its line and loses vLineSize from its cell.
            if (style->vLineSize > 0 && i != style->columnCount - 1) {
                DrawColumnLine(dc, *style, i);
                cell.right -= style->vLineSize;
            }
            drawCell(cell, callback != nullptr ? callback->GetCellText(this, m_index, i) : GetColumnText(i));
        }
    }
    // Unused link places are cleared, so rectangles from an earlier paint cannot be hit.
    for (int i = m_linkCount; i < kMaxLinks; ++i) {
        m_links[i] = RECT{0, 0, 0, 0};
        m_linkTexts[i].Empty();
    }
}

int CListTextElementUI::LinkAt(POINT point) const {
    // Returns the first link that holds the point, or -1 when none does.
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_links[i], point) != FALSE)
            return i;
    }
    return -1;
}

void CListTextElementUI::OnEvent(ControlEvent& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        // A mouse-disabled row hands its mouse events to the owner list, or to the label handling
        // when there is none.
        if (m_ownerList != nullptr)
            m_ownerList->OnEvent(event);
        else
            CListLabelElementUI::OnEvent(event);
        return;
    }
    switch (event.type) {
    case EventSetCursor:
        // Over a link the hand cursor is set and the event ends here.
        if (LinkAt(event.point) >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case EventButtonUp:
        if (IsEnabled()) {
            const int link = LinkAt(event.point);
            // A release over a link reports its index as "link" instead of the usual press
            // handling.
            if (link >= 0) {
                if (m_manager != nullptr)
                    m_manager->SendNotification(this, L"link", static_cast<WPARAM>(link));
                return;
            }
        }
        break;
    case EventMouseMove:
        if (m_linkCount > 0) {
            const int link = LinkAt(event.point);
            // Only a change of hot link repaints the row.
            if (link != m_hotLink) {
                m_hotLink = link;
                Invalidate();
            }
        }
        break;
    case EventMouseLeave:
        if (m_linkCount > 0 && m_hotLink >= 0) {
            // A leave reported while the point is still over the hot link asks for a later leave
            // instead of clearing the hot link.
            if (::PtInRect(&m_links[m_hotLink], event.point) != FALSE) {
                if (m_manager != nullptr)
                    m_manager->AddMouseLeaveListener(this);
                return;
            }
            m_hotLink = -1;
            Invalidate();
            if (m_manager != nullptr)
                m_manager->RemoveMouseLeaveListener(this);
        }
        break;
    default:
        break;
    }
    // Everything not taken above goes on to the label row's handling.
    CListLabelElementUI::OnEvent(event);
}

} // namespace SkinUI
