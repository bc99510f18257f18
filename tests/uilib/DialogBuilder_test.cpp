/*
 * Exercises the dialog builder on layout text, archive files and resources. It checks which tags
 * make which classes, and the order in which children, tag defaults and a control's own attributes
 * arrive. It also covers how resource elements register with a manager, how Include, cover and
 * tree nodes are built, and that malformed or refused input leaves no control alive.
 * ProbeCallback's log, asked list and alive count reveal what the builder made, configured and
 * deleted.
 */
#include "uilib/core/DialogBuilder.h"

#include "tests/uilib/BuilderProbe.h"
#include "tests/uilib/TestSupport.h"
#include "uilib/controls/UITreeNode.h"
#include "uilib/core/ControlFactory.h"
#include "uilib/core/ExtendedControls.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIOption.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Builds a layout text without a parent.
OwnedControl BuildText(const wchar_t* text, ProbeCallback* callback = nullptr, CWindowManagerUI* manager = nullptr) {
    // A fresh builder per call keeps no document state from one build to the next.
    CDialogBuilder builder;
    // No parent is given, so only the first top-level control is returned to the caller.
    return OwnedControl(builder.Build(text, nullptr, callback, manager, nullptr));
}

CControlUI* SpecialFactory(const wchar_t* tag) {
    // Any other tag returns null, which lets the builder try its next source for the control.
    return _wcsicmp(tag, L"Special") == 0 ? new CControlUI : nullptr;
}

} // namespace

