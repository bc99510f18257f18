/*
 * Draws through the renderer into PixelSurface bitmaps and reads pixels back to check colour
 * fills, gradients, images (nine-grid, tiling, fading), clip regions, lines, text and capturing a
 * window's paint. Blended results are compared with ColorDistance within 1 or 2, since blending
 * rounds per channel. The image tests also track which bitmaps stay selected into DCs: inside a
 * PaintBracket drawn bitmaps may remain selected, but once it ends, or outside one, each must be
 * selectable elsewhere. BlendThatDraws reads the global g_drawnWhileBlending to draw other images
 * from inside a blend.
 */
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/RuntimeApi.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include "tests/uilib/PixelSurface.h"
#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

using SkinUI::CClipRegion;
using SkinUI::CRenderer;
using SkinUI::CWindowManagerUI;
using namespace SkinUITest;

namespace {

// Masks off the alpha byte, so checks compare RGB alone, whatever alpha the drawing left.
constexpr DWORD kRgb = 0x00FFFFFF;
// Zero nine-grid margins: the whole source is a single centre part.
const RECT kNoCorners = {0, 0, 0, 0};

DWORD RgbAt(const PixelSurface& surface, int x, int y) {
    return surface.At(x, y) & kRgb;
}

// The distinct colours along a column (or row) of the surface.
std::set<DWORD> ColoursAlong(const PixelSurface& surface, bool vertical, int at) {
    // With vertical true this walks column at from top to bottom, so the set's size counts the
    // bands a vertical gradient produced.
    std::set<DWORD> colours;
    const int length = vertical ? surface.height() : surface.width();
    for (int i = 0; i < length; ++i)
        colours.insert(vertical ? RgbAt(surface, at, i) : RgbAt(surface, i, at));
    return colours;
}

// The per-pixel blending function in use (AlphaBlend here; the fallback only without it).
SkinUI::AlphaBlendFunction SystemBlend() {
    return SkinUI::GetAlphaBlend();
}

} // namespace

