/*
 * A label that records where the links of its text were drawn. PaintText refills the link
 * rectangles and the count each paint, and the event handling hit-tests against that record: it
 * shows the hand, repaints on hover changes and sends "link" with the index when the button goes
 * up over a link. Without "showhtml", or with empty text, no links are recorded and the control
 * wants no set-cursor event.
 */
#include "uilib/controls/UIText.h"

#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

CTextUI::CTextUI() {
    m_textStyle = DT_WORDBREAK;
    // Two pixels of padding left and right, none above or below.
    m_textPadding = RECT{2, 0, 2, 0};
}

void* CTextUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"Text") == 0)
        return this;
    return CLabelUI::AsInterface(name);
}

UINT CTextUI::GetInputFlags() {
    return IsEnabled() && m_linkCount > 0 ? 2u : 0u;
}

int CTextUI::LinkAt(POINT point) const {
    // Only the links of the last paint are searched; on overlap the lowest index wins.
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_linkRects[i], point))
            return i;
    }
    return -1;
}

void CTextUI::OnEvent(ControlEvent& event) {
    if (ForwardWhileMouseDisabled(event))
        return;
    // Worked out once from the event's point for every event type, before the switch.
    const int link = LinkAt(event.point);
    switch (event.type) {
    case EventSetCursor:
        if (link >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case EventButtonDown:
        if (link >= 0) {
            Invalidate();
            return;
        }
        break;
    case EventDoubleClick:
        if (IsEnabled() && link >= 0) {
            Invalidate();
            return;
        }
        break;
    case EventButtonUp:
        // Only where the button goes up counts; the link under the press is not compared.
        if (IsEnabled() && link >= 0) {
            if (m_manager != nullptr)
                m_manager->SendNotification(this, L"link", static_cast<WPARAM>(link));
            return;
        }
        break;
    case EventContextMenu:
        return;
    case EventMouseMove:
        if (IsEnabled() && m_linkCount > 0) {
            // A move over the same link, or over no link as before, falls through to the label.
            if (link != m_hoverLink) {
                m_hoverLink = link;
                Invalidate();
                return;
            }
        }
        break;
    case EventMouseLeave:
        if (IsEnabled() && m_linkCount > 0 && m_hoverLink >= 0) {
            // While the point is still inside the hovered link, the hover stays and the manager is
            // asked to report the leave. Otherwise the hover is cleared and that request is
            // dropped.
            if (::PtInRect(&m_linkRects[m_hoverLink], event.point)) {
                if (m_manager != nullptr)
                    m_manager->AddMouseLeaveListener(this);
            } else {
                m_hoverLink = -1;
                Invalidate();
                if (m_manager != nullptr)
                    m_manager->RemoveMouseLeaveListener(this);
            }
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::OnEvent(event);
}

void CTextUI::PaintText(HDC dc) {
    if (m_text.IsEmpty()) {
        // Empty text leaves no links, so the hit tests find nothing.
        m_linkCount = 0;
        return;
    }
    ResolveDefaultColors();
    // The count is set to the arrays' capacity before it is handed to the markup drawing with the
    // arrays.
    m_linkCount = kMaxLinks;
    RECT rect = GetTextRect();
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    if (m_showHtml) {
        CRenderer::DrawHtmlText(dc, m_manager, rect, m_text.GetData(), color, m_linkRects, m_linkTexts, m_linkCount,
                                m_font, m_textStyle);
    } else {
        CRenderer::DrawText(dc, m_manager, rect, m_text.GetData(), color, m_font, m_textStyle);
        // Plain text has no links.
        m_linkCount = 0;
    }
}

} // namespace SkinUI
