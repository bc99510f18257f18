/*
 * Hosts an editable text area whose text lives in the system's windowless rich-edit text services,
 * reached through a CTxtWinHost. Settings first go into the control's fields; OnInit passes them
 * to the host as creation style and initial text, and later setters forward each change to the
 * host when it exists. Messages reach the services through SendTextServicesMessage, which can turn
 * Enter into a "return" notification, or through TxMessage, which sends them directly.
 * Notifications come back from the host through OnTextServicesNotify, which raises "textchanged"
 * and "link" and forwards some records to the window as WM_NOTIFY.
 */
#include "uilib/controls/RichEdit.h"

#include "uilib/controls/RichEditHost.h"
#include "uilib/core/UIParse.h"

#include <cwchar>
#include <vector>

namespace SkinUI {

namespace {

// Only the exact lowercase "true" counts; "True" or "1" read as false.
bool IsTrue(const wchar_t* value) {
    return std::wcscmp(value, L"true") == 0;
}

// Sets or clears every bit of bits in style, leaving the other bits alone.
void SetStyleBits(DWORD& style, DWORD bits, bool on) {
    if (on)
        style |= bits;
    else
        style &= ~bits;
}

// A colour given without alpha is meant opaque.
DWORD OpaqueUnlessAlpha(DWORD color) {
    // Only a non-zero colour with a zero alpha byte gets full alpha: 0x00336699 becomes
    // 0xFF336699, while 0 stays 0 and 0x80336699 is kept as it is.
    return color != 0 && color < 0x01000000 ? color | 0xFF000000 : color;
}

// Blanks and control characters may precede the colour.
DWORD ParseLeadingBlankColor(const wchar_t* value) {
    // Any character at or below the space, tab and newline included, is skipped before parsing.
    while (*value != L'\0' && *value <= L' ')
        ++value;
    return ParseColor(value);
}

} // namespace

// The message filter is removed only when a host exists, because OnInit adds the filter only after
// the host is created.
CRichEditUI::~CRichEditUI() {
    if (m_host != nullptr) {
        m_host->Release();
        m_host = nullptr;
        if (m_manager != nullptr)
            (void)m_manager->RemoveMessageFilter(this);
    }
}

void* CRichEditUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"RichEdit") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

UINT CRichEditUI::GetInputFlags() {
    // Disabled controls take no input flags at all.
    return IsEnabled() ? 3 : 0;
}

// ---- the text services
// ------------------------------------------------------------------------------------------------

void CRichEditUI::OnInit() {
    // Runs once: a second call would create a second host and register the filter again.
    if (m_initialised)
        return;
    // The style carries the read-only, alignment, scroll and multi-line bits that the host reads
    // during its Init; lpszName carries the stored text as the initial text.
    CREATESTRUCTW create = {};
    create.style = static_cast<LONG>(m_style);
    create.lpszName = m_text.GetData();
    (void)CreateTextHost(this, &create, &m_host);
    if (m_host != nullptr) {
        // The host's Init already reads IsTransparent; this call repeats the setting once the
        // services exist.
        if (m_transparent)
            m_host->SetTransparent(true);
        (void)TxMessage(EM_SETLANGOPTIONS, 0, 0);
        (void)m_host->ActivateInPlace(nullptr);
        if (m_manager != nullptr) {
            (void)m_manager->AddMessageFilter(this);
            // A layered window gets a timer that blinks the self-drawn caret.
            if (m_manager->IsLayered())
                (void)m_manager->SetTimer(this, kCaretBlinkTimerId, ::GetCaretBlinkTime());
        }
        // The current mask is read first so that adding ENM_CHANGE keeps the other event bits;
        // EN_CHANGE is what lets OnTextServicesNotify report "textchanged".
        LRESULT mask = 0;
        (void)SendTextServicesMessage(EM_GETEVENTMASK, 0, 0, &mask);
        (void)SendTextServicesMessage(EM_SETEVENTMASK, 0, mask | ENM_CHANGE, nullptr);
    }
    m_initialised = true;
}

HRESULT CRichEditUI::TxMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    // S_FALSE rather than a failure code lets callers that test for S_OK treat a missing host as
    // "nothing done".
    if (m_host == nullptr || m_host->GetTextServices() == nullptr)
        return S_FALSE;
    // TxSendMessage writes its result through the pointer, so a local stands in when the caller
    // wants none.
    LRESULT ignored = 0;
    return m_host->GetTextServices()->TxSendMessage(message, wParam, lParam, result != nullptr ? result : &ignored);
}

