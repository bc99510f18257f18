#pragma once
// The bookkeeping that every owner of list rows (the list, the combo box) keeps alike as rows come, go and move.

namespace SkinUI {

class CContainerUI;
class CControlUI;
class IContainerUI;
class IListOwnerUI;

// Makes control, when it is a list row, owner's row at index.
void AdoptRow(CControlUI* control, CControlUI* owner, int index);
// Gives the rows from first to last (cut to the rows there are) their own index again.
void RenumberRows(const IContainerUI& rows, int first, int last);
// The selection after the row at index was removed: the next selectable row when the removed one was selected (an
// index naming its successor would be wrong), else the same row at its new index.
void FollowRemovedRow(CContainerUI& rows, IListOwnerUI& owner, int& selection, int index);

} // namespace SkinUI
