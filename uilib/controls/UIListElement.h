#pragma once
// The text rows of a list or a combo drop-down: a label row shows one text measured and drawn with the owner's
// style; a text row shows one text per column, from the list's text callback or its own column texts, and
// reports clicks on the links of its markup with "link".

#include "uilib/controls/UIListRow.h"
#include "uilib/core/PtrArray.h"

namespace SkinUI {

// The base of the text rows; the text itself is drawn by the subclasses.
class CListElementUI : public CListRowUI<CControlUI> {
public:
    const wchar_t* GetTypeName() const override { return L"ListElement"; }
    void* AsInterface(const wchar_t* name) override;
    // Double click and Return activate; everything else goes to the owner.
    void OnEvent(ControlEvent& event) override;
};

class CListLabelElementUI : public CListElementUI {
public:
    const wchar_t* GetTypeName() const override { return L"ListLabelElement"; }
    void* AsInterface(const wchar_t* name) override;
    // These three make the next measure run again.
    void SetText(const CWideString& text) override;
    void SetFixedWidth(int width) override;
    void SetFixedHeight(int height) override;
    // A press selects the row after "itemclick"; enter and leave make it hot.
    void OnEvent(ControlEvent& event) override;
    // Cached: measured again only when the text, the fixed size or the owner's style values changed.
    SIZE MeasureSize(SIZE available) override;
    // The state background and the text; nothing of the plain control's painting.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;
    void SetOwner(CControlUI* owner) override;
    void DrawItemText(HDC dc, const RECT& item) override;

protected:
    // The text colour of the row's state in the owner's style.
    DWORD StateTextColor(const ListItemStyle& style) const;
    // Draws or (with DT_CALCRECT in style) measures text in the owner's font; links may be NULL.
    void DrawStyledText(HDC dc, RECT& rect, const wchar_t* text, DWORD color, const ListItemStyle& style, UINT format,
                        RECT* links, CWideString* linkTexts, int& linkCount);
    // The measure with the remembered inputs: width is the starting width (the fixed one, or the columns' span).
    SIZE MeasureText(SIZE available, const ListItemStyle& style, int width, const wchar_t* text);

    SIZE m_measured = {0, 0};
    bool m_needsMeasure = true;
    SIZE m_lastAvailable = {0, 0};
    int m_lastItemHeight = 0;
    int m_lastFont = -1;
    UINT m_lastTextStyle = 0;
    RECT m_lastTextPadding = {0, 0, 0, 0};
};

class CListTextElementUI : public CListLabelElementUI {
public:
    CListTextElementUI() = default;
    // Frees the column texts.
    ~CListTextElementUI() override;

    const wchar_t* GetTypeName() const override { return L"ListTextElement"; }
    void* AsInterface(const wchar_t* name) override;
    // 6 (also the set-cursor event) while enabled with links, else 4.
    UINT GetInputFlags() override;
    // The hand cursor and "link" over links, the hot link; the rest as a label row.
    void OnEvent(ControlEvent& event) override;
    SIZE MeasureSize(SIZE available) override;
    void SetOwner(CControlUI* owner) override;
    void DrawItemText(HDC dc, const RECT& item) override;

    // The text stored for a column, NULL when there is none.
    const wchar_t* GetColumnText(int column) const;
    // Stores the text of a column (the row keeps a copy), measures again and repaints.
    void SetColumnText(int column, const wchar_t* text);

private:
    static constexpr int kMaxLinks = 8;

    // The text that the row measures: the callback's column 0, the own text, or column text 0.
    CWideString MeasuredText();
    int LinkAt(POINT point) const;

    int m_linkCount = 0;
    RECT m_links[kMaxLinks] = {};
    CWideString m_linkTexts[kMaxLinks];
    int m_hotLink = -1;
    // Asked of the owner for "IList": the source of the text callback.
    IListUI* m_ownerList = nullptr;
    // Heap CWideString per column (NULL for a column without text); owned.
    CPtrArray m_columnTexts;
    CWideString m_lastMeasuredText;
};

} // namespace SkinUI