TEST(DrawColor, fills_at_the_colours_alpha_and_skips_transparent_colours) {
    struct Case {
        DWORD color;
        DWORD expected; // over opaque white
    };
    // Half alpha over white: green and blue become about 255 * 127 / 255 = 0x7F while red stays
    // 0xFF. Alpha 0 draws nothing, whatever the colour.
    const Case cases[] = {
        {0xFFFF0000, 0xFFFF0000},
        {0x80FF0000, 0xFFFF7F7F},
        {0x00FF0000, 0xFFFFFFFF},
        {0x0000FF00, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        PixelSurface surface(12, 12);
        const RECT area = {2, 3, 10, 9};
        CRenderer::DrawColor(surface.dc(), area, c.color);
        for (const POINT p : {POINT{2, 3}, POINT{9, 8}, POINT{5, 5}})
            EXPECT_LE(ColorDistance(c.expected, surface.At(p.x, p.y)), 1) << std::hex << surface.At(p.x, p.y);
        // The pixels just past the left, right and bottom edges stay white, the right and bottom
        // edges being exclusive.
        EXPECT_EQ(0xFFFFFFFFu, surface.At(1, 3));
        EXPECT_EQ(0xFFFFFFFFu, surface.At(10, 8));
        EXPECT_EQ(0xFFFFFFFFu, surface.At(5, 9));
    }
}

TEST(BlendFallback, blends_like_alpha_blend_for_premultiplied_images_and_constant_alpha) {
    ASSERT_NE(nullptr, SystemBlend());
    // A translucent 1 x 1 fill stretched over an area, per-pixel alpha; then an opaque image at constant alpha.
    const auto drawBoth = [](SkinUI::AlphaBlendFunction blend, PixelSurface& surface) {
        // Premultiplied half-alpha red, one pixel stretched over 8 x 8 with per-pixel alpha.
        UniqueGdiObject<HBITMAP> pixel(MakeImage(1, 1, [](int, int) { return 0x80800000u; }));
        SkinUI::DrawImageWith(blend, surface.dc(), pixel.get(), RECT{0, 0, 8, 8}, surface.bounds(), RECT{0, 0, 1, 1},
                              kNoCorners, true, 255, false, false, false);
        // Opaque blue at constant alpha 0x40 with per-pixel alpha off, so only the constant weight
        // applies.
        UniqueGdiObject<HBITMAP> opaque(MakeImage(2, 2, [](int, int) { return 0xFF0000FFu; }));
        SkinUI::DrawImageWith(blend, surface.dc(), opaque.get(), RECT{8, 0, 16, 8}, surface.bounds(), RECT{0, 0, 2, 2},
                              kNoCorners, false, 0x40, false, false, false);
    };
    PixelSurface expected(16, 8, 0xFF20C040);
    PixelSurface fallback(16, 8, 0xFF20C040);
    // The same two draws go through the system blend and through BlendFallback on identical
    // backgrounds, then the corners of both halves are compared.
    drawBoth(SystemBlend(), expected);
    drawBoth(&CRenderer::BlendFallback, fallback);
    for (const POINT p : {POINT{0, 0}, POINT{7, 7}, POINT{8, 0}, POINT{15, 7}})
        EXPECT_LE(ColorDistance(expected.At(p.x, p.y), fallback.At(p.x, p.y)), 1)
            << std::hex << expected.At(p.x, p.y) << " " << fallback.At(p.x, p.y);

    // BlendChannel checked directly on fixed inputs: the first compares the low three bytes of its
    // result, the second only its top byte.
    EXPECT_EQ(0x00808080u, CRenderer::BlendChannel(0xFF804020, 0.5, 0x00808080 - 0x00402010, 1.0) & 0x00FFFFFF);
    EXPECT_EQ(0u, CRenderer::BlendChannel(0xFFFFFFFF, 1.0, 0, 0) >> 24);
}

TEST(DrawGradient, runs_from_colour_1_to_colour_2_with_or_without_the_system_gradient) {
    const SkinUI::GradientFillFunction systemGradient = SkinUI::GetGradientFill();
    ASSERT_NE(nullptr, systemGradient);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        PixelSurface surface(64, 64);
        // 16 steps from opaque black to opaque white with the system gradient function.
        SkinUI::DrawGradientWith(SystemBlend(), systemGradient, surface.dc(), surface.bounds(), 0xFF000000, 0xFFFFFFFF,
                                 vertical, 16);
        // Opaque black is drawn as red 0, green 0, blue 1.
        EXPECT_LE(ColorDistance(0x000001, RgbAt(surface, 0, 0)), 4);
        // The far end must be near white in its low byte, and the colour must not change across
        // the axis.
        const DWORD last = vertical ? RgbAt(surface, 0, 63) : RgbAt(surface, 63, 0);
        EXPECT_GE(last & 0xFF, 0xF0u);
        const DWORD across = vertical ? RgbAt(surface, 63, 0) : RgbAt(surface, 0, 63);
        EXPECT_EQ(RgbAt(surface, 0, 0), across);

        // Without the system function: 2^k bands, colour 2 at the bottom (right).
        struct Steps {
            int steps;
            size_t bands;
        };
        // Without a system gradient function the band count is a power of two, as in these pairs:
        // 10 steps give 8 bands, 3 give 2, 64 give 64 and 0 still gives 2.
        for (const Steps s : {Steps{10, 8}, Steps{3, 2}, Steps{64, 64}, Steps{0, 2}}) {
            PixelSurface stepped(64, 64);
            SkinUI::DrawGradientWith(SystemBlend(), nullptr, stepped.dc(), stepped.bounds(), 0xFF0000FF, 0xFFFF0000,
                                     vertical, s.steps);
            EXPECT_EQ(s.bands, ColoursAlong(stepped, vertical, 5).size()) << s.steps;
            // The last band is exactly colour 2, and the cross axis holds a single colour.
            EXPECT_EQ(0xFF0000u, vertical ? RgbAt(stepped, 5, 63) : RgbAt(stepped, 63, 5));
            EXPECT_EQ(1u, ColoursAlong(stepped, !vertical, 5).size());
        }
    }
}

