/*
 * Loads a layout into an XML document and walks it in two steps. First the root's direct Image,
 * Font, Default and MultiLanguage children are registered with the manager, and a root Window
 * element's attributes go to its window. Then every other child element becomes a control, made by
 * the built-in tags, the registered factory functions or the callback, in that order. A control's
 * own children are built under it before it is placed in its parent, and it is configured after
 * placement. Include elements build another layout through a nested builder that shares the
 * callback and the resource type.
 */
#include "uilib/core/DialogBuilder.h"

#include "uilib/core/ControlFactory.h"
#include "uilib/core/ExtendedControls.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/WindowManager.h"

#include <cwchar>

namespace SkinUI {

namespace {

bool IsNamed(const wchar_t* name, const wchar_t* expected) {
    return name != nullptr && _wcsicmp(name, expected) == 0;
}

// Flags of resource elements are true for "true" in any letter case.
bool IsTrue(const wchar_t* value) {
    return IsNamed(value, L"true");
}

bool IsGiven(const wchar_t* value) {
    return value != nullptr && value[0] != L'\0';
}

// The elements that register resources with the manager; they never become controls.
bool IsResourceElement(const wchar_t* tag) {
    return IsNamed(tag, L"Image") || IsNamed(tag, L"Font") || IsNamed(tag, L"Default") ||
           IsNamed(tag, L"MultiLanguage");
}

// The value of the last attribute whose name matches in any letter case, or NULL: resource elements take their
// attribute names without regard to case.
const wchar_t* ValueOf(CXmlNode& node, const wchar_t* name) {
    const wchar_t* value = nullptr;
    const int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (IsNamed(node.GetAttributeName(i), name))
            value = node.GetAttributeValue(i);
    }
    return value;
}

int DecimalOr(const wchar_t* text, int fallback) {
    // _wtoi gives 0 for text that is not a number, so only a missing attribute yields fallback;
    // for example id="abc" registers font 0, not -1.
    return text != nullptr ? _wtoi(text) : fallback;
}

void RegisterImage(CXmlNode& node, CWindowManagerUI* manager) {
    const wchar_t* name = ValueOf(node, L"name");
    if (!IsGiven(name))
        return;
    // Without a mask attribute 0 is passed as the mask colour.
    const wchar_t* mask = ValueOf(node, L"mask");
    (void)manager->AddImage(name, ValueOf(node, L"restype"), mask != nullptr ? ParseColor(mask) : 0, false,
                            IsTrue(ValueOf(node, L"shared")));
}

void RegisterFont(CXmlNode& node, CWindowManagerUI* manager) {
    const int id = DecimalOr(ValueOf(node, L"id"), -1);
    const wchar_t* face = ValueOf(node, L"name");
    if (id < 0 || !IsGiven(face))
        return;
    // A missing size gives 12; a missing id gives -1, which the check above has already rejected.
    const int size = DecimalOr(ValueOf(node, L"size"), 12);
    const bool bold = IsTrue(ValueOf(node, L"bold"));
    const bool underline = IsTrue(ValueOf(node, L"underline"));
    const bool italic = IsTrue(ValueOf(node, L"italic"));
    const bool strikeout = IsTrue(ValueOf(node, L"strikeout"));
    const bool shared = IsTrue(ValueOf(node, L"shared"));
    (void)manager->AddFont(id, face, size, bold, underline, italic, strikeout, shared);
    // The default font is set in addition to the registration under id, not instead of it.
    if (IsTrue(ValueOf(node, L"default")))
        manager->SetDefaultFont(face, size, bold, underline, italic, strikeout, shared);
}

void RegisterDefaultAttributes(CXmlNode& node, CWindowManagerUI* manager) {
    const wchar_t* name = ValueOf(node, L"name");
    const wchar_t* value = ValueOf(node, L"value");
    // A Default element without a value registers an empty attribute list for the tag named.
    if (IsGiven(name))
        manager->AddDefaultAttributes(name, value != nullptr ? value : L"", IsTrue(ValueOf(node, L"shared")));
}

void RegisterMultiLanguageString(CXmlNode& node) {
    const int id = DecimalOr(ValueOf(node, L"id"), -1);
    const wchar_t* value = ValueOf(node, L"value");
    // Registered through a static call, so the string is held by the manager class rather than by
    // this manager instance.
    if (id >= 0 && IsGiven(value))
        CWindowManagerUI::AddMultiLanguageString(id, value);
}

} // namespace

