/*
 * The base control keeps a rectangle, state flags, appearance values, named custom attributes and
 * an owned cover control that stays on top of it and follows it. SetRect is the centre of layout:
 * it normalises the rectangle, turns a float control's parent-relative rectangle into fixed
 * offsets, fires the size listeners, invalidates the old and new places and then places the cover.
 * Every repaint request is clipped through the chain of parents before it reaches the window
 * manager. Painting runs through Paint, then PaintSelf, then the cover. Events go through the
 * listeners first, and those a control does not handle pass up to its parent.
 */
#include "uilib/core/UIControl.h"

#include "uilib/core/Rectangle.h"
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace SkinUI {

namespace {

// Reads four fractions, each followed by exactly one separator character (the terminator is never stepped over).
FloatPercent ParseFractions(const wchar_t* text) {
    // Missing numbers leave their slots at 0. For example "0.5,0,1,1" gives {0.5, 0, 1, 1}, and
    // "0.5" gives {0.5, 0, 0, 0}.
    double values[4] = {};
    const wchar_t* p = text;
    for (double& value : values) {
        wchar_t* end = nullptr;
        value = std::wcstod(p, &end);
        p = end;
        if (*p != L'\0')
            ++p;
    }
    return FloatPercent{values[0], values[1], values[2], values[3]};
}

// The product converted to int toward zero, as every float placement computes it.
int Scaled(int length, double fraction) {
    // Scaled(301, 0.5) is 150, because 150.5 is truncated. A negative product is also truncated
    // toward zero.
    return static_cast<int>(length * fraction);
}

} // namespace

// ---- identity and lifecycle -----------------------------------------------------------------------------------------

void CControlUI::DeleteSelf() {
    // The control leaves the manager's mouse-leave list first, so that list keeps no pointer to
    // the deleted control.
    if (m_manager != nullptr)
        m_manager->RemoveMouseLeaveListener(this);
    delete this;
}

CControlUI::~CControlUI() {
    // The cover pointer is cleared before the cover is deleted, so code reached during its
    // deletion cannot find it through this control.
    if (m_cover != nullptr) {
        CControlUI* cover = m_cover;
        m_cover = nullptr;
        cover->DeleteSelf();
    }
    ClearCustomAttributes();
    // The destroy listeners run while the manager still knows the control; ForgetControl comes
    // last.
    if (DestroyListeners.HasDelegates())
        DestroyListeners.Fire(this);
    if (m_manager != nullptr)
        m_manager->ForgetControl(this);
}

void CControlUI::SetName(const CWideString& name) {
    if (m_name == name.GetData())
        return;
    // The manager moves the name-map entry and stores the name through this very operation.
    if (m_manager != nullptr && m_manager->RenameControl(this, name))
        return;
    // Reached when there is no manager or when the manager's rename returns false.
    m_name = name;
}

void* CControlUI::AsInterface(const wchar_t* name) {
    // A null name or any other name gives nullptr.
    if (name != nullptr && std::wcscmp(name, L"Control") == 0)
        return this;
    return nullptr;
}

void CControlUI::SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // The cover takes this control as its parent. Init runs only for a control that has a parent,
    // so a root control is not initialised here.
    if (m_cover != nullptr)
        m_cover->SetWindowManager(manager, this, init);
    m_manager = manager;
    m_parent = parent;
    if (init && m_parent != nullptr)
        Init();
}

void CControlUI::SetCover(CControlUI* cover) {
    // The cover is owned: a cover that is replaced, or cleared with nullptr, is deleted.
    if (cover == m_cover)
        return;
    if (m_cover != nullptr) {
        CControlUI* previous = m_cover;
        m_cover = nullptr;
        previous->DeleteSelf();
    }
    m_cover = cover;
    if (cover == nullptr)
        return;
    // The new cover is attached below this control, which becomes its parent.
    if (m_manager != nullptr)
        m_manager->InitControlTree(cover, this);
    // A visible control asks for a layout pass so the next SetRect places the cover. Under a
    // hidden control the cover is marked hidden through inheritance.
    if (IsVisible())
        NeedUpdate();
    else
        cover->SetInheritedVisible(false);
}

void CControlUI::SetText(const CWideString& text) {
    if (m_text == text.GetData())
        return;
    m_text = text;
    Invalidate();
}