TEST(DrawGradient, translucent_gradients_blend_with_their_mean_alpha) {
    PixelSurface surface(16, 16);
    // Opaque red to transparent red has a mean alpha of about one half, so over white the top band
    // comes out near 0xFF8080; two transparent colours leave their area white.
    CRenderer::DrawGradient(surface.dc(), RECT{0, 0, 16, 8}, 0xFFFF0000, 0x00FF0000, true, 16);
    EXPECT_LE(ColorDistance(0xFF8080, RgbAt(surface, 4, 4)), 2) << std::hex << surface.At(4, 4);
    CRenderer::DrawGradient(surface.dc(), RECT{0, 8, 16, 16}, 0x00FF0000, 0x000000FF, true, 16);
    EXPECT_TRUE(surface.AllEqual(RECT{0, 8, 16, 16}, 0xFFFFFFFF));

    // Also through the fallback blend, whose source (bands filled by GDI) carries no alpha of its own.
    PixelSurface fallback(16, 8);
    // BlendFallback with no system gradient must land within 2 of the result the system blend gave
    // on the other surface.
    SkinUI::DrawGradientWith(&CRenderer::BlendFallback, nullptr, fallback.dc(), fallback.bounds(), 0xFFFF0000,
                             0x00FF0000, true, 16);
    EXPECT_LE(ColorDistance(RgbAt(surface, 4, 4), RgbAt(fallback, 4, 4)), 2) << std::hex << fallback.At(4, 4);
}

TEST(DrawImage, an_opaque_image_at_its_own_size_is_copied_within_the_paint_rect) {
    UniqueGdiObject<HBITMAP> image(
        MakeImage(8, 8, [](int x, int y) { return 0xFF000000u | static_cast<DWORD>(x * 16) << 16 | y * 16; }));
    PixelSurface surface(12, 12, 0xFF00FF00);
    // Hole and tiling do not apply to a plain copy; only the part inside the paint rect is copied.
    CRenderer::DrawImage(surface.dc(), image.get(), RECT{2, 2, 10, 10}, RECT{0, 0, 6, 12}, RECT{0, 0, 8, 8}, kNoCorners,
                         false, 255, true, true, true);
    // (2, 2) shows source (0, 0); (5, 9) shows source (3, 7), red 0x30 and blue 0x70, still inside
    // the paint rect that ends at x = 6.
    EXPECT_EQ(0x000000u, RgbAt(surface, 2, 2));
    EXPECT_EQ(0x300070u, RgbAt(surface, 5, 9));
    // (6, 5) is past the paint rect and (1, 5) left of the destination, so both keep the green
    // background.
    EXPECT_EQ(0x00FF00u, RgbAt(surface, 6, 5));
    EXPECT_EQ(0x00FF00u, RgbAt(surface, 1, 5));
}

TEST(DrawImage, nine_grid_keeps_corners_stretches_edges_and_honours_the_hole) {
    // A 9 x 9 image with 3-pixel margins: each of the nine parts has its own colour.
    const DWORD parts[3][3] = {{0xFF100000, 0xFF200000, 0xFF300000},
                               {0xFF400000, 0xFF500000, 0xFF600000},
                               {0xFF700000, 0xFF800000, 0xFF900000}};
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "blended" : "opaque");
        UniqueGdiObject<HBITMAP> image(MakeImage(9, 9, [&](int x, int y) { return parts[y / 3][x / 3]; }));
        for (const bool hole : {false, true}) {
            PixelSurface surface(30, 24, 0xFF0000FF);
            // Margins of 3 against a 30 x 24 destination: corners stay 3 x 3, edges stretch over x
            // 3 to 26 or y 3 to 20, and the centre fills the rest.
            CRenderer::DrawImage(surface.dc(), image.get(), RECT{0, 0, 30, 24}, surface.bounds(), RECT{0, 0, 9, 9},
                                 RECT{3, 3, 3, 3}, alpha, 255, hole, false, false);
            const struct {
                int x, y, row, column;
            } probes[] = {{0, 0, 0, 0},  {2, 2, 0, 0},   {3, 0, 0, 1},   {26, 2, 0, 1}, {27, 0, 0, 2},
                          {29, 2, 0, 2}, {0, 3, 1, 0},   {2, 20, 1, 0},  {27, 3, 1, 2}, {0, 21, 2, 0},
                          {3, 23, 2, 1}, {26, 21, 2, 1}, {29, 23, 2, 2}, {27, 21, 2, 2}};
            for (const auto& p : probes)
                EXPECT_EQ(parts[p.row][p.column] & kRgb, RgbAt(surface, p.x, p.y)) << p.x << "," << p.y;
            // With the hole set the centre is skipped, so its first and last pixels, (3, 3) and
            // (26, 20), keep the blue background.
            EXPECT_EQ(hole ? 0x0000FFu : 0x500000u, RgbAt(surface, 3, 3));
            EXPECT_EQ(hole ? 0x0000FFu : 0x500000u, RgbAt(surface, 26, 20));
        }
    }
}

