/*
 * Keeps the owner and index fields of list rows, and the owner's selection, in step as rows are
 * added, removed or moved.
 */
#include "uilib/controls/ListOwnerRows.h"

#include "uilib/controls/UIListInterfaces.h"
#include "uilib/core/UIContainer.h"

#include <algorithm>

namespace SkinUI {

void AdoptRow(CControlUI* control, CControlUI* owner, int index) {
    if (auto* row = static_cast<IListItemUI*>(control->AsInterface(L"IListItem"))) {
        row->SetOwner(owner);
        row->SetIndex(index);
    }
}

void RenumberRows(const IContainerUI& rows, int first, int last) {
    // With 5 rows, first -2 and last 10 renumber rows 0 to 4.
    last = (std::min)(last, rows.GetCount() - 1);
    for (int i = (std::max)(first, 0); i <= last; ++i) {
        CControlUI* control = rows.GetItemAt(i);
        if (auto* row = control != nullptr ? static_cast<IListItemUI*>(control->AsInterface(L"IListItem")) : nullptr)
            row->SetIndex(i);
    }
}

void FollowRemovedRow(CContainerUI& rows, IListOwnerUI& owner, int& selection, int index) {
    if (index == selection) {
        selection = -1;
        owner.SelectItem(rows.FindSelectable(index, false), false, true);
    } else if (index < selection) {
        --selection;
    }
}

} // namespace SkinUI
