#include "uilib/core/ControlFactory.h"

#include "uilib/core/ExtendedControls.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UIChildLayout.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIOption.h"

#include <cwchar>
#include <new>

namespace SkinUI {

namespace {

template <class Control> CControlUI* Make() {
    return new (std::nothrow) Control;
}

struct FactoryRow {
    const wchar_t* tag;
    CControlUI* (*create)();
};

// The library's own classes, one row per tag. The extended controls' rows live with those controls.
const FactoryRow kCoreControls[] = {
    {L"Label", &Make<CLabelUI>},
    {L"Button", &Make<CButtonUI>},
    {L"Option", &Make<COptionUI>},
    {L"Control", &Make<CControlUI>},
    // A check box is an option under another type name.
    {L"CheckBox", &Make<CCheckBoxUI>},
    {L"Container", &Make<CContainerUI>},
    {L"ChildLayout", &Make<CChildLayoutUI>},
};

} // namespace

CControlUI* CreateControlByTag(const wchar_t* tag) {
    if (tag == nullptr)
        return nullptr;
    for (const FactoryRow& row : kCoreControls) {
        if (_wcsicmp(row.tag, tag) == 0)
            return row.create();
    }
    return CreateExtendedControl(tag);
}

} // namespace SkinUI
