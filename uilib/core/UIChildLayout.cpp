#include "uilib/core/UIChildLayout.h"

#include "uilib/core/DialogBuilder.h"

#include <cwchar>

namespace SkinUI {

void* CChildLayoutUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ChildLayout") == 0)
        return this;
    return CContainerUI::AsInterface(name);
}

void CChildLayoutUI::Init() {
    // Child layouts build when they are attached, inside the attachment of the one that holds them; the count
    // stops a layout that takes in itself. Layouts are built on the UI thread only.
    static int nesting = 0;
    if (m_source.IsEmpty() || nesting >= CDialogBuilder::kMaxNesting)
        return;
    ++nesting;
    CDialogBuilder builder;
    CControlUI* root = builder.Build(m_source.GetData(), nullptr, nullptr, m_manager, nullptr);
    if (root != nullptr)
        (void)Add(root);
    else
        RemoveAll();
    --nesting;
}

void CChildLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (std::wcscmp(name, L"xmlfile") == 0)
        SetChildLayoutXML(value);
    else
        CContainerUI::SetAttribute(name, value);
}

} // namespace SkinUI
