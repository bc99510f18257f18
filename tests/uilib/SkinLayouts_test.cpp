// The programs' own skins, as the build packs them: each layout parses, holds every control its window looks up
// by name with a tag of the kind the window uses it as, keeps apart the panels the windows switch, and names only
// pictures and fonts that its archive and layout provide.

#include "foundation/StringUtil.h"
#include "foundation/ZipReader.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/XmlDocument.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace SkinUITest;

namespace {

// The passwords the programs open their skins with.
constexpr char kClientPassword[] = "#&rbx%!";
constexpr char kUninstallerPassword[] = "kwTRbM4j";

struct SkinArchive {
    const wchar_t* resource;
    const char* password;
};
const SkinArchive kClientSkin = {L"CLIENT_SKIN", kClientPassword};
const SkinArchive kUninstallerSkin = {L"UNINSTALLER_SKIN", kUninstallerPassword};

std::string Narrow(const std::wstring& text) {
    return WideToUtf8(text);
}

// One element of a parsed layout; the tree is flattened, parents by index (-1 for the root).
struct Element {
    std::wstring tag;
    std::map<std::wstring, std::wstring> attributes;
    int parent = -1;
    std::vector<int> children;

    std::wstring Attribute(const wchar_t* name) const {
        const auto found = attributes.find(name);
        return found != attributes.end() ? found->second : std::wstring();
    }
    bool Hidden() const { return Attribute(L"visible") == L"false"; }
    // Fonts, images and default attribute lists: their "name" is no control name.
    bool IsResource() const { return tag == L"Font" || tag == L"Image" || tag == L"Default"; }
};

struct Layout {
    std::vector<Element> elements;

