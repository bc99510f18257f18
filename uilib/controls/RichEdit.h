#pragma once
// The windowless text editor of the layouts ("RichEdit"): a container whose text lives in the system's rich-edit
// text services behind its own text host. Window messages reach it through the manager's message filters; it
// reports "return", "textchanged" and "link", keeps its container's scroll bars in step with the text services,
// draws its own caret in layered windows and shows a tip text while it is empty.

#include "uilib/core/UIContainer.h"
#include "uilib/core/UIInterfaces.h"
#include "uilib/core/WindowManager.h"

#include <windows.h>

#include <richedit.h>

namespace SkinUI {

class CTxtWinHost;

class CRichEditUI : public CContainerUI, public IMessageFilterUI, public IWantTabUI {
public:
    // The control timer of the self-drawn caret's blink in layered windows.
    static constexpr UINT kCaretBlinkTimerId = 20;

    CRichEditUI() = default;
    // Releases the host and leaves the manager's message filters.
    ~CRichEditUI() override;

    const wchar_t* GetTypeName() const override { return L"RichEdit"; }
    void* AsInterface(const wchar_t* name) override;
    // A tab stop that wants the set-cursor event, while enabled.
    UINT GetInputFlags() override;
    // The text services' text (empty without them).
    CWideString GetText() const override;
    // Replaces the whole text; "textchanged" when it differs from the stored copy.
    void SetText(const CWideString& text) override;
    void SetRect(const RECT& rect, bool invalidate = true) override;
    void MoveBy(int dx, int dy, bool invalidate = true) override;
    // Creates the text host once.
    void OnInit() override;
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE MeasureSize(SIZE available) override { return CControlUI::MeasureSize(available); }
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;
    // The focused image while focused, else the disabled image while disabled.
    void PaintStateImage(HDC dc) override;

    void SetScrollPos(SIZE position, bool notify = true) override;
    void LineUp() override;
    void LineDown() override;
    void PageUp() override;
    void PageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void LineLeft() override;
    void LineRight() override;
    void PageLeft() override;
    void PageRight() override;
    void ScrollToLeft() override;
    void ScrollToRight() override;

    // Passes a message to the text services (S_FALSE without them); Enter that the control does not take becomes
    // "return" instead.
    virtual HRESULT SendTextServicesMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The text services changed what they show; true lets the host repaint the control.
    virtual bool OnTextServicesViewChange() { return true; }
    // Every text-services notification but the resize request.
    virtual void OnTextServicesNotify(DWORD code, void* record);

    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    bool IsWantTab() const override { return m_wantTab; }
    void SetWantTab(bool want) { m_wantTab = want; }
    bool IsWantReturn() const { return m_wantReturn; }
    void SetWantReturn(bool want) { m_wantReturn = want; }
    bool IsWantCtrlReturn() const { return m_wantCtrlReturn; }
    void SetWantCtrlReturn(bool want) { m_wantCtrlReturn = want; }
    bool IsTransparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    bool IsRichText() const { return m_richText; }
    void SetRichText(bool rich);
    // The window manager's font id; -1 for its default font.
    int GetFont() const { return m_font; }
    void SetFont(int id);
    DWORD GetTextColor() const { return m_textColor; }
    void SetTextColor(DWORD color);
    int GetMaxChar() const { return m_maxChar; }
    void SetMaxChar(int count);
    DWORD GetStyle() const { return m_style; }
    bool IsPasswordMode() const { return (m_style & ES_PASSWORD) != 0; }
    void SetPasswordMode(bool on);
    bool IsMultiLine() const { return (m_style & ES_MULTILINE) != 0; }
    void SetMultiLine(bool on);
    void SetVScrollBar(bool on);
    void SetHScrollBar(bool on);
    void SetAutoVScroll(bool on);
    void SetAutoHScroll(bool on);
    bool IsShowCaret() const { return m_showCaret; }
    void SetShowCaret(bool show);
    RECT GetTextPadding() const { return m_textPadding; }
    void SetTextPadding(int left, int top, int right, int bottom);
    const CWideString& GetTipValue() const { return m_tipValue; }
    void SetTipValue(const CWideString& text);
    DWORD GetTipColor() const { return m_tipColor; }
    void SetTipColor(DWORD color);
    void SetFocusedImage(const CWideString& description) { AssignImage(m_focusedImage, description); }
    void SetDisabledImage(const CWideString& description) { AssignImage(m_disabledImage, description); }

    // Characters of the text as the text services count them with the GTL_ flags; 0 without them.
    int GetTextLength(DWORD flags = GTL_DEFAULT);
    void SetSel(LONG start, LONG end);
    void ReplaceSel(const wchar_t* text, bool canUndo);
    void Copy();
    void Paste();

    // The host, or NULL when the text services could not be had (or before initialisation).
    CTxtWinHost* GetTextHost() const { return m_host; }

private:
    // Sends a message to the text services directly (no Enter handling); S_FALSE without them.
    HRESULT TxMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr) const;
    // The text services' text when they exist (also for the const GetText).
    CWideString ReadText() const;
    void SendNotification(const wchar_t* type, LPARAM lParam = 0);
    // The visible text area before the text padding: the control less the inset and the shown bars.
    RECT ViewRect() const;
    // Asks the text services how tall their content is at the given width.
    LONG NaturalHeight(LONG width) const;
    // One WM_VSCROLL or WM_HSCROLL step of the text services.
    void ScrollStep(UINT message, WORD code);
    void PlaceImeWindow() const;
    void ShowContextMenu(LPARAM lParam);
    void BlinkCaret();
    // The self-drawn caret of layered windows, in the blink's on phase.
    void PaintCaret(HDC dc) const;
    void ApplyAlignment(const wchar_t* value);

    CTxtWinHost* m_host = nullptr;
    bool m_overflowBarShown = false;
    bool m_wantTab = true;
    bool m_wantReturn = true;
    bool m_wantCtrlReturn = true;
    bool m_transparent = true;
    bool m_richText = true;
    DWORD m_textColor = 0;
    int m_font = -1;
    int m_maxChar = 0x7FFF;
    DWORD m_style = ES_MULTILINE;
    bool m_showCaret = true;
    bool m_caretBlinkOn = true;
    bool m_initialised = false;
    RECT m_textPadding = {0, 0, 0, 0};
    CWideString m_tipValue;
    DWORD m_tipColor = 0xFF8E8E8E;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
};

} // namespace SkinUI
