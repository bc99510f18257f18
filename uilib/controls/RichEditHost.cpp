/*
 * Builds and runs the host side of the windowless text services for a CRichEditUI. CreateTextHost
 * makes a CTxtWinHost whose Init copies the control's settings into default character and
 * paragraph formats and cached style fields, loads CreateTextServices, keeps the services'
 * ITextServices interface and sets the initial text. The services then call back through the
 * ITextHost methods, which map scroll bars, caret, timers, capture, cursor and invalidation onto
 * the control and its window manager, and TxNotify routes notifications to the control. The
 * control's setters change the cached fields and call ChangePropertyBits, after which the services
 * read the new values again through TxGetPropertyBits and the other getters. The host is reference
 * counted: Init sets the count to 1, and the last Release deletes it after the services are
 * deactivated and released.
 */
#include "uilib/controls/RichEditHost.h"

#include "uilib/controls/RichEdit.h"
#include "uilib/core/RuntimeApi.h"
#include "uilib/core/UIScrollBar.h"
#include "uilib/core/WindowManager.h"

#include "foundation/Log.h"

#include <cwchar>
#include <new>

namespace SkinUI {

// Identifies the host's own interface, accepted by QueryInterface.
const IID kIidITextHost = {0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
// Asked for from the object CreateTextServices returns.
const IID kIidITextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace {

// The style bits reported to the services as the scroll bar setup by TxGetScrollBars.
constexpr DWORD kScrollStyleMask = WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;

// Black (0 or opaque 0) is drawn as the nearest colour that is not taken for "no colour".
DWORD VisibleColor(DWORD argb) {
    // ArgbToColorRef then turns 0xFF000001 into RGB(0, 0, 1).
    return argb == 0 || argb == 0xFF000000 ? 0xFF000001 : argb;
}

COLORREF ArgbToColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

int DeviceDpi(CWindowManagerUI* manager, int index) {
    const HDC dc = manager != nullptr ? manager->GetDeviceContext() : nullptr;
    const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, index) : 0;
    // Without a manager, a DC or a usable answer, 96 is used.
    return dpi != 0 ? dpi : 96;
}

// Height, effects, character set, pitch and family and face of format from font.
void TakeFont(CHARFORMAT2W& format, HFONT font, int dpi) {
    LOGFONTW logFont = {};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    // Pixel heights become twips: lfHeight -16 at 96 dpi gives 16 * 1440 / 96 = 240.
    format.yHeight = -logFont.lfHeight * 1440 / dpi;
    // Effects start from zero so that a font without bold or italic clears them; weights below
    // FW_BOLD, such as 600, are not bold.
    format.dwEffects = 0;
    if (logFont.lfWeight >= FW_BOLD)
        format.dwEffects |= CFE_BOLD;
    if (logFont.lfItalic != 0)
        format.dwEffects |= CFE_ITALIC;
    if (logFont.lfUnderline != 0)
        format.dwEffects |= CFE_UNDERLINE;
    if (logFont.lfStrikeOut != 0)
        format.dwEffects |= CFE_STRIKEOUT;
    format.bCharSet = logFont.lfCharSet;
    format.bPitchAndFamily = logFont.lfPitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters and ends the name itself, so a full-length face
    // name stays terminated.
    std::wcsncpy(format.szFaceName, logFont.lfFaceName, LF_FACESIZE - 1);
    format.szFaceName[LF_FACESIZE - 1] = L'\0';
}

} // namespace

HRESULT InitDefaultCharFormat(CRichEditUI* control, CHARFORMAT2W* format, HFONT font) {
    *format = CHARFORMAT2W{};
    format->cbSize = sizeof(CHARFORMAT2W);
    format->dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                     CFM_UNDERLINE | CFM_STRIKEOUT;
    CWindowManagerUI* manager = control->GetWindowManager();
    // A null font means the font registered under the control's id; if there is still none, size
    // and face stay as zeroed above.
    if (font == nullptr && manager != nullptr)
        font = manager->GetFont(control->GetFont());
    if (font != nullptr)
        TakeFont(*format, font, DeviceDpi(manager, LOGPIXELSY));
    format->yOffset = 0;
    format->crTextColor = ArgbToColorRef(VisibleColor(control->GetTextColor()));
    return S_OK;
}

HRESULT InitDefaultParaFormat(CRichEditUI*, PARAFORMAT2* format) {
    *format = PARAFORMAT2{};
    format->cbSize = sizeof(PARAFORMAT2);
    format->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS | PFM_NUMBERING |
                     PFM_OFFSETINDENT | PFM_RTLPARA;
    format->wAlignment = PFA_LEFT;
    format->cTabCount = 1;
    // One default tab stop, 720 twips wide.
    format->rgxTabs[0] = 720;
    return S_OK;
}

// 96 pixels at 96 dpi give MulDiv(96, 2540, 96) = 2540.
int PixelsToHimetric(int pixels, int dpi) {
    return ::MulDiv(pixels, 2540, dpi);
}

// The result is TRUE in every case; success shows only in *host being set, which stays untouched
// when allocation or Init fails.
BOOL CreateTextHost(CRichEditUI* control, const CREATESTRUCTW* create, CTxtWinHost** host) {
    auto* made = new (std::nothrow) CTxtWinHost;
    if (made == nullptr)
        return TRUE;
    if (made->Init(control, create))
        *host = made;
    else
        made->Release();
    return TRUE;
}

CTxtWinHost::CTxtWinHost() = default;

CTxtWinHost::~CTxtWinHost() {
    // The services leave in-place activation before their reference is dropped.
    if (m_textServices != nullptr) {
        m_textServices->OnTxInPlaceDeactivate();
        m_textServices->Release();
    }
}

bool CTxtWinHost::Init(CRichEditUI* control, const CREATESTRUCTW* create) {
    m_control = control;
    // The count is 1 before anything can fail, so the caller's Release on failure deletes the
    // host.
    m_refCount = 1;
    if (FAILED(InitDefaultCharFormat(control, &m_charFormat, nullptr)) ||
        FAILED(InitDefaultParaFormat(control, &m_paraFormat)))
        return false;
    m_richText = control->IsRichText();
    // The text services read the back style when they are created, and some (Wine's) never read it again on
    // TXTBIT_BACKSTYLECHANGE: asked later, an opaque white box stays under the control's own background.
    m_transparent = control->IsTransparent();
    m_maxLength = control->GetMaxChar();
    if (create != nullptr) {
        m_style = static_cast<DWORD>(create->style);
        // Word wrap is on only when the style asks for neither horizontal auto-scroll nor a
        // horizontal bar.
        if ((m_style & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0)
            m_wordWrap = true;
    }
    // ES_CENTER wins when both alignment bits are set.
    if ((m_style & ES_CENTER) != 0)
        m_paraFormat.wAlignment = PFA_CENTER;
    else if ((m_style & ES_RIGHT) != 0)
        m_paraFormat.wAlignment = PFA_RIGHT;
    m_inPlaceActive = true;

    const CreateTextServicesFunction createTextServices = GetCreateTextServices();
    if (createTextServices == nullptr) {
        VLOG(L"msftedit.dll or its CreateTextServices is missing (%lu)", ::GetLastError());
        return false;
    }
    IUnknown* object = nullptr;
    // No outer object is given, and this host is handed in as the ITextHost the services call
    // back.
    const HRESULT created = createTextServices(nullptr, this, &object);
    if (FAILED(created) || object == nullptr) {
        VLOG(L"CreateTextServices failed (0x%08lX)", static_cast<unsigned long>(created));
        return false;
    }
    const HRESULT queried = object->QueryInterface(kIidITextServices, reinterpret_cast<void**>(&m_textServices));
    // Only the ITextServices reference is kept; the first one returned is dropped.
    object->Release();
    if (FAILED(queried) || m_textServices == nullptr) {
        m_textServices = nullptr;
        VLOG(L"the text services lack ITextServices (0x%08lX)", static_cast<unsigned long>(queried));
        return false;
    }
    // If setting the text fails, m_textServices is already set, so the destructor run by the
    // caller's Release releases it.
    if (create != nullptr && create->lpszName != nullptr && FAILED(m_textServices->TxSetText(create->lpszName)))
        return false;
    ApplyMaxLength();
    return true;
}

// ---- IUnknown
// ---------------------------------------------------------------------------------------------------------

HRESULT CTxtWinHost::QueryInterface(REFIID iid, void** object) noexcept {
    if (object == nullptr)
        return E_POINTER;
    // Only IUnknown and ITextHost are served, both as the same ITextHost pointer, with a reference
    // added for the caller.
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, kIidITextHost)) {
        AddRef();
        *object = static_cast<ITextHost*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CTxtWinHost::AddRef() noexcept {
    return static_cast<ULONG>(++m_refCount);
}

ULONG CTxtWinHost::Release() noexcept {
    // The count is kept in a local so the value can still be returned after delete.
    const LONG count = --m_refCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// ---- ITextHost
// ---------------------------------------------------------------------------------------------------------

HWND CTxtWinHost::ManagedWindow() const {
    CWindowManagerUI* manager = m_control->GetWindowManager();
    // Null when the control has no manager; the Win32 caret and coordinate calls below then
    // receive a null window.
    return manager != nullptr ? manager->GetWindowHandle() : nullptr;
}

void CTxtWinHost::InvalidateWindowRect(RECT rect) const {
    if (CWindowManagerUI* manager = m_control->GetWindowManager())
        manager->Invalidate(rect);
}

int CTxtWinHost::LogPixels(int index) const {
    return DeviceDpi(m_control->GetWindowManager(), index);
}

HDC CTxtWinHost::TxGetDC() noexcept {
    CWindowManagerUI* manager = m_control->GetWindowManager();
    // The manager's own device context is lent, so TxReleaseDC frees nothing.
    return manager != nullptr ? manager->GetDeviceContext() : nullptr;
}

INT CTxtWinHost::TxReleaseDC(HDC) noexcept {
    return 1;
}

WINBOOL CTxtWinHost::TxShowScrollBar(INT bar, WINBOOL show) noexcept {
    CScrollBarUI* vertical = m_control->GetVerticalScrollBar();
    CScrollBarUI* horizontal = m_control->GetHorizontalScrollBar();
    // SB_BOTH touches both bars; a bar the control lacks is skipped.
    if (vertical != nullptr && (bar == SB_VERT || bar == SB_BOTH))
        vertical->SetVisible(show == TRUE);
    if (horizontal != nullptr && (bar == SB_HORZ || bar == SB_BOTH))
        horizontal->SetVisible(show == TRUE);
    return TRUE;
}

WINBOOL CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) noexcept {
    const bool visible = arrows != ESB_DISABLE_BOTH;
    // The control is asked to provide the named bar while keeping the other one only if it already
    // exists: SB_VERT with no horizontal bar gives EnableScrollBar(true, false).
    if (bars == SB_VERT)
        m_control->EnableScrollBar(true, m_control->GetHorizontalScrollBar() != nullptr);
    else if (bars == SB_HORZ)
        m_control->EnableScrollBar(m_control->GetVerticalScrollBar() != nullptr, true);
    else if (bars == SB_BOTH)
        m_control->EnableScrollBar(true, true);
    CScrollBarUI* vertical = m_control->GetVerticalScrollBar();
    CScrollBarUI* horizontal = m_control->GetHorizontalScrollBar();
    // Only ESB_DISABLE_BOTH hides a bar; any partial arrow state shows it.
    if (vertical != nullptr && (bars == SB_VERT || bars == SB_BOTH))
        vertical->SetVisible(visible);
    if (horizontal != nullptr && (bars == SB_HORZ || bars == SB_BOTH))
        horizontal->SetVisible(visible);
    return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG minPos, INT maxPos, WINBOOL) noexcept {
    CScrollBarUI* target = nullptr;
    LONG page = 0;
    if (bar == SB_VERT) {
        target = m_control->GetVerticalScrollBar();
        page = m_clientRect.bottom - m_clientRect.top;
    } else if (bar == SB_HORZ) {
        target = m_control->GetHorizontalScrollBar();
        page = m_clientRect.right - m_clientRect.left;
    }
    if (target == nullptr)
        return TRUE;
    // The bar's range is the content extent less one page: content 0 to 500 in a 200-pixel-high
    // client gives 300 and a shown bar, while content 0 to 150 gives -50 and hides it.
    const LONG range = (maxPos - minPos) - page;
    if (range > 0) {
        target->SetVisible(true);
        target->SetScrollRange(range);
    } else {
        target->SetVisible(false);
    }
    return TRUE;
}

WINBOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, WINBOOL) noexcept {
    CScrollBarUI* target = bar == SB_VERT   ? m_control->GetVerticalScrollBar()
                           : bar == SB_HORZ ? m_control->GetHorizontalScrollBar()
                                            : nullptr;
    if (target != nullptr)
        target->SetScrollPos(pos, true);
    return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, WINBOOL) noexcept {
    // A null rectangle means the whole client rectangle.
    InvalidateWindowRect(rect != nullptr ? *rect : m_clientRect);
}

void CTxtWinHost::TxViewChange(WINBOOL) noexcept {
    // The control's hook decides whether the change repaints it.
    if (m_control->OnTextServicesViewChange())
        m_control->Invalidate();
}

WINBOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) noexcept {
    // A control that hides its caret refuses the caret, and the size is not recorded.
    if (!m_control->IsShowCaret())
        return FALSE;
    // The size is kept so TxSetCaretPos can invalidate the area a caret of this size covers.
    m_caretWidth = width;
    m_caretHeight = height;
    return ::CreateCaret(ManagedWindow(), bitmap, width, height);
}

