/*
 * Checks the resource side of CWindowManagerUI: the in-memory skin archive and its password, fonts
 * and images looked up by id or name, default attributes and colours, multi-language token
 * replacement, window attributes parsed from strings, and option groups. Several resources can be
 * shared across every manager instance. A test that sets shared state therefore clears it with a
 * RemoveAll…(true) call or restores it before ending, because other managers and later tests read
 * it. Image tests call UseFixtureSkinArchive first so that skin paths are read from the fixture
 * archive.
 */
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using SkinUI::CWideString;
using SkinUI::CWindowManagerUI;
using SkinUI::LoadedImage;
using namespace SkinUITest;

namespace {

// Reads the 32-bit pixel at column x, row y of a row-major image with four bytes per pixel, so
// (1,1) of a 2-wide image starts at byte (1*2+1)*4 = 12. memcpy avoids assuming the buffer is
// DWORD-aligned. Values compare as 0xAARRGGBB, as the opaque red 0xFFFF0000 below shows.
DWORD Pixel(const LoadedImage* image, int x, int y) {
    DWORD value = 0;
    std::memcpy(&value, image->pixels + (static_cast<size_t>(y) * image->width + x) * 4, 4);
    return value;
}

} // namespace

// While an archive is cached, a second archive from memory is not opened, so the handle stays the
// same even for bytes that are no zip. The password is still replaced each time.
TEST(SkinSettings, the_memory_archive_opens_once_and_keeps_only_a_new_password) {
    UseFixtureSkinArchive();
    ZipArchiveHandle* archive = CWindowManagerUI::GetSkinArchiveHandle();
    ASSERT_NE(nullptr, archive);
    EXPECT_STREQ(L"membuffer", CWindowManagerUI::GetSkinArchiveName().GetData());
    EXPECT_STREQ(FIXTURE_SKIN_PASSWORD, CWindowManagerUI::GetSkinArchivePassword());
    EXPECT_TRUE(CWindowManagerUI::IsSkinArchiveCached());

    // 70 characters are stored only up to 64, so the check compares against the first 64.
    const std::string longPassword(70, 'p');
    const char other[] = "not a zip at all";
    CWindowManagerUI::SetSkinArchiveFromMemory(other, sizeof(other), longPassword.c_str());
    EXPECT_EQ(archive, CWindowManagerUI::GetSkinArchiveHandle());
    EXPECT_EQ(longPassword.substr(0, 64), CWindowManagerUI::GetSkinArchivePassword());

    // A shorter password after a longer one must not keep the old tail: "1234567" then "abc"
    // leaves exactly "abc".
    CWindowManagerUI::SetSkinArchiveFromMemory(other, sizeof(other), "1234567");
    CWindowManagerUI::SetSkinArchiveFromMemory(other, sizeof(other), "abc");
    EXPECT_STREQ("abc", CWindowManagerUI::GetSkinArchivePassword());
    // A null password clears the stored one to null.
    CWindowManagerUI::SetSkinArchiveFromMemory(other, sizeof(other), nullptr);
    EXPECT_EQ(nullptr, CWindowManagerUI::GetSkinArchivePassword());

    // Restores the fixture archive settings, with its password, for the tests that follow.
    UseFixtureSkinArchive();
    EXPECT_STREQ(FIXTURE_SKIN_PASSWORD, CWindowManagerUI::GetSkinArchivePassword());
    short hue = 0;
    short saturation = 0;
    short lightness = 0;
    // GetHsl reports false here while still writing 180 into hue, so callers cannot rely on the
    // outputs staying untouched.
    EXPECT_FALSE(CWindowManagerUI::GetHsl(hue, saturation, lightness));
    EXPECT_EQ(180, hue);
}

