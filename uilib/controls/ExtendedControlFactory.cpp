// The extended controls' rows of the control factory. Each control adds its tag here as it joins the library.
#include "uilib/core/ExtendedControls.h"

#include "uilib/core/ControlFactory.h"

#include "uilib/controls/RichEdit.h"
#include "uilib/controls/UIActiveX.h"
#include "uilib/controls/UIApngAnim.h"
#include "uilib/controls/UIChrysanthemumLoading.h"
#include "uilib/controls/UICombo.h"
#include "uilib/controls/UIDateTime.h"
#include "uilib/controls/UIEdit.h"
#include "uilib/controls/UIGifAnim.h"
#include "uilib/controls/UIGifButton.h"
#include "uilib/controls/UIList.h"
#include "uilib/controls/UIListContainerElement.h"
#include "uilib/controls/UIListElement.h"
#include "uilib/controls/UIListHeader.h"
#include "uilib/controls/UIProgress.h"
#include "uilib/controls/UIRotateImage.h"
#include "uilib/controls/UISlider.h"
#include "uilib/controls/UIText.h"
#include "uilib/controls/UIWebBrowser.h"
#include "uilib/controls/UITreeView.h"
#include "uilib/core/UILinearLayout.h"

namespace SkinUI {

namespace {

// Tags compare without regard to case, as the core's rows do.
const FactoryRow kExtendedControls[] = {
    {L"Edit", &MakeControl<CEditUI>},
    {L"Text", &MakeControl<CTextUI>},
    {L"Tree", &MakeControl<CTreeViewUI>},
    {L"Combo", &MakeControl<CComboUI>},
    {L"Slider", &MakeControl<CSliderUI>},
    {L"GifAnim", &MakeControl<CGifAnimUI>},
    {L"Progress", &MakeControl<CProgressUI>},
    {L"TreeView", &MakeControl<CTreeViewUI>},
    {L"RichEdit", &MakeControl<CRichEditUI>},
    {L"DateTime", &MakeControl<CDateTimeUI>},
    {L"ApngAnim", &MakeControl<CApngAnimUI>},
    {L"ComboBox", &MakeControl<CComboUI>},
    {L"GifButton", &MakeControl<CGifButtonUI>},
    {L"ApngButton", &MakeControl<CApngButtonUI>},
    {L"RotateImage", &MakeControl<CRotateImageUI>},
    {L"ActiveX", &MakeControl<CActiveXUI>},
    {L"WebBrowser", &MakeControl<CWebBrowserUI>},
    {L"ChrysanthemumLoading", &MakeControl<CChrysanthemumLoadingUI>},
    {L"List", &MakeControl<CListUI>},
    {L"ListHeader", &MakeControl<CListHeaderUI>},
    {L"ListHeaderItem", &MakeControl<CListHeaderItemUI>},
    {L"ListTextElement", &MakeControl<CListTextElementUI>},
    {L"ListHBoxElement", &MakeControl<CListHBoxElementUI>},
    {L"ListLabelElement", &MakeControl<CListLabelElementUI>},
    {L"ListContainerElement", &MakeControl<CListContainerElementUI>},
};

} // namespace

// Looks tag up in the table above and leaves the match rule and the result for an unknown tag to
// CreateFromTable; several tags share a class, so "Tree" and "TreeView" both give a CTreeViewUI,
// and "Combo" and "ComboBox" both give a CComboUI.
CControlUI* CreateExtendedControl(const wchar_t* tag) {
    return CreateFromTable(kExtendedControls, tag);
}

CControlUI* CreateTreeNode() {
    // The nothrow form gives null instead of throwing when the allocation fails; the node is built
    // with nullptr as its constructor argument.
    return new (std::nothrow) CTreeNodeUI(nullptr);
}

// The row layout of node when AsTreeNode yields a tree node for it, else null, so callers may pass
// any control and must check the result.
IContainerUI* GetTreeNodeRow(CControlUI* node) {
    CTreeNodeUI* treeNode = AsTreeNode(node);
    return treeNode != nullptr ? treeNode->GetRowLayout() : nullptr;
}

} // namespace SkinUI
