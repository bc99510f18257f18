#pragma once
// The list control: a column header over a scrolling body of rows, with one selected and one expanded row. To
// callers and the layout builder the list is one container: its IContainerUI routes headers to its own children,
// header items to the header and everything else to the body as rows. Scrolling, the scroll bars and the gap
// between rows belong to the body; the list forwards them.

#include "uilib/controls/UIListInterfaces.h"
#include "uilib/core/UILinearLayout.h"

namespace SkinUI {

class CListUI : public CVerticalLayoutUI, public IListUI {
public:
    // Creates the empty header (child 0) and the body (child 1).
    CListUI();

    const wchar_t* GetTypeName() const override { return L"List"; }
    // "List" is the list, "IList" and "IListOwner" its IListUI sub-object.
    void* AsInterface(const wchar_t* name) override;
    // A tab stop.
    UINT GetInputFlags() override { return 1; }
    // Lays out header and body and computes the column rectangles that the rows use.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // A hidden header is not moved as a child, so it is moved here.
    void MoveBy(int dx, int dy, bool invalidate = true) override;
    // Focus flags, the selection keys and the wheel. Rows hand their unused events here too (IListOwnerUI).
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    int GetChildPadding() const override;
    void SetChildPadding(int padding) override;
    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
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
    void EnableScrollBar(bool vertical, bool horizontal) override;
    CScrollBarUI* GetVerticalScrollBar() const override;
    CScrollBarUI* GetHorizontalScrollBar() const override;

    // The rows of the body only.
    CControlUI* GetItemAt(int index) const override;
    int GetCount() const override;
    int GetItemIndex(CControlUI* control) const override;
    bool MoveItem(CControlUI* control, int newIndex) override;
    bool MoveItems(CControlUI* first, int count, int newIndex) override;
    bool Add(CControlUI* control) override;
    // A header always goes to position 0, whatever the index.
    bool AddAt(CControlUI* control, int index) override;
    // The header in use is refused: the list needs one for every layout.
    bool Remove(CControlUI* control, bool keep = false) override;
    bool RemoveAt(int index, bool keep = false) override;
    // Rows only; the selection and the expansion are cleared without a notification.
    void RemoveAll() override;

    ListItemStyle* GetItemStyle() override { return &m_style; }
    int GetSelectedIndex() const override { return m_currentSelection; }
    // Deselects the previous row, selects, scrolls into view, focuses and sends "itemselect".
    bool SelectItem(int index, bool takeFocus = false, bool notify = true) override;
    bool ExpandItem(int index, bool expand = true) override;
    int GetExpandedIndex() const override { return m_expandedIndex; }
    CListHeaderUI* GetHeader() const override { return m_header; }
    CListBodyUI* GetListBody() const override { return m_body; }
    IListTextCallbackUI* GetTextCallback() const override { return m_textCallback; }
    void SetTextCallback(IListTextCallbackUI* callback) override { m_textCallback = callback; }

    // Scrolls the body so that the row lies inside its view (only while some row is selected).
    void EnsureVisible(int index);
    // Moves the body's scroll position by (dx, dy).
    void ScrollBy(int dx, int dy, bool notify = true);

protected:
    bool m_scrollSelect = false;
    int m_currentSelection = -1;
    int m_expandedIndex = -1;
    IListTextCallbackUI* m_textCallback = nullptr;
    // Both are children of the list and destroyed with it.
    CListBodyUI* m_body = nullptr;
    CListHeaderUI* m_header = nullptr;
    ListItemStyle m_style;

private:
    // Header items are laid out across the band's width; the visible, non-float ones among the first
    // kMaxListColumns give the column rectangles, shifted left by the body's horizontal scroll.
    void UpdateColumns(const RECT& band, bool placeHeader);
    void UpdateColumnCount();
    // The row routing: a header answers "ListHeader", a header item's type name contains "ListHeaderItem".
    bool IsHeader(CControlUI* control) const;
    bool IsHeaderItem(CControlUI* control) const;
    bool RemoveRowAt(int index, bool keep);
    bool SelectFrom(int index, bool forward);
    // The row's IListItemUI, or NULL when there is no such row or it is no list row.
    IListItemUI* RowAt(int index) const;

    // Set while the list lays out its own two children, which must not see the body's scroll position.
    bool m_ownLayoutPass = false;
};

} // namespace SkinUI