WINBOOL CTxtWinHost::TxShowCaret(WINBOOL show) noexcept {
    m_caretShown = show != FALSE;
    return show != FALSE ? ::ShowCaret(ManagedWindow()) : ::HideCaret(ManagedWindow());
}

WINBOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) noexcept {
    CWindowManagerUI* manager = m_control->GetWindowManager();
    const bool layered = manager != nullptr && manager->IsLayered();
    POINT old = {0, 0};
    ::GetCaretPos(&old);
    // The old caret area uses the size last drawn, not the size just created, so it covers what is
    // on the screen.
    const RECT oldRect = {old.x, old.y, old.x + m_drawnCaretWidth, old.y + m_drawnCaretHeight};
    // In layered windows the caret is drawn by the control, so every move repaints both the old
    // and the new spot; otherwise the old spot is repainted only once when m_caretNeedsRefresh is
    // set.
    if (layered) {
        InvalidateWindowRect(oldRect);
    } else if (m_caretNeedsRefresh) {
        InvalidateWindowRect(oldRect);
        m_caretNeedsRefresh = false;
    }
    if (layered)
        InvalidateWindowRect(RECT{x, y, x + m_caretWidth, y + m_caretHeight});
    // The drawn size is updated after the invalidations so that the next move erases this caret's
    // size.
    m_drawnCaretWidth = m_caretWidth;
    m_drawnCaretHeight = m_caretHeight;
    return ::SetCaretPos(x, y);
}

WINBOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) noexcept {
    m_timerRunning = true;
    CWindowManagerUI* manager = m_control->GetWindowManager();
    // The control owns the timer, so its expiry reaches the control rather than the host.
    return manager != nullptr && manager->SetTimer(m_control, id, timeout) ? TRUE : FALSE;
}

void CTxtWinHost::TxKillTimer(UINT id) noexcept {
    if (CWindowManagerUI* manager = m_control->GetWindowManager())
        (void)manager->KillTimer(m_control, id);
    m_timerRunning = false;
}

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) noexcept {}

void CTxtWinHost::TxSetCapture(WINBOOL capture) noexcept {
    if (CWindowManagerUI* manager = m_control->GetWindowManager()) {
        if (capture != FALSE)
            manager->SetCapture();
        else
            manager->ReleaseCapture();
    }
    m_captured = capture != FALSE;
}

void CTxtWinHost::TxSetFocus() noexcept {
    // The method is noexcept, so an exception leaving it would end the program; it is logged
    // instead.
    try {
        m_control->SetFocus();
    } catch (...) {
        VLOG(L"focusing the rich edit ended in an exception");
    }
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, WINBOOL) noexcept {
    ::SetCursor(cursor);
}

WINBOOL CTxtWinHost::TxScreenToClient(LPPOINT point) noexcept {
    return ::ScreenToClient(ManagedWindow(), point);
}