TEST(DrawImage, tiled_centres_repeat_their_source_and_cut_the_last_tile) {
    // A 10 x 4 image whose columns (x tiling) or a 4 x 10 image whose rows (y tiling) are numbered.
    for (const bool blended : {false, true}) {
        SCOPED_TRACE(blended ? "blended" : "opaque");
        UniqueGdiObject<HBITMAP> columns(
            MakeImage(10, 4, [](int x, int) { return 0xFF000000u | static_cast<DWORD>(x + 1) << 16; }));
        PixelSurface xTiled(25, 6, 0xFF0000FF);
        CRenderer::DrawImage(xTiled.dc(), columns.get(), RECT{0, 0, 25, 6}, xTiled.bounds(), RECT{0, 0, 10, 4},
                             kNoCorners, blended, 255, false, true, false);
        for (int x = 0; x < 25; ++x) {
            EXPECT_EQ(static_cast<DWORD>(x % 10 + 1) << 16, RgbAt(xTiled, x, 0)) << x;
            EXPECT_EQ(static_cast<DWORD>(x % 10 + 1) << 16, RgbAt(xTiled, x, 5)) << x;
        }

        UniqueGdiObject<HBITMAP> rows(
            MakeImage(4, 10, [](int, int y) { return 0xFF000000u | static_cast<DWORD>(y + 1) << 8; }));
        PixelSurface yTiled(6, 25, 0xFF0000FF);
        CRenderer::DrawImage(yTiled.dc(), rows.get(), RECT{0, 0, 6, 25}, yTiled.bounds(), RECT{0, 0, 4, 10}, kNoCorners,
                             blended, 255, false, false, true);
        for (int y = 0; y < 25; ++y)
            EXPECT_EQ(static_cast<DWORD>(y % 10 + 1) << 8, RgbAt(yTiled, 5, y)) << y;

        // Both axes: a grid of natural-size tiles.
        UniqueGdiObject<HBITMAP> cells(
            MakeImage(3, 2, [](int x, int y) { return 0xFF000000u | static_cast<DWORD>(x + 1) << 16 | (y + 1); }));
        PixelSurface grid(7, 5, 0xFF00FF00);
        CRenderer::DrawImage(grid.dc(), cells.get(), RECT{0, 0, 7, 5}, grid.bounds(), RECT{0, 0, 3, 2}, kNoCorners,
                             blended, 255, false, true, true);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(static_cast<DWORD>(x % 3 + 1) << 16 | (y % 2 + 1), RgbAt(grid, x, y)) << x << "," << y;
        }
    }
}

TEST(DrawImage, fade_alpha_and_oversized_margins) {
    UniqueGdiObject<HBITMAP> white(MakeImage(2, 2, [](int, int) { return 0xFFFFFFFFu; }));
    PixelSurface surface(8, 4, 0xFF000000);
    // Opaque white at constant alpha 0x80 over black gives about 0x80 per channel.
    CRenderer::DrawImage(surface.dc(), white.get(), RECT{0, 0, 4, 4}, surface.bounds(), RECT{0, 0, 2, 2}, kNoCorners,
                         false, 0x80);
    EXPECT_LE(ColorDistance(0x808080, RgbAt(surface, 1, 1)), 1);
    // Premultiplied half-alpha green blended per pixel over black leaves 0x008000.
    UniqueGdiObject<HBITMAP> halfGreen(MakeImage(1, 1, [](int, int) { return 0x80008000u; }));
    CRenderer::DrawImage(surface.dc(), halfGreen.get(), RECT{4, 0, 8, 4}, surface.bounds(), RECT{0, 0, 1, 1},
                         kNoCorners, true);
    EXPECT_LE(ColorDistance(0x008000, RgbAt(surface, 6, 2)), 1);

    // Margins larger than the destination leave the edges and the centre with negative sizes: nothing there.
    UniqueGdiObject<HBITMAP> big(MakeImage(20, 20, [](int, int) { return 0xFFFF0000u; }));
    PixelSurface small(6, 6, 0xFF0000FF);
    // Margins of 8 on a 6-pixel destination and then a null bitmap; no pixel is checked, the calls
    // only have to complete.
    CRenderer::DrawImage(small.dc(), big.get(), RECT{0, 0, 6, 6}, small.bounds(), RECT{0, 0, 20, 20}, RECT{8, 8, 8, 8},
                         true);
    CRenderer::DrawImage(small.dc(), nullptr, RECT{0, 0, 6, 6}, small.bounds(), RECT{0, 0, 20, 20}, kNoCorners, true);
}

