/*
 * A container control that keeps an ordered list of child controls, lays them out over its content
 * area (its rectangle less the inset and less any shown scroll bar), paints them clipped to that
 * area and answers finds and hit tests over them. Layouts call UpdateScrollBars with the size they
 * need. It shows, hides and ranges the bars, then lays everything out again through LayOutAgain,
 * with m_scrollBarGuard held during the pass that follows a bar's showing. Scrolling moves the
 * placed children by the change in position instead of laying them out again. ScrollToBottom waits
 * on the manager's post-paint list, and m_scrollToBottomPending, shared by the destructor,
 * SetWindowManager and PostPaint, keeps that entry from outliving the container. Removed children
 * are deleted now, queued with the manager or kept, as m_autoDestroy, m_delayedDestroy and the
 * caller's keep flag decide.
 */
#include "uilib/core/UIContainer.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <new>

namespace SkinUI {

namespace {

// True only for a non-empty overlap: IntersectRect gives FALSE for an empty cut, so {0,0,10,10}
// and {10,0,20,10}, which only touch, do not meet.
bool Meets(const RECT& a, const RECT& b) {
    RECT cut = {};
    return ::IntersectRect(&cut, &a, &b) != FALSE;
}

// A missing bar counts as hidden; "shown" alone decides whether a bar takes room and whether its
// position counts.
bool IsShown(const CScrollBarUI* bar) {
    return bar != nullptr && bar->IsVisible();
}

// Only bars that are shown and enabled take keys and the wheel in OnEvent.
bool IsActive(const CScrollBarUI* bar) {
    return IsShown(bar) && bar->IsEnabled();
}

// Gives a placed bar a new range (its absolute value: a negative range comes only from a pass under the scroll-bar
// guard); a range of 0 hides the bar. True when the position went down with the range.
bool TakeNewRange(CScrollBarUI* bar, int range) {
    // Read before the range changes, so the comparison at the end sees what taking the range and
    // the hiding did to the position.
    const int position = bar->GetScrollPos();
    bar->SetScrollRange(std::abs(range));
    // Read back from the bar rather than tested on the argument, so the bar's own view of the new
    // range decides the hiding.
    if (bar->GetScrollRange() == 0) {
        bar->SetVisible(false);
        bar->SetScrollPos(0, true);
    }
    // For example, a position of 50 and a bar that now reports 30 give true; callers then lay out
    // again, because the children were offset by the old position.
    return bar->GetScrollPos() < position;
}

} // namespace

// Order matters: the post-paint entry goes first so the manager keeps no pointer to this
// container, and delayed destruction is switched off so RemoveAll deletes the children now instead
// of queueing them with a manager.
CContainerUI::~CContainerUI() {
    if (m_manager != nullptr)
        m_manager->RemovePostPaint(this);
    m_delayedDestroy = false;
    RemoveAll();
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->DeleteSelf();
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->DeleteSelf();
}

void* CContainerUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"IContainer") == 0)
        return static_cast<IContainerUI*>(this);
    if (name != nullptr && std::wcscmp(name, L"Container") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void CContainerUI::SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // Children and bars move to the new manager before the container itself does, in the base call
    // at the end.
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetWindowManager(manager, this, init);
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetWindowManager(manager, this, init);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetWindowManager(manager, this, init);
    // A pending scroll to the bottom sits on the old manager's post-paint list, which must not keep a container
    // that leaves it (a delayed destruction detaches the container before deleting it).
    if (m_scrollToBottomPending && manager != m_manager) {
        // Taken off the manager that holds the entry, which is still m_manager because the base
        // call that replaces it comes last.
        if (m_manager != nullptr)
            m_manager->RemovePostPaint(this);
        m_scrollToBottomPending = false;
    }
    CControlUI::SetWindowManager(manager, parent, init);
}

// For example, a rectangle {0,0,200,100}, an inset of 5 on each side and a shown vertical bar 10
// wide give {5,5,185,95}; a hidden bar takes no room.
RECT CContainerUI::GetContentRect() const {
    RECT content = {m_rect.left + m_inset.left, m_rect.top + m_inset.top, m_rect.right - m_inset.right,
                    m_rect.bottom - m_inset.bottom};
    if (IsShown(m_verticalScrollBar))
        content.right -= m_verticalScrollBar->GetFixedWidth();
    if (IsShown(m_horizontalScrollBar))
        content.bottom -= m_horizontalScrollBar->GetFixedHeight();
    return content;
}

