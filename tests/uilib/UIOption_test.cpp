/*
 * Tests options, their groups and check boxes. RadioGroup places three options of group "g" in a
 * WindowTree, and tests drive options by window messages, Activate or SetSelected. They then read
 * the listener's notifications, the window manager's option groups, state flags and painted
 * pixels. The tests expect group membership to be registered with the manager once options are
 * placed in its tree, and selecting one member to clear the others.
 */
#include "uilib/core/UIOption.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Three options of group "g" side by side in a window.
struct RadioGroup {
    RadioGroup() {
        for (int i = 0; i < 3; ++i) {
            options[i] = new COptionUI;
            options[i]->SetGroup(L"g");
            // The options are 40 wide and 50 apart, so option 2 spans x 100 to 140.
            tree.Place(options[i], RECT{i * 50, 0, i * 50 + 40, 30});
        }
    }
    WindowTree tree;
    COptionUI* options[3];
};

} // namespace

TEST(Option, clicking_an_option_of_a_group_selects_it_and_deselects_the_others_quietly) {
    RadioGroup group;
    // The record is cleared after the initial selection, so only the click's notifications are
    // counted.
    group.options[0]->SetSelected(true);
    group.tree.listener.seen.clear();
    // x 110 falls inside option 2.
    group.tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(110, 10));
    group.tree.Send(WM_LBUTTONUP, 0, ClientPoint(110, 10));
    // The deselected option 0 sends nothing; only the newly selected option reports
    // "selectchanged", after "click".
    EXPECT_EQ((std::vector<std::wstring>{L"setfocus", L"click", L"selectchanged"}),
              NotificationTypes(group.tree.listener));
    EXPECT_EQ(std::vector<CControlUI*>{group.options[2]}, SendersOf(group.tree.listener, L"selectchanged"));
    EXPECT_FALSE(group.options[0]->IsSelected());
    EXPECT_TRUE(group.options[2]->IsSelected());

    // A click on the selected option changes nothing.
    group.tree.listener.seen.clear();
    // Activating the option that is already selected still reports a click, but no selection
    // change.
    EXPECT_TRUE(group.options[2]->Activate());
    EXPECT_EQ((std::vector<std::wstring>{L"click"}), NotificationTypes(group.tree.listener));
    EXPECT_TRUE(group.options[2]->IsSelected());
}

TEST(Option, silent_selection_still_deselects_the_group) {
    RadioGroup group;
    group.options[1]->SetSelected(true);
    group.tree.listener.seen.clear();
    // The false argument suppresses notifications, yet option 1 is still deselected.
    group.options[0]->SetSelected(true, false);
    EXPECT_FALSE(group.options[1]->IsSelected());
    EXPECT_TRUE(group.tree.listener.seen.empty());
    // Selecting an option that is already selected sends nothing.
    group.options[0]->SetSelected(true);
    EXPECT_TRUE(group.tree.listener.seen.empty());
    // Deselecting a grouped option never notifies.
    group.options[0]->SetSelected(false);
    EXPECT_TRUE(group.tree.listener.seen.empty());
}

TEST(Option, a_check_box_toggles_and_notifies_on_every_click) {
    WindowTree tree;
    auto* box = new CCheckBoxUI;
    tree.Place(box, RECT{0, 0, 20, 20});
    // Each Activate toggles the box, and each one sends both "click" and "selectchanged".
    EXPECT_TRUE(box->Activate());
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(box->Activate());
    EXPECT_FALSE(box->GetCheck());
    EXPECT_EQ((std::vector<std::wstring>{L"click", L"selectchanged", L"click", L"selectchanged"}),
              NotificationTypes(tree.listener));
    EXPECT_STREQ(L"CheckBox", box->GetTypeName());
    // All three interface names give back the same pointer.
    EXPECT_EQ(box, box->AsInterface(L"CheckBox"));
    EXPECT_EQ(box, box->AsInterface(L"Option"));
    EXPECT_EQ(box, box->AsInterface(L"Button"));
    box->SetVisible(false);
    // A hidden box refuses activation.
    EXPECT_FALSE(box->Activate());
}