namespace {

// The images BlendThatDraws draws before it blends.
const std::vector<UniqueGdiObject<HBITMAP>>* g_drawnWhileBlending = nullptr;

// AlphaBlend after drawing every image of g_drawnWhileBlending somewhere else.
BOOL WINAPI BlendThatDraws(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
    // Draws into its own 2 x 2 scratch surface, so only the renderer's image DCs are shared with
    // the blit under way, not its target.
    PixelSurface scratch(2, 2);
    for (const UniqueGdiObject<HBITMAP>& other : *g_drawnWhileBlending) {
        CRenderer::DrawImage(scratch.dc(), other.get(), scratch.bounds(), scratch.bounds(), RECT{0, 0, 1, 1},
                             kNoCorners, true);
    }
    // After the nested draws the real blend runs with the arguments unchanged.
    return SkinUI::GetAlphaBlend()(dc, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
}

// Whether bitmap can be selected into a DC now: a bitmap selected into another DC cannot, nor be deleted.
bool Selectable(HBITMAP bitmap) {
    // Selection into a fresh DC succeeds only if no other DC holds the bitmap; the scope puts the
    // DC back as it leaves.
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    const SelectObjectScope selected(dc.get(), bitmap);
    return selected.Selected();
}

} // namespace

TEST(DrawImage, a_paint_keeps_its_images_only_until_it_ends_or_they_are_freed) {
    // More images than a thread keeps selected, each drawn twice in turn into its own cell: every cell shows its
    // own image, whichever image DC drew it.
    constexpr int kImages = 11;
    std::vector<UniqueGdiObject<HBITMAP>> images;
    for (int i = 0; i < kImages; ++i) {
        // Red i + 1 and blue kImages - i give every image a distinct colour.
        const DWORD colour = 0xFF000000u | static_cast<DWORD>(i + 1) << 16 | static_cast<DWORD>(kImages - i);
        images.emplace_back(MakeImage(2, 2, [colour](int, int) { return colour; }));
    }
    PixelSurface surface(kImages * 4, 4, 0xFF00FF00);
    {
        const SkinUI::PaintBracket paint(surface.dc());
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kImages; ++i) {
                // Alternates blended and plain draws per image and per pass, so each image goes
                // through both paths.
                const bool blended = (i + pass) % 2 == 1;
                CRenderer::DrawImage(surface.dc(), images[i].get(), RECT{i * 4, pass * 2, i * 4 + 4, pass * 2 + 2},
                                     surface.bounds(), RECT{0, 0, 2, 2}, kNoCorners, blended);
            }
        }
        // An image freed inside the paint is deleted at once, not kept alive by the DC that drew it.
        auto* freed = new SkinUI::LoadedImage;
        // Drawn, then freed, inside the paint: GetObjectType giving 0 shows the handle was deleted
        // at once.
        freed->bitmap = MakeImage(2, 2, [](int, int) { return 0xFF123456u; });
        const HBITMAP freedBitmap = freed->bitmap;
        CRenderer::DrawImage(surface.dc(), freedBitmap, RECT{0, 0, 1, 1}, surface.bounds(), RECT{0, 0, 2, 2},
                             kNoCorners, false);
        CRenderer::FreeImage(freed);
        EXPECT_EQ(0u, ::GetObjectType(freedBitmap));
        // The DC that held it draws the next image, not the freed one.
        CRenderer::DrawImage(surface.dc(), images[0].get(), RECT{0, 0, 1, 1}, surface.bounds(), RECT{0, 0, 2, 2},
                             kNoCorners, false);
    }
    // Both passes cover each 4 x 4 cell, so the whole cell must be its own image's colour.
    for (int i = 0; i < kImages; ++i) {
        const DWORD expected = static_cast<DWORD>(i + 1) << 16 | static_cast<DWORD>(kImages - i);
        EXPECT_TRUE(surface.AllEqual(RECT{i * 4, 0, i * 4 + 4, 4}, 0xFF000000u | expected)) << i;
        // Once the paint has ended, no image stays selected: each can be deleted or drawn into elsewhere.
        EXPECT_TRUE(Selectable(images[i].get())) << i;
    }

    // Outside a paint nothing stays selected after its draw.
    CRenderer::DrawImage(surface.dc(), images[1].get(), RECT{0, 0, 4, 4}, surface.bounds(), RECT{0, 0, 2, 2},
                         kNoCorners, true);
    EXPECT_TRUE(Selectable(images[1].get()));
}