HRESULT CRichEditUI::SendTextServicesMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (m_host == nullptr)
        return S_FALSE;
    if (message == WM_KEYDOWN && LOWORD(wParam) == VK_RETURN) {
        // GetKeyState is negative when the key's high bit is set, meaning Ctrl is held now.
        const bool ctrlDown = ::GetKeyState(VK_CONTROL) < 0;
        // Enter is swallowed and reported when the control does not want Enter at all, or when
        // Ctrl is held and Ctrl+Enter is not wanted; S_OK tells the caller it was handled.
        if (!m_wantReturn || (ctrlDown && !m_wantCtrlReturn)) {
            SendNotification(L"return");
            return S_OK;
        }
    }
    return TxMessage(message, wParam, lParam, result);
}

void CRichEditUI::SendNotification(const wchar_t* type, LPARAM lParam) {
    if (m_manager != nullptr)
        m_manager->SendNotification(this, type, 0, lParam);
}

int CRichEditUI::GetTextLength(DWORD flags) {
    // Code page 1200 (UTF-16) makes the count come in wchar_t units.
    GETTEXTLENGTHEX request = {flags, 1200};
    LRESULT length = 0;
    // Any result other than S_OK, the S_FALSE of a missing host included, reads as length 0.
    if (SendTextServicesMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0, &length) != S_OK)
        return 0;
    return static_cast<int>(length);
}

CWideString CRichEditUI::ReadText() const {
    if (m_host == nullptr)
        return CWideString();
    GETTEXTLENGTHEX request = {GTL_DEFAULT, 1200};
    LRESULT length = 0;
    if (TxMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0, &length) != S_OK || length <= 0)
        return CWideString();
    // One extra element for the terminator: a length of 5 gives a 6-element buffer and cb = 12
    // bytes.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX get = {};
    get.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    (void)TxMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer.data()));
    // Forces termination even if the services filled the whole buffer.
    buffer.back() = L'\0';
    return CWideString(buffer.data());
}

CWideString CRichEditUI::GetText() const {
    return ReadText();
}

void CRichEditUI::SetText(const CWideString& text) {
    // Compared with the stored copy before it is overwritten, so setting the same text again
    // raises no notification.
    const bool changed = !(m_text == text.GetData());
    m_text = text;
    // Without a host only the stored copy changes; OnInit later hands it to the services as their
    // initial text.
    if (m_host == nullptr)
        return;
    // Selects everything (0 to -1) and replaces it without undo. m_text already holds the new
    // text, so an EN_CHANGE from the replacement finds no difference, and the notification below
    // is the only one.
    SetSel(0, -1);
    ReplaceSel(text.GetData(), false);
    if (changed)
        SendNotification(L"textchanged");
}

void CRichEditUI::SetSel(LONG start, LONG end) {
    // start 0 with end -1 selects the whole text, as SetText uses it.
    CHARRANGE range = {start, end};
    (void)SendTextServicesMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
}

void CRichEditUI::ReplaceSel(const wchar_t* text, bool canUndo) {
    (void)SendTextServicesMessage(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(text), nullptr);
}

void CRichEditUI::Copy() {
    (void)SendTextServicesMessage(WM_COPY, 0, 0, nullptr);
}

void CRichEditUI::Paste() {
    (void)SendTextServicesMessage(WM_PASTE, 0, 0, nullptr);
}