// An id with no font, whether -1 or one never added, falls back to the default font's handle.
TEST(WindowResources, fonts_by_id_with_the_default_as_fallback) {
    CWindowManagerUI manager;
    const HFONT defaultFont = manager.GetDefaultFontEntry()->font;
    ASSERT_NE(nullptr, defaultFont);
    EXPECT_EQ(defaultFont, manager.GetFont(-1));
    EXPECT_EQ(defaultFont, manager.GetFont(4711));

    // Adding under an id already in use replaces the entry, so id 1 ends up with the 14-point bold
    // font and a different handle.
    const HFONT first = manager.AddFont(1, CWideString(L"Tahoma"), 12, false, false, false, false, false);
    const HFONT second = manager.AddFont(1, CWideString(L"Tahoma"), 14, true, false, false, false, false);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, manager.GetFont(1));
    EXPECT_EQ(14, manager.GetFontEntry(1)->size);
    EXPECT_TRUE(manager.GetFontEntry(1)->bold);

    // The last flag makes the font shared: a second manager sees id 9001, while the unshared id 1
    // falls back to that manager's own default.
    const HFONT shared = manager.AddFont(9001, CWideString(L"Arial"), 16, false, true, false, false, true);
    EXPECT_EQ(shared, manager.GetFont(9001));
    CWindowManagerUI other;
    EXPECT_EQ(shared, other.GetFont(9001));
    EXPECT_EQ(other.GetDefaultFontEntry()->font, other.GetFont(1));

    // FindFont compares the face name case-sensitively, so "tahoma" finds nothing; shared fonts
    // are searched too.
    EXPECT_EQ(second, manager.FindFont(CWideString(L"Tahoma"), 14, true, false, false, false));
    EXPECT_EQ(nullptr, manager.FindFont(CWideString(L"tahoma"), 14, true, false, false, false));
    EXPECT_EQ(shared, manager.FindFont(CWideString(L"Arial"), 16, false, true, false, false));
    // An unknown handle maps back to the default entry, not to null.
    EXPECT_EQ(manager.GetDefaultFontEntry(), manager.GetFontEntryByHandle(reinterpret_cast<HFONT>(0x1234)));
    EXPECT_EQ(manager.GetFontEntry(1), manager.GetFontEntryByHandle(second));

    // Changing the default font affects only this manager; the other one keeps the original
    // handle.
    manager.SetDefaultFont(CWideString(L"Tahoma"), 20, false, false, true, false, false);
    EXPECT_EQ(20, manager.GetDefaultFontEntry()->size);
    EXPECT_NE(defaultFont, manager.GetFont(-1));
    EXPECT_EQ(defaultFont, other.GetFont(-1));
    // RemoveAllFonts(true) also drops shared fonts, so 9001 falls back to the default in the other
    // manager as well.
    manager.RemoveAllFonts(true);
    EXPECT_EQ(other.GetDefaultFontEntry()->font, other.GetFont(9001));
}

// A manager bound to a window fills each font's text metrics, the default font's included.
TEST(WindowResources, fonts_are_measured_with_the_window_dc) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    manager.AddFont(3, CWideString(L"Tahoma"), 18, false, false, false, false, false);
    EXPECT_GT(manager.GetFontEntry(3)->metrics.tmHeight, 0);
    EXPECT_GT(manager.GetDefaultFontEntry()->metrics.tmHeight, 0);
}

