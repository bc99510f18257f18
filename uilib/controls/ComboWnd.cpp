/*
 * Runs the combo's drop-down popup. Open records the owner and the selection to restore, then
 * creates the window, and WM_CREATE builds a body in the popup's own manager and moves the combo's
 * rows into it. While the popup is open, ProcessMessage hands keys and the wheel to the combo and
 * scrolls the body to follow its selection, and it forwards row notifications to the combo's
 * manager. Enter, Escape, a click outside the scroll bars and a loss of focus lead to WM_CLOSE,
 * which hands the rows back through ReturnRows; a second call to ReturnRows does nothing. The
 * object is deleted in OnWindowDestroyed, or by Detach when there is no window to destroy.
 */
#include "uilib/controls/ComboWnd.h"

#include "foundation/Log.h"
#include "uilib/controls/UICombo.h"
#include "uilib/controls/UIListBody.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

// Makes a manager forget one control of a subtree that leaves it.
CControlUI* CALLBACK ForgetInManager(CControlUI* control, void* data) {
    // FindControl in ReleaseRow calls this for each control of a row's subtree; data is the
    // drop-down's own manager.
    auto* manager = static_cast<CWindowManagerUI*>(data);
    manager->ForgetControl(control);
    (void)manager->RemoveMouseLeaveListener(control);
    return nullptr;
}