CControlUI* CDialogBuilder::Build(ResourceRef layout, ResourceRef resourceType, IDialogBuilderCallback* callback,
                                  CWindowManagerUI* manager, CControlUI* parent) {
    // Reset on every call, so a builder reused for a file layout does not read its Include sources
    // as resource numbers.
    m_fromResource = false;
    if (layout.IsNumber()) {
        const HINSTANCE module = CWindowManagerUI::GetResourceModule();
        const HRSRC resource = ::FindResourceW(module, layout.AsResourceName(), resourceType.AsResourceName());
        if (resource == nullptr)
            return nullptr;
        const HGLOBAL loaded = ::LoadResource(module, resource);
        const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (bytes == nullptr || !m_document.LoadFromMemory(bytes, ::SizeofResource(module, resource)))
            return nullptr;
        m_fromResource = true;
        // Remembered for BuildInclude: a numeric type leaves the name empty, so the number is used
        // there; a named type keeps its text, which then takes precedence.
        m_resourceTypeNumber = resourceType.GetNumber();
        m_resourceTypeName = resourceType.IsNumber() ? L"" : resourceType.GetText();
    } else {
        const wchar_t* text = layout.GetText();
        // Only a leading '<' marks inline layout text; any other text, including an empty one, is
        // treated as a file name.
        const bool loaded = text[0] == L'<' ? m_document.LoadText(text) : m_document.LoadFromFile(text);
        if (!loaded)
            return nullptr;
    }
    return BuildLoaded(callback, manager, parent);
}

CControlUI* CDialogBuilder::BuildLoaded(IDialogBuilderCallback* callback, CWindowManagerUI* manager,
                                        CControlUI* parent) {
    // Stored so that CreateControl and BuildInclude can reach the callback during the walk.
    m_callback = callback;
    CXmlNode root = m_document.GetRoot();
    if (!root.IsValid())
        return nullptr;
    if (manager != nullptr) {
        // Resources are registered before any control exists, so they are already in place when
        // the controls are configured below.
        RegisterResources(root, manager);
        // Window attributes apply only when the root is a Window element and the manager already
        // has a window handle.
        if (IsNamed(root.GetName(), L"Window") && manager->GetWindowHandle() != nullptr) {
            const int count = root.GetAttributeCount();
            for (int i = 0; i < count; ++i)
                manager->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
        }
    }
    // Only the root's children are built; the root element itself never becomes a control.
    return BuildControls(root, parent, manager);
}

void CDialogBuilder::RegisterResources(CXmlNode& root, CWindowManagerUI* manager) {
    for (CXmlNode node = root.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
        const wchar_t* tag = node.GetName();
        if (IsNamed(tag, L"Image"))
            RegisterImage(node, manager);
        else if (IsNamed(tag, L"Font"))
            RegisterFont(node, manager);
        else if (IsNamed(tag, L"Default"))
            RegisterDefaultAttributes(node, manager);
        else if (IsNamed(tag, L"MultiLanguage"))
            RegisterMultiLanguageString(node);
    }
}

CControlUI* CDialogBuilder::BuildControls(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager) {
    CControlUI* first = nullptr;
    // Looked up on the first child placed in an ordinary container and reused for later siblings,
    // since parent does not change within the loop.
    IContainerUI* container = nullptr;
    for (CXmlNode node = element.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
        const wchar_t* tag = node.GetName();
        // Resource elements are skipped at every depth, but only the root's direct children were
        // registered by RegisterResources.
        if (IsResourceElement(tag))
            continue;
        if (IsNamed(tag, L"Include")) {
            // An include places its controls straight into parent and never becomes this level's
            // first control.
            BuildInclude(node, parent, manager);
            continue;
        }
        if (IsNamed(tag, L"TreeNode")) {
            if (BuildTreeNode(node, parent, manager))
                continue;
            // Without a parent the first control belongs to nobody once this call gives up.
            if (parent == nullptr && first != nullptr)
                first->DeleteSelf();
            return nullptr;
        }
        CControlUI* control = CreateControl(tag);
        // An unknown tag is skipped together with its whole subtree.
        if (control == nullptr)
            continue;
        // The subtree is completed under the new control before it joins parent; the returned
        // first child is not needed because the control now holds its children.
        if (node.HasChildren())
            (void)BuildControls(node, control, manager);
        if (parent == nullptr) {
            // Only the first control goes to the caller; nothing would hold the others.
            if (first != nullptr) {
                control->DeleteSelf();
                continue;
            }
        } else {
            // Matched case-sensitively, unlike the resource flags, so cover="True" falls through
            // to normal placement.
            const wchar_t* cover = node.FindAttribute(L"cover");
            if (cover != nullptr && std::wcscmp(cover, L"true") == 0) {
                parent->SetCover(control);
            } else if (parent->AsInterface(L"TreeNode") != nullptr) {
                // Ordinary controls declared inside a TreeNode element go into the node's row
                // layout rather than into its child list.
                IContainerUI* row = GetTreeNodeRow(parent);
                if (row == nullptr || !row->Add(control)) {
                    control->DeleteSelf();
                    continue;
                }
            } else {
                if (container == nullptr)
                    container = static_cast<IContainerUI*>(parent->AsInterface(L"IContainer"));
                // A parent that is neither a tree node nor a container ends this level: the
                // control is deleted and NULL returned, even when earlier siblings were already
                // added.
                if (container == nullptr) {
                    control->DeleteSelf();
                    return nullptr;
                }
                if (!container->Add(control)) {
                    control->DeleteSelf();
                    continue;
                }
            }
        }
        // Configured only after it has been placed; a control that was refused has already been
        // deleted above.
        Configure(control, node, manager);
        // The whole tree meets its manager when the window attaches the root.
        if (manager != nullptr)
            control->SetWindowManager(nullptr, nullptr, false);
        if (first == nullptr)
            first = control;
    }
    return first;
}