// Runs before the base SetRect, so GetWidth and GetHeight still give the old size. A bar on an
// axis whose size changes gets range 0, so the next scroll-bar update finds a range that differs
// and sets it anew.
void CContainerUI::ResetScrollRangesOnResize(const RECT& rect) {
    if (rect.right - rect.left != GetWidth() && IsShown(m_horizontalScrollBar))
        m_horizontalScrollBar->SetScrollRange(0);
    if (rect.bottom - rect.top != GetHeight() && IsShown(m_verticalScrollBar))
        m_verticalScrollBar->SetScrollRange(0);
}

// The order is fixed: stale ranges are cleared, the base takes the new rectangle, then each
// visible child is placed.
void CContainerUI::SetRect(const RECT& rect, bool invalidate) {
    ResetScrollRangesOnResize(rect);
    CControlUI::SetRect(rect, invalidate);
    if (m_children.IsEmpty())
        return;
    // The scrolled content: shifted back by the positions and as large as the ranges allow.
    RECT area = GetContentRect();
    // For example, a content top of 10 and bottom of 110 with position 30 and range 200 give a top
    // of -20 and a bottom of 280: a height of 300, the visible 100 plus the range.
    if (IsShown(m_verticalScrollBar)) {
        area.top -= m_verticalScrollBar->GetScrollPos();
        area.bottom += m_verticalScrollBar->GetScrollRange() - m_verticalScrollBar->GetScrollPos();
    }
    if (IsShown(m_horizontalScrollBar)) {
        area.left -= m_horizontalScrollBar->GetScrollPos();
        area.right += m_horizontalScrollBar->GetScrollRange() - m_horizontalScrollBar->GetScrollPos();
    }
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            // Float children are placed from the container's size and their own fixed and percent
            // settings, not from the scrolled area.
            PlaceFloatChild(i);
            continue;
        }
        // The minimum is applied before the maximum, so where a child's minimum exceeds its
        // maximum the maximum wins; an area 300 wide with min 50 and max 200 gives 200.
        int width = area.right - area.left;
        width = (std::max)(width, child->GetMinWidth());
        width = (std::min)(width, child->GetMaxWidth());
        int height = area.bottom - area.top;
        height = (std::max)(height, child->GetMinHeight());
        height = (std::min)(height, child->GetMaxHeight());
        child->SetRect(RECT{area.left, area.top, area.left + width, area.top + height}, false);
    }
}

void CContainerUI::PlaceFloatChild(int index) {
    CControlUI* child = GetItemAt(index);
    // RemoveAt-style callers may pass any index; a missing, hidden or non-float child is left as
    // it is.
    if (child == nullptr || !child->IsVisible() || !child->IsFloat())
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    const POINT position = child->GetFixedPosition();
    const FloatPercent percent = child->GetFloatPercent();
    // Each edge is the container's size times its percent, truncated, plus the fixed position, and
    // the far edges add the fixed size. For example, width 200, left and right percents 0.5, x 10
    // and fixed width 40 give left 110 and right 150.
    const RECT rect = {static_cast<int>(width * percent.left) + position.x,
                       static_cast<int>(height * percent.top) + position.y,
                       static_cast<int>(width * percent.right) + position.x + child->GetFixedWidth(),
                       static_cast<int>(height * percent.bottom) + position.y + child->GetFixedHeight()};
    child->SetRect(rect, false);
}

// Only the container's own move honours invalidate; the bars and children move without
// invalidating, since the container's area covers them.
void CContainerUI::MoveBy(int dx, int dy, bool invalidate) {
    CControlUI::MoveBy(dx, dy, invalidate);
    if (IsShown(m_verticalScrollBar))
        m_verticalScrollBar->MoveBy(dx, dy, false);
    if (IsShown(m_horizontalScrollBar))
        m_horizontalScrollBar->MoveBy(dx, dy, false);
    // Hidden children are not moved; the next layout pass places them.
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (Child(i)->IsVisible())
            Child(i)->MoveBy(dx, dy, false);
    }
}

void CContainerUI::SetVisible(bool visible) {
    // An unchanged flag returns at once, so children are not walked again.
    if (m_visible == visible)
        return;
    CControlUI::SetVisible(visible);
    // Children take IsVisible() as read after the change, not the argument, so they follow the
    // container's resulting state.
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetInheritedVisible(IsVisible());
}

void CContainerUI::SetInheritedVisible(bool visible) {
    // Containers among the children override this too, so the state runs down the whole subtree.
    CControlUI::SetInheritedVisible(visible);
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetInheritedVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool enabled) {
    // The bars follow the container's mouse flag, whether they are shown or not.
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetMouseEnabled(enabled);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetMouseEnabled(enabled);
    CControlUI::SetMouseEnabled(enabled);
}