    // The element named name; -1 when there is none.
    int Find(const std::wstring& name) const {
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!elements[i].IsResource() && elements[i].Attribute(L"name") == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The element at index; an empty one (no tag, no parent) outside the layout, so a missing control fails the
    // checks on it instead of ending the test run.
    const Element& At(int index) const {
        static const Element missing;
        return index >= 0 && index < static_cast<int>(elements.size()) ? elements[index] : missing;
    }
    const Element& Named(const std::wstring& name) const {
        const int index = Find(name);
        if (index < 0)
            ADD_FAILURE() << Narrow(name) << " is missing";
        return At(index);
    }
    // The child of ancestor that holds element (or is it), or -1 when element does not lie under ancestor.
    int ChildHolding(int ancestor, int element) const {
        for (int child = element; child >= 0; child = elements[child].parent) {
            if (elements[child].parent == ancestor)
                return child;
        }
        return -1;
    }
    // The page of tab layout tab that holds element, or -1.
    int PageOf(int tab, int element) const {
        const auto& pages = At(tab).children;
        const auto page = std::find(pages.begin(), pages.end(), ChildHolding(tab, element));
        return page != pages.end() ? static_cast<int>(page - pages.begin()) : -1;
    }
};

// Every entry of an open archive, by its exact name.
std::map<std::wstring, std::vector<char>> ReadArchive(const SkinArchive& skin, const char* password) {
    std::map<std::wstring, std::vector<char>> entries;
    const RcDataResource bytes = FindRcData(skin.resource);
    if (bytes.data == nullptr)
        return entries;
    ZipArchiveHandle* archive = OpenZipArchiveMemory(bytes.data, bytes.size, password);
    if (archive == nullptr)
        return entries;
    ZipEntryInfo count = {};
    if (GetZipArchiveEntry(archive, -1, &count) == kZipOk) {
        for (int index = 0; index < count.index; ++index) {
            ZipEntryInfo entry = {};
            if (GetZipArchiveEntry(archive, index, &entry) != kZipOk)
                continue;
            std::vector<char> data(static_cast<size_t>(entry.uncompressedSize));
            const ZipResult result =
                ExtractZipArchiveEntryToMemory(archive, index, data.data(), static_cast<unsigned>(data.size()));
            if (result != kZipOk)
                data.clear();
            entries[entry.name] = data;
        }
    }
    CloseZipArchive(archive);
    return entries;
}

void Flatten(SkinUI::CXmlNode node, int parent, Layout& layout) {
    for (; node.IsValid(); node = node.GetNextSibling()) {
        Element element;
        element.tag = node.GetName();
        element.parent = parent;
        for (int i = 0; i < node.GetAttributeCount(); ++i)
            element.attributes[node.GetAttributeName(i)] = node.GetAttributeValue(i);
        const int index = static_cast<int>(layout.elements.size());
        layout.elements.push_back(element);
        if (parent >= 0)
            layout.elements[parent].children.push_back(index);
        Flatten(node.GetFirstChild(), index, layout);
    }
}

// Parses the layout entry name of an archive read with ReadArchive; an empty layout when it does not parse.
Layout ParseLayout(const std::map<std::wstring, std::vector<char>>& entries, const std::wstring& name) {
    Layout layout;
    const auto entry = entries.find(name);
    if (entry == entries.end() || entry->second.empty()) {
        ADD_FAILURE() << "no layout entry";
        return layout;
    }
    SkinUI::CXmlDocument document;
    if (!document.LoadFromMemory(entry->second.data(), static_cast<DWORD>(entry->second.size()))) {
        ADD_FAILURE() << "does not parse: " << WideToUtf8(document.GetErrorMessage()) << " at "
                      << document.GetErrorOffset();
        return layout;
    }
    Flatten(document.GetRoot(), -1, layout);
    return layout;
}

// The kinds the windows use their controls as, with the tags that give such a control.
const std::set<std::wstring> kButton = {L"Button"};
const std::set<std::wstring> kOption = {L"Option"};
const std::set<std::wstring> kText = {L"Label", L"Text"};
const std::set<std::wstring> kInput = {L"RichEdit", L"Edit"};
const std::set<std::wstring> kTabs = {L"TabLayout"};
const std::set<std::wstring> kTiles = {L"TileLayout"};
const std::set<std::wstring> kPanel = {L"VerticalLayout", L"HorizontalLayout", L"VBox", L"HBox", L"Container"};
const std::set<std::wstring> kPicture = {L"Label", L"Control"};

struct LookedUp {
    const wchar_t* name;
    const std::set<std::wstring>* kind;
};

struct WindowLayout {
    const SkinArchive* skin;
    const wchar_t* layout;
    std::vector<LookedUp> controls;
};

const std::vector<WindowLayout>& WindowLayouts() {
    static const std::vector<WindowLayout> layouts = {
        {&kClientSkin,
         L"MainWnd.xml",
         {{L"close_btn", &kButton},         {L"min_btn", &kButton},       {L"login_btn", &kButton},
          {L"register_btn", &kButton},      {L"account_lab", &kText},     {L"remain_time_lab", &kText},
          {L"update_time_btn", &kButton},   {L"service_btn", &kButton},   {L"acc_opt", &kOption},
          {L"user_opt", &kOption},          {L"main_tab", &kTabs},        {L"acc_status_lab", &kPicture},
          {L"line_info_lab", &kText},       {L"acc_time_lab", &kText},    {L"acc_flow_lab", &kText},
          {L"line_sel_btn", &kButton},      {L"acc_btn", &kButton},       {L"stop_acc_btn", &kButton},
          {L"recharge_time_btn", &kButton}, {L"recharge_btn1", &kButton}, {L"recharge_btn2", &kButton},
          {L"change_pwd_btn", &kButton},    {L"min_opt", &kOption},       {L"close_opt", &kOption},
          {L"login_out_btn", &kButton},     {L"notice_btn", &kButton},    {L"version_lab", &kText},
          {L"init_loading_ver", &kPanel}}},
        {&kClientSkin,
         L"RegisterAndLoginWnd.xml",
         {{L"close_btn", &kButton},
          {L"title_name_lab", &kText},
          {L"main_tab", &kTabs},
          {L"login_account_edit", &kInput},
          {L"login_pwd_edit", &kInput},
          {L"forget_pwd_btn", &kButton},
          {L"login_btn", &kButton},
          {L"to_register_btn", &kButton},
          {L"register_account_edit", &kInput},
          {L"register_pwd_edit", &kInput},
          {L"register_verify_pwd_edit", &kInput},
          {L"register_btn", &kButton},
          {L"to_login_btn", &kButton},
          {L"to_qq_btn", &kButton},
          {L"qq_sure_btn", &kButton},
          {L"new_pwd_edit", &kInput},
          {L"reset_pwd_btn", &kButton},
          {L"recharge_qq_btn", &kButton},
          {L"recharge_code_edit", &kInput},
          {L"recharge_btn", &kButton},
          {L"init_loading_ver", &kPanel},
          {L"main_loading_lab", &kText}}},
        {&kClientSkin,
         L"LineInfoShowWnd.xml",
         {{L"close_btn", &kButton},
          {L"update_btn", &kButton},
          {L"line_list_tile", &kTiles},
          {L"init_loading_ver", &kPanel}}},
        {&kUninstallerSkin,
         L"main.xml",
         {{L"close_btn", &kButton},
          {L"no_unins_btn", &kButton},
          {L"unins_btn", &kButton},
          {L"pro_unins_lab", &kText},
          {L"ins_new_client_btn", &kButton}}},
    };
    return layouts;
}

// The pictures the programs name in code rather than in a layout.
const std::vector<std::wstring> kClientCodeImages = {
    L"btn/close_btn.png",      L"btn/close_btn_hot.png",   L"btn/msg_ok_btn.png",
    L"btn/msg_cancle_btn.png", L"bkimage/WarningIcon.png", L"bk/acc_no_bk.png",
    L"bk/acc_ing_bk.png",      L"bk/line_dely_bk.png",     L"opt/line_sel_opt.png"};
const std::vector<std::wstring> kUninstallerCodeImages = {L"bk/unins_pro_bk.png", L"btn/close_btn.png"};

// The skin file an image description names: its "file" value, or the whole text when it has no key at all.
std::wstring ImageFile(const std::wstring& description) {
    const size_t file = description.find(L"file='");
    if (file != std::wstring::npos) {
        const size_t start = file + 6;
        return description.substr(start, description.find(L'\'', start) - start);
    }
    return description;
}

// Name and value pairs of an attribute list (name="value" separated by one blank).
std::map<std::wstring, std::wstring> AttributeList(const std::wstring& text) {
    std::map<std::wstring, std::wstring> pairs;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find(L"=\"", at);
        const size_t close = equals == std::wstring::npos ? equals : text.find(L'"', equals + 2);
        if (close == std::wstring::npos)
            break;
        pairs[text.substr(at, equals - at)] = text.substr(equals + 2, close - equals - 2);
        at = close + 2;
    }
    return pairs;
}

// Every picture named by attributes ending in "image", also inside attribute lists ("Default" values, scroll bar
// styles).
void CollectImages(const std::map<std::wstring, std::wstring>& attributes, std::set<std::wstring>& images) {
    for (const auto& [name, value] : attributes) {
        const bool list = name == L"value" || (name.size() > 5 && name.compare(name.size() - 5, 5, L"style") == 0);
        if (list)
            CollectImages(AttributeList(value), images);
        else if (name.size() >= 5 && name.compare(name.size() - 5, 5, L"image") == 0)
            images.insert(ImageFile(value));
    }
}

// The window's layout text from its packed skin, without a UTF-8 byte order mark; empty when the entry is missing.
std::wstring LayoutText(const WindowLayout& window) {
    const auto entries = ReadArchive(*window.skin, window.skin->password);
    const auto entry = entries.find(window.layout);
    if (entry == entries.end())
        return std::wstring();
    std::string text(entry->second.begin(), entry->second.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return Utf8ToWide(text);
}

} // namespace

TEST(SkinLayouts, the_programs_skins_open_only_with_their_passwords) {
    const struct {
        const SkinArchive* skin;
        const wchar_t* layout;
    } skins[] = {{&kClientSkin, L"MainWnd.xml"}, {&kUninstallerSkin, L"main.xml"}};
    for (const auto& row : skins) {
        SCOPED_TRACE(Narrow(row.skin->resource));
        ASSERT_NE(nullptr, FindRcData(row.skin->resource).data);
        for (const char* password : {static_cast<const char*>(nullptr), "wrong password", row.skin->password}) {
            const auto entries = ReadArchive(*row.skin, password);
            const auto layout = entries.find(row.layout);
            ASSERT_NE(entries.end(), layout) << (password != nullptr ? password : "(none)");
            // Stored encrypted: without the right password no entry reads.
            EXPECT_EQ(password == row.skin->password, !layout->second.empty())
                << (password != nullptr ? password : "(none)");
        }
    }
}

TEST(SkinLayouts, the_uninstaller_skin_holds_exactly_its_listed_entries) {
    const std::set<std::wstring> expected = {L"bk/",
                                             L"btn/",
                                             L"bk/child_wnd_bk.png",
                                             L"bk/main_bk.png",
                                             L"bk/main_unins_bk.png",
                                             L"bk/unins_end_lab.png",
                                             L"bk/unins_pro_bk.png",
                                             L"btn/chat_official_btn.png",
                                             L"btn/close_btn.png",
                                             L"btn/hot_btn.png",
                                             L"btn/nor_btn.png",
                                             L"main.xml"};
    std::set<std::wstring> names;
    for (const auto& [name, data] : ReadArchive(kUninstallerSkin, kUninstallerPassword))
        names.insert(name);
    EXPECT_EQ(expected, names);
}

TEST(SkinLayouts, each_layout_holds_the_controls_its_window_looks_up) {
    for (const WindowLayout& window : WindowLayouts()) {
        SCOPED_TRACE(Narrow(window.layout));
        const Layout layout = ParseLayout(ReadArchive(*window.skin, window.skin->password), window.layout);
        ASSERT_FALSE(layout.elements.empty());
        EXPECT_EQ(L"Window", layout.elements[0].tag);
        EXPECT_FALSE(layout.elements[0].Attribute(L"size").empty());

        std::map<std::wstring, int> names;
        for (const Element& element : layout.elements) {
            const std::wstring name = element.Attribute(L"name");
            if (!name.empty() && !element.IsResource())
                ++names[name];
        }
        for (const auto& [name, count] : names)
            EXPECT_EQ(1, count) << Narrow(name) << " is named more than once";

        for (const LookedUp& control : window.controls) {
            const int index = layout.Find(control.name);
            ASSERT_GE(index, 0) << Narrow(control.name) << " is missing";
            EXPECT_EQ(1u, control.kind->count(layout.elements[index].tag))
                << Narrow(control.name) << " is a " << Narrow(layout.elements[index].tag);
        }
    }
}

// The builder makes every element of each layout into a control (a tag it does not know would be skipped with its
// whole subtree), so every name the window looks up is found by its window manager.
TEST(SkinLayouts, each_layout_builds_into_a_tree_where_the_window_finds_its_controls) {
    for (const WindowLayout& window : WindowLayouts()) {
        SCOPED_TRACE(Narrow(window.layout));
        const std::wstring layout = LayoutText(window);
        ASSERT_FALSE(layout.empty());

        TestWindow host;
        SkinUI::CDialogBuilder builder;
        SkinUI::CControlUI* root = builder.Build(layout.c_str(), nullptr, nullptr, &host.manager, nullptr);
        ASSERT_NE(nullptr, root);
        ASSERT_TRUE(host.manager.AttachRoot(root));
        for (const LookedUp& control : window.controls)
            EXPECT_NE(nullptr, host.manager.FindControlByName(control.name)) << Narrow(control.name);
        const Layout parsed = ParseLayout(ReadArchive(*window.skin, window.skin->password), window.layout);
        for (const Element& element : parsed.elements) {
            const std::wstring name = element.Attribute(L"name");
            if (!name.empty() && !element.IsResource()) {
                EXPECT_NE(nullptr, host.manager.FindControlByName(name.c_str())) << Narrow(name) << " was not built";
            }
        }
    }
}

// The windows show and hide whole panels through a control's parent, select pages of their tab layouts by index
// and draw into controls by size; these are the arrangements they rely on.
TEST(SkinLayouts, the_panels_and_pages_the_windows_switch_are_arranged_as_they_expect) {
    const auto client = ReadArchive(kClientSkin, kClientPassword);
    {
        SCOPED_TRACE("MainWnd.xml");
        const Layout main = ParseLayout(client, L"MainWnd.xml");
        ASSERT_FALSE(main.elements.empty());
        const int signedOut = main.Named(L"login_btn").parent;
        const int signedIn = main.Named(L"update_time_btn").parent;
        EXPECT_NE(signedOut, signedIn);
        EXPECT_EQ(1u, kPanel.count(main.At(signedOut).tag));
        EXPECT_EQ(1u, kPanel.count(main.At(signedIn).tag));
        EXPECT_FALSE(main.At(signedOut).Hidden());
        EXPECT_TRUE(main.At(signedIn).Hidden());
        // Signing in swaps the two panels: what shows the account belongs to the signed-in one.
        for (const wchar_t* name : {L"account_lab", L"remain_time_lab", L"recharge_time_btn"})
            EXPECT_GE(main.ChildHolding(signedIn, main.Find(name)), 0) << Narrow(name);
        EXPECT_GE(main.ChildHolding(signedOut, main.Find(L"register_btn")), 0);
        EXPECT_TRUE(main.Named(L"stop_acc_btn").Hidden());
        EXPECT_FALSE(main.Named(L"init_loading_ver").Hidden());
        EXPECT_EQ(L"bk/acc_no_bk.png", main.Named(L"acc_status_lab").Attribute(L"bkimage"));

        const int tab = main.Find(L"main_tab");
        EXPECT_EQ(2u, main.At(tab).children.size());
        const std::wstring pages = main.Named(L"acc_opt").Attribute(L"group");
        const std::wstring closing = main.Named(L"min_opt").Attribute(L"group");
        EXPECT_FALSE(pages.empty());
        EXPECT_FALSE(closing.empty());
        EXPECT_NE(pages, closing);
        EXPECT_EQ(pages, main.Named(L"user_opt").Attribute(L"group"));
        EXPECT_EQ(closing, main.Named(L"close_opt").Attribute(L"group"));
    }
    {
        SCOPED_TRACE("RegisterAndLoginWnd.xml");
        const Layout account = ParseLayout(client, L"RegisterAndLoginWnd.xml");
        ASSERT_FALSE(account.elements.empty());
        const int tab = account.Find(L"main_tab");
        EXPECT_EQ(5u, account.At(tab).children.size());
        const struct {
            const wchar_t* name;
            int page;
            bool password;
        } inputs[] = {{L"login_account_edit", 0, false},
                      {L"login_pwd_edit", 0, true},
                      {L"forget_pwd_btn", 0, false},
                      {L"to_register_btn", 0, false},
                      {L"register_account_edit", 1, false},
                      {L"register_pwd_edit", 1, true},
                      {L"register_verify_pwd_edit", 1, true},
                      {L"to_login_btn", 1, false},
                      {L"to_qq_btn", 2, false},
                      {L"qq_sure_btn", 2, false},
                      {L"new_pwd_edit", 3, true},
                      {L"reset_pwd_btn", 3, false},
                      {L"recharge_code_edit", 4, false},
                      {L"recharge_btn", 4, false},
                      {L"recharge_qq_btn", 4, false}};
        for (const auto& input : inputs) {
            const int index = account.Find(input.name);
            EXPECT_EQ(input.page, account.PageOf(tab, index)) << Narrow(input.name);
            EXPECT_EQ(input.password, account.At(index).Attribute(L"password") == L"true") << Narrow(input.name);
        }
        // The window writes coloured markup into the two contact buttons.
        for (const wchar_t* name : {L"to_qq_btn", L"recharge_qq_btn"})
            EXPECT_EQ(L"true", account.Named(name).Attribute(L"showhtml")) << Narrow(name);
        EXPECT_EQ(account.Find(L"init_loading_ver"), account.Named(L"main_loading_lab").parent);
    }
    {
        SCOPED_TRACE("main.xml");
        const Layout uninstaller = ParseLayout(ReadArchive(kUninstallerSkin, kUninstallerPassword), L"main.xml");
        ASSERT_FALSE(uninstaller.elements.empty());
        const int startPage = uninstaller.Named(L"no_unins_btn").parent;
        const int finishPage = uninstaller.Named(L"ins_new_client_btn").parent;
        EXPECT_NE(startPage, finishPage);
        EXPECT_EQ(1u, kPanel.count(uninstaller.At(startPage).tag));
        EXPECT_EQ(1u, kPanel.count(uninstaller.At(finishPage).tag));
        EXPECT_FALSE(uninstaller.At(startPage).Hidden());
        EXPECT_TRUE(uninstaller.At(finishPage).Hidden());
        // Hiding the start page takes the question, the buttons and the bar away together.
        for (const wchar_t* name : {L"unins_btn", L"pro_unins_lab"})
            EXPECT_EQ(startPage, uninstaller.Named(name).parent) << Narrow(name);
        const Element& progress = uninstaller.Named(L"pro_unins_lab");
        EXPECT_TRUE(progress.Hidden());
        // The bar grows one pixel per step up to 600 and is 9 pixels high.
        EXPECT_GE(_wtoi(progress.Attribute(L"width").c_str()), 600);
        EXPECT_GE(_wtoi(progress.Attribute(L"height").c_str()), 9);
    }
}

TEST(SkinLayouts, every_picture_and_font_a_window_names_is_in_its_skin) {
    const struct {
        const SkinArchive* skin;
        const std::vector<std::wstring>* codeImages;
    } skins[] = {{&kClientSkin, &kClientCodeImages}, {&kUninstallerSkin, &kUninstallerCodeImages}};
    for (const auto& row : skins) {
        SCOPED_TRACE(Narrow(row.skin->resource));
        const auto entries = ReadArchive(*row.skin, row.skin->password);
        std::set<std::wstring> images(row.codeImages->begin(), row.codeImages->end());
        for (const WindowLayout& window : WindowLayouts()) {
            if (window.skin != row.skin)
                continue;
            SCOPED_TRACE(Narrow(window.layout));
            const Layout layout = ParseLayout(entries, window.layout);
            std::set<std::wstring> fonts;
            for (const Element& element : layout.elements) {
                if (element.tag == L"Font")
                    fonts.insert(element.Attribute(L"id"));
            }
            for (const Element& element : layout.elements) {
                CollectImages(element.attributes, images);
                const std::wstring font = element.tag == L"Font" ? std::wstring() : element.Attribute(L"font");
                if (!font.empty()) {
                    EXPECT_EQ(1u, fonts.count(font)) << "font " << Narrow(font) << " is not in the layout";
                }
            }
        }
        for (const std::wstring& image : images) {
            const auto entry = entries.find(image);
            ASSERT_NE(entries.end(), entry) << Narrow(image) << " is missing";
            EXPECT_EQ("\x89PNG", std::string(entry->second.data(), (std::min)(entry->second.size(), size_t{4})))
                << Narrow(image) << " is no PNG";
        }
    }
    // The message box has no layout: its font 2 comes from the main window's shared fonts.
    const Layout main = ParseLayout(ReadArchive(kClientSkin, kClientPassword), L"MainWnd.xml");
    const auto shared2 = std::find_if(main.elements.begin(), main.elements.end(), [](const Element& element) {
        return element.tag == L"Font" && element.Attribute(L"id") == L"2" && element.Attribute(L"shared") == L"true";
    });
    EXPECT_NE(main.elements.end(), shared2);
}

namespace {

// Controls of the tree below control that stick out of their laid-out parent's area inside its inset, as
// "name (type)" texts.
void CollectOverhangs(SkinUI::CControlUI* control, std::vector<std::string>& overhangs) {
    auto* container = static_cast<SkinUI::IContainerUI*>(control->AsInterface(L"IContainer"));
    if (container == nullptr)
        return;
    RECT outer = control->GetRect();
    if (auto* layout = dynamic_cast<SkinUI::CContainerUI*>(control)) {
        const RECT inset = layout->GetInset();
        outer = RECT{outer.left + inset.left, outer.top + inset.top, outer.right - inset.right,
                     outer.bottom - inset.bottom};
    }
    for (int i = 0; i < container->GetCount(); ++i) {
        SkinUI::CControlUI* child = container->GetItemAt(i);
        if (!child->IsVisible() || child->IsFloat())
            continue;
        const RECT inner = child->GetRect();
        if (inner.left < outer.left || inner.top < outer.top || inner.right > outer.right ||
            inner.bottom > outer.bottom)
            overhangs.push_back(Narrow(child->GetName().GetData()) + " (" + Narrow(child->GetTypeName()) + ")");
        CollectOverhangs(child, overhangs);
    }
}

} // namespace

// Laid out at its window's size, no control of a layout is pushed out of its parent (a clipped button or label).
TEST(SkinLayouts, at_their_window_size_the_layouts_keep_every_control_inside_its_parent) {
    for (const WindowLayout& window : WindowLayouts()) {
        SCOPED_TRACE(Narrow(window.layout));
        const std::wstring layout = LayoutText(window);
        ASSERT_FALSE(layout.empty());
        TestWindow host;
        SkinUI::CDialogBuilder builder;
        SkinUI::CControlUI* root = builder.Build(layout.c_str(), nullptr, nullptr, &host.manager, nullptr);
        ASSERT_NE(nullptr, root);
        ASSERT_TRUE(host.manager.AttachRoot(root));
        const SIZE size = host.manager.GetInitSize();
        ASSERT_GT(size.cx, 0);
        root->SetRect(RECT{0, 0, size.cx, size.cy});
        std::vector<std::string> overhangs;
        CollectOverhangs(root, overhangs);
        EXPECT_EQ(std::vector<std::string>{}, overhangs);
    }
}