void CControlUI::SetToolTip(const CWideString& text) {
    // Each "<n>" in the text becomes a line break, so "Open<n>Ctrl+O" shows on two lines.
    CWideString copy(text);
    copy.Replace(L"<n>", L"\r\n");
    m_toolTip = copy;
}

// ---- geometry -------------------------------------------------------------------------------------------------------

RECT CControlUI::GetRectInParent() const {
    // An example: m_rect {110,20,150,40} inside a parent at (100,10) gives {10,10,50,30}.
    if (m_parent == nullptr)
        return RECT{0, 0, 0, 0};
    CRectangle rect(m_rect);
    rect.Offset(-m_parent->GetRect().left, -m_parent->GetRect().top);
    return rect;
}

void CControlUI::SetRect(const RECT& rect, bool invalidate) {
    // An inverted rectangle collapses to zero width or height, keeping its left and top edges.
    RECT normalised = rect;
    if (normalised.right < normalised.left)
        normalised.right = normalised.left;
    if (normalised.bottom < normalised.top)
        normalised.bottom = normalised.top;
    // The area to repaint starts from the old place, or from the new one when there was none
    // before. It is joined with the new place below.
    CRectangle area = ::IsRectEmpty(&m_rect) ? normalised : m_rect;

    // The rectangle of a float control is relative to its parent. The fixed offsets are worked
    // back from it so that a later placement from the percents gives the same rectangle. An
    // example: parent width 200, percent left and right both 0.5, and a rectangle left 110 and
    // right 150. This gives x = 110 - 100 = 10 and width = 150 - 100 - 10 = 40.
    if (m_float) {
        if (m_parent != nullptr) {
            const RECT& parent = m_parent->GetRect();
            const int width = parent.right - parent.left;
            const int height = parent.bottom - parent.top;
            m_rect = normalised;
            ::OffsetRect(&m_rect, parent.left, parent.top);
            m_fixedPosition.x = normalised.left - Scaled(width, m_floatPercent.left);
            m_fixedPosition.y = normalised.top - Scaled(height, m_floatPercent.top);
            m_fixedWidth = normalised.right - Scaled(width, m_floatPercent.right) - m_fixedPosition.x;
            m_fixedHeight = normalised.bottom - Scaled(height, m_floatPercent.bottom) - m_fixedPosition.y;
        }
    } else {
        m_rect = normalised;
    }
    // Without a manager, nothing happens after the rectangle is stored: no size event, no repaint
    // and no cover placement.
    if (m_manager == nullptr)
        return;
    // The flag keeps a size listener that calls SetRect again from firing the listeners a second
    // time.
    if (!m_sizeEventInProgress) {
        m_sizeEventInProgress = true;
        SizeListeners.Fire(this);
        m_sizeEventInProgress = false;
    }
    // This clears the flag that NeedUpdate set, because the control now has its place.
    m_updateNeeded = false;
    if (invalidate && IsVisible()) {
        area.UnionWith(m_rect);
        InvalidateThroughAncestors(area, true);
    }
    // The cover follows its control whether or not anything could be repainted: a cover left at its old place while
    // the control lies outside its parent (scrolled out of view) would stay behind when the control scrolls back.
    if (m_cover == nullptr || !m_cover->IsVisible())
        return;
    // The cover's rectangle is worked out relative to this control and is then offset by SetRect,
    // because this control is the cover's parent. An example: this control is 200 wide, the
    // cover's percent left is 0.5 and its fixed x is 4, so the cover's left edge is at 104 within
    // it.
    if (m_cover->IsFloat()) {
        const int width = GetWidth();
        const int height = GetHeight();
        const POINT position = m_cover->GetFixedPosition();
        const FloatPercent percent = m_cover->GetFloatPercent();
        const RECT coverRect = {Scaled(width, percent.left) + position.x, Scaled(height, percent.top) + position.y,
                                Scaled(width, percent.right) + position.x + m_cover->GetFixedWidth(),
                                Scaled(height, percent.bottom) + position.y + m_cover->GetFixedHeight()};
        m_cover->SetRect(coverRect, false);
        return;
    }
    // A non-float cover lies on the control's own rectangle (for a float control the argument is relative to the
    // parent, so it would put the cover in the wrong place).
    int width = m_rect.right - m_rect.left;
    int height = m_rect.bottom - m_rect.top;
    // The cover's size is clamped into its min/max range and anchored at the control's top-left
    // corner. GetMaxWidth never returns less than the minimum, so the clamp cannot invert.
    width = (std::max)(width, m_cover->GetMinWidth());
    width = (std::min)(width, m_cover->GetMaxWidth());
    height = (std::max)(height, m_cover->GetMinHeight());
    height = (std::min)(height, m_cover->GetMaxHeight());
    m_cover->SetRect(RECT{m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height}, false);
}