// Candidates are tried in this order: the container itself when FindSelfFirst is set, the cover,
// the vertical bar, the horizontal bar, the children, then the container itself last. Under a hit
// test a container with the mouse disabled is never returned itself and its bars are skipped, and
// with m_mouseChild off the cover and the children are skipped.
CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, UINT flags) {
    if (!PassesFindPreTests(proc, data, flags))
        return nullptr;
    const bool hitTest = (flags & FindHitTest) != 0;
    const bool selfFirst = (flags & FindSelfFirst) != 0;
    CControlUI* result = nullptr;
    if (selfFirst && !(hitTest && !IsMouseEnabled()))
        result = proc(this, data);
    if (result == nullptr && m_cover != nullptr && !(hitTest && !m_mouseChild))
        result = m_cover->FindControl(proc, data, flags);
    for (CScrollBarUI* bar : {m_verticalScrollBar, m_horizontalScrollBar}) {
        if (result == nullptr && bar != nullptr && !(hitTest && !IsMouseEnabled()))
            result = bar->FindControl(proc, data, flags);
    }
    if (result == nullptr && !(hitTest && !m_mouseChild)) {
        const RECT content = GetContentRect();
        const int count = m_children.GetSize();
        for (int step = 0; step < count && result == nullptr; ++step) {
            // FindTopFirst walks from the last child, which PaintChildren paints last and so lies
            // on top.
            const int i = (flags & FindTopFirst) != 0 ? count - 1 - step : step;
            CControlUI* found = Child(i)->FindControl(proc, data, flags);
            // Under a hit test a child scrolled out of view or lying in the inset is passed over.
            if (found != nullptr &&
                (!hitTest || found->IsFloat() || ::PtInRect(&content, *static_cast<const POINT*>(data))))
                result = found;
        }
    }
    // With FindSelfFirst the container was already tried at the start, so it is not asked twice.
    if (result != nullptr || selfFirst)
        return result;
    return hitTest && !IsMouseEnabled() ? nullptr : proc(this, data);
}

