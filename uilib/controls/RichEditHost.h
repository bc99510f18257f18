#pragma once
// The text host of the windowless rich edit. The system's text services (msftedit.dll) have no window of their own:
// everything they would ask of one (device context, caret, timers, capture, scroll bars, formats and property bits)
// goes through this host and ends in the rich edit control and its window manager.

#include <windows.h>

#include <richedit.h>
#include <textserv.h>

namespace SkinUI {

class CRichEditUI;

// The published interface identifiers; ours, so that no import library has to carry them.
extern const IID kIidITextHost;
extern const IID kIidITextServices;

// The default character format from the control's font (font when not NULL, else its font id) and text colour.
HRESULT InitDefaultCharFormat(CRichEditUI* control, CHARFORMAT2W* format, HFONT font);
// Left-aligned paragraphs with one tab stop every half inch.
HRESULT InitDefaultParaFormat(CRichEditUI* control, PARAFORMAT2* format);
// Pixels at dpi to hundredths of a millimetre.
int PixelsToHimetric(int pixels, int dpi);

// The ITextHost methods carry no calling-convention macro: mingw declares them that way, which on 32-bit Windows is
// the thiscall convention the text services call them with.
class CTxtWinHost : public ITextHost {
public:
    CTxtWinHost();
    CTxtWinHost(const CTxtWinHost&) = delete;
    CTxtWinHost& operator=(const CTxtWinHost&) = delete;

    // Keeps the control, takes its settings and create record (style, initial text) and creates the text services;
    // false when they cannot be had.
    bool Init(CRichEditUI* control, const CREATESTRUCTW* create);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    // Deletes the host when the last reference goes.
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    HDC TxGetDC() noexcept override;
    INT TxReleaseDC(HDC dc) noexcept override;
    WINBOOL TxShowScrollBar(INT bar, WINBOOL show) noexcept override;
    WINBOOL TxEnableScrollBar(INT bars, INT arrows) noexcept override;
    WINBOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, WINBOOL redraw) noexcept override;
    WINBOOL TxSetScrollPos(INT bar, INT pos, WINBOOL redraw) noexcept override;
    void TxInvalidateRect(LPCRECT rect, WINBOOL mode) noexcept override;
    void TxViewChange(WINBOOL update) noexcept override;
    WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) noexcept override;
    WINBOOL TxShowCaret(WINBOOL show) noexcept override;
    WINBOOL TxSetCaretPos(INT x, INT y) noexcept override;
    WINBOOL TxSetTimer(UINT id, UINT timeout) noexcept override;
    void TxKillTimer(UINT id) noexcept override;
    void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect,
                          UINT flags) noexcept override;
    void TxSetCapture(WINBOOL capture) noexcept override;
    void TxSetFocus() noexcept override;
    void TxSetCursor(HCURSOR cursor, WINBOOL text) noexcept override;
    WINBOOL TxScreenToClient(LPPOINT point) noexcept override;
    WINBOOL TxClientToScreen(LPPOINT point) noexcept override;
    HRESULT TxActivate(LONG* oldState) noexcept override;
    HRESULT TxDeactivate(LONG newState) noexcept override;
    HRESULT TxGetClientRect(LPRECT rect) noexcept override;
    HRESULT TxGetViewInset(LPRECT rect) noexcept override;
    HRESULT TxGetCharFormat(const CHARFORMATW** format) noexcept override;
    HRESULT TxGetParaFormat(const PARAFORMAT** format) noexcept override;
    COLORREF TxGetSysColor(int index) noexcept override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) noexcept override;
    HRESULT TxGetMaxLength(DWORD* length) noexcept override;
    HRESULT TxGetScrollBars(DWORD* bars) noexcept override;
    HRESULT TxGetPasswordChar(TCHAR* ch) noexcept override;
    HRESULT TxGetAcceleratorPos(LONG* position) noexcept override;
    HRESULT TxGetExtent(LPSIZEL extent) noexcept override;
    HRESULT OnTxCharFormatChange(const CHARFORMATW* format) noexcept override;
    HRESULT OnTxParaFormatChange(const PARAFORMAT* format) noexcept override;
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) noexcept override;
    HRESULT TxNotify(DWORD code, void* record) noexcept override;
    HIMC TxImmGetContext() noexcept override;
    void TxImmReleaseContext(HIMC context) noexcept override;
    HRESULT TxGetSelectionBarWidth(LONG* width) noexcept override;

    // ---- what the control asks of its host ----

    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetStyle() const { return m_style; }
    void SetMultiLine(bool on);
    void SetPasswordMode(bool on);
    void SetVScrollBar(bool on);
    void SetHScrollBar(bool on);
    void SetAutoVScroll(bool on);
    void SetAutoHScroll(bool on);
    // A NULL font changes nothing.
    void SetFont(HFONT font);
    void SetColor(DWORD argb);
    // A count below 1 stands for 0x7FFF.
    void SetMaxLength(int count);
    void SetRichText(bool on);
    void SetTransparent(bool on);
    // Stores the text area (window client coordinates) and its extent in HIMETRIC.
    void SetClientRect(const RECT& rect);
    RECT GetClientRect() const { return m_clientRect; }
    HRESULT ActivateInPlace(const RECT* rect);
    // Lets the text services set the cursor when point lies in rect (the client rectangle when NULL).
    BOOL DoSetCursor(const RECT* rect, const POINT* point);
    bool IsCaptured() const { return m_captured; }
    bool IsCaretShown() const { return m_caretShown; }
    // The next caret move repaints the caret's old place (after the window was resized).
    void NeedFreshCaret() { m_caretNeedsRefresh = true; }
    int GetCaretWidth() const { return m_caretWidth; }
    int GetCaretHeight() const { return m_caretHeight; }
    ITextServices* GetTextServices() const { return m_textServices; }
    const CHARFORMAT2W& GetCharFormat() const { return m_charFormat; }
    const PARAFORMAT2& GetParaFormat() const { return m_paraFormat; }
    bool IsWordWrap() const { return m_wordWrap; }