WINBOOL CTxtWinHost::TxClientToScreen(LPPOINT point) noexcept {
    return ::ClientToScreen(ManagedWindow(), point);
}

HRESULT CTxtWinHost::TxActivate(LONG*) noexcept {
    return S_OK;
}

HRESULT CTxtWinHost::TxDeactivate(LONG) noexcept {
    return S_OK;
}

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) noexcept {
    *rect = m_clientRect;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) noexcept {
    *rect = RECT{0, 0, 0, 0};
    return S_OK;
}

HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) noexcept {
    *format = reinterpret_cast<const CHARFORMATW*>(&m_charFormat);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) noexcept {
    *format = &m_paraFormat;
    return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) noexcept {
    return ::GetSysColor(index);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) noexcept {
    *style = m_transparent ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) noexcept {
    *length = static_cast<DWORD>(m_maxLength);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* bars) noexcept {
    *bars = m_style & kScrollStyleMask;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch) noexcept {
    *ch = m_passwordChar;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* position) noexcept {
    *position = m_acceleratorPos;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) noexcept {
    *extent = m_extent;
    return S_OK;
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) noexcept {
    return S_OK;
}

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) noexcept {
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) noexcept {
    // Only the bits in mask are reported. Selection hiding is on unless the style has
    // ES_NOHIDESEL.
    DWORD properties = 0;
    if (m_richText)
        properties |= TXTBIT_RICHTEXT;
    if ((m_style & ES_MULTILINE) != 0)
        properties |= TXTBIT_MULTILINE;
    if ((m_style & ES_READONLY) != 0)
        properties |= TXTBIT_READONLY;
    if ((m_style & ES_PASSWORD) != 0)
        properties |= TXTBIT_USEPASSWORD;
    if ((m_style & ES_NOHIDESEL) == 0)
        properties |= TXTBIT_HIDESELECTION;
    if (m_wordWrap)
        properties |= TXTBIT_WORDWRAP;
    *bits = properties & mask;
    return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* record) noexcept {
    try {
        // A resize request keeps the top-left corner and takes the wanted width and height: client
        // {10, 20, ...} and wanted rc {0, 0, 300, 80} give {10, 20, 310, 100}.
        if (code == EN_REQUESTRESIZE) {
            if (record != nullptr) {
                const RECT& wanted = static_cast<const REQRESIZE*>(record)->rc;
                SetClientRect(RECT{m_clientRect.left, m_clientRect.top, m_clientRect.left + wanted.right,
                                   m_clientRect.top + wanted.bottom});
            }
            return S_OK;
        }
        m_control->OnTextServicesNotify(code, record);
    } catch (...) {
        VLOG(L"text-services notification 0x%lX ended in an exception", static_cast<unsigned long>(code));
    }
    // S_OK is returned even after a caught exception, since the method is noexcept.
    return S_OK;
}

