#pragma once
// The base of every control that holds others: an ordered, owned list of children laid over the content area,
// reached through IContainerUI; visibility, the window manager, moves and tree searches pass down to the children,
// which paint clipped to the container. A container may own a vertical and a horizontal scroll bar: the layouts size
// and show them after placing the children, and the bars, the keys and the wheel move the children.

#include "uilib/core/PtrArray.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UIScrollBar.h"

namespace SkinUI {

// The child list of a container.
class IContainerUI {
public:
    // NULL for an index outside 0..count-1.
    virtual CControlUI* GetItemAt(int index) const = 0;
    // -1 when control is not a child.
    virtual int GetItemIndex(CControlUI* control) const = 0;
    // False (and nothing moves) for a stranger or an index outside 0..count-1.
    virtual bool MoveItem(CControlUI* control, int newIndex) = 0;
    virtual bool MoveItems(CControlUI* first, int count, int newIndex) = 0;
    virtual int GetCount() const = 0;
    // Attaches the control to the container's manager (with init) and appends it.
    virtual bool Add(CControlUI* control) = 0;
    // As Add, at index 0..count; an index out of range refuses the control before anything is attached.
    virtual bool AddAt(CControlUI* control, int index) = 0;
    // A removed child is destroyed unless keep is set or auto-destroy is off (late with delayed destroy).
    virtual bool Remove(CControlUI* control, bool keep = false) = 0;
    virtual bool RemoveAt(int index, bool keep = false) = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IContainerUI() = default;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI() = default;
    ~CContainerUI() override;

    const wchar_t* GetTypeName() const override { return L"Container"; }
    // "IContainer" gives the child-list interface, "Container" the container itself.
    void* AsInterface(const wchar_t* name) override;
    // The children first, then the container itself, so with init the children are initialised first.
    void SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true) override;
    // The rectangle less the inset and the shown scroll bars.
    RECT GetContentRect() const override;
    // Lays every visible child over the content area (float children from their own position).
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // Moves the container, its shown scroll bars and its visible children.
    void MoveBy(int dx, int dy, bool invalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetInheritedVisible(bool visible = true) override;
    // The scroll bars follow the container's mouse flag.
    void SetMouseEnabled(bool enabled = true) override;
    CControlUI* FindControl(FindControlProc proc, void* data, UINT flags) override;
    // Mouse events of a container without mouse input go to its parent; focus changes only set the flag; the page,
    // end and arrow keys and the wheel scroll through the active scroll bars.
    void OnEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Itself, then its children clipped to the content area (float children to the whole rectangle), then its
    // scroll bars; a container with round corners keeps its children inside them.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;
    // Performs a pending ScrollToBottom, then the base step.
    bool PostPaint(HDC dc, const RECT& paintArea) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool MoveItem(CControlUI* control, int newIndex) override;
    bool MoveItems(CControlUI* first, int count, int newIndex) override;
    int GetCount() const override { return m_children.GetSize(); }
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool keep = false) override;
    bool RemoveAt(int index, bool keep = false) override;
    void RemoveAll() override;

    virtual RECT GetInset() const { return m_inset; }
    virtual void SetInset(const RECT& inset);
    virtual int GetChildPadding() const { return m_childPadding; }
    // A negative padding is stored as 0.
    virtual void SetChildPadding(int padding);
    // 0 left, 1 centre, 2 right.
    virtual int GetChildAlign() const { return m_childAlign; }
    virtual void SetChildAlign(int align);
    // 0 top, 4 centre, 8 bottom.
    virtual int GetChildVAlign() const { return m_childVAlign; }
    virtual void SetChildVAlign(int align);
    virtual bool IsAutoDestroy() const { return m_autoDestroy; }
    virtual void SetAutoDestroy(bool autoDestroy) { m_autoDestroy = autoDestroy; }
    virtual bool IsDelayedDestroy() const { return m_delayedDestroy; }
    virtual void SetDelayedDestroy(bool delayed) { m_delayedDestroy = delayed; }
    virtual bool IsMouseChildEnabled() const { return m_mouseChild; }
    virtual void SetMouseChildEnabled(bool enabled = true) { m_mouseChild = enabled; }
    // The index of the first selectable list row at or after index (forward), or at or before it (backward,
    // turning round to the first of the list); -1 when there is none.
    virtual int FindSelectable(int index, bool forward = true) const;

