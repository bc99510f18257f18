/*
 * Tests image descriptions: parsing key='value' text into draw settings and an image source, and
 * DrawImageDescription, which parses once, loads through the manager, clamps the source rectangle
 * and paints into the control. It also tests LoadImage and FreeImage on files, resources and bad
 * bytes, the HSL colour conversions, and the 32-bit bitmap helper. The Parsed helper turns a parse
 * into a short string so each case reads as one expected line.
 */
#include "uilib/core/ImageDescription.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include "tests/uilib/PixelSurface.h"
#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using SkinUI::CRenderer;
using SkinUI::CWindowManagerUI;
using SkinUI::ImageDrawInfo;
using SkinUI::ImageSource;
using SkinUI::LoadedImage;
using namespace SkinUITest;

namespace {

// Masks off the alpha byte for colour-only comparisons.
constexpr DWORD kRgb = 0x00FFFFFF;

// What a description parsed into, naming only what differs from a cleared record.
std::string Parsed(const wchar_t* description) {
    // Fresh records: zero rectangles, fade 255, flags false and mask 0. Parsed prints only fields
    // that differ from these.
    ImageDrawInfo info;
    ImageSource source;
    SkinUI::ParseImageDescription(description, info, source);
    const auto narrow = [](const wchar_t* text) { return std::string(text, text + wcslen(text)); };
    std::string out = "name=" + narrow(source.name.GetData());
    // A null load type means no type was given; an empty one is still printed, as "type=".
    if (source.LoadType() != nullptr)
        out += " type=" + narrow(source.LoadType());
    const RECT zero = {0, 0, 0, 0};
    if (!SameRect(info.dest, zero))
        out += " dest=" + ShowRect(info.dest);
    if (!SameRect(info.source, zero))
        out += " source=" + ShowRect(info.source);
    if (!SameRect(info.corner, zero))
        out += " corner=" + ShowRect(info.corner);
    if (info.fade != 255)
        out += " fade=" + std::to_string(info.fade);
    if (info.hole)
        out += " hole";
    if (info.xTiled)
        out += " xtiled";
    if (info.yTiled)
        out += " ytiled";
    if (source.mask != 0) {
        char mask[16] = {};
        // The mask is printed as eight hex digits, alpha first.
        std::snprintf(mask, sizeof(mask), "%08lX", static_cast<unsigned long>(source.mask));
        out += std::string(" mask=") + mask;
    }
    if (source.hsl)
        out += " hsl";
    return out;
}

} // namespace

TEST(ImageDescription, keys_values_and_malformed_pairs) {
    struct Case {
        const wchar_t* description;
        const char* parsed;
    };
    // Keys are case-sensitive and unknown keys are skipped. Only the exact value 'true' sets a
    // flag, so 'TRUE' leaves xtiled off, and scale9 fills corner.
    const Case cases[] = {
        {L"bk/line_dely_bk.png", "name=bk/line_dely_bk.png"},
        {L"file='bk/line_dely_bk.png' dest='0,15,20,35'", "name=bk/line_dely_bk.png dest=0,15,20,35"},
        // Blanks before keys, around "=" and two between pairs are accepted; a value may hold blanks.
        {L"  file = 'my pic.png'  source= '1,2,3,4'", "name=my pic.png source=1,2,3,4"},
        // A comma after the closing quote ends the list.
        {L"file='a.png', dest='1,2,3,4'", "name=a.png"},
        // No file, res or color: the whole text is the name (and what was parsed still counts).
        {L"dest='1,2,3,4'", "name=dest='1,2,3,4' dest=1,2,3,4"},
        {L"color='#8000FF00'", "name=#8000FF00 type=*COLOR*"},
        {L"res='102' restype='PNG'", "name=102 type=PNG"},
        {L"file='a.png' res='b'", "name=b type="},
        // The byte wraps: 300 is stored as 44.
        {L"file='a.png' fade='300' corner='1,2,3,4'", "name=a.png corner=1,2,3,4 fade=44"},
        {L"file='a.png' scale9='4,3,2,1' hole='true' xtiled='TRUE' ytiled='true'",
         "name=a.png corner=4,3,2,1 hole ytiled"},
        {L"file='a.png' mask='#FFFF00FF' hsl='true'", "name=a.png mask=FFFF00FF hsl"},
        // An empty value is ignored; a pair without "=" or its closing quote ends the list.
        {L"file='a.png' file=''", "name=a.png"},
        {L"file='a.png' dest='1,2,3,4", "name=a.png"},
        {L"file='a.png' dest 1", "name=a.png"},
        // A short list of numbers leaves the rest 0 and never reads past the value.
        {L"file='a.png' source='5,6'", "name=a.png source=5,6,0,0"},
        {L"file='a.png' dest='-1;-2;30;40' Mask='#FF' unknown='1'", "name=a.png dest=-1,-2,30,40"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parsed, Parsed(c.description));
}

TEST(ImageDescription, clear_returns_a_record_to_not_parsed) {
    ImageDrawInfo info;
    info.description = L"file='a.png'";
    info.imageName = L"a.png";
    info.loaded = true;
    info.dest = RECT{1, 2, 3, 4};
    info.fade = 7;
    info.hole = info.xTiled = info.yTiled = true;
    // Clear must also drop the image pointer and put fade back to 255, or the next paint would
    // reuse old settings.
    info.Clear();
    EXPECT_TRUE(info.description.IsEmpty());
    EXPECT_TRUE(info.imageName.IsEmpty());
    EXPECT_FALSE(info.loaded);
    EXPECT_EQ(nullptr, info.image);
    EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, info.dest));
    EXPECT_EQ(255, info.fade);
    EXPECT_FALSE(info.hole || info.xTiled || info.yTiled);
}