TEST(WindowResources, images_from_resources_skin_archive_and_colours) {
    UseFixtureSkinArchive();
    CWindowManagerUI manager;

    const LoadedImage* resource = manager.AddImage(L"102", L"PNG", 0, false, false);
    ASSERT_NE(nullptr, resource);
    EXPECT_EQ(2, resource->width);
    EXPECT_EQ(2, resource->height);
    EXPECT_TRUE(resource->hasAlpha);
    EXPECT_STREQ(L"PNG", resource->resourceType.GetData());
    // Premultiplied: opaque red stays, half-transparent green halves, fully transparent blue vanishes.
    EXPECT_EQ(0xFFFF0000u, Pixel(resource, 0, 0));
    EXPECT_EQ(0x80008000u, Pixel(resource, 1, 0));
    EXPECT_EQ(0x00000000u, Pixel(resource, 0, 1));
    // White stays 0xFFFFFFFF because full alpha leaves the colour unchanged.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(resource, 1, 1));

    // A skin path loads once and is cached; GetImage and even GetImageEx with a mask colour return
    // that same cached object.
    const LoadedImage* skinFile = manager.GetImageEx(L"images/dot.png");
    ASSERT_NE(nullptr, skinFile);
    EXPECT_EQ(0xFFFF0000u, Pixel(skinFile, 0, 0));
    EXPECT_EQ(skinFile, manager.GetImage(L"images/dot.png"));
    EXPECT_EQ(skinFile, manager.GetImageEx(L"images/dot.png", nullptr, 0xFFFF0000, false));

    // AddImage with a backslash path loads a separate image, and its mask colour 0xFFFF0000 turns
    // the red pixel into 0, fully transparent.
    const LoadedImage* masked = manager.AddImage(L"images\\dot.png", nullptr, 0xFFFF0000, false, false);
    ASSERT_NE(nullptr, masked);
    EXPECT_EQ(0u, Pixel(masked, 0, 0));

    // A colour whose hexadecimal digits begin with a decimal digit is still a colour, not resource number 80.
    const LoadedImage* color = manager.AddImage(L"80FF0000", L"*COLOR*", 0, false, false);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(1, color->width);
    // An alpha of 0x80 premultiplies red 0xFF down to 0x80 (255*128/255), giving 0x80800000.
    EXPECT_EQ(0x80800000u, Pixel(color, 0, 0));
    // A leading # is accepted too, and a fully opaque colour reports no alpha.
    const LoadedImage* green = manager.AddImage(L"#FF00FF00", L"*COLOR*", 0, false, false);
    ASSERT_NE(nullptr, green);
    EXPECT_EQ(0xFF00FF00u, Pixel(green, 0, 0));
    EXPECT_FALSE(green->hasAlpha);

    // A missing skin file and an empty name both give null, and the failed load leaves nothing
    // cached.
    EXPECT_EQ(nullptr, manager.AddImage(L"images/none.png", nullptr, 0, false, false));
    EXPECT_EQ(nullptr, manager.AddImage(L"", nullptr, 0, false, false));
    EXPECT_EQ(nullptr, manager.GetImage(L"images/none.png"));

    // Unshared images stay private to the manager that loaded them.
    CWindowManagerUI other;
    EXPECT_EQ(nullptr, other.GetImage(L"102"));
    // With forced sharing the image goes into the shared cache and keeps its unadjusted pixels, so
    // another manager finds it. RemoveAllImages(true) on that other manager drops it from the
    // shared cache.
    manager.SetForceSharedResources(true);
    const LoadedImage* sharedResource = manager.AddImage(L"102", L"PNG", 0, true, false);
    ASSERT_NE(nullptr, sharedResource);
    EXPECT_NE(nullptr, sharedResource->unadjustedPixels);
    EXPECT_EQ(sharedResource, other.GetImage(L"102"));
    other.RemoveAllImages(true);
    EXPECT_EQ(nullptr, other.GetImage(L"102"));
}