void CControlUI::MoveBy(int dx, int dy, bool invalidate) {
    // The repaint area covers the old place joined with the new one. The cover moves by the same
    // offset without a repaint request of its own.
    CRectangle area(m_rect);
    ::OffsetRect(&m_rect, dx, dy);
    if (invalidate && m_manager != nullptr && IsVisible()) {
        area.UnionWith(m_rect);
        InvalidateThroughAncestors(area, true);
    }
    if (m_cover != nullptr && m_cover->IsVisible())
        m_cover->MoveBy(dx, dy, false);
}

// The area shrinks to its overlap with each ancestor in turn. For example, area {0,0,100,100}
// under a parent at {50,50,200,200} becomes {50,50,100,100}. It returns false, and nothing is
// invalidated, when the overlap is empty or, if required, when an ancestor is hidden.
bool CControlUI::InvalidateThroughAncestors(RECT area, bool requireVisibleAncestors) {
    for (CControlUI* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->GetParent()) {
        if (requireVisibleAncestors && !ancestor->IsVisible())
            return false;
        RECT cut = {};
        if (!::IntersectRect(&cut, &area, &ancestor->GetRect()))
            return false;
        area = cut;
    }
    if (m_manager != nullptr)
        m_manager->Invalidate(area);
    return true;
}

void CControlUI::Invalidate() {
    // Hidden ancestors do not stop this request. Only the clip to their rectangles applies.
    if (IsVisible())
        InvalidateThroughAncestors(m_rect, false);
}

void CControlUI::NeedUpdate() {
    // A hidden control neither sets the flag nor asks for layout. A later SetRect clears the flag.
    if (!IsVisible())
        return;
    m_updateNeeded = true;
    Invalidate();
    if (m_manager != nullptr)
        m_manager->SetLayoutNeeded();
}

void CControlUI::NeedParentUpdate() {
    // A root control updates itself. The manager is asked for layout even when the parent's own
    // NeedUpdate returned early because the parent is hidden.
    if (m_parent != nullptr) {
        m_parent->NeedUpdate();
        m_parent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_manager != nullptr)
        m_manager->SetLayoutNeeded();
}

void CControlUI::SetPadding(const RECT& padding) {
    m_padding = padding;
    NeedParentUpdate();
}

void CControlUI::SetFixedPosition(int x, int y) {
    m_fixedPosition = POINT{x, y};
    NeedParentUpdate();
}

void CControlUI::SetFloatPercent(const FloatPercent& percent) {
    m_floatPercent = percent;
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int width) {
    // A negative size is ignored, and the parent is not asked to lay out again.
    if (width < 0)
        return;
    m_fixedWidth = width;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    if (height < 0)
        return;
    m_fixedHeight = height;
    NeedParentUpdate();
}

void CControlUI::SetMinWidth(int width) {
    // Unchanged values are also skipped here, so repeated attributes cause no extra layout.
    if (width < 0 || width == m_minWidth)
        return;
    m_minWidth = width;
    NeedParentUpdate();
}

int CControlUI::GetMaxWidth() const {
    // A maximum below the minimum yields the minimum. For example, max 50 and min 80 give 80.
    return (std::max)(m_maxWidth, m_minWidth);
}

void CControlUI::SetMaxWidth(int width) {
    if (width < 0 || width == m_maxWidth)
        return;
    m_maxWidth = width;
    NeedParentUpdate();
}

void CControlUI::SetMinHeight(int height) {
    if (height < 0 || height == m_minHeight)
        return;
    m_minHeight = height;
    NeedParentUpdate();
}

int CControlUI::GetMaxHeight() const {
    return (std::max)(m_maxHeight, m_minHeight);
}

void CControlUI::SetMaxHeight(int height) {
    if (height < 0 || height == m_maxHeight)
        return;
    m_maxHeight = height;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool isFloat) {
    if (m_float == isFloat)
        return;
    m_float = isFloat;
    NeedParentUpdate();
}