TEST(DialogBuilder, factory_tags_match_in_any_case_and_the_first_control_is_returned) {
    ProbeCallback callback;
    // "BUTTON" and "cHeCkBoX" still make Button and CheckBox, and the later top-level "second" is
    // not part of the returned tree.
    OwnedControl root = BuildText(L"<Window><Container name=\"root\">"
                                  L"<label name=\"l\" text=\"x\"/><BUTTON name=\"b\"/><Option name=\"o\"/>"
                                  L"<cHeCkBoX name=\"c\"/><Control name=\"k\"/><childlayout name=\"cl\"/>"
                                  L"<Container name=\"n\"/></Container><Control name=\"second\"/></Window>",
                                  &callback);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ(L"Container", root->GetTypeName());
    EXPECT_EQ(L"l b o c k cl n", ChildNames(root.get()));
    auto* children = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    const wchar_t* types[] = {L"Label", L"Button", L"Option", L"CheckBox", L"Control", L"ChildLayout", L"Container"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(types[i], children->GetItemAt(i)->GetTypeName()) << i;
    EXPECT_EQ(L"x", std::wstring(children->GetItemAt(0)->GetText().GetData()));
    // Every tag here is in the factory table, so the callback is never consulted.
    EXPECT_TRUE(callback.asked.empty());
}

// Every tag of the factory table makes its class; the layouts answer under their long names.
TEST(DialogBuilder, every_factory_tag_makes_its_class) {
    const struct {
        const wchar_t* tag;
        const wchar_t* type;
    } rows[] = {
        {L"HBox", L"HorizontalLayout"},
        {L"horizontallayout", L"HorizontalLayout"},
        {L"VBox", L"VerticalLayout"},
        {L"VerticalLayout", L"VerticalLayout"},
        {L"TabLayout", L"TabLayout"},
        {L"TileLayout", L"TileLayout"},
        {L"ScrollBar", L"ScrollBar"},
        {L"Edit", L"Edit"},
        {L"Text", L"Text"},
        {L"Slider", L"Slider"},
        {L"Combo", L"Combo"},
        {L"combobox", L"Combo"},
        {L"GifAnim", L"GifAnim"},
        {L"Progress", L"Progress"},
        {L"RichEdit", L"RichEdit"},
        {L"DateTime", L"DateTime"},
        {L"ApngAnim", L"ApngAnim"},
        {L"GifButton", L"GifButton"},
        {L"ApngButton", L"ApngButton"},
        {L"RotateImage", L"RotateImage"},
        {L"chrysanthemumloading", L"ChrysanthemumLoading"},
        {L"ActiveX", L"ActiveX"},
        {L"WebBrowser", L"WebBrowser"},
        {L"Tree", L"TreeView"},
        {L"treeview", L"TreeView"},
        {L"List", L"List"},
        {L"ListHeader", L"ListHeader"},
        {L"ListHeaderItem", L"ListHeaderItem"},
        {L"ListTextElement", L"ListTextElement"},
        {L"ListHBoxElement", L"ListHBoxElement"},
        {L"ListLabelElement", L"ListLabelElement"},
        {L"ListContainerElement", L"ListContainerElement"},
    };
    for (const auto& row : rows) {
        OwnedControl control(CreateControlByTag(row.tag));
        ASSERT_NE(nullptr, control) << row.tag;
        EXPECT_STREQ(row.type, control->GetTypeName());
    }
    // TreeNode is left out of the table because the builder handles it itself, and a null tag
    // makes nothing.
    EXPECT_EQ(nullptr, CreateControlByTag(L"TreeNode"));
    EXPECT_EQ(nullptr, CreateControlByTag(nullptr));
}

// Children are built and placed before the control's own attributes; the defaults of the tag come first, with the
// manager attached for the time of the configuration only.
TEST(DialogBuilder, attributes_follow_the_children_and_the_defaults_of_the_tag_as_written) {
    ProbeCallback callback;
    CWindowManagerUI manager;
    // Expected order: ProbeInner is added and configured first (with manager, 0 children), both
    // check boxes are added, then outer's defaults arrive in their written order and its own name
    // last, all with 3 children already placed; name=outer therefore wins over name=from_default.
    OwnedControl root = BuildText(
        L"<Window>"
        L"<Default name=\"ProbeOuter\" value=\"bkcolor=&quot;#FF000001&quot; name=&quot;from_default&quot;\"/>"
        L"<Default name=\"CheckBox\" value=\"text=&quot;d&quot;\"/>"
        L"<ProbeOuter name=\"outer\"><ProbeInner name=\"inner\"/><CheckBox name=\"exact\"/>"
        L"<checkbox name=\"lower\"/></ProbeOuter></Window>",
        &callback, &manager);
    ASSERT_NE(nullptr, root);
    const std::vector<std::wstring> expected = {
        L"ProbeOuter add ProbeInner",
        L"ProbeInner name=inner manager children 0",
        L"ProbeOuter add CheckBox",
        L"ProbeOuter add CheckBox",
        L"ProbeOuter bkcolor=#FF000001 manager children 3",
        L"ProbeOuter name=from_default manager children 3",
        L"ProbeOuter name=outer manager children 3",
    };
    EXPECT_EQ(expected, callback.log);
    EXPECT_EQ(L"outer", std::wstring(root->GetName().GetData()));
    EXPECT_EQ(0xFF000001u, root->GetBkColor());
    auto* children = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    EXPECT_EQ(L"d", std::wstring(children->GetItemAt(1)->GetText().GetData()));
    // The CheckBox default reached "exact" but not "lower", so defaults are looked up by the tag
    // exactly as written.
    EXPECT_TRUE(children->GetItemAt(2)->GetText().IsEmpty());
    // The tree meets its manager only when a window attaches it.
    EXPECT_EQ(nullptr, root->GetWindowManager());
    EXPECT_EQ(nullptr, children->GetItemAt(0)->GetWindowManager());
}

TEST(DialogBuilder, resource_elements_register_with_the_manager) {
    UseFixtureSkinArchive();
    CWindowManagerUI manager;
    CWindowManagerUI other;
    OwnedControl root = BuildText(L"<Window>"
                                  L"<Image name=\"102\" restype=\"PNG\" mask=\"#FFFF0000\"/>"
                                  L"<Image name=\"images/dot.png\" mask=\"FFFF0000\"/>"
                                  L"<Image restype=\"PNG\"/>"
                                  L"<Font id=\"3\" name=\"Arial\" size=\"15\" bold=\"TRUE\" default=\"true\"/>"
                                  L"<Font name=\"Tahoma\" size=\"20\" default=\"true\"/>"
                                  L"<Default name=\"Button\" value=\"text=&quot;shared&quot;\" shared=\"true\"/>"
                                  L"<Default name=\"Label\" value=\"text=&quot;own&quot;\"/>"
                                  L"<MultiLanguage id=\"9101\" value=\"多语言\"/><MultiLanguage value=\"no id\"/>"
                                  L"</Window>",
                                  nullptr, &manager);
    // The document holds only resource elements, so Build returns null even though the manager was
    // updated.
    EXPECT_EQ(nullptr, root); // resource elements never become controls
    // The mask parses to 0xFFFF0000 both with and without the leading '#'.
    for (const wchar_t* name : {L"102", L"images/dot.png"}) {
        const LoadedImage* image = manager.GetImage(name);
        ASSERT_NE(nullptr, image) << name;
        EXPECT_EQ(0xFFFF0000u, image->mask) << name;
    }
    const FontEntry* font = manager.GetFontEntry(3);
    EXPECT_EQ(L"Arial", std::wstring(font->face.GetData()));
    EXPECT_EQ(15, font->size);
    EXPECT_TRUE(font->bold);
    // Arial, the first font marked default, stays the default; Tahoma, having no id, neither
    // replaced it nor became findable.
    EXPECT_EQ(L"Arial", std::wstring(manager.GetDefaultFontEntry()->face.GetData()));
    EXPECT_EQ(nullptr, manager.FindFont(L"Tahoma", 20, false, false, false, false));
    // A shared default is visible to another manager, while an unshared one stays with the manager
    // that built it.
    EXPECT_STREQ(L"text=\"shared\"", other.GetDefaultAttributes(L"Button"));
    EXPECT_EQ(nullptr, other.GetDefaultAttributes(L"Label"));
    EXPECT_STREQ(L"text=\"own\"", manager.GetDefaultAttributes(L"Label"));
    EXPECT_STREQ(L"多语言", CWindowManagerUI::GetMultiLanguageString(9101));
    // The shared Button default can reach other managers, so defaults are cleared before the test
    // ends.
    manager.RemoveAllDefaultAttributes(true);
}

TEST(DialogBuilder, window_attributes_apply_only_to_a_manager_with_its_window) {
    const wchar_t* layout = L"<Window size=\"320,240\" caption=\"0,0,0,30\"><Control/></Window>";
    TestWindow window;
    OwnedControl root = BuildText(layout, nullptr, &window.manager);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(320, window.manager.GetInitSize().cx);
    EXPECT_EQ(240, window.manager.GetInitSize().cy);
    EXPECT_EQ(30, window.manager.GetCaptionRect().bottom);

    // A manager without a window still builds the tree, but size stays unset at 0.
    CWindowManagerUI windowless;
    OwnedControl second = BuildText(layout, nullptr, &windowless);
    EXPECT_NE(nullptr, second);
    EXPECT_EQ(0, windowless.GetInitSize().cx);

    TestWindow dialog;
    // The same size attribute on a Dialog root element is not applied, even though a window is
    // present.
    OwnedControl third = BuildText(L"<Dialog size=\"320,240\"><Control/></Dialog>", nullptr, &dialog.manager);
    EXPECT_EQ(0, dialog.manager.GetInitSize().cx);
}

TEST(DialogBuilder, builds_a_layout_from_the_password_skin_archive) {
    UseFixtureSkinArchive();
    ProbeCallback callback;
    TestWindow window;
    CDialogBuilder builder;
    // Text that is not markup is taken as a file name inside the fixture archive.
    OwnedControl root(builder.Build(L"layout.XML", nullptr, &callback, &window.manager, nullptr));
    // On failure the document's error message is printed next to the assertion.
    ASSERT_NE(nullptr, root) << builder.GetDocument().GetErrorMessage();
    EXPECT_EQ(L"root", std::wstring(root->GetName().GetData()));
    EXPECT_EQ(0xFFFFFFFFu, root->GetBkColor());
    EXPECT_EQ(L"title close_btn", ChildNames(root.get()));
    auto* children = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    EXPECT_EQ(L"加速 & 连接", std::wstring(children->GetItemAt(0)->GetText().GetData()));
    EXPECT_STREQ(L"Button", children->GetItemAt(1)->GetTypeName());
    EXPECT_EQ(320, window.manager.GetInitSize().cx);
    EXPECT_EQ(L"微软雅黑", std::wstring(window.manager.GetFontEntry(0)->face.GetData()));
}

TEST(DialogBuilder, include_adds_its_source_count_times_and_skips_a_source_that_fails) {
    UseFixtureSkinArchive();
    ProbeCallback callback;
    CWindowManagerUI manager;
    OwnedControl root = BuildText(L"<Window><Container name=\"host\"><Label name=\"before\"/>"
                                  L"<Include source=\"Parts.xml\" count=\"3\"/>"
                                  L"<Include source=\"Missing.xml\" count=\"2\"/><Include count=\"2\"/><Include/>"
                                  L"<Include source=\"Parts.xml\"/><Label name=\"after\"/></Container></Window>",
                                  &callback, &manager);
    ASSERT_NE(nullptr, root);
    // Parts.xml with count 3 adds three label/probe pairs and the bare Include adds a fourth;
    // Missing.xml and the sourceless Includes add nothing, which leaves ten children.
    EXPECT_EQ(L"before part_label part_probe part_label part_probe part_label part_probe part_label part_probe after",
              ChildNames(root.get()));
    // The part's default list was registered before its own labels were made, and stays for later ones.
    auto* children = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    // Index 0 ("before") predates the part's default, index 1 is a part label, and index 9
    // ("after") is a main-document label made later that still gets 0xFF102030.
    EXPECT_EQ(0u, static_cast<CLabelUI*>(children->GetItemAt(0))->GetTextColor());
    EXPECT_EQ(0xFF102030u, static_cast<CLabelUI*>(children->GetItemAt(1))->GetTextColor());
    EXPECT_EQ(0xFF102030u, static_cast<CLabelUI*>(children->GetItemAt(9))->GetTextColor());
    root.reset();
    // Resetting root also deletes every probe the includes contributed.
    EXPECT_EQ(0, callback.alive);
}

TEST(DialogBuilder, include_without_a_parent_and_a_layout_that_includes_itself_leave_nothing_behind) {
    UseFixtureSkinArchive();
    ProbeCallback callback;
    OwnedControl root =
        BuildText(L"<Window><Include source=\"Parts.xml\" count=\"2\"/><ProbeFirst/></Window>", &callback);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ(L"ProbeFirst", root->GetTypeName());
    // With no parent the included controls have nowhere to go; only ProbeFirst survives, so alive
    // is exactly 1.
    EXPECT_EQ(1, callback.alive);
    root.reset();
    EXPECT_EQ(0, callback.alive);

    OwnedControl host = BuildText(L"<Window><Container><Include source=\"SelfInclude.xml\"/></Container></Window>");
    ASSERT_NE(nullptr, host);
    auto* children = static_cast<IContainerUI*>(host->AsInterface(L"IContainer"));
    // The self-inclusion stops at the builder's nesting limit, leaving exactly kMaxNesting
    // children in the host.
    EXPECT_EQ(CDialogBuilder::kMaxNesting, children->GetCount());
}

TEST(DialogBuilder, a_resource_layout_includes_resources_of_its_own_type) {
    CDialogBuilder builder;
    // Layout 201 is read from the module's "LAYOUT" resources, and its includes resolve as
    // resources of that same type.
    OwnedControl root(builder.Build(static_cast<WORD>(201), L"LAYOUT", nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(L"res_root", std::wstring(root->GetName().GetData()));
    EXPECT_EQ(L"res_part res_part", ChildNames(root.get()));

    CDialogBuilder missing;
    // An unknown id and a wrong resource type both return null.
    EXPECT_EQ(nullptr, missing.Build(static_cast<WORD>(999), L"LAYOUT", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, missing.Build(static_cast<WORD>(201), L"OTHER", nullptr, nullptr, nullptr));
}

TEST(DialogBuilder, unknown_tags_go_to_the_registered_factories_then_the_callback_and_a_refusal_skips_the_subtree) {
    // The factory list is static, shared by every manager, so SpecialFactory is removed again at
    // the end.
    CPtrArray* factories = CWindowManagerUI::GetControlFactories();
    ASSERT_TRUE(factories->Add(reinterpret_cast<void*>(&SpecialFactory)));
    const wchar_t* layout = L"<Window><Container name=\"host\"><Mystery><Label name=\"hidden\"/><Nested/></Mystery>"
                            L"<Label name=\"shown\"/><Special name=\"special\"/><ProbeA name=\"probe\"/>"
                            L"<TreeNode name=\"node\"/></Container></Window>";
    ProbeCallback callback;
    OwnedControl root = BuildText(layout, &callback);
    ASSERT_NE(nullptr, root);
    // Mystery was refused, so "hidden" and Nested were never built or asked for. Special came from
    // the registered factory without asking the callback, and the TreeNode outside a tree view was
    // dropped.
    EXPECT_EQ(L"shown special probe", ChildNames(root.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Mystery", L"ProbeA"}), callback.asked);

    // With no callback, ProbeA cannot be made and is simply skipped.
    OwnedControl withoutCallback = BuildText(layout);
    ASSERT_NE(nullptr, withoutCallback);
    EXPECT_EQ(L"shown special", ChildNames(withoutCallback.get()));
    (void)factories->Remove(factories->Find(reinterpret_cast<void*>(&SpecialFactory)));
}

TEST(DialogBuilder, cover_attribute_and_a_parent_that_holds_no_children) {
    ProbeCallback callback;
    OwnedControl root = BuildText(L"<Window><Container name=\"host\">"
                                  L"<Container name=\"box\"><ProbeCover cover=\"true\"/><ProbeChild cover=\"True\"/>"
                                  L"</Container>"
                                  L"<Button name=\"button\"><ProbeCover cover=\"true\"/><ProbeLost/><ProbeNever/>"
                                  L"</Button></Container></Window>",
                                  &callback);
    ASSERT_NE(nullptr, root);
    auto* children = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    CControlUI* box = children->GetItemAt(0);
    // box takes ProbeCover as its cover rather than as a child, and ProbeChild, written
    // cover="True", does not replace that cover.
    ASSERT_NE(nullptr, box->GetCover());
    EXPECT_STREQ(L"ProbeCover", box->GetCover()->GetTypeName());
    ASSERT_EQ(1, static_cast<IContainerUI*>(box->AsInterface(L"IContainer"))->GetCount());
    CControlUI* button = children->GetItemAt(1);
    ASSERT_NE(nullptr, button->GetCover());
    // The button cannot hold ProbeLost: it is deleted, and the button's remaining children are not built.
    EXPECT_EQ((std::vector<std::wstring>{L"ProbeCover", L"ProbeChild", L"ProbeCover", L"ProbeLost"}), callback.asked);
    // The three survivors are box's cover, ProbeChild and the button's cover.
    EXPECT_EQ(3, callback.alive);
    root.reset();
    EXPECT_EQ(0, callback.alive);
}

TEST(DialogBuilder, malformed_layouts_build_nothing_and_leave_nothing_behind) {
    UseFixtureSkinArchive();
    // Each layout is empty, unclosed, single-quoted, mismatched, comment-only, a missing or empty
    // file, or holds only resources.
    const wchar_t* layouts[] = {
        L"",
        L"<Window><ProbeA></Window>",
        L"<Window><ProbeA name='x'/></Window>",
        L"<Window><ProbeA name=\"x\"/><ProbeB></ProbeC></Window>",
        L"<!-- only a comment -->",
        L"NoSuchLayout.xml",
        L"Empty.xml",
        L"<Window><Image name=\"images/dot.png\"/></Window>",
    };
    for (const wchar_t* layout : layouts) {
        ProbeCallback callback;
        EXPECT_EQ(nullptr, BuildText(layout, &callback)) << layout;
        // asked stays empty even where a valid ProbeA precedes the error, so the whole document is
        // parsed before any control is made.
        EXPECT_TRUE(callback.asked.empty()) << layout;
        EXPECT_EQ(0, callback.alive) << layout;
    }
    // Without a parent only the first control has an owner; the others and their children are deleted.
    ProbeCallback callback;
    // ProbeSecond and its ProbeInner are made and then deleted, leaving only ProbeFirst alive.
    OwnedControl root = BuildText(L"<Window><ProbeFirst/><ProbeSecond><ProbeInner/></ProbeSecond></Window>", &callback);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ(L"ProbeFirst", root->GetTypeName());
    EXPECT_EQ(1, callback.alive);
}

// Nested "TreeNode" elements become child nodes and reach the tree view with their parents, in depth-first order;
// other elements inside a node go to the node's row. The tree view's attributes come after its nodes.
TEST(DialogBuilder, tree_nodes_nest_and_put_other_controls_into_their_rows) {
    ProbeCallback callback;
    OwnedControl root = BuildText(L"<Window><TreeView name=\"tree\" visiblecheckbtn=\"true\">"
                                  L"<TreeNode text=\"a\"><ProbeInRow/><TreeNode text=\"b\"><treenode text=\"c\"/>"
                                  L"</TreeNode></TreeNode><TreeNode text=\"d\"/></TreeView></Window>",
                                  &callback);
    ASSERT_NE(nullptr, root);
    auto* rows = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    // The four nodes become four rows in depth-first order a, b, c, d; the lower-case "treenode"
    // counts as a node too.
    ASSERT_EQ(4, rows->GetCount());
    const wchar_t* texts[] = {L"a", L"b", L"c", L"d"};
    // The indent grows by 16 per level: depth 0 gives 2, depth 1 gives 18 and depth 2 gives 34.
    const int indents[] = {2, 18, 34, 2};
    for (int i = 0; i < 4; ++i) {
        CTreeNodeUI* node = AsTreeNode(rows->GetItemAt(i));
        ASSERT_NE(nullptr, node) << i;
        EXPECT_EQ(texts[i], std::wstring(node->GetItemButton()->GetText().GetData())) << i;
        EXPECT_EQ(indents[i], node->GetDottedLine()->GetFixedWidth()) << i;
        // visiblecheckbtn, applied after the nodes exist, still reaches every node's check box.
        EXPECT_TRUE(node->GetCheckBox()->IsVisible()) << i;
    }
    IContainerUI* row = GetTreeNodeRow(rows->GetItemAt(0));
    ASSERT_NE(nullptr, row);
    // ProbeInRow follows the row's four built-in items at index 4.
    ASSERT_EQ(5, row->GetCount());
    EXPECT_STREQ(L"ProbeInRow", row->GetItemAt(4)->GetTypeName());
    // A control that is not a tree node has no row.
    EXPECT_EQ(nullptr, GetTreeNodeRow(root.get()));
    root.reset();
    EXPECT_EQ(0, callback.alive);
}

// A node that no tree view takes is deleted with the nodes and controls it collected, and ends its level.
TEST(DialogBuilder, a_tree_node_outside_a_tree_view_is_dropped_with_what_it_holds) {
    ProbeCallback callback;
    OwnedControl root = BuildText(L"<Window><VerticalLayout><Label name=\"before\"/>"
                                  L"<TreeNode text=\"lost\"><ProbeInRow/><TreeNode><ProbeDeep/></TreeNode></TreeNode>"
                                  L"<Label name=\"after\"/></VerticalLayout></Window>",
                                  &callback);
    ASSERT_NE(nullptr, root);
    // The stray node also ends its level, so "after" is never built.
    EXPECT_EQ(L"before", ChildNames(root.get()));
    // Both probes were made and later deleted with the node, so alive returns to 0.
    EXPECT_EQ((std::vector<std::wstring>{L"ProbeInRow", L"ProbeDeep"}), callback.asked);
    EXPECT_EQ(0, callback.alive);

    ProbeCallback alone;
    // A document whose only control is a tree node builds nothing at all.
    EXPECT_EQ(nullptr, BuildText(L"<Window><TreeNode><ProbeInRow/></TreeNode></Window>", &alone));
    EXPECT_EQ(0, alone.alive);
}