void CContainerUI::OnEvent(ControlEvent& event) {
    // With the mouse disabled, mouse events go on to the parent unhandled, or to the base handler
    // when there is no parent.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    if (TakeFocusEvent(event))
        return;
    const bool verticalActive = IsActive(m_verticalScrollBar);
    const bool horizontalActive = IsActive(m_horizontalScrollBar);
    // A key that the table below does not list falls through to the base handler at the end.
    if (event.type == EventKeyDown && IsKeyboardEnabled() && IsEnabled() && (verticalActive || horizontalActive)) {
        // With an active vertical bar the keys scroll vertically only; otherwise they scroll the horizontal bar.
        struct KeySteps {
            WORD key;
            void (CContainerUI::*vertical)();
            void (CContainerUI::*horizontal)();
        };
        // Each key names a vertical and a horizontal step; when both bars are active the vertical
        // one is used.
        static constexpr KeySteps kKeys[] = {
            {VK_PRIOR, &CContainerUI::PageUp, &CContainerUI::PageLeft},
            {VK_NEXT, &CContainerUI::PageDown, &CContainerUI::PageRight},
            {VK_END, &CContainerUI::ScrollToBottom, &CContainerUI::ScrollToRight},
            {VK_HOME, &CContainerUI::ScrollToTop, &CContainerUI::ScrollToLeft},
            {VK_UP, &CContainerUI::LineUp, &CContainerUI::LineLeft},
            {VK_DOWN, &CContainerUI::LineDown, &CContainerUI::LineRight},
        };
        for (const KeySteps& row : kKeys) {
            if (row.key == event.keyChar) {
                (this->*(verticalActive ? row.vertical : row.horizontal))();
                return;
            }
        }
    } else if (event.type == EventScrollWheel) {
        // 0: the wheel turned away from the user, 1: toward the user.
        const WORD direction = LOWORD(event.wParam);
        // Turning the wheel over the horizontal bar scrolls horizontally even while the vertical
        // bar is active.
        const bool overHorizontal =
            horizontalActive && ::PtInRect(&m_horizontalScrollBar->GetRect(), event.point) != FALSE;
        // For example, with only the horizontal bar active, direction 1 gives LineRight.
        // Directions above 1 match neither branch and go to the base handler.
        if (direction <= 1 && (overHorizontal || (!verticalActive && horizontalActive))) {
            if (direction == 0)
                LineLeft();
            else
                LineRight();
            return;
        }
        if (direction <= 1 && verticalActive) {
            if (direction == 0)
                LineUp();
            else
                LineDown();
            return;
        }
    }
    CControlUI::OnEvent(event);
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value is dropped here and never reaches the base class.
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"inset")) {
        SetInset(ParseRect(value));
    } else if (is(L"mousechild")) {
        SetMouseChildEnabled(ParseFlag(value));
    } else if (is(L"vscrollbar")) {
        // The other bar's state is read back through its getter and passed unchanged, so each
        // attribute changes only its own axis.
        EnableScrollBar(ParseFlag(value), GetHorizontalScrollBar() != nullptr);
    } else if (is(L"hscrollbar")) {
        EnableScrollBar(GetVerticalScrollBar() != nullptr, ParseFlag(value));
    } else if (is(L"vscrollbarstyle")) {
        // Styles the bar that an earlier "vscrollbar" created; without one it is ignored.
        // Through the getter: a container that keeps its bars in a child (the list) styles that child's bar.
        if (CScrollBarUI* bar = GetVerticalScrollBar())
            bar->SetAttributeList(value);
    } else if (is(L"hscrollbarstyle")) {
        if (CScrollBarUI* bar = GetHorizontalScrollBar())
            bar->SetAttributeList(value);
    } else if (is(L"childpadding")) {
        // wcstol gives 0 for text that is not a number, and SetChildPadding raises a negative
        // value to 0.
        SetChildPadding(std::wcstol(value, nullptr, 10));
    } else if (is(L"childalign")) {
        // Unknown words leave the value unchanged. The value is stored directly, not through
        // SetChildAlign, so no update is requested here.
        if (std::wcscmp(value, L"left") == 0)
            m_childAlign = 0;
        else if (std::wcscmp(value, L"center") == 0)
            m_childAlign = 1;
        else if (std::wcscmp(value, L"right") == 0)
            m_childAlign = 2;
    } else if (is(L"childvalign")) {
        // As with childalign: unknown words are ignored and no update is requested.
        if (std::wcscmp(value, L"top") == 0)
            m_childVAlign = 0;
        else if (std::wcscmp(value, L"vcenter") == 0)
            m_childVAlign = 4;
        else if (std::wcscmp(value, L"bottom") == 0)
            m_childVAlign = 8;
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// The return value tells the caller whether to go on: false means stopControl was reached and
// painting ends there. A paint area that misses the rectangle paints nothing and returns true.
bool CContainerUI::PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    RECT outer = {};
    if (!::IntersectRect(&outer, &paintArea, &m_rect))
        return true;
    // Round corners clip the children too, so nothing of them shows outside the container's outline.
    CClipRegion outerClip;
    if (m_borderRound.cx > 0 || m_borderRound.cy > 0)
        CClipRegion::ClipToRoundRect(dc, outer, m_rect, m_borderRound.cx, m_borderRound.cy, outerClip);
    else
        CClipRegion::ClipToRect(dc, outer, outerClip);
    // The base paint's result is not checked; the children and bars are still tried.
    CControlUI::PaintSelf(dc, paintArea, stopControl);
    if (!m_children.IsEmpty() && !PaintChildren(dc, paintArea, stopControl))
        return false;
    // The bars come last, over float children that reach into their place.
    return PaintScrollBars(dc, paintArea, stopControl);
}

// Reaching stopControl as a bar ends the paint with false, even when that bar is hidden.
bool CContainerUI::PaintScrollBars(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    for (CScrollBarUI* bar : {m_verticalScrollBar, m_horizontalScrollBar}) {
        if (bar == nullptr)
            continue;
        if (bar == stopControl)
            return false;
        if (bar->IsVisible() && Meets(bar->GetRect(), paintArea) && !bar->Paint(dc, paintArea, stopControl))
            return false;
    }
    return true;
}

// Index order sets the stacking: later children paint over earlier ones.
bool CContainerUI::PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    const RECT content = GetContentRect();
    RECT inner = {};
    if (!::IntersectRect(&inner, &paintArea, &content)) {
        // Only float children can show when the paint area misses the content area.
        for (int i = 0; i < m_children.GetSize(); ++i) {
            CControlUI* child = Child(i);
            // The stop check comes before the visibility test, so a hidden stopControl still halts
            // the paint.
            if (child == stopControl)
                return false;
            // A float child must meet both the paint area and the container's rectangle, because
            // outside the content area only the outer clip bounds it.
            if (!child->IsVisible() || !child->IsFloat() || !Meets(child->GetRect(), paintArea) ||
                !Meets(child->GetRect(), m_rect))
                continue;
            if (!child->Paint(dc, paintArea, stopControl))
                return false;
        }
        return true;
    }
    CClipRegion innerClip;
    // The inner clip is the paint area cut down to the content area, so non-float children cannot
    // draw over the inset or the bars.
    CClipRegion::ClipToRect(dc, inner, innerClip);
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (child == stopControl)
            return false;
        if (!child->IsVisible() || !Meets(child->GetRect(), paintArea))
            continue;
        if (child->IsFloat()) {
            if (!Meets(child->GetRect(), m_rect))
                continue;
            // A float child may cover the inset, so it paints under the container's outer clip.
            CClipRegion::UseOuterClip(dc, innerClip);
            const bool painted = child->Paint(dc, paintArea, stopControl);
            CClipRegion::UseInnerClip(dc, innerClip);
            if (!painted)
                return false;
        } else if (Meets(child->GetRect(), content)) {
            if (!child->Paint(dc, paintArea, stopControl))
                return false;
        }
    }
    return true;
}