    // (horizontal position, vertical position); a missing or hidden bar counts 0.
    virtual SIZE GetScrollPos() const;
    // The same with the bars' ranges.
    virtual SIZE GetScrollRange() const;
    // Moves the shown bars (which clamp the values and, with notify, report "scroll") and the visible non-float
    // children by how far the bars moved.
    virtual void SetScrollPos(SIZE position, bool notify = true);
    // One line: the default font's height plus 8, or the vertical bar's scroll unit when above 1.
    virtual void LineUp();
    virtual void LineDown();
    // One page: the content height (less the horizontal bar when shown).
    virtual void PageUp();
    virtual void PageDown();
    virtual void ScrollToTop();
    // Scrolls to the end of the range after the next paint, whose layout pass sets the range.
    virtual void ScrollToBottom();
    // One line: 8, or the horizontal bar's scroll unit when above 1.
    virtual void LineLeft();
    virtual void LineRight();
    // One page: the content width (less the vertical bar when shown).
    virtual void PageLeft();
    virtual void PageRight();
    virtual void ScrollToLeft();
    virtual void ScrollToRight();
    // Creates the bars that are asked for and are missing (with the manager's "VScrollBar" or "HScrollBar" default
    // attributes), deletes those that are not asked for.
    virtual void EnableScrollBar(bool vertical, bool horizontal);
    virtual CScrollBarUI* GetVerticalScrollBar() const { return m_verticalScrollBar; }
    virtual CScrollBarUI* GetHorizontalScrollBar() const { return m_horizontalScrollBar; }
    // Places a float child from its fixed position, fixed size and float percent, relative to this rectangle.
    virtual void PlaceFloatChild(int index);
    // After a layout pass placed the children in area and found that they need requiredWidth x requiredHeight:
    // shows, hides, places and sets the ranges of the bars, laying the container out again where that changed the
    // area.
    virtual void UpdateScrollBars(const RECT& area, int requiredWidth, int requiredHeight);

protected:
    // A resize starts from unscrolled bars: before the container takes rect, a shown bar whose axis changes length
    // loses its range (every layout's SetRect begins with it).
    void ResetScrollRangesOnResize(const RECT& rect);
    // The first steps of a scrolling layout's SetRect: the bars' reset, the new rectangle and the content area
    // (less inset and shown bars); false, with the bars told that nothing is needed, when there are no children.
    bool BeginScrollingLayout(const RECT& rect, bool invalidate, RECT& area) {
        ResetScrollRangesOnResize(rect);
        CControlUI::SetRect(rect, invalidate);
        area = GetContentRect();
        if (!m_children.IsEmpty())
            return true;
        UpdateScrollBars(area, 0, 0);
        return false;
    }
    // The layouts' walk over the children: hidden ones are skipped, float ones placed from their own position, and
    // every other child is handed to place(child, index) in list order.
    template <class Place> void PlaceVisibleChildren(Place&& place) {
        for (int i = 0; i < m_children.GetSize(); ++i) {
            CControlUI* child = Child(i);
            if (!child->IsVisible())
                continue;
            if (child->IsFloat())
                PlaceFloatChild(i);
            else
                place(child, i);
        }
    }
    // Deletes a child now, or hands it to the manager's delayed-destroy list.
    void DestroyChild(CControlUI* child);
    CControlUI* Child(int index) const { return static_cast<CControlUI*>(m_children[index]); }
    // The children that meet the paint area, under the container's clips; false at the stop control. Virtual for
    // containers that draw something of their own between their background and their children.
    virtual bool PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl);
    // The vertical bar, then the horizontal one, where shown and in paintArea; false at stopControl.
    bool PaintScrollBars(HDC dc, const RECT& paintArea, CControlUI* stopControl);
    // Calls SetRect again on the current rectangle (relative to the parent for a float container).
    void LayOutAgain(bool invalidate);
    // UpdateScrollBars for a container with one bar: required and available extent along the bar's axis, and the
    // place of the bar beside the area.
    void UpdateLoneScrollBar(CScrollBarUI* bar, int required, int available, const RECT& place);
    void UpdateBothScrollBars(RECT area, int requiredWidth, int requiredHeight);
    int VerticalLineStep() const;
    int HorizontalLineStep() const;

    CPtrArray m_children;
    RECT m_inset = {0, 0, 0, 0};
    int m_childPadding = 0;
    int m_childAlign = 0;
    int m_childVAlign = 0;
    bool m_autoDestroy = true;
    bool m_delayedDestroy = false;
    bool m_mouseChild = true;
    // Set while UpdateScrollBars lays the container out again right after showing a bar.
    bool m_scrollBarGuard = false;
    bool m_scrollToBottomPending = false;
    // Owned.
    CScrollBarUI* m_verticalScrollBar = nullptr;
    CScrollBarUI* m_horizontalScrollBar = nullptr;
};

} // namespace SkinUI