TEST(Option, the_selected_attribute_needs_exactly_true) {
    CCheckBoxUI box;
    box.SetAttribute(L"selected", L"true");
    EXPECT_TRUE(box.IsSelected());
    EXPECT_NE(0u, box.GetState() & StateSelected);
    // Any other spelling counts as not selected and clears the state.
    box.SetAttribute(L"selected", L"True");
    EXPECT_FALSE(box.IsSelected());
    // The attribute list sets several values in a single string.
    box.SetAttributeList(L"selectedbkcolor=\"#FF010203\" selectedtextcolor=\"#FF040506\" group=\"radio\" "
                         L"selectedimage=\"s.png\" selectedhotimage=\"sh.png\" foreimage=\"f.png\"");
    EXPECT_EQ(0xFF010203u, box.GetSelectedBkColor());
    EXPECT_EQ(0xFF040506u, box.GetSelectedTextColor());
    EXPECT_TRUE(box.GetGroup() == L"radio");
    EXPECT_TRUE(box.GetSelectedImage() == L"s.png");
    EXPECT_TRUE(box.GetSelectedHotImage() == L"sh.png");
    // The option's own fore image, not the base control's.
    EXPECT_TRUE(box.GetForeImage() == L"f.png");
    EXPECT_TRUE(box.CControlUI::GetForeImage().IsEmpty());
}

TEST(Option, options_join_their_group_when_attached_and_leave_it_when_renamed) {
    WindowTree tree;
    auto* container = new CContainerUI;
    auto* first = new COptionUI;
    auto* second = new COptionUI;
    first->SetGroup(L"g");
    second->SetGroup(L"g");
    (void)container->Add(first);
    (void)container->Add(second);
    // No group exists until the options are placed in the window's tree.
    EXPECT_EQ(nullptr, tree.manager.GetOptionGroup(L"g"));
    tree.Place(container, RECT{0, 0, 50, 50});
    ASSERT_NE(nullptr, tree.manager.GetOptionGroup(L"g"));
    EXPECT_EQ(2, tree.manager.GetOptionGroup(L"g")->GetSize());
    // Renaming the group moves the option out of "g", leaving one member.
    second->SetGroup(L"h");
    EXPECT_EQ(1, tree.manager.GetOptionGroup(L"g")->GetSize());
    first->SetSelected(true);
    // The two options are now in different groups, so selecting the second leaves the first
    // selected.
    second->SetSelected(true);
    EXPECT_TRUE(first->IsSelected());
    // An empty name leaves "h", and the group disappears once it has no members.
    second->SetGroup(L"");
    EXPECT_EQ(nullptr, tree.manager.GetOptionGroup(L"h"));
    EXPECT_TRUE(tree.root->Remove(container));
    // Removing the container also drops group "g".
    EXPECT_EQ(nullptr, tree.manager.GetOptionGroup(L"g"));
}

TEST(Option, options_of_a_replaced_tree_leave_their_group_before_they_are_deleted) {
    WindowTree tree;
    auto* old = new COptionUI;
    old->SetGroup(L"g");
    tree.Place(old, RECT{0, 0, 20, 20});
    // The old option is selected before its tree is replaced.
    old->SetSelected(true);

    auto* root = new CContainerUI;
    auto* first = new COptionUI;
    auto* second = new COptionUI;
    first->SetGroup(L"g");
    second->SetGroup(L"g");
    (void)root->Add(first);
    (void)root->Add(second);
    ASSERT_TRUE(tree.manager.AttachRoot(root));
    ASSERT_NE(nullptr, tree.manager.GetOptionGroup(L"g"));
    // Only the two options of the new root are counted.
    EXPECT_EQ(2, tree.manager.GetOptionGroup(L"g")->GetSize());
    PumpPending();
    // The old option is gone now; selecting in the group must reach only the live ones.
    first->SetSelected(true);
    second->SetSelected(true);
    // Selecting the second live option clears the first.
    EXPECT_FALSE(first->IsSelected());
}

TEST(Option, a_disabled_selected_option_keeps_only_its_selected_state) {
    WindowTree tree(40, 30);
    auto* option = new COptionUI;
    tree.Place(option, RECT{0, 0, 40, 30});
    option->SetAttributeList(L"normalimage=\"color='#FFFF0000'\" selectedimage=\"color='#FF00FF00'\" "
                             L"disabledbkcolor=\"#FF0000FF\" selectedbkcolor=\"#FFFFFF00\"");
    option->SetSelected(true);
    // Hovering sets the hot state, yet the selected image is painted rather than the normal one.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    ASSERT_NE(0u, option->GetState() & StateHot);
    PixelSurface surface(40, 30, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0x00FF00u, Rgb(surface.At(20, 15)));

    option->SetEnabled(false);
    // Disabling clears every state except selected, including hot.
    EXPECT_EQ(static_cast<UINT>(StateSelected), option->GetState());
    option->SetAttribute(L"normalimage", L"");
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Without images the disabled background shows, not the selected one.
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(20, 15)));
}