SIZE CControlUI::MeasureSize(SIZE) {
    // The available size is ignored. Only the fixed size is reported.
    return SIZE{m_fixedWidth, m_fixedHeight};
}

// ---- state ----------------------------------------------------------------------------------------------------------

void CControlUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    // The focus flag is dropped on every change. The parent lays out again only when IsVisible's
    // answer changes, so changing the flag under a hidden ancestor can leave the layout untouched.
    const bool wasVisible = IsVisible();
    m_visible = visible;
    m_focused = false;
    if (!visible && m_manager != nullptr && m_manager->GetFocusedControl() == this)
        m_manager->SetFocusedControl(nullptr, true);
    if (IsVisible() != wasVisible)
        NeedParentUpdate();
    if (m_cover != nullptr)
        m_cover->SetInheritedVisible(IsVisible());
}

void CControlUI::SetInheritedVisible(bool visible) {
    // Inherited visibility changes no layout here. It clears the manager's focus from a control
    // that becomes hidden and passes the result to the cover.
    m_inheritedVisible = visible;
    if (!visible && m_manager != nullptr && m_manager->GetFocusedControl() == this)
        m_manager->SetFocusedControl(nullptr, true);
    if (m_cover != nullptr)
        m_cover->SetInheritedVisible(IsVisible());
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Invalidate();
}

void CControlUI::SetFocus() {
    if (m_manager != nullptr)
        m_manager->SetFocusedControl(this, false);
}

// ---- search and events ----------------------------------------------------------------------------------------------

bool CControlUI::PassesFindPreTests(FindControlProc proc, void* data, UINT flags) {
    // With FindHitTest, data must point to a POINT. FindSkipAccepted fails a control that proc
    // accepts.
    if ((flags & FindVisibleOnly) != 0 && !IsVisible())
        return false;
    if ((flags & FindEnabledOnly) != 0 && !IsEnabled())
        return false;
    if ((flags & FindHitTest) != 0 && !::PtInRect(&m_rect, *static_cast<const POINT*>(data)))
        return false;
    return (flags & FindSkipAccepted) == 0 || proc(this, data) == nullptr;
}

// With FindSelfFirst, proc is tried on this control before the cover; otherwise the cover is tried
// first. During a hit test, a control without mouse input is never returned itself, but its cover
// still can be.
CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, UINT flags) {
    if (!PassesFindPreTests(proc, data, flags))
        return nullptr;
    const bool hitTest = (flags & FindHitTest) != 0;
    CControlUI* result = nullptr;
    if ((flags & FindSelfFirst) != 0 && !(hitTest && !IsMouseEnabled()))
        result = proc(this, data);
    if (result == nullptr && m_cover != nullptr)
        result = m_cover->FindControl(proc, data, flags);
    if (result != nullptr || (flags & FindSelfFirst) != 0)
        return result;
    return hitTest && !IsMouseEnabled() ? nullptr : proc(this, data);
}

void CControlUI::Init() {
    // OnInit runs before the init listeners, so they see a control that is already set up.
    OnInit();
    InitListeners.Fire(this);
}

void CControlUI::HandleEvent(ControlEvent& event) {
    // Any listener can veto the event: OnEvent runs only when Fire returns true.
    if (EventListeners.Fire(&event))
        OnEvent(event);
}

