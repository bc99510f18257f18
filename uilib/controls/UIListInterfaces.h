#pragma once
// What ties list owners and their rows together: the owner's row-drawing record, the interface a row needs of its
// owner (a list or a combo box), the list's own additions, the interface every row offers and the optional source
// of the cell texts of text rows.

#include "uilib/core/UIControl.h"
#include "uilib/core/UIRender.h"

#include <windows.h>

namespace SkinUI {

class CListBodyUI;
class CListHeaderUI;

// No list has more columns than this; further header items are laid out but no row uses them.
constexpr int kMaxListColumns = 64;

// The owner's row-drawing settings, read by every row on every measure and paint. Colours are 0xAARRGGBB.
struct ListItemStyle {
    // min(header item count, kMaxListColumns).
    int columnCount = 0;
    // The header items' rectangles in window client coordinates, shifted with the body's horizontal scroll.
    RECT columns[kMaxListColumns] = {};
    // Any non-zero value counts (also a negative one): rows without a fixed height take it.
    int itemHeight = 0;
    // Font id of the window manager; -1 is the default font.
    int font = -1;
    UINT textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding = {0, 0, 0, 0};
    DWORD textColor = 0xFF000000;
    DWORD bkColor = 0;
    ImageDrawInfo bkImage;
    // Rows with an odd draw index get neither the background colour nor the background image.
    bool alternateBk = false;
    DWORD selectedTextColor = 0xFF000000;
    DWORD selectedBkColor = 0xFFC1E3FF;
    ImageDrawInfo selectedImage;
    DWORD hotTextColor = 0xFF000000;
    DWORD hotBkColor = 0xFFE9F5FF;
    ImageDrawInfo hotImage;
    DWORD disabledTextColor = 0xFFCCCCCC;
    DWORD disabledBkColor = 0xFFFFFFFF;
    ImageDrawInfo disabledImage;
    // Lines between rows (drawn by the body) and between columns (drawn by the rows); 0 draws none.
    int hLineSize = 0;
    DWORD hLineColor = 0xFF3C3C3C;
    int vLineSize = 0;
    DWORD vLineColor = 0xFF3C3C3C;
    // Row texts carry the library's markup.
    bool showHtml = false;
    // Several rows may stay expanded at once.
    bool multiExpanding = false;
};

// What a row needs of whatever owns it.
class IListOwnerUI {
public:
    // Never NULL for a list.
    virtual ListItemStyle* GetItemStyle() = 0;
    // -1 when nothing is selected.
    virtual int GetSelectedIndex() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false, bool notify = true) = 0;
    // The owner's own event handling: rows hand it every event they do not consume.
    virtual void OnEvent(ControlEvent& event) = 0;
    virtual bool ExpandItem(int index, bool expand = true) = 0;
    // -1 when nothing is expanded.
    virtual int GetExpandedIndex() const = 0;

protected:
    ~IListOwnerUI() = default;
};

// An application's source of the texts that text rows show, column by column.
class IListTextCallbackUI {
public:
    // The text of a cell (column 0 when the list has no columns); NULL draws as an empty text.
    virtual const wchar_t* GetCellText(CControlUI* row, int rowIndex, int column) = 0;

protected:
    ~IListTextCallbackUI() = default;
};

// The list's additions to the owner interface; its rows are reached through its IContainerUI.
class IListUI : public IListOwnerUI {
public:
    virtual CListHeaderUI* GetHeader() const = 0;
    virtual CListBodyUI* GetListBody() const = 0;
    // NULL by default.
    virtual IListTextCallbackUI* GetTextCallback() const = 0;
    // The list does not own the callback.
    virtual void SetTextCallback(IListTextCallbackUI* callback) = 0;

protected:
    ~IListUI() = default;
};

// What every row offers its owner.
class IListItemUI {
public:
    // The row's index among the owner's rows.
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    // The row's position among the visible rows at the last paint (drives alternate row colours).
    virtual int GetDrawIndex() const = 0;
    virtual void SetDrawIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    // Takes owner's answer for "IListOwner"; a NULL control leaves the owner unchanged.
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool select = true, bool notify = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool expand = true) = 0;
    virtual void DrawItemText(HDC dc, const RECT& item) = 0;

protected:
    ~IListItemUI() = default;
};

} // namespace SkinUI
