/*
 * Checks how a child layout control fills itself from its xmlfile source. A fixture builds window
 * markup in which a container holds one child layout that already has a probe control of its own,
 * then attaches the built root to a test window's manager. The tests read the child layout's
 * children by name, the callback's alive count and the controls the manager can find. The file's
 * controls are expected to follow the child's own ones, not replace them, when a source builds
 * something.
 */
#include "uilib/core/UIChildLayout.h"

#include "tests/uilib/BuilderProbe.h"
#include "tests/uilib/TestSupport.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A child layout holding one control of its own, built from a layout element and attached to a window.
struct AttachedChildLayout {
    explicit AttachedChildLayout(const std::wstring& sourceAttribute) {
        UseFixtureSkinArchive();
        // The source attribute is pasted as is into the child layout's start tag, so an empty
        // string gives a child layout with no source at all.
        const std::wstring layout = L"<Window><Container name=\"root\"><ChildLayout name=\"child\" " + sourceAttribute +
                                    L"><ProbeOwn name=\"own\"/></ChildLayout></Container></Window>";
        CDialogBuilder builder;
        CControlUI* root = builder.Build(layout.c_str(), nullptr, &callback, &window.manager, nullptr);
        // A null root leaves child null, which every test asserts against before using it.
        if (root == nullptr)
            return;
        // The root container's first item is the child layout itself; the cast relies on the root
        // answering IContainer.
        child =
            static_cast<CChildLayoutUI*>(static_cast<IContainerUI*>(root->AsInterface(L"IContainer"))->GetItemAt(0));
        (void)window.manager.AttachRoot(root);
    }

    ProbeCallback callback;
    TestWindow window;
    CChildLayoutUI* child = nullptr;
};

} // namespace

TEST(ChildLayout, builds_its_file_after_its_own_children_when_attached) {
    AttachedChildLayout tree(L"xmlfile=\"Child.xml\"");
    ASSERT_NE(nullptr, tree.child);
    // Names are read in order, so "own child_root" shows the probe first and the file's root after
    // it.
    EXPECT_EQ(L"own child_root", ChildNames(tree.child));
    CControlUI* label = tree.window.manager.FindControlByName(L"child_label");
    ASSERT_NE(nullptr, label);
    // The label from the file is found through the window's manager and carries that manager, so
    // it was attached along with the rest.
    EXPECT_EQ(&tree.window.manager, label->GetWindowManager());
    EXPECT_EQ(L"child", std::wstring(label->GetText().GetData()));
}

TEST(ChildLayout, a_source_that_builds_nothing_empties_it_and_no_source_keeps_its_children) {
    // The escaped values carry markup inline in the attribute instead of a file name.
    const struct {
        const wchar_t* attribute;
        const wchar_t* children;
        int alive;
    } rows[] = {
        {L"xmlfile=\"Missing.xml\"", L"", 0},
        {L"xmlfile=\"&lt;Window&gt;&lt;Comment/&gt;&lt;/Window&gt;\"", L"", 0},
        {L"xmlfile=\"\"", L"own", 1},
        {L"", L"own", 1},
        // Another letter case is no source but a custom attribute.
        {L"XmlFile=\"Child.xml\"", L"own", 1},
        {L"xmlfile=\"&lt;Window&gt;&lt;Label name=&quot;text&quot;/&gt;&lt;/Window&gt;\"", L"own text", 1},
    };
    // A missing file and a source whose window yields nothing both leave no children and alive at
    // 0; an empty or absent source keeps own with alive at 1, and a source that builds a label
    // appends it after own.
    for (const auto& row : rows) {
        AttachedChildLayout tree(row.attribute);
        ASSERT_NE(nullptr, tree.child) << row.attribute;
        EXPECT_EQ(row.children, ChildNames(tree.child)) << row.attribute;
        EXPECT_EQ(row.alive, tree.callback.alive) << row.attribute;
    }
    AttachedChildLayout custom(L"XmlFile=\"Child.xml\"");
    // The mis-cased attribute is stored verbatim as a custom attribute under its own spelling.
    EXPECT_STREQ(L"Child.xml", custom.child->GetCustomAttribute(L"XmlFile"));
}

TEST(ChildLayout, answers_its_own_name_and_the_container_interface) {
    CChildLayoutUI layout;
    EXPECT_EQ(&layout, layout.AsInterface(L"ChildLayout"));
    // Interface names match case-sensitively.
    EXPECT_EQ(nullptr, layout.AsInterface(L"childlayout"));
    EXPECT_EQ(static_cast<IContainerUI*>(&layout), layout.AsInterface(L"IContainer"));
    EXPECT_STREQ(L"ChildLayout", layout.GetTypeName());
}

TEST(ChildLayout, a_layout_that_holds_itself_stops_nesting) {
    AttachedChildLayout tree(L"xmlfile=\"SelfChild.xml\"");
    ASSERT_NE(nullptr, tree.child);
    int depth = 0;
    // Walks down by the last child of each level; a step onto a child layout, or off the end, adds
    // one to depth, while a last child of another kind ends the walk uncounted. The expected depth
    // ties the self-reference to the builder's nesting limit.
    for (CControlUI* level = tree.child; level != nullptr; ++depth) {
        auto* children = static_cast<IContainerUI*>(level->AsInterface(L"IContainer"));
        level = children->GetCount() > 0 ? children->GetItemAt(children->GetCount() - 1) : nullptr;
        if (level != nullptr && level->AsInterface(L"ChildLayout") == nullptr)
            break;
    }
    EXPECT_EQ(CDialogBuilder::kMaxNesting + 1, depth);
}