TEST(DrawImage, a_bitmap_that_another_dc_holds_draws_nothing) {
    UniqueGdiObject<HBITMAP> image(MakeImage(2, 2, [](int, int) { return 0xFFFF0000u; }));
    UniqueMemoryDc holder(::CreateCompatibleDC(nullptr));
    // While held lives, holder keeps the image selected, so the renderer cannot select it; both
    // paths, inside and outside a paint, must leave the surface green.
    const SelectObjectScope held(holder.get(), image.get());
    ASSERT_TRUE(held.Selected());
    for (const bool inPaint : {false, true}) {
        SCOPED_TRACE(inPaint ? "in a paint" : "outside a paint");
        PixelSurface surface(4, 4, 0xFF00FF00);
        std::optional<SkinUI::PaintBracket> paint;
        if (inPaint)
            paint.emplace(surface.dc());
        for (const bool blended : {false, true}) {
            CRenderer::DrawImage(surface.dc(), image.get(), surface.bounds(), surface.bounds(), RECT{0, 0, 2, 2},
                                 kNoCorners, blended);
        }
        EXPECT_TRUE(surface.AllEqual(surface.bounds(), 0xFF00FF00));
    }
}

TEST(DrawImage, a_blending_function_that_draws_does_not_take_the_image_from_the_draw_under_way) {
    // The blending function draws a dozen other images inside every piece of a nine-grid blit: the pieces drawn
    // after that still come from the nine-grid's own image.
    std::vector<UniqueGdiObject<HBITMAP>> others;
    for (int i = 0; i < 12; ++i)
        others.emplace_back(MakeImage(1, 1, [](int, int) { return 0xFF0000FFu; }));
    // Set before the blit so BlendThatDraws finds the images, and reset right after so no other
    // test sees them.
    g_drawnWhileBlending = &others;
    const DWORD parts[3] = {0xFF100000, 0xFF500000, 0xFF900000};
    // Three column colours with 3-pixel margins: the 30-wide result has 3 columns of the left
    // part, 24 of the centre and 3 of the right.
    UniqueGdiObject<HBITMAP> image(MakeImage(9, 9, [&](int x, int) { return parts[x / 3]; }));
    PixelSurface surface(30, 9, 0xFF00FF00);
    // Inside a paint image DCs stay selected, so the nested draws compete for them with the
    // nine-grid's pieces.
    const SkinUI::PaintBracket paint(surface.dc());
    SkinUI::DrawImageWith(&BlendThatDraws, surface.dc(), image.get(), surface.bounds(), surface.bounds(),
                          RECT{0, 0, 9, 9}, RECT{3, 3, 3, 3}, true, 255, false, false, false);
    g_drawnWhileBlending = nullptr;
    EXPECT_TRUE(surface.AllEqual(RECT{0, 0, 3, 9}, parts[0]));
    EXPECT_TRUE(surface.AllEqual(RECT{3, 0, 27, 9}, parts[1]));
    EXPECT_TRUE(surface.AllEqual(RECT{27, 0, 30, 9}, parts[2]));
}