TEST(WindowResources, default_attributes_and_colours) {
    CWindowManagerUI manager;
    CWindowManagerUI other;
    // A second set of attributes for the same class replaces the first. The last argument makes an
    // entry shared, so the other manager sees ResTestLabel but not Button.
    manager.AddDefaultAttributes(L"Button", L"width=\"10\"", false);
    manager.AddDefaultAttributes(L"Button", L"width=\"20\"", false);
    manager.AddDefaultAttributes(L"ResTestLabel", L"font=\"1\"", true);
    EXPECT_STREQ(L"width=\"20\"", manager.GetDefaultAttributes(L"Button"));
    EXPECT_STREQ(L"font=\"1\"", other.GetDefaultAttributes(L"ResTestLabel"));
    EXPECT_EQ(nullptr, other.GetDefaultAttributes(L"Button"));
    // Clearing with true also removes shared entries.
    manager.RemoveAllDefaultAttributes(true);
    EXPECT_EQ(nullptr, other.GetDefaultAttributes(L"ResTestLabel"));

    // Fresh managers start with opaque black text and 0xFFA7A6AA for disabled text.
    EXPECT_EQ(0xFF000000u, manager.GetDefaultFontColor());
    EXPECT_EQ(0xFFA7A6AAu, manager.GetDefaultDisabledColor());
    // A local colour stays with its manager. The shared one reaches this manager and any created
    // later, but not one that already set its own.
    other.SetDefaultFontColor(0xFF101010, false);
    manager.SetDefaultFontColor(0xFF202020, true);
    EXPECT_EQ(0xFF202020u, manager.GetDefaultFontColor());
    EXPECT_EQ(0xFF101010u, other.GetDefaultFontColor());
    CWindowManagerUI later;
    EXPECT_EQ(0xFF202020u, later.GetDefaultFontColor());
    // Puts the shared colour back to black so managers in later tests start from it.
    manager.SetDefaultFontColor(0xFF000000, true);
}

// Multi-language strings are process-wide, so they are registered and looked up through static
// calls.
TEST(LanguageTokens, tokens_with_strings_are_replaced_and_cannot_loop) {
    CWindowManagerUI::AddMultiLanguageString(0, L"zero");
    CWindowManagerUI::AddMultiLanguageString(3, L"three");
    CWindowManagerUI::AddMultiLanguageString(4, L"[%{3}]");
    CWindowManagerUI::AddMultiLanguageString(5, L"a%{5}b");
    CWindowManagerUI::AddMultiLanguageString(6, L"<%{7}>");
    CWindowManagerUI::AddMultiLanguageString(7, L"(%{6})");
    CWindowManagerUI::AddMultiLanguageString(8, L"%{8}%{8}");
    struct Row {
        const wchar_t* text;
        const wchar_t* result;
    };
    // Malformed tokens stay as written. "%{12 %{}" keeps the unclosed "%{12 " and reads the empty
    // "%{}" as id 0, giving "zero". "%%{3}" has no escape, so one % stays before "three". An id's
    // text is not expanded again inside itself: 5 and 8 stay literal, and 6 expands through 7 only
    // until %{6} comes back.
    const Row rows[] = {
        {L"%{3} and %{3}", L"three and three"},
        {L"%{x} %{12 %{}", L"%{x} %{12 zero"},
        {L"%{99}", L"%{99}"},
        {L"100%", L"100%"},
        {L"%%{3}", L"%three"},
        {L"%{4}", L"[three]"},
        {L"%{5}", L"a%{5}b"},
        {L"%{6}", L"<(%{6})>"},
        {L"%{8}", L"%{8}%{8}"},
    };
    for (const Row& row : rows) {
        CWideString text(row.text);
        CWindowManagerUI::ReplaceLanguageTokens(text);
        EXPECT_STREQ(row.result, text.GetData()) << row.text;
    }
    // Lookups return the stored text as registered, and null for an unknown id.
    EXPECT_STREQ(L"three", CWindowManagerUI::GetMultiLanguageString(3));
    EXPECT_EQ(nullptr, CWindowManagerUI::GetMultiLanguageString(99));
}