TEST(DrawImageDescription, destination_is_relative_to_the_control_and_cut_at_its_right_and_bottom) {
    UseFixtureSkinArchive();
    CWindowManagerUI manager;
    PixelSurface surface(60, 60, 0xFF000000);
    // dest is offset by the control's top-left to (10, 25)-(30, 45), then cut at the control's
    // right 25 and bottom 40.
    const RECT control = {10, 10, 25, 40};
    ImageDrawInfo info;
    info.description = L"file='images/dot.png' dest='0,15,20,35'";
    ASSERT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, control, surface.bounds(), info));
    ASSERT_NE(nullptr, info.image);
    EXPECT_STREQ(L"images/dot.png", info.imageName.GetData());
    // With no source given, the whole image, 2 x 2, is used.
    EXPECT_TRUE(SameRect(RECT{0, 0, 2, 2}, info.source));
    // The 2 x 2 image (red, half green / clear, white) lands in (10, 25)-(25, 40).
    EXPECT_EQ(0xFFFF0000u, surface.At(10, 25));
    EXPECT_EQ(0xFFFFFFFFu, surface.At(24, 39));
    // The pixels just above, right of and left of the drawn area stay black.
    EXPECT_EQ(0xFF000000u, surface.At(10, 24));
    EXPECT_EQ(0xFF000000u, surface.At(25, 39));
    EXPECT_EQ(0xFF000000u, surface.At(9, 30));
}

TEST(DrawImageDescription, parses_once_loads_through_the_manager_and_shares_images_by_name) {
    UseFixtureSkinArchive();
    CWindowManagerUI manager;
    const RECT control = {0, 0, 4, 4};

    ImageDrawInfo plain;
    plain.description = L"images/dot.png";
    // A null DC still parses and loads the image, so later calls can compare image pointers.
    EXPECT_TRUE(CRenderer::DrawImageDescription(nullptr, &manager, control, control, plain));
    ASSERT_NE(nullptr, plain.image);

    // The same name with another mask gets the image as first loaded.
    ImageDrawInfo masked;
    masked.description = L"file='images/dot.png' mask='#FFFF0000'";
    PixelSurface surface(4, 4, 0xFF000000);
    EXPECT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, control, control, masked));
    // Images are shared by name, so the later mask is not applied. The red top-left pixel, which
    // the mask would otherwise remove, still draws.
    EXPECT_EQ(plain.image, masked.image);
    EXPECT_EQ(0xFFFF0000u, surface.At(0, 0));

    // A source beyond the image is cut to it at every paint.
    ImageDrawInfo wide;
    wide.description = L"file='images/dot.png' source='0,0,50,50'";
    EXPECT_TRUE(CRenderer::DrawImageDescription(nullptr, &manager, control, control, wide));
    EXPECT_TRUE(SameRect(RECT{0, 0, 2, 2}, wide.source));
    // A changed source is clamped again at the next paint.
    wide.source.right = 9;
    EXPECT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, control, control, wide));
    EXPECT_EQ(2, wide.source.right);

    // Without a manager the already loaded image still draws.
    EXPECT_TRUE(CRenderer::DrawImageDescription(surface.dc(), nullptr, control, control, wide));
    ImageDrawInfo empty;
    // An empty description fails, yet it is marked loaded so later paints do not parse it again.
    EXPECT_FALSE(CRenderer::DrawImageDescription(surface.dc(), &manager, control, control, empty));
    EXPECT_TRUE(empty.loaded);
}