void CControlUI::OnEvent(ControlEvent& event) {
    // Cursor, focus, timer and enabled context-menu events stop here. Every other event, including
    // a context menu with the menu disabled, goes to the parent, and it ends at a root.
    switch (event.type) {
    case EventSetCursor:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    case EventSetFocus:
        m_focused = true;
        Invalidate();
        return;
    case EventKillFocus:
        m_focused = false;
        Invalidate();
        return;
    case EventTimer:
        if (m_manager != nullptr)
            m_manager->SendNotification(this, L"timer", event.wParam, event.lParam);
        return;
    case EventContextMenu:
        if (IsContextMenuEnabled()) {
            if (m_manager != nullptr)
                m_manager->SendNotification(this, L"menu", event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    if (m_parent != nullptr)
        m_parent->OnEvent(event);
}

bool CControlUI::TakeFocusEvent(const ControlEvent& event) {
    // Only the flag changes, with no repaint. True tells the caller that a focus event was taken.
    if (event.type != EventSetFocus && event.type != EventKillFocus)
        return false;
    m_focused = event.type == EventSetFocus;
    return true;
}

void CControlUI::SetVirtualWindow(const wchar_t* name) {
    m_virtualWindow = name;
    if (m_manager != nullptr)
        m_manager->SetUsesVirtualWindows(true);
}

CWideString CControlUI::GetVirtualWindow() const {
    // The name is inherited: the nearest ancestor that has one supplies it, and it is empty when
    // none does.
    if (!m_virtualWindow.IsEmpty())
        return m_virtualWindow;
    if (m_parent != nullptr)
        return m_parent->GetVirtualWindow();
    return CWideString();
}

// ---- attributes -----------------------------------------------------------------------------------------------------

CWideString CControlUI::GetAttribute(const wchar_t*) {
    // The base keeps no readable attributes and answers every name with an empty string.
    return CWideString();
}

CWideString CControlUI::GetAttributeList(bool) {
    return CWideString();
}

void CControlUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value is ignored. Names that are not known here are kept as custom
    // attributes.
    if (name == nullptr || value == nullptr)
        return;
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"pos")) {
        // For example, "10,20,110,50" gives position (10,20), width 100 and height 30. A rectangle
        // with right below left leaves the width unchanged, because negative sizes are ignored.
        const RECT pos = ParseRect(value);
        SetFixedPosition(pos.left, pos.top);
        SetFixedWidth(pos.right - pos.left);
        SetFixedHeight(pos.bottom - pos.top);
    } else if (is(L"padding")) {
        SetPadding(ParseRect(value));
    } else if (is(L"bkcolor") || is(L"bkcolor1")) {
        SetBkColor(ParseColorAfterBlanks(value));
    } else if (is(L"bkcolor2")) {
        SetBkColor2(ParseColorAfterBlanks(value));
    } else if (is(L"bkcolor3")) {
        SetBkColor3(ParseColorAfterBlanks(value));
    } else if (is(L"bordercolor")) {
        SetBorderColor(ParseColor(value));
    } else if (is(L"focusbordercolor")) {
        SetFocusBorderColor(ParseColor(value));
    } else if (is(L"colorhsl")) {
        SetColorHsl(ParseFlag(value));
    } else if (is(L"bordersize")) {
        // A comma means four separate sides, left, top, right and bottom. A single number sets all
        // four sides.
        if (std::wcschr(value, L',') != nullptr) {
            const RECT sizes = ParseRect(value);
            SetBorderSizes(sizes.left, sizes.top, sizes.right, sizes.bottom);
        } else {
            SetBorderSize(std::wcstol(value, nullptr, 10));
        }
    } else if (is(L"borderstyle")) {
        SetBorderStyle(std::wcstol(value, nullptr, 10));
    } else if (is(L"borderround")) {
        const SIZE round = ParseSize(value);
        SetBorderRound(round.cx, round.cy);
    } else if (is(L"bkimage")) {
        SetBkImage(CWideString(value));
    } else if (is(L"foreimage")) {
        SetForeImage(CWideString(value));
    } else if (is(L"width")) {
        SetFixedWidth(std::wcstol(value, nullptr, 10));
    } else if (is(L"height")) {
        SetFixedHeight(std::wcstol(value, nullptr, 10));
    } else if (is(L"minwidth")) {
        SetMinWidth(std::wcstol(value, nullptr, 10));
    } else if (is(L"minheight")) {
        SetMinHeight(std::wcstol(value, nullptr, 10));
    } else if (is(L"maxwidth")) {
        SetMaxWidth(std::wcstol(value, nullptr, 10));
    } else if (is(L"maxheight")) {
        SetMaxHeight(std::wcstol(value, nullptr, 10));
    } else if (is(L"name")) {
        SetName(CWideString(value));
    } else if (is(L"text")) {
        SetText(CWideString(value));
    } else if (is(L"tooltip")) {
        SetToolTip(CWideString(value));
    } else if (is(L"userdata")) {
        SetUserData(CWideString(value));
    } else if (is(L"tag")) {
        SetTag(static_cast<UINT_PTR>(std::wcstol(value, nullptr, 10)));
    } else if (is(L"enabled")) {
        SetEnabled(ParseFlag(value));
    } else if (is(L"mouse")) {
        SetMouseEnabled(ParseFlag(value));
    } else if (is(L"keyboard")) {
        SetKeyboardEnabled(ParseFlag(value));
    } else if (is(L"visible")) {
        SetVisible(ParseFlag(value));
    } else if (is(L"float")) {
        // A list of fractions stores the percents and turns float on. Otherwise the value is read
        // as a plain flag.
        if (std::wcschr(value, L',') != nullptr) {
            SetFloatPercent(ParseFractions(value));
            SetFloat(true);
        } else {
            SetFloat(ParseFlag(value));
        }
    } else if (is(L"shortcut")) {
        // Only the first character is used.
        SetShortcut(value[0]);
    } else if (is(L"menu")) {
        SetContextMenuEnabled(ParseFlag(value));
    } else if (is(L"virtualwnd")) {
        SetVirtualWindow(value);
    } else {
        AddCustomAttribute(name, value);
    }
}

