#pragma once
// The combo box: a closed field that shows the selected one of its list rows, and a drop-down window that shows
// them all while the user picks one. The rows are the combo's own children and it is their owner, so they draw
// with the combo's row style as they would in a list. While closed the rows are collapsed to empty rectangles;
// opening moves them into the drop-down's body and closing gives them back.

#include "uilib/controls/UIListInterfaces.h"
#include "uilib/core/UIContainer.h"

namespace SkinUI {

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI() = default;
    // Closes an open drop-down first: it must not outlive the combo or keep the rows that die with it.
    ~CComboUI() override;

    const wchar_t* GetTypeName() const override { return L"Combo"; }
    // "Combo" is the combo, "IListOwner" its row-owner sub-object.
    void* AsInterface(const wchar_t* name) override;
    // A tab stop, also while disabled.
    UINT GetInputFlags() override { return 1; }
    // Opens the drop-down and sends "dropdown"; true when it is open.
    bool Activate() override;
    // The selected row's text; empty without selection.
    CWideString GetText() const override;
    // Only the field is laid out; the rows that lie in the combo collapse to empty rectangles.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // The rows are not moved.
    void MoveBy(int dx, int dy, bool invalidate = true) override;
    // A disabled combo loses its hot, pushed and focused look.
    void SetEnabled(bool enabled = true) override;
    // Press opens; keys and the wheel move the selection (also while the drop-down is open).
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Without a fixed height: the default font's height plus 8.
    SIZE MeasureSize(SIZE available) override;
    // Background, state image, selected text and border; never the rows.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;
    void PaintStateImage(HDC dc) override;
    void PaintText(HDC dc) override;