// ---- the child list -------------------------------------------------------------------------------------------------

CControlUI* CContainerUI::GetItemAt(int index) const {
    return static_cast<CControlUI*>(m_children.GetAt(index));
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    return m_children.Find(control);
}

bool CContainerUI::MoveItem(CControlUI* control, int newIndex) {
    return MoveItems(control, 1, newIndex);
}

// Moves the run of count children that starts at first so that it starts at newIndex. A move to
// the same place returns true before any bounds check, and a count of 0 passes the checks.
bool CContainerUI::MoveItems(CControlUI* first, int count, int newIndex) {
    if (first == nullptr || count < 0 || newIndex < 0)
        return false;
    const int start = m_children.Find(first);
    if (start < 0)
        return false;
    if (newIndex == start)
        return true;
    const int size = m_children.GetSize();
    // Both the run's present place and its new place must lie inside the list.
    if (start + count > size || newIndex + count > size)
        return false;
    // Taking the run out and putting it back at newIndex is a rotation of the slots between the two places: done
    // in place it needs no memory, so no child can be lost half-way.
    void** slots = m_children.GetData();
    // For example, A B C D E with first B, count 2 and newIndex 3 rotates slots 1 to 4 into A D E
    // B C; first D, count 1 and newIndex 0 rotates slots 0 to 3 into D A B C E.
    if (newIndex < start)
        std::rotate(slots + newIndex, slots + start, slots + start + count);
    else
        std::rotate(slots + start, slots + start + count, slots + newIndex + count);
    NeedUpdate();
    return true;
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, m_children.GetSize());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // The index is checked first, so a refused control is neither attached nor registered by name.
    if (control == nullptr || index < 0 || index > m_children.GetSize())
        return false;
    // With a manager the control is joined to it, with this container as parent, before it is
    // listed.
    if (m_manager != nullptr)
        m_manager->InitControlTree(control, this);
    // A hidden container passes its state on at once, so the new child starts as hidden as its
    // ancestors.
    if (IsVisible())
        NeedUpdate();
    else
        control->SetInheritedVisible(false);
    return m_children.InsertAt(index, control);
}

void CContainerUI::DestroyChild(CControlUI* child) {
    // The manager queues the child only when delayed destruction is on and the container is
    // attached; otherwise the child is deleted now.
    if (m_delayedDestroy && m_manager != nullptr)
        m_manager->AddDelayedDestroy(child);
    else
        child->DeleteSelf();
}

bool CContainerUI::Remove(CControlUI* control, bool keep) {
    // Found before the null test, so a null control simply finds no slot and returns false.
    const int index = m_children.Find(control);
    if (control == nullptr || index < 0)
        return false;
    NeedUpdate();
    // Out of the list before it dies, so nothing reached from its destruction finds it listed.
    const bool removed = m_children.Remove(index);
    // With keep set, or with m_autoDestroy off, the caller still owns the control after it leaves
    // the list.
    if (!keep && m_autoDestroy)
        DestroyChild(control);
    return removed;
}

bool CContainerUI::RemoveAt(int index, bool keep) {
    CControlUI* child = GetItemAt(index);
    // A missing child at the index gives false.
    return child != nullptr && Remove(child, keep);
}

void CContainerUI::RemoveAll() {
    // The list is taken first: a child's destruction must not find itself still listed.
    CPtrArray children(m_children);
    m_children.Empty();
    if (m_autoDestroy) {
        for (int i = 0; i < children.GetSize(); ++i)
            DestroyChild(static_cast<CControlUI*>(children[i]));
    }
    // An update is asked for even when the list was already empty.
    NeedUpdate();
}

// ---- settings -------------------------------------------------------------------------------------------------------

void CContainerUI::SetInset(const RECT& inset) {
    m_inset = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    // A negative padding is stored as 0.
    m_childPadding = (std::max)(padding, 0);
    NeedUpdate();
}

void CContainerUI::SetChildAlign(int align) {
    m_childAlign = align;
    NeedUpdate();
}

void CContainerUI::SetChildVAlign(int align) {
    m_childVAlign = align;
    NeedUpdate();
}

