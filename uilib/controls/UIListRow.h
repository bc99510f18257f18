#pragma once
// What every list row shares, whether it is a plain control (text rows) or a container (container rows): its
// owner, index, draw index and selected and hot state, selection through the owner, activation, the repaint
// request clipped to what can show, the state background drawn from the owner's style, and the press, activation
// and hot handling of mouse and keys. Defined once for both bases.

#include "uilib/controls/UIListInterfaces.h"
#include "uilib/core/UIContainer.h"

namespace SkinUI {

template <class Base> class CListRowUI : public Base, public IListItemUI {
public:
    // "IListItem" answers the row interface.
    void* AsInterface(const wchar_t* name) override;
    // Rows are no tab stops and want no set-cursor event.
    UINT GetInputFlags() override { return 4; }
    // Sends "itemactivate".
    bool Activate() override;
    // A selected row that is hidden leaves its owner without selection.
    void SetVisible(bool visible = true) override;
    // A disabled row loses its hot look.
    void SetEnabled(bool enabled = true) override;
    // "selected" selects the row through its owner.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    int GetIndex() const override { return m_index; }
    void SetIndex(int index) override { m_index = index; }
    int GetDrawIndex() const override { return m_drawIndex; }
    void SetDrawIndex(int index) override { m_drawIndex = index; }
    IListOwnerUI* GetOwner() override { return m_owner; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return m_selected; }
    // Selecting tells the owner; deselecting does not. A disabled row refuses.
    bool Select(bool select = true, bool notify = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool) override { return false; }

    // The state background of the owner's style: colour, then the first state image that can be drawn.
    void DrawItemBk(HDC dc, const RECT& item);
    // Repaints the part of the row that its parent's view and every ancestor let show.
    void InvalidateRow();

protected:
    // Hands the event to the owner, or to the base class without one.
    void PassToOwner(ControlEvent& event);
    // Double click and Return activate; true when the event was consumed.
    bool HandleActivation(ControlEvent& event);
    // A press selects the row after "itemclick"; moves and releases are consumed. True when consumed.
    bool HandlePress(ControlEvent& event);
    // Mouse enter and leave set and clear the hot bit; true when a leave inside the row ends the event.
    bool TrackHot(ControlEvent& event);
    // The owner's line between column and the next one, from the row's top to its bottom.
    void DrawColumnLine(HDC dc, const ListItemStyle& style, int column);
    ListItemStyle* Style() { return m_owner != nullptr ? m_owner->GetItemStyle() : nullptr; }

    int m_index = -1;
    int m_drawIndex = 0;
    bool m_selected = false;
    // Only the hot bit is used.
    UINT m_buttonState = 0;
    // Not owned.
    IListOwnerUI* m_owner = nullptr;
};

extern template class CListRowUI<CControlUI>;
extern template class CListRowUI<CContainerUI>;

} // namespace SkinUI