HIMC CTxtWinHost::TxImmGetContext() noexcept {
    // No input-method context is given to the services.
    return nullptr;
}

void CTxtWinHost::TxImmReleaseContext(HIMC) noexcept {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) noexcept {
    *width = m_selectionBarWidth;
    return S_OK;
}

// ---- the control's operations
// ------------------------------------------------------------------------------------------

void CTxtWinHost::ChangePropertyBits(DWORD mask, DWORD bits) {
    // Before the services exist the setters still update the cached fields; nothing is signalled.
    if (m_textServices != nullptr)
        m_textServices->OnTxPropertyBitsChange(mask, bits);
}

void CTxtWinHost::SetMultiLine(bool on) {
    if (on)
        m_style |= ES_MULTILINE;
    else
        m_style &= ~static_cast<DWORD>(ES_MULTILINE);
    ChangePropertyBits(TXTBIT_MULTILINE, on ? TXTBIT_MULTILINE : 0);
}

void CTxtWinHost::SetPasswordMode(bool on) {
    // The ES_PASSWORD bit that TxGetPropertyBits reads is set by the control's SetStyle call made
    // before this one.
    ChangePropertyBits(TXTBIT_USEPASSWORD, on ? TXTBIT_USEPASSWORD : 0);
}

void CTxtWinHost::SetVScrollBar(bool on) {
    // The scroll setters change only the cached style and signal nothing; TxGetScrollBars reports
    // the new bits.
    if (on) {
        m_style |= WS_VSCROLL | ES_DISABLENOSCROLL;
        return;
    }
    m_style &= ~static_cast<DWORD>(WS_VSCROLL);
    if ((m_style & WS_HSCROLL) == 0)
        m_style &= ~static_cast<DWORD>(ES_DISABLENOSCROLL);
}