// Called by the host's TxNotify for every code except EN_REQUESTRESIZE, which the host handles
// itself.
void CRichEditUI::OnTextServicesNotify(DWORD code, void* record) {
    if (code == EN_CHANGE) {
        // The stored copy is compared with the services' text, so a change that leaves the text as
        // it was raises nothing. The notification goes out before m_text takes the new value.
        const CWideString current = ReadText();
        if (!(m_text == current.GetData())) {
            SendNotification(L"textchanged");
            m_text = current;
        }
        return;
    }
    if (record == nullptr)
        return;
    switch (code) {
    case EN_MSGFILTER:
    case EN_PROTECTED:
    case EN_LINK: {
        // These records carry the mouse or keyboard message right after the header. The other records hold
        // something else there (a selection start, a file count...), which must not be read as a click.
        const UINT message = *reinterpret_cast<const UINT*>(static_cast<const BYTE*>(record) + sizeof(NMHDR));
        // Only a left-button press in one of these records counts as "link", and the record itself
        // goes out as lParam.
        if (message == WM_LBUTTONDOWN)
            SendNotification(L"link", reinterpret_cast<LPARAM>(record));
        break;
    }
    case EN_SELCHANGE:
    case EN_DROPFILES:
    case EN_SAVECLIPBOARD:
    case EN_OLEOPFAILED:
    case EN_STOPNOUNDO:
    case EN_OBJECTPOSITIONS:
    case EN_DRAGDROPDONE:
        break;
    // Codes not listed go no further. The listed codes, and the three above, are forwarded below
    // as WM_NOTIFY.
    default:
        return;
    }
    if (m_manager == nullptr)
        return;
    // The record's header is rewritten to name the manager's window and its control id, because
    // that window is the one the receiver sees as the sender.
    const HWND window = m_manager->GetWindowHandle();
    auto* header = static_cast<NMHDR*>(record);
    header->hwndFrom = window;
    header->idFrom = static_cast<UINT_PTR>(::GetWindowLongW(window, GWL_ID));
    header->code = code;
    ::SendMessageW(window, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(record));
}

// ---- settings
// ---------------------------------------------------------------------------------------------------------

void CRichEditUI::SetTransparent(bool transparent) {
    // Each setter keeps the value in the control so OnInit can pass it on, and forwards it to the
    // host only once one exists.
    m_transparent = transparent;
    if (m_host != nullptr)
        m_host->SetTransparent(transparent);
}

void CRichEditUI::SetRichText(bool rich) {
    m_richText = rich;
    if (m_host != nullptr)
        m_host->SetRichText(rich);
}

void CRichEditUI::SetFont(int id) {
    m_font = id;
    // The font id is stored even without a host or manager; the host's Init later looks it up
    // through GetFont.
    if (m_host != nullptr && m_manager != nullptr)
        m_host->SetFont(m_manager->GetFont(id));
}

void CRichEditUI::SetTextColor(DWORD color) {
    // The early return compares the colour before it is made opaque.
    if (color == m_textColor)
        return;
    m_textColor = OpaqueUnlessAlpha(color);
    if (m_host != nullptr)
        m_host->SetColor(m_textColor);
}

void CRichEditUI::SetMaxChar(int count) {
    m_maxChar = count;
    if (m_host != nullptr)
        m_host->SetMaxLength(count);
}

void CRichEditUI::SetPasswordMode(bool on) {
    // The style bit is updated first and handed to the host, and then the property change is
    // signalled.
    SetStyleBits(m_style, ES_PASSWORD, on);
    if (m_host != nullptr) {
        m_host->SetStyle(m_style);
        m_host->SetPasswordMode(on);
    }
}

void CRichEditUI::SetMultiLine(bool on) {
    SetStyleBits(m_style, ES_MULTILINE, on);
    if (m_host != nullptr)
        m_host->SetMultiLine(on);
}

void CRichEditUI::SetVScrollBar(bool on) {
    // ES_DISABLENOSCROLL stays while either bar is on: with both on, turning the vertical one off
    // keeps it because the horizontal bar remains.
    if (on) {
        m_style |= WS_VSCROLL | ES_DISABLENOSCROLL;
    } else {
        m_style &= ~static_cast<DWORD>(WS_VSCROLL);
        if ((m_style & WS_HSCROLL) == 0)
            m_style &= ~static_cast<DWORD>(ES_DISABLENOSCROLL);
    }
    if (m_host != nullptr)
        m_host->SetVScrollBar(on);
}

void CRichEditUI::SetHScrollBar(bool on) {
    if (on) {
        m_style |= WS_HSCROLL | ES_DISABLENOSCROLL;
    } else {
        m_style &= ~static_cast<DWORD>(WS_HSCROLL);
        if ((m_style & WS_VSCROLL) == 0)
            m_style &= ~static_cast<DWORD>(ES_DISABLENOSCROLL);
    }
    if (m_host != nullptr)
        m_host->SetHScrollBar(on);
}

void CRichEditUI::SetAutoVScroll(bool on) {
    SetStyleBits(m_style, ES_AUTOVSCROLL, on);
    if (m_host != nullptr)
        m_host->SetAutoVScroll(on);
}

void CRichEditUI::SetAutoHScroll(bool on) {
    SetStyleBits(m_style, ES_AUTOHSCROLL, on);
    if (m_host != nullptr)
        m_host->SetAutoHScroll(on);
}