// Returns the index of a child that answers IListItem and is visible and enabled, or -1 when there
// is none.
int CContainerUI::FindSelectable(int index, bool forward) const {
    const int count = GetCount();
    if (count == 0)
        return -1;
    // The start is clamped into the list: with 5 children, 9 becomes 4 and -3 becomes 0.
    const int start = (std::min)((std::max)(index, 0), count - 1);
    const auto selectable = [this](int i) {
        CControlUI* child = GetItemAt(i);
        return child->AsInterface(L"IListItem") != nullptr && child->IsVisible() && child->IsEnabled();
    };
    if (forward) {
        for (int i = start; i < count; ++i) {
            if (selectable(i))
                return i;
        }
        return -1;
    }
    for (int i = start; i >= 0; --i) {
        if (selectable(i))
            return i;
    }
    // Searching backward without a find falls back to the first selectable child from the top, so
    // it can return an index above the start.
    return FindSelectable(0, true);
}

// ---- scrolling ------------------------------------------------------------------------------------------------------

SIZE CContainerUI::GetScrollPos() const {
    // A hidden bar reports 0 here, even where it keeps a position, as a horizontal bar hidden by
    // UpdateBothScrollBars does.
    return SIZE{IsShown(m_horizontalScrollBar) ? m_horizontalScrollBar->GetScrollPos() : 0,
                IsShown(m_verticalScrollBar) ? m_verticalScrollBar->GetScrollPos() : 0};
}

SIZE CContainerUI::GetScrollRange() const {
    return SIZE{IsShown(m_horizontalScrollBar) ? m_horizontalScrollBar->GetScrollRange() : 0,
                IsShown(m_verticalScrollBar) ? m_verticalScrollBar->GetScrollRange() : 0};
}

// Each shift is what the bar reports after the request minus what it held before, so the children
// move only as far as the bar moved. For example, an old position of 40 and a bar that reports 60
// after asking for 100 move them up by 20.
void CContainerUI::SetScrollPos(SIZE position, bool notify) {
    int dx = 0;
    int dy = 0;
    if (IsShown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(position.cy, notify);
        dy = m_verticalScrollBar->GetScrollPos() - old;
    }
    if (IsShown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(position.cx, notify);
        dx = m_horizontalScrollBar->GetScrollPos() - old;
    }
    if (dx == 0 && dy == 0)
        return;
    // Hidden children are placed by the next layout pass; float children keep their place.
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (child->IsVisible() && !child->IsFloat())
            child->MoveBy(-dx, -dy, false);
    }
    Invalidate();
}

// A detached container uses 8. Otherwise a bar scroll unit above 1 wins, else the default font's
// height plus 8; a height of 16 gives 24.
int CContainerUI::VerticalLineStep() const {
    if (m_manager == nullptr)
        return 8;
    if (m_verticalScrollBar != nullptr && m_verticalScrollBar->GetScrollUnit() > 1)
        return m_verticalScrollBar->GetScrollUnit();
    return m_manager->GetDefaultFontEntry()->metrics.tmHeight + 8;
}

int CContainerUI::HorizontalLineStep() const {
    // Unlike the vertical step, this never depends on a manager.
    if (m_horizontalScrollBar != nullptr && m_horizontalScrollBar->GetScrollUnit() > 1)
        return m_horizontalScrollBar->GetScrollUnit();
    return 8;
}

void CContainerUI::LineUp() {
    const SIZE position = GetScrollPos();
    // The request can fall below 0 or past the range; the bar decides what position it keeps.
    SetScrollPos(SIZE{position.cx, position.cy - VerticalLineStep()}, true);
}

void CContainerUI::LineDown() {
    const SIZE position = GetScrollPos();
    SetScrollPos(SIZE{position.cx, position.cy + VerticalLineStep()}, true);
}

void CContainerUI::LineLeft() {
    const SIZE position = GetScrollPos();
    SetScrollPos(SIZE{position.cx - HorizontalLineStep(), position.cy}, true);
}

void CContainerUI::LineRight() {
    const SIZE position = GetScrollPos();
    SetScrollPos(SIZE{position.cx + HorizontalLineStep(), position.cy}, true);
}

// A page is the content area's extent: the rectangle less the inset and less the bar across that axis.
void CContainerUI::PageUp() {
    const SIZE position = GetScrollPos();
    const RECT content = GetContentRect();
    // For example, a content height of 100 at position 250 asks for 150.
    SetScrollPos(SIZE{position.cx, position.cy - (content.bottom - content.top)}, true);
}

void CContainerUI::PageDown() {
    const SIZE position = GetScrollPos();
    const RECT content = GetContentRect();
    SetScrollPos(SIZE{position.cx, position.cy + (content.bottom - content.top)}, true);
}