void CDialogBuilder::BuildInclude(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager) {
    const wchar_t* source = element.FindAttribute(L"source");
    // Ignored without a source, or once the depth reaches kMaxNesting, so a layout that includes
    // itself stops after 16 levels.
    if (source == nullptr || m_includeDepth >= kMaxNesting)
        return;
    // A missing count gives 1; a count of 0 or below builds nothing.
    const int count = DecimalOr(element.FindAttribute(L"count"), 1);
    // One nested builder serves all rounds, so a document parsed in the first round is built again
    // without reloading, and it sits one level deeper.
    CDialogBuilder included;
    included.m_includeDepth = m_includeDepth + 1;
    const ResourceRef type =
        m_resourceTypeName.IsEmpty() ? ResourceRef(m_resourceTypeNumber) : ResourceRef(m_resourceTypeName.GetData());
    // The first round loads; a source that did not load is tried again in every round.
    for (int round = 0; round < count; ++round) {
        CControlUI* built = nullptr;
        if (included.m_document.IsValid())
            built = included.BuildLoaded(m_callback, manager, parent);
        else if (m_fromResource)
            built = included.Build(static_cast<WORD>(_wtoi(source)), type, m_callback, manager, parent);
        else
            built = included.Build(source, nullptr, m_callback, manager, parent);
        // Without a parent nothing would hold what the source made.
        if (parent == nullptr && built != nullptr)
            built->DeleteSelf();
    }
}

bool CDialogBuilder::BuildTreeNode(CXmlNode& element, CControlUI* parent, CWindowManagerUI* manager) {
    // A node that could not be created counts as handled, so the caller simply moves on to the
    // next sibling.
    CControlUI* node = CreateTreeNode();
    if (node == nullptr)
        return true;
    const bool underNode = parent != nullptr && parent->AsInterface(L"TreeNode") != nullptr;
    if (underNode) {
        auto* nodeChildren = static_cast<IContainerUI*>(parent->AsInterface(L"IContainer"));
        // A nested node joins the parent node's child container before it is configured and
        // filled.
        if (nodeChildren == nullptr || !nodeChildren->Add(node)) {
            node->DeleteSelf();
            return true;
        }
    }
    Configure(node, element, manager);
    // Children are built after configuration, so ordinary children land in the row of an already
    // configured node.
    if (element.HasChildren())
        (void)BuildControls(element, node, manager);
    if (underNode)
        return true;
    // A top-level node needs a TreeView parent; otherwise it is deleted and false makes
    // BuildControls abandon the whole level.
    if (parent == nullptr || parent->AsInterface(L"TreeView") == nullptr) {
        node->DeleteSelf();
        return false;
    }
    auto* tree = static_cast<IContainerUI*>(parent->AsInterface(L"IContainer"));
    // A node the tree refuses is deleted, yet success is still reported and the level continues.
    if (tree == nullptr || !tree->Add(node))
        node->DeleteSelf();
    return true;
}

CControlUI* CDialogBuilder::CreateControl(const wchar_t* tag) {
    // Built-in tags come first, then the registered factories in order, then the callback; the
    // first non-null result is used.
    if (CControlUI* control = CreateControlByTag(tag))
        return control;
    const CPtrArray* factories = CWindowManagerUI::GetControlFactories();
    for (int i = 0; i < factories->GetSize(); ++i) {
        // Factories are kept as untyped pointers and cast back to ControlFactoryProc; null entries
        // are skipped.
        const auto factory = reinterpret_cast<ControlFactoryProc>(factories->GetAt(i));
        if (CControlUI* control = factory != nullptr ? factory(tag) : nullptr)
            return control;
    }
    return m_callback != nullptr ? m_callback->CreateCustomControl(tag) : nullptr;
}

void CDialogBuilder::Configure(CControlUI* control, CXmlNode& element, CWindowManagerUI* manager) {
    if (manager != nullptr) {
        control->SetWindowManager(manager, nullptr, false);
        // The defaults of the tag are applied before the element's own attributes, so the
        // element's values are set after them.
        if (const wchar_t* defaults = manager->GetDefaultAttributes(element.GetName()))
            control->SetAttributeList(defaults);
    }
    const int count = element.GetAttributeCount();
    // Each attribute is passed in document order, with its name exactly as written.
    for (int i = 0; i < count; ++i)
        control->SetAttribute(element.GetAttributeName(i), element.GetAttributeValue(i));
}

} // namespace SkinUI