void CTxtWinHost::SetHScrollBar(bool on) {
    if (on) {
        m_style |= WS_HSCROLL | ES_DISABLENOSCROLL;
        return;
    }
    m_style &= ~static_cast<DWORD>(WS_HSCROLL);
    if ((m_style & WS_VSCROLL) == 0)
        m_style &= ~static_cast<DWORD>(ES_DISABLENOSCROLL);
}

void CTxtWinHost::SetAutoVScroll(bool on) {
    if (on)
        m_style |= ES_AUTOVSCROLL;
    else
        m_style &= ~static_cast<DWORD>(ES_AUTOVSCROLL);
}

void CTxtWinHost::SetAutoHScroll(bool on) {
    if (on)
        m_style |= ES_AUTOHSCROLL;
    else
        m_style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
}

void CTxtWinHost::SetFont(HFONT font) {
    if (font == nullptr)
        return;
    // Uses the window's vertical dpi, as InitDefaultCharFormat does.
    TakeFont(m_charFormat, font, LogPixels(LOGPIXELSY));
    ChangePropertyBits(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(DWORD argb) {
    // Black is shifted by VisibleColor before the conversion, as in the default format.
    m_charFormat.crTextColor = ArgbToColorRef(VisibleColor(argb));
    ChangePropertyBits(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetMaxLength(int count) {
    // A count of 0 or less means 0x7FFF characters.
    m_maxLength = count < 1 ? 0x7FFF : count;
    ChangePropertyBits(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
    ApplyMaxLength();
}

void CTxtWinHost::ApplyMaxLength() {
    // WINE: the text services never ask the host for its maximum length; the message sets the same limit.
    LRESULT ignored = 0;
    if (m_textServices != nullptr)
        m_textServices->TxSendMessage(EM_EXLIMITTEXT, 0, m_maxLength, &ignored);
}

void CTxtWinHost::SetRichText(bool on) {
    m_richText = on;
    ChangePropertyBits(TXTBIT_RICHTEXT, on ? TXTBIT_RICHTEXT : 0);
}

void CTxtWinHost::SetTransparent(bool on) {
    m_transparent = on;
    // The bit only signals a change; the services then read m_transparent through TxGetBackStyle.
    ChangePropertyBits(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetClientRect(const RECT& rect) {
    m_clientRect = rect;
    // The extent is kept in HIMETRIC: a 96-pixel width at 96 dpi gives 2540.
    m_extent.cx = PixelsToHimetric(rect.right - rect.left, LogPixels(LOGPIXELSX));
    m_extent.cy = PixelsToHimetric(rect.bottom - rect.top, LogPixels(LOGPIXELSY));
    // The client rectangle changes too: without being told, the text services (Wine's) keep wrapping and reporting
    // their scroll range for the old size, so a text set before the first layout would not scroll to its end.
    constexpr DWORD kChanged = TXTBIT_VIEWINSETCHANGE | TXTBIT_CLIENTRECTCHANGE;
    ChangePropertyBits(kChanged, kChanged);
}

HRESULT CTxtWinHost::ActivateInPlace(const RECT* rect) {
    m_inPlaceActive = true;
    // Without services this fails with E_FAIL, and the flag goes back to false.
    const HRESULT result = m_textServices != nullptr ? m_textServices->OnTxInPlaceActivate(rect) : E_FAIL;
    if (FAILED(result))
        m_inPlaceActive = false;
    return result;
}

BOOL CTxtWinHost::DoSetCursor(const RECT* rect, const POINT* point) {
    const RECT test = rect != nullptr ? *rect : m_clientRect;
    // Returns FALSE for a missing point, a point outside the rectangle (the client rectangle when
    // none is given) or missing services.
    if (point == nullptr || !::PtInRect(&test, *point) || m_textServices == nullptr)
        return FALSE;
    // With no rectangle given while active in place, a null client lets the services use
    // TxGetClientRect.
    const RECT* client = rect == nullptr && m_inPlaceActive ? nullptr : &test;
    m_textServices->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, TxGetDC(), nullptr, client, point->x,
                                  point->y);
    return TRUE;
}

} // namespace SkinUI