void CRichEditUI::SetShowCaret(bool show) {
    // No change does nothing, not even a repaint.
    if (show == m_showCaret)
        return;
    m_showCaret = show;
    // Without a host only the flag changes; the host's TxCreateCaret reads it when the services
    // next create a caret.
    if (m_host != nullptr)
        m_host->TxShowCaret(show ? TRUE : FALSE);
    Invalidate();
}

void CRichEditUI::SetTextPadding(int left, int top, int right, int bottom) {
    m_textPadding = RECT{left, top, right, bottom};
    Invalidate();
}

void CRichEditUI::SetTipValue(const CWideString& text) {
    if (m_tipValue == text.GetData())
        return;
    m_tipValue = text;
    Invalidate();
}

void CRichEditUI::SetTipColor(DWORD color) {
    if (color == m_tipColor)
        return;
    m_tipColor = OpaqueUnlessAlpha(color);
    Invalidate();
}

// Each word is a substring test, so a later match wins: "left right" ends with ES_RIGHT, and a
// value with none of the words leaves the style as it was. Only m_style changes, so the host reads
// the alignment when it is created.
void CRichEditUI::ApplyAlignment(const wchar_t* value) {
    if (std::wcsstr(value, L"left") != nullptr)
        m_style &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
    if (std::wcsstr(value, L"center") != nullptr) {
        m_style &= ~static_cast<DWORD>(ES_RIGHT);
        m_style |= ES_CENTER;
    }
    if (std::wcsstr(value, L"right") != nullptr) {
        m_style &= ~static_cast<DWORD>(ES_CENTER);
        m_style |= ES_RIGHT;
    }
}

void CRichEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    // The two scroll bar attributes and autovscroll are also passed on to the container's own
    // handling of the same names.
    if (is(L"vscrollbar")) {
        SetVScrollBar(IsTrue(value));
        CContainerUI::SetAttribute(name, value);
    } else if (is(L"autovscroll")) {
        SetAutoVScroll(IsTrue(value));
        CContainerUI::SetAttribute(name, value);
    } else if (is(L"hscrollbar")) {
        SetHScrollBar(IsTrue(value));
        CContainerUI::SetAttribute(name, value);
    } else if (is(L"autohscroll")) {
        SetAutoHScroll(IsTrue(value));
    } else if (is(L"wanttab")) {
        SetWantTab(IsTrue(value));
    } else if (is(L"wantreturn")) {
        SetWantReturn(IsTrue(value));
    } else if (is(L"wantctrlreturn")) {
        SetWantCtrlReturn(IsTrue(value));
    } else if (is(L"transparent")) {
        SetTransparent(IsTrue(value));
    } else if (is(L"rich")) {
        SetRichText(IsTrue(value));
    } else if (is(L"password")) {
        SetPasswordMode(IsTrue(value));
    } else if (is(L"showcaret")) {
        SetShowCaret(IsTrue(value));
    } else if (is(L"multiline")) {
        // Here any value except "false" turns the mode on, unlike the "true"-only attributes
        // around it.
        SetMultiLine(std::wcscmp(value, L"false") != 0);
    } else if (is(L"readonly")) {
        // Only switching it on counts: the style reaches the text services when they are created.
        if (IsTrue(value))
            m_style |= ES_READONLY;
    } else if (is(L"align")) {
        ApplyAlignment(value);
    } else if (is(L"font")) {
        // wcstol gives 0 for text that is not a number.
        SetFont(std::wcstol(value, nullptr, 10));
    } else if (is(L"maxchar")) {
        // The host turns counts below 1 into 0x7FFF.
        SetMaxChar(std::wcstol(value, nullptr, 10));
    } else if (is(L"textcolor")) {
        SetTextColor(ParseLeadingBlankColor(value));
    } else if (is(L"tipcolor")) {
        SetTipColor(ParseLeadingBlankColor(value));
    } else if (is(L"textpadding")) {
        const RECT padding = ParseRect(value);
        SetTextPadding(padding.left, padding.top, padding.right, padding.bottom);
    } else if (is(L"focusedimage")) {
        SetFocusedImage(CWideString(value));
    } else if (is(L"disabledimage")) {
        SetDisabledImage(CWideString(value));
    } else if (is(L"tipvalue")) {
        SetTipValue(CWideString(value));
    } else {
        // Names not listed here go to the container.
        CContainerUI::SetAttribute(name, value);
    }
}

} // namespace SkinUI