POINT PointFromLParam(LPARAM lParam) {
    // The casts to short keep negative coordinates, which arrive as large words: x = -5 arrives as
    // 65531 and becomes -5 again.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

bool CComboBodyUI::PaintChildren(HDC dc, const RECT& paintArea, CControlUI* stopControl) {
    // The grid lines are drawn before the children, so the rows paint over them.
    NumberRowsAndDrawLines(*this, dc, paintArea, stopControl, m_owner->GetItemStyle());
    return CVerticalLayoutUI::PaintChildren(dc, paintArea, stopControl);
}

// ---- opening --------------------------------------------------------------------------------------------------------

bool CComboWnd::Open(CComboUI* owner) {
    // The state is reset on every Open; m_oldSelection is what Escape restores.
    m_owner = owner;
    m_body = nullptr;
    m_oldSelection = owner->GetSelectedIndex();
    m_scrollBarPressed = false;
    CWindowManagerUI* manager = owner->GetWindowManager();
    if (manager == nullptr || manager->GetWindowHandle() == nullptr)
        return false;
    // Create sends WM_CREATE, and ProcessMessage passes it to OnCreate only while m_owner is set,
    // so m_owner must be assigned first.
    if (Create(manager->GetWindowHandle(), nullptr, WS_POPUP, WS_EX_TOOLWINDOW, CalculatePosition()) == nullptr) {
        VLOG(L"the combo drop-down could not be created: %lu", ::GetLastError());
        return false;
    }
    // Activates the drop-down, so that it holds the keyboard focus while open.
    ::ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

// The rectangle starts in the combo window's client coordinates and is mapped to the screen.
// Example: drop.cy = 200 and five visible rows of 24 give total = 120, so the drop-down is 120
// high; twenty such rows give 480, which is cut to 200, and the body scrolls.
RECT CComboWnd::CalculatePosition() const {
    const SIZE drop = m_owner->GetDropBoxSize();
    const RECT owner = m_owner->GetRect();
    RECT rect = owner;
    rect.top = owner.bottom;
    rect.bottom = rect.top + drop.cy;
    if (drop.cx > 0)
        rect.right = rect.left + drop.cx;
    const SIZE available = {rect.right - rect.left, rect.bottom - rect.top};
    int total = 0;
    // Each visible row is measured against the drop-down's width and full height; hidden rows take
    // no space.
    for (int i = 0; i < m_owner->GetCount(); ++i) {
        CControlUI* row = m_owner->GetItemAt(i);
        if (row->IsVisible())
            total += row->MeasureSize(available).cy;
    }
    // The parentheses keep a min macro from windows.h from replacing std::min.
    const int height = (std::min)(total, static_cast<int>(drop.cy));
    rect.bottom = rect.top + height;
    const HWND window = m_owner->GetWindowManager()->GetWindowHandle();
    ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);

    // The monitor that shows the combo bounds the drop-down.
    RECT field = owner;
    ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&field), 2);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    // Without monitor information the position below the combo is used unchecked.
    if (!::GetMonitorInfoW(::MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &monitor))
        return rect;
    // The position above the combo is not checked against the top of the work area.
    if (rect.bottom > monitor.rcWork.bottom) {
        // No room below: the same height above the field.
        rect.left = owner.left;
        rect.right = drop.cx > 0 ? owner.left + drop.cx : owner.right;
        // The rectangle is rebuilt from the owner in client coordinates, because rect is already
        // in screen coordinates, and it is then mapped again.
        rect.top = owner.top - height;
        rect.bottom = owner.top;
        ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

// This runs inside Create. The body gets the drop-down's manager first, then the combo's settings,
// then the rows. Only after it becomes the root does it get its scroll-bar attributes and the
// default lists for those bars.
void CComboWnd::OnCreate() {
    CWindowManagerUI* comboManager = m_owner->GetWindowManager();
    // Fonts, images and defaults that the drop-down adds serve every window.
    m_manager.SetForceSharedResources(true);
    m_manager.Init(m_hWnd);
    m_body = new CComboBodyUI(m_owner);
    m_body->SetWindowManager(&m_manager, nullptr, true);
    if (const wchar_t* defaults = comboManager->GetDefaultAttributes(L"VerticalLayout"))
        m_body->SetAttributeList(defaults);
    const RECT border = m_owner->GetDropBorderSizes();
    m_body->SetBkColor(m_owner->GetItemStyle()->bkColor);
    m_body->SetBorderColor(m_owner->GetDropBorderColor());
    m_body->SetBorderSizes(border.left, border.top, border.right, border.bottom);
    m_body->SetInset(border);
    // The rows belong to the combo.
    m_body->SetAutoDestroy(false);
    m_body->EnableScrollBar(true, false);
    m_body->SetAttributeList(m_owner->GetDropBoxAttributeList().GetData());
    // These are the combo's own row objects; ReturnRows takes them out of the body again.
    for (int i = 0; i < m_owner->GetCount(); ++i)
        (void)m_body->Add(m_owner->GetItemAt(i));
    (void)m_manager.AttachRoot(m_body);
    (void)m_manager.AddNotifyListener(this);
    // Also when empty: the body keeps a vertical bar only when the combo asked for one.
    m_body->SetAttribute(L"vscrollbar", m_owner->GetDropVScrollBar().GetData());
    m_body->SetAttribute(L"hscrollbar", m_owner->GetDropHScrollBar().GetData());
    m_body->SetAttribute(L"vscrollbarstyle", m_owner->GetDropVScrollBarStyle().GetData());
    m_body->SetAttribute(L"hscrollbarstyle", m_owner->GetDropHScrollBarStyle().GetData());
    const struct {
        CScrollBarUI* bar;
        const wchar_t* type;
    } bars[] = {{m_body->GetVerticalScrollBar(), L"VScrollBar"}, {m_body->GetHorizontalScrollBar(), L"HScrollBar"}};
    for (const auto& entry : bars) {
        // A bar can be null, for instance when the attributes above asked for none, and it is then
        // skipped.
        const wchar_t* defaults = entry.bar != nullptr ? comboManager->GetDefaultAttributes(entry.type) : nullptr;
        if (defaults != nullptr)
            entry.bar->SetAttributeList(defaults);
    }
}

// ---- closing --------------------------------------------------------------------------------------------------------

void CComboWnd::ReturnRows() {
    // After RemoveAll the body is empty, so a second call, from WM_CLOSE and then from
    // OnWindowDestroyed, returns here.
    if (m_owner == nullptr || m_body == nullptr || m_body->GetCount() == 0)
        return;
    m_body->RemoveAll();
    // As a container the combo hands its manager on to every row, with itself as their parent.
    m_owner->SetWindowManager(m_owner->GetWindowManager(), m_owner->GetParent(), false);
    // Setting the rect again makes the combo lay out its rows in its own window.
    const RECT place = m_owner->IsFloat() ? m_owner->GetRectInParent() : m_owner->GetRect();
    m_owner->SetRect(place, false);
}

void CComboWnd::ReleaseRow(CControlUI* row) {
    // A row that is not in the body needs nothing more.
    if (m_body == nullptr || !m_body->Remove(row, true))
        return;
    // The row may die now: neither manager may keep it.
    row->FindControl(&ForgetInManager, &m_manager, 0);
    // The row now belongs to the combo's manager, with the combo as its parent.
    row->SetWindowManager(m_owner->GetWindowManager(), m_owner, false);
}

void CComboWnd::Detach() {
    // ReturnRows needs the owner, so it runs before m_owner is cleared. With m_owner cleared,
    // OnWindowDestroyed does not call back into the combo, and ProcessMessage skips all of its
    // combo handling.
    ReturnRows();
    m_owner = nullptr;
    // The window's destruction deletes this object.
    if (m_hWnd == nullptr || !::DestroyWindow(m_hWnd))
        delete this;
}

void CComboWnd::OnWindowDestroyed(HWND) {
    // A non-null owner means Detach never ran.
    if (m_owner != nullptr) {
        // Destroyed with the combo's window, no WM_CLOSE came: the rows must not stay with a manager that dies now.
        ReturnRows();
        m_owner->OnDropDownDestroyed();
    }
    delete this;
}

// ---- messages -------------------------------------------------------------------------------------------------------

bool CComboWnd::IsScrollBar(const CControlUI* control) {
    return control != nullptr && std::wcscmp(control->GetTypeName(), L"ScrollBar") == 0;
}

CControlUI* CComboWnd::ControlAt(LPARAM lParam) const {
    return m_manager.FindControlAt(PointFromLParam(lParam));
}

bool CComboWnd::FocusLeftDropDown() const {
    // The walk starts at the focused window's parent. Focus on the drop-down itself, or no focus
    // at all, therefore counts as having left.
    const HWND focus = ::GetFocus();
    for (HWND window = focus != nullptr ? ::GetParent(focus) : nullptr; window != nullptr;
         window = ::GetParent(window)) {
        if (window == m_hWnd)
            return false;
    }
    return true;
}

void CComboWnd::EnsureVisible(int index) {
    // With no selection nothing scrolls. If Escape restores a selection of -1, the selected index
    // is -1 and this returns.
    if (m_owner == nullptr || m_body == nullptr || m_owner->GetSelectedIndex() < 0)
        return;
    if (CControlUI* row = m_body->GetItemAt(index))
        ScrollBy(0, ScrollToShow(*m_body, row->GetRect()));
}

void CComboWnd::ScrollBy(int dx, int dy, bool notify) {
    if (m_body != nullptr)
        ScrollBodyBy(*m_body, dx, dy, notify);
}

void CComboWnd::OnNotify(ControlNotification& notification) {
    if (m_owner == nullptr || m_owner->GetWindowManager() == nullptr)
        return;
    const CWideString& type = notification.type;
    // Only these four types reach the combo's manager, with the row still as sender; every other
    // notification stays in the drop-down.
    if (type == L"itemclick" || type == L"itemactivate" || type == L"link" || type == L"click")
        m_owner->GetWindowManager()->SendNotification(notification.sender, type.GetData(), notification.wParam,
                                                      notification.lParam, true, true);
}

// Once the drop-down is detached, every message goes straight to the manager and then to the
// default handling.
LRESULT CComboWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_owner != nullptr) {
        switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_KILLFOCUS:
            // wParam is the window that gains the focus. The close is posted rather than done at
            // once, so this handler returns first.
            if (reinterpret_cast<HWND>(wParam) != m_hWnd && FocusLeftDropDown()) {
                PostMessage(WM_CLOSE);
                return 0;
            }
            break;
        case WM_CLOSE:
            // WM_CLOSE falls through to the default handling, which destroys the window.
            // OnWindowDestroyed then finds the body empty and tells the combo.
            ReturnRows();
            m_owner->SetFocus();
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Enter keeps the current selection and closes through the focus handling above.
                PostMessage(WM_KILLFOCUS);
            } else if (wParam == VK_ESCAPE) {
                m_owner->SelectItem(m_oldSelection, true, true);
                EnsureVisible(m_oldSelection);
                PostMessage(WM_KILLFOCUS);
            } else {
                // Navigation is the combo's: the drop-down only follows the selection.
                ControlEvent event;
                event.type = EventKeyDown;
                // keyChar carries the virtual-key code, not a character.
                event.keyChar = static_cast<WORD>(wParam);
                m_owner->OnEvent(event);
                EnsureVisible(m_owner->GetSelectedIndex());
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A press on a scroll bar is remembered, so that the matching button-up does not close
            // the drop-down.
            if (IsScrollBar(ControlAt(lParam)))
                m_scrollBarPressed = true;
            break;
        case WM_LBUTTONUP:
            if (m_scrollBarPressed) {
                m_scrollBarPressed = false;
            } else {
                CControlUI* control = ControlAt(lParam);
                // A button-up on no control at all keeps the drop-down open.
                if (control != nullptr && !IsScrollBar(control))
                    PostMessage(WM_KILLFOCUS);
            }
            break;
        case WM_MOUSEWHEEL: {
            ControlEvent event;
            event.type = EventScrollWheel;
            // A negative wheel delta, toward the user, becomes 1; for example -120 gives 1 and
            // +120 gives 0.
            event.wParam = static_cast<short>(HIWORD(wParam)) < 0 ? 1 : 0;
            event.lParam = lParam;
            event.timestamp = ::GetTickCount();
            m_owner->OnEvent(event);
            EnsureVisible(m_owner->GetSelectedIndex());
            return 0;
        }
        default:
            break;
        }
    }
    LRESULT result = 0;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

} // namespace SkinUI