void CControlUI::SetAttributeList(const wchar_t* list) {
    // The list reads as name="value" pairs separated by one space, for example width="100"
    // height="30". Parsing stops silently at the first malformed pair, and pairs applied before it
    // stay applied. A value cannot contain a double quote.
    if (list == nullptr)
        return;
    const wchar_t* p = list;
    while (*p != L'\0') {
        const wchar_t* nameStart = p;
        while (*p != L'\0' && *p != L'=')
            p = ::CharNextW(p);
        if (*p != L'=')
            return;
        const CWideString name(nameStart, static_cast<int>(p - nameStart));
        ++p;
        if (*p != L'"')
            return;
        ++p;
        const wchar_t* valueStart = p;
        while (*p != L'\0' && *p != L'"')
            p = ::CharNextW(p);
        if (*p != L'"')
            return;
        const CWideString value(valueStart, static_cast<int>(p - valueStart));
        ++p;
        SetAttribute(name.GetData(), value.GetData());
        if (*p != L' ')
            return;
        ++p;
    }
}

void CControlUI::AddCustomAttribute(const wchar_t* name, const wchar_t* value) {
    // An empty name or value is ignored. A name already present keeps its first value. The stored
    // copy is owned by the map until ClearCustomAttributes deletes it.
    if (name == nullptr || name[0] == L'\0' || value == nullptr || value[0] == L'\0')
        return;
    if (m_customAttributes.Find(name, false) != nullptr)
        return;
    auto* copy = new (std::nothrow) CWideString(value);
    // An allocation failure stores nothing. A failed insert frees the copy again.
    if (copy != nullptr && !m_customAttributes.Insert(name, copy))
        delete copy;
}

const wchar_t* CControlUI::GetCustomAttribute(const wchar_t* name) const {
    if (name == nullptr)
        return nullptr;
    const auto* value = static_cast<const CWideString*>(m_customAttributes.Find(name, false));
    return value != nullptr ? value->GetData() : nullptr;
}

void CControlUI::ClearCustomAttributes() {
    // The walk ends at the first null key and deletes each string stored under a key, before the
    // map is resized.
    for (int i = 0; const wchar_t* key = m_customAttributes.GetKeyAt(i); ++i)
        delete static_cast<CWideString*>(m_customAttributes.Find(key, false));
    m_customAttributes.Resize(83);
}

// ---- appearance setters ---------------------------------------------------------------------------------------------

void CControlUI::SetBkColor(DWORD color) {
    // Each colour setter skips an unchanged value, so it asks for no repaint.
    if (color == m_bkColor)
        return;
    m_bkColor = color;
    Invalidate();
}

void CControlUI::SetBkColor2(DWORD color) {
    if (color == m_bkColor2)
        return;
    m_bkColor2 = color;
    Invalidate();
}

void CControlUI::SetBkColor3(DWORD color) {
    if (color == m_bkColor3)
        return;
    m_bkColor3 = color;
    Invalidate();
}

