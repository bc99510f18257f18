/*
 * Maps a layout tag to a new control. When the program has set a tag lookup, that lookup alone
 * answers; otherwise the core table is searched first and the extended controls after it. Controls
 * are made with nothrow new, so a failed allocation also gives NULL, just as an unknown tag does.
 */
#include "uilib/core/ControlFactory.h"

#include "uilib/core/ExtendedControls.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UIChildLayout.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIOption.h"
#include "uilib/core/UIScrollBar.h"
#include "uilib/core/UITabLayout.h"
#include "uilib/core/UITileLayout.h"

namespace SkinUI {

namespace {

// The library's own classes, one row per tag. The extended controls' rows live with those controls.
const FactoryRow kCoreControls[] = {
    {L"Label", &MakeControl<CLabelUI>},
    {L"Button", &MakeControl<CButtonUI>},
    {L"Option", &MakeControl<COptionUI>},
    {L"Control", &MakeControl<CControlUI>},
    // A check box is an option under another type name.
    {L"CheckBox", &MakeControl<CCheckBoxUI>},
    {L"Container", &MakeControl<CContainerUI>},
    {L"ChildLayout", &MakeControl<CChildLayoutUI>},
    {L"HBox", &MakeControl<CHorizontalLayoutUI>},
    {L"HorizontalLayout", &MakeControl<CHorizontalLayoutUI>},
    {L"VBox", &MakeControl<CVerticalLayoutUI>},
    {L"VerticalLayout", &MakeControl<CVerticalLayoutUI>},
    {L"TabLayout", &MakeControl<CTabLayoutUI>},
    {L"TileLayout", &MakeControl<CTileLayoutUI>},
    {L"ScrollBar", &MakeControl<CScrollBarUI>},
};

// Set by SetControlTagLookup; while it is NULL, CreateControlByTag goes straight to the library's
// tables.
ControlFactoryProc g_tagLookup = nullptr;

} // namespace

// Example: with no lookup set, "hbox" matches the HBox row without regard to case and yields a
// CHorizontalLayoutUI.
CControlUI* CreateControlByTag(const wchar_t* tag) {
    return g_tagLookup != nullptr ? g_tagLookup(tag) : CreateLibraryControl(tag);
}

void SetControlTagLookup(ControlFactoryProc lookup) {
    g_tagLookup = lookup;
}

CControlUI* CreateLibraryControl(const wchar_t* tag) {
    // The core table wins, so a tag found here never reaches the extended controls.
    if (CControlUI* control = CreateFromTable(kCoreControls, tag))
        return control;
    // The null check keeps a NULL tag away from CreateExtendedControl; CreateFromTable has already
    // returned NULL for it.
    return tag != nullptr ? CreateExtendedControl(tag) : nullptr;
}

} // namespace SkinUI