TEST(WindowAttributes, names_values_and_custom_attributes) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    // The SIZE attribute resizes the window itself to 320 by 240.
    manager.SetWindowAttribute(L"SIZE", L"320,240");
    RECT rect = {};
    ::GetWindowRect(window.GetWindowHandle(), &rect);
    EXPECT_EQ(320, rect.right - rect.left);
    EXPECT_EQ(240, rect.bottom - rect.top);

    // Only the second call turns the flag on; the mixed-case name with a lower-case value leaves
    // it off.
    manager.SetWindowAttribute(L"NoActivate", L"true");
    EXPECT_FALSE(manager.IsNoActivate());
    manager.SetWindowAttribute(L"noactivate", L"TRUE");
    EXPECT_TRUE(manager.IsNoActivate());

    // Opacity keeps only the low byte, 300 - 256 = 44, and setting it alone does not make the
    // window layered.
    manager.SetWindowAttribute(L"opacity", L"300");
    EXPECT_EQ(44, manager.GetOpacity());
    EXPECT_FALSE(manager.IsLayered());

    // Missing fields become zero: "1,2,3" gives left 1 and right 3, with bottom 0.
    manager.SetWindowAttribute(L"caption", L"1,2,3");
    const RECT caption = manager.GetCaptionRect();
    EXPECT_EQ(1, caption.left);
    EXPECT_EQ(3, caption.right);
    EXPECT_EQ(0, caption.bottom);
    manager.SetWindowAttribute(L"roundcorner", L"4,5");
    EXPECT_EQ(4, manager.GetRoundCorner().cx);
    EXPECT_EQ(5, manager.GetRoundCorner().cy);
    // The shadow colour is parsed as #AARRGGBB and the focus scale as a float.
    manager.SetWindowAttribute(L"shadowsize", L"10");
    manager.SetWindowAttribute(L"shadowcolor", L"#80112233");
    manager.SetWindowAttribute(L"shadowfocusscales", L"0.5");
    EXPECT_EQ(10, manager.GetShadowSize());
    EXPECT_EQ(0x80112233u, manager.GetShadowColor());
    EXPECT_FLOAT_EQ(0.5f, manager.GetShadowFocusScales());
    manager.SetWindowAttribute(L"defaultfontcolor", L"#FF0000FF");
    EXPECT_EQ(0xFF0000FFu, manager.GetDefaultFontColor());
    // Padding "1,2,3,4" sets an opaque inset whose fourth value is the bottom.
    manager.SetWindowAttribute(L"nolayeredpadding", L"1,2,3,4");
    EXPECT_TRUE(manager.HasOpaqueInset());
    EXPECT_EQ(4, manager.GetOpaqueInset().bottom);
    // mininfo raises the minimum track size in WM_GETMINMAXINFO to 100 by 80 and leaves the
    // maximum as the message carried it.
    manager.SetWindowAttribute(L"mininfo", L"100,80");
    MINMAXINFO info = {};
    info.ptMinTrackSize = POINT{1, 1};
    info.ptMaxTrackSize = POINT{5000, 5000};
    window.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(100, info.ptMinTrackSize.x);
    EXPECT_EQ(80, info.ptMinTrackSize.y);
    EXPECT_EQ(5000, info.ptMaxTrackSize.x);
}

// Adding the same control twice, a null group name or a null control is refused. Removing the last
// member deletes the group, so the lookup then returns null.
TEST(OptionGroups, members_join_once_and_an_empty_group_goes) {
    CWindowManagerUI manager;
    RecordingControl first;
    RecordingControl second;
    EXPECT_TRUE(manager.AddOptionGroup(L"lines", &first));
    EXPECT_FALSE(manager.AddOptionGroup(L"lines", &first));
    EXPECT_TRUE(manager.AddOptionGroup(L"lines", &second));
    EXPECT_FALSE(manager.AddOptionGroup(nullptr, &first));
    EXPECT_FALSE(manager.AddOptionGroup(L"lines", nullptr));
    ASSERT_NE(nullptr, manager.GetOptionGroup(L"lines"));
    EXPECT_EQ(2, manager.GetOptionGroup(L"lines")->GetSize());
    manager.RemoveOptionGroup(L"lines", &first);
    EXPECT_EQ(1, manager.GetOptionGroup(L"lines")->GetSize());
    manager.RemoveOptionGroup(L"lines", &second);
    EXPECT_EQ(nullptr, manager.GetOptionGroup(L"lines"));
}