bool CControlUI::TrackHot(const ControlEvent& event, UINT& state) {
    // Entering marks the control hot only when the point is inside and the control is enabled.
    const bool inside = ::PtInRect(&m_rect, event.point) != FALSE;
    if (event.type == EventMouseEnter) {
        if (inside && IsEnabled() && (state & StateHot) == 0) {
            state |= StateHot;
            Invalidate();
        }
        return false;
    }
    if (event.type != EventMouseLeave)
        return false;
    // A leave reported while the point is still inside keeps the hot state and registers for a
    // later leave notice. This is the only case that returns true.
    if (inside) {
        if (m_manager != nullptr)
            m_manager->AddMouseLeaveListener(this);
        return true;
    }
    // A real leave clears the hot state and unregisters the control from the mouse-leave list.
    if (IsEnabled() && (state & StateHot) != 0) {
        state &= ~StateHot;
        Invalidate();
    }
    if (m_manager != nullptr)
        m_manager->RemoveMouseLeaveListener(this);
    return false;
}

void CControlUI::RefreshFocusAndDisabledBits(UINT& state) const {
    if (IsFocused())
        state |= StateFocused;
    else
        state &= ~StateFocused;
    if (!IsEnabled())
        state |= StateDisabled;
    else
        state &= ~StateDisabled;
}

void CControlUI::AssignImage(ImageDrawInfo& info, const CWideString& description) {
    // The repaint is requested only when TakeDescription returns true.
    if (info.TakeDescription(description))
        Invalidate();
}

void CControlUI::SetBkImage(const CWideString& description) {
    if (!m_bkImage.TakeDescription(description))
        return;
    // Loaded now, so that a float control can take the image's size before the first layout.
    DrawImage(nullptr, m_bkImage);
    // The image's size is used only when neither fixed dimension has been set.
    if (m_float && m_fixedWidth == 0 && m_fixedHeight == 0 && m_bkImage.image != nullptr) {
        SetFixedWidth(m_bkImage.image->width);
        SetFixedHeight(m_bkImage.image->height);
    }
    Invalidate();
}

void CControlUI::SetForeImage(const CWideString& description) {
    AssignImage(m_foreImage, description);
}

void CControlUI::SetBorderColor(DWORD color) {
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD color) {
    if (color == m_focusBorderColor)
        return;
    m_focusBorderColor = color;
    Invalidate();
}

void CControlUI::SetColorHsl(bool colorHsl) {
    if (colorHsl == m_colorHsl)
        return;
    m_colorHsl = colorHsl;
    Invalidate();
}

void CControlUI::SetBorderSizes(int left, int top, int right, int bottom) {
    m_borderSizes = RECT{left, top, right, bottom};
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    SetBorderSizes(size, size, size, size);
}

void CControlUI::SetBorderRound(int width, int height) {
    m_borderRound = SIZE{width, height};
    Invalidate();
}

void CControlUI::SetBorderStyle(int style) {
    m_borderStyle = style;
    Invalidate();
}

bool CControlUI::DrawImage(HDC dc, ImageDrawInfo& info) {
    return CRenderer::DrawImageDescription(dc, m_manager, m_rect, m_paintRect, info);
}

DWORD CControlUI::GetAdjustedColor(DWORD color) const {
    if (!m_colorHsl)
        return color;
    // These starting values are passed to GetHsl, which sets the values used for the adjustment.
    short hue = 180;
    short saturation = 100;
    short lightness = 100;
    CWindowManagerUI::GetHsl(hue, saturation, lightness);
    return CRenderer::AdjustColorHsl(color, hue, saturation, lightness);
}

// ---- painting -------------------------------------------------------------------------------------------------------

bool CControlUI::Paint(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    // Reaching the stop control returns false, which ends the whole paint pass. A control outside
    // the area, or one skipped by a paint listener, returns true so painting goes on.
    if (this == stopControl)
        return false;
    const PaintBracket bracket(dc);
    // m_paintRect becomes the part of the control being painted, and the painting steps use it.
    if (!::IntersectRect(&m_paintRect, &paintArea, &m_rect))
        return true;
    if (PaintListeners.HasDelegates() && !PaintListeners.Fire(this))
        return true;
    if (!PaintSelf(dc, paintArea, stopControl))
        return false;
    // The cover paints last, on top, with no stop control of its own.
    if (m_cover != nullptr)
        return m_cover->Paint(dc, paintArea, nullptr);
    return true;
}

bool CControlUI::PaintSelf(HDC dc, const RECT&, CControlUI*) {
    // All five steps run while roundClip is in scope.
    CClipRegion roundClip;
    if (m_borderRound.cx > 0 || m_borderRound.cy > 0)
        CClipRegion::ClipToRoundRect(dc, m_paintRect, m_rect, m_borderRound.cx, m_borderRound.cy, roundClip);
    PaintBackColor(dc);
    PaintBackImage(dc);
    PaintStateImage(dc);
    PaintText(dc);
    PaintBorder(dc);
    return true;
}