TEST(DrawImageDescription, colours_and_masks_are_premultiplied_images) {
    UseFixtureSkinArchive();
    CWindowManagerUI manager;
    PixelSurface surface(8, 8, 0xFF000000);
    const RECT left = {0, 0, 4, 8};
    const RECT right = {4, 0, 8, 8};

    ImageDrawInfo opaque;
    opaque.description = L"color='#FF00FF00'";
    ASSERT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, left, left, opaque));
    EXPECT_STREQ(L"*COLOR*", opaque.image->resourceType.GetData());
    EXPECT_TRUE(surface.AllEqual(left, 0xFF00FF00));

    ImageDrawInfo half;
    half.description = L"color='8000FF00'";
    ASSERT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, right, right, half));
    DWORD stored = 0;
    std::memcpy(&stored, half.image->pixels, 4);
    // Stored pixels are premultiplied: green 0xFF at alpha 0x80 becomes 0x80. The '#' is optional.
    EXPECT_EQ(0x80008000u, stored);
    // Blended over black, half-transparent green gives about 0xFF008000, within one step for
    // rounding.
    EXPECT_LE(ColorDistance(0xFF008000, surface.At(6, 4)), 1);

    // The mask is compared with the converted pixel, alpha included.
    ImageDrawInfo withAlpha;
    withAlpha.description = L"file='IMAGES/dot.png' mask='#FFFFFFFF'";
    ASSERT_TRUE(CRenderer::DrawImageDescription(nullptr, &manager, left, left, withAlpha));
    // Offset 12 is the fourth pixel, the white one. An opaque-white mask matches it and clears it
    // to 0.
    std::memcpy(&stored, withAlpha.image->pixels + 12, 4);
    EXPECT_EQ(0u, stored);
    ImageDrawInfo withoutAlpha;
    withoutAlpha.description = L"file='images/DOT.png' mask='#FFFFFF'";
    ASSERT_TRUE(CRenderer::DrawImageDescription(nullptr, &manager, left, left, withoutAlpha));
    std::memcpy(&stored, withoutAlpha.image->pixels + 12, 4);
    // A six-digit mask has alpha 0, so it does not match the opaque white pixel, which keeps its
    // value. The names differ in case, and this result shows the two images are not shared.
    EXPECT_EQ(0xFFFFFFFFu, stored);
}

TEST(DrawImageDescription, a_failed_image_is_retried_only_after_the_description_is_set_again) {
    ScratchFolder folder;
    PlainSkinFolder skin(folder.path() + L"\\");
    CWindowManagerUI manager;
    const RECT control = {0, 0, 4, 4};
    ImageDrawInfo info;
    info.description = L"file='late.bmp' dest='0,0,2,2'";
    EXPECT_FALSE(CRenderer::DrawImageDescription(nullptr, &manager, control, control, info));
    // The failed load still sets loaded, so later paints do not try again.
    EXPECT_TRUE(info.loaded);

    WriteBmpFile(folder.File(L"late.bmp"), 3, 2, [](int, int) { return 0xFF112233u; });
    // The file now exists, but the record is marked loaded, so the draw fails without loading.
    EXPECT_FALSE(CRenderer::DrawImageDescription(nullptr, &manager, control, control, info));

    const SkinUI::CWideString description = info.description;
    // Clear resets loaded; putting the description back allows the next paint to load the file.
    info.Clear();
    info.description = description;
    PixelSurface surface(4, 4, 0xFF000000);
    ASSERT_TRUE(CRenderer::DrawImageDescription(surface.dc(), &manager, control, control, info));
    EXPECT_EQ(3, info.image->width);
    EXPECT_FALSE(info.image->hasAlpha);
    EXPECT_EQ(0x112233u, surface.At(1, 1) & kRgb);
    // dest is 2 x 2, so (2, 2) lies outside it and stays black.
    EXPECT_EQ(0xFF000000u, surface.At(2, 2));
}

TEST(ImageLoading, plain_paths_resources_and_undecodable_bytes) {
    ScratchFolder folder;
    WriteBmpFile(folder.File(L"plain.bmp"), 2, 1, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0xFF00FF00u; });
    WriteFileBytes(folder.File(L"broken.png"), "\x89PNG not really");
    {
        // The skin folder does not exist, so each name is tried as a file path.
        PlainSkinFolder skin(folder.path() + L"\\missing\\");
        // Not in the skin: read from the name as a path.
        LoadedImage* image = CRenderer::LoadImage(folder.File(L"plain.bmp").c_str(), nullptr, 0);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(0xFF0000FFu, *reinterpret_cast<const DWORD*>(image->pixels));
        CRenderer::FreeImage(image);
        // A resource type that does not exist falls back to the path too.
        image = CRenderer::LoadImage(folder.File(L"plain.bmp").c_str(), L"NOSUCHTYPE", 0);
        ASSERT_NE(nullptr, image);
        CRenderer::FreeImage(image);
        // A PNG signature followed by garbage cannot be decoded, and a missing file also yields
        // null.
        EXPECT_EQ(nullptr, CRenderer::LoadImage(folder.File(L"broken.png").c_str(), nullptr, 0));
        EXPECT_EQ(nullptr, CRenderer::LoadImage(folder.File(L"none.png").c_str(), nullptr, 0));
    }
    LoadedImage* resource = CRenderer::LoadImage(static_cast<WORD>(102), L"PNG", 0);
    ASSERT_NE(nullptr, resource);
    EXPECT_EQ(2, resource->width);
    // With false, only the bitmap is freed and the record remains, so the test deletes it itself.
    CRenderer::FreeImage(resource, false);
    EXPECT_EQ(nullptr, resource->bitmap);
    delete resource;
    CRenderer::FreeImage(nullptr);
}