TEST(Option, an_option_never_shows_its_pushed_look) {
    WindowTree tree(40, 30);
    auto* option = new COptionUI;
    tree.Place(option, RECT{0, 0, 40, 30});
    option->SetAttributeList(L"normalimage=\"color='#FFFF0000'\" pushedimage=\"color='#FF0000FF'\" "
                             L"text=\"WWW\" textcolor=\"#FF000000\" pushedtextcolor=\"#FF00FF00\"");
    // The press sets the pushed state, but painting shows the normal image and no pushed text
    // colour.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    ASSERT_NE(0u, option->GetState() & StatePushed);
    PixelSurface surface(40, 30, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(1, 1)));
    EXPECT_EQ(0, CountRgb(surface, 0x00FF00));
    EXPECT_NE(0u, option->GetState() & StatePushed);
}

TEST(Option, a_selected_option_paints_its_selected_text_colour) {
    WindowTree tree(60, 30);
    auto* option = new COptionUI;
    tree.Place(option, RECT{0, 0, 60, 30});
    option->SetAttributeList(L"text=\"WWW\" textcolor=\"#FF00FF00\" selectedtextcolor=\"#FFFF0000\" "
                             L"selectedbkcolor=\"#FF0000FF\"");
    // While selected, the text uses the selected colour and the background the selected colour.
    option->SetSelected(true);
    PixelSurface surface(60, 30, 0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_GT(CountRgb(surface, 0xFF0000), 0);
    EXPECT_EQ(0, CountRgb(surface, 0x00FF00));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(1, 1)));
    // Once deselected, the text reverts to the plain colour and no background is painted.
    option->SetSelected(false);
    surface.Fill(0xFFFFFFFF);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_GT(CountRgb(surface, 0x00FF00), 0);
    EXPECT_EQ(0, CountRgb(surface, 0xFF0000));
    EXPECT_EQ(0xFFFFFFu, Rgb(surface.At(1, 1)));
}

TEST(Option, of_two_options_a_layout_selects_in_one_group_the_later_stays_selected) {
    const struct {
        const wchar_t* options;
        const wchar_t* selected;
    } cases[] = {
        {L"<Option name=\"a\" group=\"g\" selected=\"true\"/><Option name=\"b\" group=\"g\" selected=\"true\"/>"
         L"<Option name=\"c\" group=\"g\"/>",
         L"b"},
        // The order of the attributes does not matter.
        {L"<Option name=\"a\" selected=\"true\" group=\"g\"/><Option name=\"b\" group=\"g\"/>"
         L"<Option name=\"c\" selected=\"true\" group=\"g\"/>",
         L"c"},
        // Nested deeper than the first, the later option still wins.
        {L"<Option name=\"a\" group=\"g\" selected=\"true\"/><HorizontalLayout><Option name=\"b\" group=\"g\"/>"
         L"<Option name=\"c\" group=\"g\" selected=\"true\"/></HorizontalLayout>",
         L"c"},
        // Other groups and options without a group are left alone.
        {L"<Option name=\"a\" group=\"g\" selected=\"true\"/><Option name=\"b\" group=\"h\" selected=\"true\"/>"
         L"<Option name=\"c\" selected=\"true\"/>",
         L"abc"},
    };
    for (const auto& row : cases) {
        TestWindow window;
        const std::wstring layout =
            std::wstring(L"<Window><HorizontalLayout>") + row.options + L"</HorizontalLayout></Window>";
        CDialogBuilder builder;
        // Build parses the layout, and AttachRoot then registers the options' groups.
        CControlUI* root = builder.Build(layout.c_str(), nullptr, nullptr, &window.manager, nullptr);
        ASSERT_NE(nullptr, root);
        ASSERT_TRUE(window.manager.AttachRoot(root));
        std::wstring selected;
        for (const wchar_t* name : {L"a", L"b", L"c"}) {
            auto* option = static_cast<COptionUI*>(window.manager.FindControlByName(name));
            ASSERT_NE(nullptr, option);
            if (option->IsSelected())
                selected += name;
        }
        EXPECT_EQ(std::wstring(row.selected), selected) << layout;
        // The group works on from there: selecting "a" deselects its members.
        static_cast<COptionUI*>(window.manager.FindControlByName(L"a"))->SetSelected(true);
        for (const wchar_t* name : {L"b", L"c"}) {
            auto* option = static_cast<COptionUI*>(window.manager.FindControlByName(name));
            const bool wasSelected = std::wstring(row.selected).find(name) != std::wstring::npos;
            EXPECT_EQ(wasSelected && !(option->GetGroup() == L"g"), option->IsSelected()) << layout << name;
        }
    }
}