    // Owner and index of every row, and the selection, follow the rows as they come, go and move.
    bool MoveItem(CControlUI* control, int newIndex) override;
    bool MoveItems(CControlUI* first, int count, int newIndex) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool keep = false) override;
    bool RemoveAt(int index, bool keep = false) override;
    // The selection is cleared without a notification.
    void RemoveAll() override;

    ListItemStyle* GetItemStyle() override { return &m_style; }
    int GetSelectedIndex() const override { return m_currentSelection; }
    // Deselects the previous row, selects and sends "itemselect"; an open drop-down closes when close on select
    // is set.
    bool SelectItem(int index, bool takeFocus = false, bool notify = true) override;
    // Combo rows never expand.
    bool ExpandItem(int, bool = true) override { return false; }
    int GetExpandedIndex() const override { return -1; }

    const CWideString& GetDropBoxAttributeList() const { return m_dropBoxAttributes; }
    // The attribute list applied to the drop-down's body.
    void SetDropBoxAttributeList(const wchar_t* list) { m_dropBoxAttributes = list; }
    SIZE GetDropBoxSize() const { return m_dropBoxSize; }
    // cx above 0 fixes the drop-down's width; cy is its largest height.
    void SetDropBoxSize(SIZE size) { m_dropBoxSize = size; }
    RECT GetDropBorderSizes() const { return m_dropBorderSizes; }
    // Also the inset of the drop-down's body.
    void SetDropBorderSizes(const RECT& sizes);
    void SetDropBorderSize(int size) { SetDropBorderSizes(RECT{size, size, size, size}); }
    DWORD GetDropBorderColor() const { return m_dropBorderColor; }
    void SetDropBorderColor(DWORD color);
    // The drop-down body's scroll-bar attributes, as the layout gave them.
    const CWideString& GetDropVScrollBar() const { return m_dropVScrollBar; }
    const CWideString& GetDropVScrollBarStyle() const { return m_dropVScrollBarStyle; }
    const CWideString& GetDropHScrollBar() const { return m_dropHScrollBar; }
    const CWideString& GetDropHScrollBarStyle() const { return m_dropHScrollBarStyle; }
    // Whether selecting a row closes an open drop-down (navigation keys and the wheel keep it open).
    void SetCloseOnSelect(bool close) { m_closeOnSelect = close; }

    void SetFont(int font);
    // A non-zero colour without alpha is made opaque.
    void SetTextColor(DWORD color);
    // Stored as given.
    void SetDisabledTextColor(DWORD color);
    void SetTextPadding(const RECT& padding);
    void SetShowText(bool show);
    int GetTextRenderingHint() const { return m_textRenderingHint; }
    void SetTextRenderingHint(int hint);
    void SetNormalImage(const CWideString& description) { AssignImage(m_normalImage, description); }
    void SetHotImage(const CWideString& description) { AssignImage(m_hotImage, description); }
    void SetPushedImage(const CWideString& description) { AssignImage(m_pushedImage, description); }
    void SetFocusedImage(const CWideString& description) { AssignImage(m_focusedImage, description); }
    void SetDisabledImage(const CWideString& description) { AssignImage(m_disabledImage, description); }

    // The row style that the combo hands its rows. Colours are stored as given; an image keeps its record when its
    // description is unchanged and loaded. Only the text padding, the text colour and a change of "show html" repaint
    // the closed field: the rest shows in the drop-down, which lays its rows out when it opens.
    void SetItemTextPadding(const RECT& padding);
    void SetItemTextColor(DWORD color);
    void SetItemBkColor(DWORD color) { m_style.bkColor = color; }
    DWORD GetItemBkColor() const { return m_style.bkColor; }
    void SetItemBkImage(const CWideString& description) { (void)m_style.bkImage.TakeDescription(description); }
    // Rows with an odd draw index get neither the background colour nor the background image.
    void SetAlternateBk(bool alternate) { m_style.alternateBk = alternate; }
    void SetSelectedItemTextColor(DWORD color) { m_style.selectedTextColor = color; }
    void SetSelectedItemBkColor(DWORD color) { m_style.selectedBkColor = color; }
    void SetSelectedItemImage(const CWideString& description) {
        (void)m_style.selectedImage.TakeDescription(description);
    }
    void SetHotItemTextColor(DWORD color) { m_style.hotTextColor = color; }
    void SetHotItemBkColor(DWORD color) { m_style.hotBkColor = color; }
    void SetHotItemImage(const CWideString& description) { (void)m_style.hotImage.TakeDescription(description); }
    void SetDisabledItemTextColor(DWORD color) { m_style.disabledTextColor = color; }
    void SetDisabledItemBkColor(DWORD color) { m_style.disabledBkColor = color; }
    void SetDisabledItemImage(const CWideString& description) {
        (void)m_style.disabledImage.TakeDescription(description);
    }
    // The line between rows, drawn by the drop-down's body.
    void SetItemHLineSize(int size) { m_style.hLineSize = size; }
    void SetItemHLineColor(DWORD color) { m_style.hLineColor = color; }
    // The lines between columns, drawn by the rows.
    void SetItemVLineSize(int size) { m_style.vLineSize = size; }
    void SetItemVLineColor(DWORD color) { m_style.vLineColor = color; }
    // Row texts carry the library's markup.
    void SetItemShowHtml(bool showHtml = true);

private:
    friend class CComboWnd;

    // Selects the found row without closing an open drop-down.
    void NavigateTo(int index);
    // Takes the rows out of an open drop-down's body before they leave the combo.
    void ReleaseFromDropDown(CControlUI* row);
    // The drop-down's window reports that it is gone.
    void OnDropDownDestroyed();

    // The open drop-down; NULL while closed. It deletes itself when its window is destroyed.
    CComboWnd* m_window = nullptr;
    int m_currentSelection = -1;
    bool m_showText = true;
    bool m_closeOnSelect = true;
    RECT m_textPadding = {0, 0, 0, 0};
    CWideString m_dropBoxAttributes;
    CWideString m_dropVScrollBar;
    CWideString m_dropVScrollBarStyle;
    CWideString m_dropHScrollBar;
    CWideString m_dropHScrollBarStyle;
    SIZE m_dropBoxSize = {0, 150};
    UINT m_buttonState = 0;
    int m_font = -1;
    DWORD m_textColor = 0;
    DWORD m_disabledTextColor = 0;
    UINT m_textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_dropBorderSizes = {0, 0, 0, 0};
    DWORD m_dropBorderColor = 0xFF000000;
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_disabledImage;
    ListItemStyle m_style;
    // Stored only.
    int m_textRenderingHint = 4;
};

} // namespace SkinUI