TEST(ClipRegion, clips_to_rects_and_round_rects_and_restores_the_exact_outer_clip) {
    PixelSurface surface(40, 40);
    {
        CClipRegion clip;
        // The clip narrows to 5..14 until clip leaves scope, so a full-surface fill touches only
        // that square.
        CClipRegion::ClipToRect(surface.dc(), RECT{5, 5, 15, 15}, clip);
        CRenderer::DrawColor(surface.dc(), surface.bounds(), 0xFFFF0000);
        EXPECT_EQ(0xFF0000u, RgbAt(surface, 5, 5));
        EXPECT_EQ(0xFF0000u, RgbAt(surface, 14, 14));
        EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 15, 15));
        EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 4, 10));

        // The outer clip while the inner one is set aside, then the inner one again.
        CClipRegion::UseOuterClip(surface.dc(), clip);
        // Between UseOuterClip and UseInnerClip the outer clip applies, so x = 20 is drawn; x =
        // 21, drawn after the inner clip returns, is cut away.
        CRenderer::DrawColor(surface.dc(), RECT{20, 0, 21, 1}, 0xFF00FF00);
        CClipRegion::UseInnerClip(surface.dc(), clip);
        CRenderer::DrawColor(surface.dc(), RECT{21, 0, 22, 1}, 0xFF00FF00);
        EXPECT_EQ(0x00FF00u, RgbAt(surface, 20, 0));
        EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 21, 0));
    }
    // Once the guard is gone no clip remains and a full fill reaches every pixel.
    CRenderer::DrawColor(surface.dc(), surface.bounds(), 0xFF0000FF);
    EXPECT_TRUE(surface.AllEqual(surface.bounds(), 0xFF0000FF));

    // A round outer clip stays round after an inner rectangular clip over its corner has been released.
    surface.Fill(0xFFFFFFFF);
    {
        CClipRegion round;
        // Rounded corners of 20 over 0..39 keep (0, 0) and (39, 39) outside the clip.
        CClipRegion::ClipToRoundRect(surface.dc(), surface.bounds(), RECT{0, 0, 39, 39}, 20, 20, round);
        {
            CClipRegion inner;
            CClipRegion::ClipToRect(surface.dc(), RECT{0, 0, 20, 20}, inner);
            CRenderer::DrawColor(surface.dc(), surface.bounds(), 0xFFFF0000);
            EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 0, 0));
            EXPECT_EQ(0xFF0000u, RgbAt(surface, 10, 10));
        }
        // With the inner guard gone the round clip is back, not a rectangle: corners stay white
        // while points near the edges turn green.
        CRenderer::DrawColor(surface.dc(), surface.bounds(), 0xFF00FF00);
        EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 0, 0));
        EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 39, 39));
        EXPECT_EQ(0x00FF00u, RgbAt(surface, 38, 20));
        EXPECT_EQ(0x00FF00u, RgbAt(surface, 20, 38));
        EXPECT_EQ(0x00FF00u, RgbAt(surface, 30, 10));
    }
    CRenderer::DrawColor(surface.dc(), surface.bounds(), 0xFF0000FF);
    EXPECT_EQ(0x0000FFu, RgbAt(surface, 0, 0));

    // A guard that never clipped leaves the DC alone.
    {
        CClipRegion unused;
        CClipRegion::UseOuterClip(surface.dc(), unused);
    }
}

TEST(Lines, frames_and_round_frames_draw_their_outline_only) {
    PixelSurface surface(40, 40);
    // A one-pixel black frame: its edges at 2 and 11 are drawn, the inside and (12, 12) are not.
    CRenderer::DrawRect(surface.dc(), RECT{2, 2, 12, 12}, 1, 0xFF000000);
    // Opaque black reaches GDI as blue 1.
    EXPECT_EQ(0x000001u, RgbAt(surface, 2, 2));
    EXPECT_EQ(0x000001u, RgbAt(surface, 11, 11));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 5, 5));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 12, 12));

    // A 3-pixel frame covers (16, 4) but leaves (17, 5) inside it and (24, 5) past it white.
    CRenderer::DrawRect(surface.dc(), RECT{14, 2, 24, 12}, 3, 0xFFFF0000);
    EXPECT_EQ(0xFF0000u, RgbAt(surface, 16, 4));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 17, 5));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 24, 5));

    // Colour 0 still draws a black line, seen as blue 1, exactly along y = 20.
    CRenderer::DrawLine(surface.dc(), RECT{2, 20, 30, 20}, 1, 0);
    EXPECT_EQ(0x000001u, RgbAt(surface, 10, 20));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 10, 21));

    // Rounded corners leave (2, 24) white while the top edge at x = 20 is green.
    CRenderer::DrawRoundRect(surface.dc(), RECT{2, 24, 38, 38}, 1, 10, 10, 0xFF00FF00);
    EXPECT_EQ(0x00FF00u, RgbAt(surface, 20, 24));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 2, 24));
    EXPECT_EQ(0xFFFFFFu, RgbAt(surface, 20, 30));
}