void CContainerUI::PageLeft() {
    const SIZE position = GetScrollPos();
    const RECT content = GetContentRect();
    SetScrollPos(SIZE{position.cx - (content.right - content.left), position.cy}, true);
}

void CContainerUI::PageRight() {
    const SIZE position = GetScrollPos();
    const RECT content = GetContentRect();
    SetScrollPos(SIZE{position.cx + (content.right - content.left), position.cy}, true);
}

void CContainerUI::ScrollToTop() {
    SetScrollPos(SIZE{GetScrollPos().cx, 0}, true);
}

void CContainerUI::ScrollToLeft() {
    SetScrollPos(SIZE{0, GetScrollPos().cy}, true);
}

void CContainerUI::ScrollToRight() {
    // The range is used as the position, the farthest a bar can go.
    SetScrollPos(SIZE{GetScrollRange().cx, GetScrollPos().cy}, true);
}

void CContainerUI::ScrollToBottom() {
    // Only the next paint's layout pass knows the final range. The container joins the post-paint list once per
    // pending request, so that no entry outlives it.
    if (m_manager == nullptr || m_scrollToBottomPending)
        return;
    // Pending only when the manager reports that it took the entry; otherwise a later call can try
    // again.
    m_scrollToBottomPending = m_manager->AddPostPaint(this);
}

bool CContainerUI::PostPaint(HDC dc, const RECT& paintArea) {
    // The flag is cleared and the entry removed before scrolling, so the scroll runs once per
    // request and the manager keeps no stale entry.
    if (m_scrollToBottomPending) {
        m_scrollToBottomPending = false;
        if (m_manager != nullptr)
            m_manager->RemovePostPaint(this);
        // Uses the range as laid out by the paint just done.
        SetScrollPos(SIZE{GetScrollPos().cx, GetScrollRange().cy}, true);
    }
    return CControlUI::PostPaint(dc, paintArea);
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    // Removes an unwanted bar, or creates and sets up a wanted one that is missing; a bar that is
    // already present is left untouched.
    const auto update = [this](CScrollBarUI*& bar, bool wanted, bool isHorizontal) {
        if (!wanted) {
            if (bar != nullptr) {
                CScrollBarUI* old = bar;
                // The member is cleared before deletion, so nothing reached while the bar dies
                // finds it still set.
                bar = nullptr;
                old->DeleteSelf();
            }
            return;
        }
        if (bar != nullptr)
            return;
        // A failed allocation leaves the bar missing without any error.
        bar = new (std::nothrow) CScrollBarUI;
        if (bar == nullptr)
            return;
        // A new bar starts with range 0, so the first scroll-bar update sets its range.
        bar->SetScrollRange(0);
        if (isHorizontal)
            bar->SetHorizontal(true);
        bar->SetOwner(this);
        // Joined with no parent: the container reaches it through the owner link and its own
        // members.
        bar->SetWindowManager(m_manager, nullptr, false);
        // Defaults come from the manager by bar kind; without a manager or defaults the bar keeps
        // its own settings.
        const wchar_t* defaults = m_manager != nullptr
                                      ? m_manager->GetDefaultAttributes(isHorizontal ? L"HScrollBar" : L"VScrollBar")
                                      : nullptr;
        if (defaults != nullptr)
            bar->SetAttributeList(defaults);
    };
    update(m_verticalScrollBar, vertical, false);
    update(m_horizontalScrollBar, horizontal, true);
    NeedUpdate();
}

void CContainerUI::LayOutAgain(bool invalidate) {
    // A float container is placed again at its rectangle within its parent; others at their own
    // rectangle.
    const RECT rect = IsFloat() ? GetRectInParent() : GetRect();
    SetRect(rect, invalidate);
}

// The area is the content area without the bars: a bar is placed just below or just right of it,
// and its range is the required size less the area's size.
void CContainerUI::UpdateScrollBars(const RECT& area, int requiredWidth, int requiredHeight) {
    if (m_horizontalScrollBar != nullptr && m_verticalScrollBar != nullptr) {
        UpdateBothScrollBars(area, requiredWidth, requiredHeight);
    } else if (m_horizontalScrollBar != nullptr) {
        const int thickness = m_horizontalScrollBar->GetFixedHeight();
        UpdateLoneScrollBar(m_horizontalScrollBar, requiredWidth, area.right - area.left,
                            RECT{area.left, area.bottom, area.right, area.bottom + thickness});
    } else if (m_verticalScrollBar != nullptr) {
        const int thickness = m_verticalScrollBar->GetFixedWidth();
        UpdateLoneScrollBar(m_verticalScrollBar, requiredHeight, area.bottom - area.top,
                            RECT{area.right, area.top, area.right + thickness, area.bottom});
    }
}