private:
    // Deactivates and releases the text services; only Release deletes a host.
    virtual ~CTxtWinHost();

    void ChangePropertyBits(DWORD mask, DWORD bits);
    // Hands the maximum length to the text services by message as well.
    void ApplyMaxLength();
    // The control's window manager device context's dots per inch (96 when it cannot say).
    int LogPixels(int index) const;
    void InvalidateWindowRect(RECT rect) const;
    HWND ManagedWindow() const;

    CRichEditUI* m_control = nullptr;
    LONG m_refCount = 0;
    ITextServices* m_textServices = nullptr;
    DWORD m_style = 0;
    bool m_wordWrap = false;
    bool m_richText = false;
    bool m_inPlaceActive = false;
    bool m_transparent = false;
    bool m_timerRunning = false;
    bool m_captured = false;
    bool m_caretShown = false;
    bool m_caretNeedsRefresh = false;
    int m_caretWidth = 0;
    int m_caretHeight = 0;
    int m_drawnCaretWidth = 0;
    int m_drawnCaretHeight = 0;
    LONG m_selectionBarWidth = 0;
    LONG m_maxLength = 0x7FFF;
    RECT m_clientRect = {0, 0, 0, 0};
    SIZEL m_extent = {0, 0};
    CHARFORMAT2W m_charFormat = {};
    PARAFORMAT2 m_paraFormat = {};
    LONG m_acceleratorPos = -1;
    // A password is drawn as these characters: with 0 the text services would draw it in clear.
    wchar_t m_passwordChar = L'*';
};

// Creates and initialises a host for control; on success *host receives it (one reference), on failure *host is
// left alone. Always TRUE: the caller tests *host.
BOOL CreateTextHost(CRichEditUI* control, const CREATESTRUCTW* create, CTxtWinHost** host);

} // namespace SkinUI