TEST(PlainText, draws_in_the_managers_font_and_measures_like_draw_text) {
    TestWindow window;
    CWindowManagerUI& manager = window.manager;
    // Font id 1 is what the DrawText calls below select.
    manager.AddFont(1, L"Arial", 28, true, false, false, false, false);
    PixelSurface surface(120, 40);
    // Both opaque black and colour 0 must draw as blue 1, and no pixel may be pure black.
    for (const DWORD black : {0xFF000000u, 0u}) {
        surface.Fill(0xFFFFFFFF);
        RECT area = {0, 0, 120, 40};
        CRenderer::DrawText(surface.dc(), &manager, area, L"MW", black, 1, DT_SINGLELINE);
        bool blue1 = false;
        bool pureBlack = false;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                blue1 = blue1 || RgbAt(surface, x, y) == 0x000001;
                pureBlack = pureBlack || RgbAt(surface, x, y) == 0;
            }
        }
        EXPECT_TRUE(blue1);
        EXPECT_FALSE(pureBlack);
    }

    RECT measured = {0, 0, 500, 100};
    // With DT_CALCRECT the call only measures; & is not taken as a prefix, so the size matches
    // DrawTextW with DT_NOPREFIX in the same font.
    CRenderer::DrawText(surface.dc(), &manager, measured, L"a&b c", 0, 1, DT_SINGLELINE | DT_CALCRECT);
    RECT expected = {0, 0, 500, 100};
    {
        SelectObjectScope font(surface.dc(), manager.GetFont(1));
        ::DrawTextW(surface.dc(), L"a&b c", -1, &expected, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    }
    EXPECT_EQ(expected.right, measured.right);
    EXPECT_EQ(expected.bottom, measured.bottom);

    // A null manager or null text leaves the rectangle as given.
    RECT untouched = {0, 0, 5, 5};
    CRenderer::DrawText(surface.dc(), nullptr, untouched, L"x", 0, 1, DT_CALCRECT);
    CRenderer::DrawText(surface.dc(), &manager, untouched, nullptr, 0, 1, DT_CALCRECT);
    EXPECT_EQ(5, untouched.right);
}

TEST(CaptureToBitmap, holds_what_was_painted_before_the_control_and_its_overlay) {
    TestWindow window(nullptr, 60, 30);
    auto* root = new RecordingContainer(L"root");
    ASSERT_TRUE(window.manager.AttachRoot(root));
    root->SetRect(RECT{0, 0, 60, 30}, false);
    const struct {
        RECT rect;
        DWORD color;
    } layers[] = {{{0, 0, 40, 20}, 0xFFFF0000}, {{10, 0, 30, 20}, 0xFF00FF00}, {{20, 0, 40, 20}, 0xFF0000FF}};
    std::vector<RecordingControl*> children;
    for (const auto& layer : layers) {
        auto* child = new RecordingControl;
        ASSERT_TRUE(root->Add(child));
        child->SetBkColor(layer.color);
        child->SetRect(layer.rect, false);
        children.push_back(child);
    }
    // The manager lays controls out only when it paints; this window never shows, so the rectangles stay.
    const auto capture = [&](SkinUI::CControlUI* control, DWORD overlay, std::vector<DWORD>& row) {
        UniqueGdiObject<HBITMAP> bitmap(
            CRenderer::CaptureToBitmap(&window.manager, RECT{0, 0, 40, 20}, control, overlay));
        ASSERT_TRUE(bitmap);
        DIBSECTION section = {};
        ASSERT_EQ(static_cast<int>(sizeof(section)), ::GetObjectW(bitmap.get(), sizeof(section), &section));
        ASSERT_EQ(40, section.dsBm.bmWidth);
        ASSERT_EQ(20, section.dsBm.bmHeight);
        const auto* pixels = static_cast<const DWORD*>(section.dsBm.bmBits);
        row.clear();
        for (int x = 0; x < 40; ++x)
            row.push_back(pixels[x] & kRgb);
    };
    std::vector<DWORD> row;
    // Capturing up to children[1] shows only what was painted before it: the red layer, all 40
    // pixels.
    capture(children[1], 0, row);
    EXPECT_EQ(std::vector<DWORD>(40, 0xFF0000), row);
    // Before children[2] the row is red with green over 10..29, and no blue.
    capture(children[2], 0, row);
    EXPECT_EQ(0xFF0000u, row[9]);
    EXPECT_EQ(0x00FF00u, row[10]);
    EXPECT_EQ(0x00FF00u, row[29]);
    EXPECT_EQ(0xFF0000u, row[30]);
    // A half-white overlay lightens red to about 0xFF7F7F and green to about 0x7FFF7F.
    capture(children[2], 0x80FFFFFF, row);
    EXPECT_LE(ColorDistance(0xFF7F7F, row[0]), 1);
    EXPECT_LE(ColorDistance(0x7FFF7F, row[15]), 1);
    // A null manager yields no bitmap.
    EXPECT_EQ(nullptr, CRenderer::CaptureToBitmap(nullptr, RECT{0, 0, 40, 20}, nullptr, 0));
}
