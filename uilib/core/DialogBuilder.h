#pragma once
// The dialog builder: turns a layout (a program resource, a layout text or a skin file) into a tree of controls
// for one window manager. It registers the layout's images, fonts, default attribute lists and multi-language
// strings and the "Window" element's attributes with the manager, then makes one control per element through the
// control factory, asking the window's callback for tags the factory does not know.

#include "uilib/core/ResourceRef.h"
#include "uilib/core/UIInterfaces.h"
#include "uilib/core/WideString.h"
#include "uilib/core/XmlDocument.h"

namespace SkinUI {

class CControlUI;
class CWindowManagerUI;
class IContainerUI;

class CDialogBuilder {
public:
    // How deep included layouts and child layouts may nest; a layout that takes in itself stops there.
    static constexpr int kMaxNesting = 16;

    CDialogBuilder() = default;
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // Loads the layout and builds it: a number names a resource of resourceType in the resource module, a text
    // starting with "<" is the layout itself, any other text names a skin file. NULL when nothing loads or
    // nothing is built. Without a manager no resources, window attributes or default attributes are applied;
    // without a parent the first control built is returned and belongs to the caller.
    CControlUI* Build(ResourceRef layout, ResourceRef resourceType, IDialogBuilderCallback* callback,
                      CWindowManagerUI* manager, CControlUI* parent);
    // Builds the document loaded before once more.
    CControlUI* BuildLoaded(IDialogBuilderCallback* callback, CWindowManagerUI* manager, CControlUI* parent);
    // Makes the controls of element's children under parent; the first control kept, or NULL.
    CControlUI* BuildControls(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager);

    // The parsed layout, with the parser's message after a failure.
    const CXmlDocument& GetDocument() const { return m_document; }

private:
    void RegisterResources(CXmlNode& root, CWindowManagerUI* manager);
    void BuildInclude(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager);
    // False when the building of this level must stop.
    bool BuildTreeNode(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager);
    CControlUI* CreateControl(const wchar_t* tag);
    // Gives a control (or a tree node) the manager, the defaults of its tag and the element's attributes.
    static void Configure(CControlUI* control, CXmlNode& element, CWindowManagerUI* manager);

    CXmlDocument m_document;
    IDialogBuilderCallback* m_callback = nullptr;
    // The type of the resource the layout came from; its "Include" sources then name resources of that type.
    bool m_fromResource = false;
    WORD m_resourceTypeNumber = 0;
    CWideString m_resourceTypeName;
    int m_includeDepth = 0;
};

} // namespace SkinUI
