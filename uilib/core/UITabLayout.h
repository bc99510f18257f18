#pragma once
// The tab layout: a container whose children are pages of which one at a time is shown over the content area.
// The selection follows its page while pages are added and removed, and each switch is reported as "tabselect".

#include "uilib/core/UIContainer.h"

namespace SkinUI {

class CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetTypeName() const override { return L"TabLayout"; }
    void* AsInterface(const wchar_t* name) override;
    // Lays out the selected page over the rectangle less the inset (and the float pages); the others keep theirs.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    // "selectedid" selects a page; the pair is then kept among the custom attributes as well.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    // The first visible page added while nothing is selected becomes the selection; every other page is hidden.
    // Add reaches this through the container's Add.
    bool AddAt(CControlUI* control, int index) override;
    // Removing the selected page selects page 0 (silently); removing a page before it keeps the same page selected.
    // RemoveAt reaches this through the container's RemoveAt.
    bool Remove(CControlUI* control, bool keep = false) override;
    void RemoveAll() override;
    // The selection stays on the page it names while pages move.
    bool MoveItems(CControlUI* first, int count, int newIndex) override;

    // Shows only the page at index and gives it the focus; sends "tabselect" (wParam new index, lParam old index)
    // when notify is set. False for an index out of range; true without a notification for the current page.
    bool SelectItem(int index, bool notify = true);

private:
    int m_selected = -1;
};

} // namespace SkinUI