// For example, a required 500 over an available 300 shows a hidden bar with range 200 at position
// 0, then lays the whole container out again under the guard.
void CContainerUI::UpdateLoneScrollBar(CScrollBarUI* bar, int required, int available, const RECT& place) {
    if (!bar->IsVisible()) {
        if (required > available) {
            bar->SetVisible(true);
            bar->SetScrollRange(required - available);
            bar->SetScrollPos(0, true);
            m_scrollBarGuard = true;
            LayOutAgain(true);
            m_scrollBarGuard = false;
        }
        return;
    }
    const int range = required - available;
    // Right after showing the bar the pass runs under the guard: the bar stays, even where its own thickness now
    // makes the content fit.
    if (range <= 0 && !m_scrollBarGuard) {
        // Hidden with position and range reset, then laid out again so the children take the freed
        // room.
        bar->SetVisible(false);
        bar->SetScrollPos(0, true);
        bar->SetScrollRange(0);
        LayOutAgain(true);
        return;
    }
    // The bar is placed on every pass while it stays shown.
    bar->SetRect(place, false);
    // A changed range is taken. The children are laid out again, without invalidating, only when
    // the position went down, since their offsets came from the old position.
    if (bar->GetScrollRange() != range && TakeNewRange(bar, range))
        LayOutAgain(false);
}

// The horizontal bar is handled first, because its showing shortens the height the vertical bar is
// measured against; a vertical bar that then shows or hides narrows or widens the area, so the
// horizontal range is worked out again. For example, an area of 300 by 200 needing 400 by 500,
// with bars 10 and 12 thick, gives a horizontal range of 100, a height of 190, a vertical range of
// 310, a width of 288 and a final horizontal range of 112.
void CContainerUI::UpdateBothScrollBars(RECT area, int requiredWidth, int requiredHeight) {
    CScrollBarUI* const horizontal = m_horizontalScrollBar;
    CScrollBarUI* const vertical = m_verticalScrollBar;
    const int horizontalThickness = horizontal->GetFixedHeight();
    const int verticalThickness = vertical->GetFixedWidth();
    const auto placeHorizontal = [&]() {
        horizontal->SetRect(RECT{area.left, area.bottom, area.right, area.bottom + horizontalThickness}, false);
    };

    bool changed = false;
    const int width = area.right - area.left;
    if (requiredWidth > width) {
        if (!horizontal->IsVisible()) {
            horizontal->SetVisible(true);
            horizontal->SetScrollPos(0, true);
            // The height shrinks only when the bar is newly shown.
            area.bottom -= horizontalThickness;
        }
        placeHorizontal();
        if (horizontal->GetScrollRange() != requiredWidth - width) {
            horizontal->SetScrollRange(requiredWidth - width);
            changed = true;
        }
    } else if (horizontal->IsVisible()) {
        // Hidden with its position and range kept.
        horizontal->SetVisible(false);
        // The room comes back to the height the vertical bar is measured against.
        area.bottom += horizontalThickness;
    }

    const int height = area.bottom - area.top;
    if (!vertical->IsVisible()) {
        if (requiredHeight > height) {
            vertical->SetVisible(true);
            vertical->SetScrollRange(requiredHeight - height);
            vertical->SetScrollPos(0, true);
            area.right -= verticalThickness;
            if (horizontal->IsVisible()) {
                placeHorizontal();
                horizontal->SetScrollRange(requiredWidth - (area.right - area.left));
            }
            m_scrollBarGuard = true;
            LayOutAgain(true);
            m_scrollBarGuard = false;
        } else if (changed) {
            LayOutAgain(true);
        }
        return;
    }
    const int range = requiredHeight - height;
    // As with a lone bar, the pass under the guard keeps the vertical bar shown even where the
    // content now fits.
    if (range <= 0 && !m_scrollBarGuard) {
        vertical->SetVisible(false);
        vertical->SetScrollPos(0, true);
        vertical->SetScrollRange(0);
        area.right += verticalThickness;
        if (horizontal->IsVisible()) {
            placeHorizontal();
            // With the vertical bar gone the area is wider, so the horizontal range shrinks by its
            // thickness.
            horizontal->SetScrollRange(requiredWidth - (area.right - area.left));
        }
        LayOutAgain(true);
        return;
    }
    vertical->SetRect(RECT{area.right, area.top, area.right + verticalThickness, area.bottom}, false);
    // With the range unchanged nothing more happens, even when the horizontal range changed.
    if (vertical->GetScrollRange() != range && (TakeNewRange(vertical, range) || changed))
        LayOutAgain(false);
}

} // namespace SkinUI
