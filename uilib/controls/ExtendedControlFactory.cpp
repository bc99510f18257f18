// The extended controls' rows of the control factory. Each control adds its tag here as it joins the library.
#include "uilib/core/ExtendedControls.h"

namespace SkinUI {

CControlUI* CreateExtendedControl(const wchar_t*) {
    return nullptr;
}

CControlUI* CreateTreeNode() {
    return nullptr;
}

IContainerUI* GetTreeNodeRow(CControlUI*) {
    return nullptr;
}

} // namespace SkinUI