TEST(Hsl, neutral_values_keep_colours_and_adjustments_keep_hue_or_greyness) {
    const DWORD colors[] = {0x00000000, 0xFF000000, 0x80123456, 0xFFFF0000, 0xFF808080, 0x7FFFFFFF};
    for (DWORD color : colors) {
        // Hue 180 with saturation and lightness 100 changes nothing; alpha is kept in every case.
        EXPECT_EQ(color, CRenderer::AdjustColorHsl(color, 180, 100, 100));
        const DWORD darker = CRenderer::AdjustColorHsl(color, 180, 100, 99);
        EXPECT_EQ(color & 0xFF000000, darker & 0xFF000000);
        float hue = 0, saturation = 0, lightness = 0;
        float newHue = 0, newSaturation = 0, newLightness = 0;
        CRenderer::RgbToHsl(color, hue, saturation, lightness);
        CRenderer::RgbToHsl(darker, newHue, newSaturation, newLightness);
        // Greys stay grey when darkened; coloured values keep their hue within 2 degrees.
        if (saturation == 0.0f) {
            EXPECT_EQ((darker >> 16) & 0xFF, darker & 0xFF) << std::hex << color;
            EXPECT_EQ((darker >> 8) & 0xFF, darker & 0xFF) << std::hex << color;
        } else {
            EXPECT_NEAR(hue, newHue, 2.0f) << std::hex << color;
        }
    }
    // A hue shift of +120 degrees turns red into green and green into blue.
    EXPECT_EQ(0xFF00FF00u, CRenderer::AdjustColorHsl(0xFFFF0000, 300, 100, 100));
    EXPECT_EQ(0x800000FFu, CRenderer::AdjustColorHsl(0x8000FF00, 300, 100, 100));
    DWORD target = 0x12000000;
    // HslToRgb writes only the colour bytes and keeps the alpha already in target.
    CRenderer::HslToRgb(target, 240.0f, 1.0f, 0.5f);
    EXPECT_EQ(0x120000FFu, target);
}

TEST(Hsl, images_are_recomputed_from_their_unadjusted_pixels) {
    LoadedImage* image = CRenderer::LoadImage(L"FFFF0000", L"*COLOR*", 0);
    ASSERT_NE(nullptr, image);
    image->usesHsl = true;
    // The unadjusted copy is what each adjustment starts from.
    image->unadjustedPixels = new BYTE[4];
    std::memcpy(image->unadjustedPixels, image->pixels, 4);
    const auto pixel = [&] { return *reinterpret_cast<const DWORD*>(image->pixels); };

    CRenderer::AdjustImageHsl(true, image, 300, 100, 100);
    EXPECT_EQ(0xFF00FF00u, pixel());
    // Hue 60, a -120 shift, turns the original red into blue; it does not start from the current
    // green.
    CRenderer::AdjustImageHsl(true, image, 60, 100, 100);
    EXPECT_EQ(0xFF0000FFu, pixel());
    // With adjustment off, the unadjusted pixels come back unchanged.
    CRenderer::AdjustImageHsl(false, image, 60, 100, 100);
    EXPECT_EQ(0xFFFF0000u, pixel());
    image->usesHsl = false;
    // An image not marked for HSL is left as it is, so it stays red instead of turning green.
    CRenderer::AdjustImageHsl(true, image, 300, 100, 100);
    EXPECT_EQ(0xFFFF0000u, pixel());
    CRenderer::FreeImage(image);
}

TEST(CreateArgbBitmap, a_bottom_up_32_bit_section) {
    PixelSurface surface(1, 1);
    BYTE* bits = nullptr;
    UniqueGdiObject<HBITMAP> bitmap(CRenderer::CreateArgbBitmap(surface.dc(), 3, 2, &bits));
    ASSERT_TRUE(bitmap);
    ASSERT_NE(nullptr, bits);
    DIBSECTION section = {};
    ASSERT_EQ(static_cast<int>(sizeof(section)), ::GetObjectW(bitmap.get(), sizeof(section), &section));
    EXPECT_EQ(3, section.dsBmih.biWidth);
    // A positive height marks the DIB section as bottom-up.
    EXPECT_EQ(2, section.dsBmih.biHeight);
    EXPECT_EQ(32, section.dsBmih.biBitCount);
}
