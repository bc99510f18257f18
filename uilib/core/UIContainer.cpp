#include "uilib/core/UIContainer.h"

#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

bool Meets(const RECT& a, const RECT& b) {
    RECT cut = {};
    return ::IntersectRect(&cut, &a, &b) != FALSE;
}

} // namespace

CContainerUI::~CContainerUI() {
    if (m_manager != nullptr)
        m_manager->RemovePostPaint(this);
    m_delayedDestroy = false;
    RemoveAll();
}

void* CContainerUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"IContainer") == 0)
        return static_cast<IContainerUI*>(this);
    if (name != nullptr && std::wcscmp(name, L"Container") == 0)
        return this;
    return CControlUI::AsInterface(name);
}

void CContainerUI::SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetWindowManager(manager, this, init);
    CControlUI::SetWindowManager(manager, parent, init);
}

RECT CContainerUI::GetContentRect() const {
    return RECT{m_rect.left + m_inset.left, m_rect.top + m_inset.top, m_rect.right - m_inset.right,
                m_rect.bottom - m_inset.bottom};
}

void CContainerUI::SetRect(const RECT& rect, bool invalidate) {
    CControlUI::SetRect(rect, invalidate);
    if (m_children.IsEmpty())
        return;
    const RECT area = GetContentRect();
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = Child(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            PlaceFloatChild(i);
            continue;
        }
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
    if (child == nullptr || !child->IsVisible() || !child->IsFloat())
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    const POINT position = child->GetFixedPosition();
    const FloatPercent percent = child->GetFloatPercent();
    const RECT rect = {static_cast<int>(width * percent.left) + position.x,
                       static_cast<int>(height * percent.top) + position.y,
                       static_cast<int>(width * percent.right) + position.x + child->GetFixedWidth(),
                       static_cast<int>(height * percent.bottom) + position.y + child->GetFixedHeight()};
    child->SetRect(rect, false);
}

void CContainerUI::MoveBy(int dx, int dy, bool invalidate) {
    CControlUI::MoveBy(dx, dy, invalidate);
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (Child(i)->IsVisible())
            Child(i)->MoveBy(dx, dy, false);
    }
}

void CContainerUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    CControlUI::SetVisible(visible);
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetInheritedVisible(IsVisible());
}

void CContainerUI::SetInheritedVisible(bool visible) {
    CControlUI::SetInheritedVisible(visible);
    for (int i = 0; i < m_children.GetSize(); ++i)
        Child(i)->SetInheritedVisible(IsVisible());
}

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
    if (result == nullptr && !(hitTest && !m_mouseChild)) {
        const RECT content = GetContentRect();
        const int count = m_children.GetSize();
        for (int step = 0; step < count && result == nullptr; ++step) {
            const int i = (flags & FindTopFirst) != 0 ? count - 1 - step : step;
            CControlUI* found = Child(i)->FindControl(proc, data, flags);
            // Under a hit test a child scrolled out of view or lying in the inset is passed over.
            if (found != nullptr &&
                (!hitTest || found->IsFloat() || ::PtInRect(&content, *static_cast<const POINT*>(data))))
                result = found;
        }
    }
    if (result != nullptr || selfFirst)
        return result;
    return hitTest && !IsMouseEnabled() ? nullptr : proc(this, data);
}

void CContainerUI::OnEvent(ControlEvent& event) {
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_parent != nullptr)
            m_parent->OnEvent(event);
        else
            CControlUI::OnEvent(event);
        return;
    }
    if (TakeFocusEvent(event))
        return;
    // The keys and the wheel scroll through the scroll bars once a container has them.
    CControlUI::OnEvent(event);
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"inset")) {
        SetInset(ParseRect(value));
    } else if (is(L"mousechild")) {
        SetMouseChildEnabled(std::wcscmp(value, L"true") == 0);
    } else if (is(L"vscrollbar")) {
        EnableScrollBar(std::wcscmp(value, L"true") == 0, GetHorizontalScrollBar() != nullptr);
    } else if (is(L"hscrollbar")) {
        EnableScrollBar(GetVerticalScrollBar() != nullptr, std::wcscmp(value, L"true") == 0);
    } else if (is(L"vscrollbarstyle") || is(L"hscrollbarstyle")) {
        // Styles the bar that an earlier "vscrollbar" or "hscrollbar" created; without one it is ignored.
    } else if (is(L"childpadding")) {
        SetChildPadding(std::wcstol(value, nullptr, 10));
    } else if (is(L"childalign")) {
        if (std::wcscmp(value, L"left") == 0)
            m_childAlign = 0;
        else if (std::wcscmp(value, L"center") == 0)
            m_childAlign = 1;
        else if (std::wcscmp(value, L"right") == 0)
            m_childAlign = 2;
    } else if (is(L"childvalign")) {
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
    CControlUI::PaintSelf(dc, paintArea, stopControl);
    if (m_children.IsEmpty())
        return true;

    const RECT content = GetContentRect();
    RECT inner = {};
    if (!::IntersectRect(&inner, &paintArea, &content)) {
        // Only float children can show when the paint area misses the content area.
        for (int i = 0; i < m_children.GetSize(); ++i) {
            CControlUI* child = Child(i);
            if (child == stopControl)
                return false;
            if (!child->IsVisible() || !child->IsFloat() || !Meets(child->GetRect(), paintArea) ||
                !Meets(child->GetRect(), m_rect))
                continue;
            if (!child->Paint(dc, paintArea, stopControl))
                return false;
        }
        return true;
    }
    CClipRegion innerClip;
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

bool CContainerUI::MoveItems(CControlUI* first, int count, int newIndex) {
    if (first == nullptr || count < 0 || newIndex < 0)
        return false;
    const int start = m_children.Find(first);
    if (start < 0)
        return false;
    if (newIndex == start)
        return true;
    const int size = m_children.GetSize();
    if (start + count > size || newIndex + count > size)
        return false;
    // Taking the run out and putting it back at newIndex is a rotation of the slots between the two places: done
    // in place it needs no memory, so no child can be lost half-way.
    void** slots = m_children.GetData();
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
    if (m_manager != nullptr)
        m_manager->InitControlTree(control, this);
    if (IsVisible())
        NeedUpdate();
    else
        control->SetInheritedVisible(false);
    return m_children.InsertAt(index, control);
}

void CContainerUI::DestroyChild(CControlUI* child) {
    if (m_delayedDestroy && m_manager != nullptr)
        m_manager->AddDelayedDestroy(child);
    else
        child->DeleteSelf();
}

bool CContainerUI::Remove(CControlUI* control, bool keep) {
    const int index = m_children.Find(control);
    if (control == nullptr || index < 0)
        return false;
    NeedUpdate();
    // Out of the list before it dies, so nothing reached from its destruction finds it listed.
    const bool removed = m_children.Remove(index);
    if (!keep && m_autoDestroy)
        DestroyChild(control);
    return removed;
}

bool CContainerUI::RemoveAt(int index, bool keep) {
    CControlUI* child = GetItemAt(index);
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
    NeedUpdate();
}

// ---- settings -------------------------------------------------------------------------------------------------------

void CContainerUI::SetInset(const RECT& inset) {
    m_inset = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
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

int CContainerUI::FindSelectable(int index, bool forward) const {
    const int count = GetCount();
    if (count == 0)
        return -1;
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
    return FindSelectable(0, true);
}

} // namespace SkinUI