void CControlUI::FillBackground(HDC dc, DWORD color) {
    const DWORD adjusted = GetAdjustedColor(color);
    // An opaque colour needs only the part being painted; a translucent one blends over the whole control.
    CRenderer::DrawColor(dc, adjusted >= 0xFF000000 ? m_paintRect : m_rect, adjusted);
}

void CControlUI::PaintBackColor(HDC dc) {
    // A colour of 0 means no background. A second colour gives one gradient, and a third splits
    // the control at its middle into two gradients that share the second colour at the seam. For
    // example, top 0 and bottom 101 split at 50.
    if (m_bkColor == 0)
        return;
    if (m_bkColor2 == 0) {
        FillBackground(dc, m_bkColor);
        return;
    }
    if (m_bkColor3 == 0) {
        CRenderer::DrawGradient(dc, m_rect, GetAdjustedColor(m_bkColor), GetAdjustedColor(m_bkColor2), true, 16);
        return;
    }
    const LONG middle = (m_rect.top + m_rect.bottom) / 2;
    const RECT upper = {m_rect.left, m_rect.top, m_rect.right, middle};
    const RECT lower = {m_rect.left, middle, m_rect.right, m_rect.bottom};
    CRenderer::DrawGradient(dc, upper, GetAdjustedColor(m_bkColor), GetAdjustedColor(m_bkColor2), true, 8);
    CRenderer::DrawGradient(dc, lower, GetAdjustedColor(m_bkColor2), GetAdjustedColor(m_bkColor3), true, 8);
}

void CControlUI::PaintBackImage(HDC dc) {
    DrawImage(dc, m_bkImage);
}

void CControlUI::PaintStateImage(HDC dc) {
    DrawImage(dc, m_foreImage);
}

void CControlUI::PaintBorder(HDC dc) {
    const LONG left = m_borderSizes.left;
    const LONG top = m_borderSizes.top;
    const LONG right = m_borderSizes.right;
    const LONG bottom = m_borderSizes.bottom;
    // Nothing is drawn without a positive side or without a non-zero colour. The focus colour
    // applies only when the control is focused and that colour is set.
    if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0)
        return;
    if (m_borderColor == 0 && m_focusBorderColor == 0)
        return;
    const DWORD color = GetAdjustedColor(IsFocused() && m_focusBorderColor != 0 ? m_focusBorderColor : m_borderColor);
    // A round border uses the left size alone.
    if (m_borderRound.cx > 0 || m_borderRound.cy > 0) {
        CRenderer::DrawRoundRect(dc, m_rect, left, m_borderRound.cx, m_borderRound.cy, color, m_borderStyle);
        return;
    }
    if (top == left && right == left && bottom == left) {
        CRenderer::DrawRect(dc, m_rect, left, color, m_borderStyle);
        return;
    }
    // Each line is centred within its own width. The top and bottom lines run between the left and
    // right borders, so no corner is drawn twice.
    if (left > 0) {
        const LONG x = m_rect.left + left / 2;
        CRenderer::DrawLine(dc, RECT{x, m_rect.top, x, m_rect.bottom}, left, color, m_borderStyle);
    }
    if (top > 0) {
        const LONG y = m_rect.top + top / 2;
        CRenderer::DrawLine(dc, RECT{m_rect.left + left, y, m_rect.right - right, y}, top, color, m_borderStyle);
    }
    if (right > 0) {
        // An odd width leans one pixel further in, so the line stays inside the rectangle.
        const LONG x = m_rect.right - right / 2 - (right % 2);
        CRenderer::DrawLine(dc, RECT{x, m_rect.top, x, m_rect.bottom}, right, color, m_borderStyle);
    }
    if (bottom > 0) {
        const LONG y = m_rect.bottom - bottom / 2 - (bottom % 2);
        CRenderer::DrawLine(dc, RECT{m_rect.left + left, y, m_rect.right - right, y}, bottom, color, m_borderStyle);
    }
}

bool CControlUI::PostPaint(HDC, const RECT&) {
    // The result is whatever the post-paint listeners return.
    return PostPaintListeners.Fire(this);
}

} // namespace SkinUI
