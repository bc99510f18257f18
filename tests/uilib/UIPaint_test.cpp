// Painting of controls and containers into memory surfaces, and the window manager's paint pass.
#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The colours are 0xAARRGGBB with a full alpha byte. Most checks pass both sides through Rgb, but
// the layered tests compare whole pixel values read from the off-screen bitmap, where the top byte
// is its alpha.
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kGreen = 0xFF00FF00;
constexpr DWORD kBlue = 0xFF0000FF;
constexpr DWORD kYellow = 0xFFFFFF00;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kBlack = 0xFF000000;

// Returns a new plain control whose only drawing is its background colour; each caller hands it to
// Place or Add and never deletes it itself.
CControlUI* Filled(DWORD color) {
    auto* control = new CControlUI;
    control->SetBkColor(color);
    return control;
}

} // namespace

// Each layer of the 60 x 40 label is sized so that some pixel shows it alone. At x 55 only the red
// background is left, because the green background image ends at 50. At x 45 the green image
// covers the red, and the blue state image ends at 40. The yellow one-pixel border lies over
// everything at column 59 and row 0, so it is drawn last.
TEST(Paint, one_control_paints_background_colour_image_state_image_text_and_border_in_order) {
    WindowTree tree;
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 60, 40});
    label->SetAttributeList(L"bkcolor=\"#FFFF0000\" bkimage=\"color='#FF00FF00' dest='0,0,50,40'\" "
                            L"foreimage=\"color='#FF0000FF' dest='0,0,40,40'\" bordersize=\"1\" "
                            L"bordercolor=\"#FFFFFF00\" text=\"WW\" textcolor=\"#FFFFFFFF\" align=\"left\"");
    PixelSurface surface(60, 40, kBlack);
    // With no stop control the pass paints the whole tree and reports true.
    ASSERT_TRUE(tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(55, 20)));
    EXPECT_EQ(Rgb(kGreen), Rgb(surface.At(45, 20)));
    EXPECT_EQ(Rgb(kYellow), Rgb(surface.At(59, 20)));
    EXPECT_EQ(Rgb(kYellow), Rgb(surface.At(30, 0)));
    // The white text lies over the blue state image.
    int light = 0;
    // The scan starts inside the left border and stays within the state image. Blue has no red in
    // it, so any pixel there with a red channel above 0x80 can only come from the white text.
    for (int y = 5; y < 35; ++y) {
        for (int x = 1; x < 40; ++x)
            light += ((surface.At(x, y) >> 16) & 0xFF) > 0x80 ? 1 : 0;
    }
    EXPECT_GT(light, 0);
    EXPECT_EQ(Rgb(kBlue), Rgb(surface.At(2, 2)));
}

// Every row builds a fresh 20 x 40 control on white and probes one pixel. Half-alpha red over
// white blends to 255 * (1 - 128/255) = 127 in green and blue, which gives about 0xFF7F7F. With
// two colours the gradient runs from bkcolor at the top row to bkcolor2 at the bottom. With three,
// bkcolor2 sits at the middle row, 19 of 40, and bkcolor3 at the bottom.
TEST(Paint, background_colours) {
    struct Case {
        const wchar_t* attributes;
        POINT probe;
        DWORD expected;
    };
    const Case cases[] = {
        {L"bkcolor=\"#00000000\"", {10, 10}, kWhite},
        {L"bkcolor=\"#80FF0000\"", {10, 10}, 0xFFFF7F7F},
        {L"bkcolor=\"#FFFF0000\" bkcolor2=\"#FF0000FF\"", {10, 0}, kRed},
        {L"bkcolor=\"#FFFF0000\" bkcolor2=\"#FF0000FF\"", {10, 39}, kBlue},
        {L"bkcolor=\"#FFFF0000\" bkcolor2=\"#FF00FF00\" bkcolor3=\"#FF0000FF\"", {10, 19}, kGreen},
        {L"bkcolor=\"#FFFF0000\" bkcolor2=\"#FF00FF00\" bkcolor3=\"#FF0000FF\"", {10, 39}, kBlue},
    };
    for (const Case& row : cases) {
        WindowTree tree;
        auto* control = new CControlUI;
        tree.Place(control, RECT{0, 0, 20, 40});
        control->SetAttributeList(row.attributes);
        PixelSurface surface(20, 40, kWhite);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        // A distance of up to 16 absorbs rounding in the blend and in the gradient steps; the
        // failing pixel is printed in hex.
        EXPECT_LE(ColorDistance(Rgb(row.expected), Rgb(surface.At(row.probe.x, row.probe.y))), 16)
            << std::hex << surface.At(row.probe.x, row.probe.y);
    }
}

// One size applies to all four sides; four sizes are read as left, top, right, bottom. Row 10 lies
// between any top and bottom lines, so only the side borders show there. For example, a right size
// of 3 covers columns 17 to 19 and leaves column 16 white.
TEST(Paint, borders_of_uneven_sides) {
    struct Case {
        const wchar_t* sizes;
        std::vector<int> borderColumns;
        std::vector<int> clearColumns;
    };
    const Case cases[] = {
        {L"2", {0, 19}, {10}},
        {L"2,0,2,0", {0, 19}, {10}},
        {L"0,0,3,0", {17, 19}, {0, 10, 16}},
        {L"1,0,0,0", {0}, {10, 19}},
    };
    for (const Case& row : cases) {
        WindowTree tree;
        auto* control = new CControlUI;
        tree.Place(control, RECT{0, 0, 20, 20});
        control->SetAttribute(L"bordercolor", L"#FF0000FF");
        control->SetAttribute(L"bordersize", row.sizes);
        PixelSurface surface(20, 20, kWhite);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        for (int x : row.borderColumns)
            EXPECT_EQ(Rgb(kBlue), Rgb(surface.At(x, 10))) << "column " << x;
        for (int x : row.clearColumns)
            EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(x, 10))) << "column " << x;
    }
    // Two, zero, two, zero draws no top or bottom line.
    WindowTree tree;
    auto* control = new CControlUI;
    tree.Place(control, RECT{0, 0, 20, 20});
    control->SetAttributeList(L"bordercolor=\"#FF0000FF\" bordersize=\"2,0,2,0\"");
    PixelSurface surface(20, 20, kWhite);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Rows 0 and 19 lie outside the mid-height row that the loop above checks.
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(10, 0)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(10, 19)));
}

// SetFocus switches the border to focusbordercolor. Column 0 at mid-height lies on the one-pixel
// left border.
TEST(Paint, the_focus_border_colour_shows_while_focused) {
    WindowTree tree;
    auto* control = new CControlUI;
    tree.Place(control, RECT{0, 0, 20, 20});
    control->SetAttributeList(L"bordersize=\"1\" bordercolor=\"#FF0000FF\" focusbordercolor=\"#FFFF0000\"");
    control->SetFocus();
    PixelSurface surface(20, 20, kWhite);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(0, 10)));
}

// The container spans 10..90, and its inset of 10 leaves a content area of 20..80. The ordinary
// child is given 0..100 but shows only inside the content area, so x 15 in the inset and x 5
// outside the container stay white. The float child at 0..15 paints into the inset at (12,12), yet
// (5,5) stays white because the float child is still cut to the container's own rectangle.
TEST(Paint, containers_clip_children_to_the_content_area_but_not_float_children) {
    WindowTree tree(100, 100);
    auto* container = new CContainerUI;
    tree.Place(container, RECT{10, 10, 90, 90});
    container->SetInset(RECT{10, 10, 10, 10});
    auto* child = Filled(kBlue);
    auto* floating = Filled(kGreen);
    (void)container->Add(child);
    (void)container->Add(floating);
    floating->SetFloat(true);
    // The children's rectangles are set after the container's, so the paint uses exactly these
    // values.
    container->SetRect(RECT{10, 10, 90, 90});
    child->SetRect(RECT{0, 0, 100, 100});
    floating->SetRect(RECT{0, 0, 15, 15});
    PixelSurface surface(100, 100, kWhite);
    ASSERT_TRUE(tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(5, 50)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(15, 50)));
    EXPECT_EQ(Rgb(kBlue), Rgb(surface.At(50, 50)));
    EXPECT_EQ(Rgb(kGreen), Rgb(surface.At(12, 12)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(5, 5)));
    // A paint area that misses the content area still paints the float child.
    surface.Fill(kWhite);
    // This area covers only the inset band, left of and above the content area that starts at 20.
    ASSERT_TRUE(tree.root->Paint(surface.dc(), RECT{10, 10, 19, 19}, nullptr));
    EXPECT_EQ(Rgb(kGreen), Rgb(surface.At(12, 12)));
}

// Only the outer container is rounded. The red leaf fills the inner container edge to edge, so any
// pixel that stays black near a corner was cut by the grandparent's outline. The blue float child
// at 40..60 is cut the same way: it shows at (45,45) but not at (57,57).
TEST(Paint, nested_controls_keep_their_ancestors_round_corners) {
    WindowTree tree(60, 60);
    auto* rounded = new CContainerUI;
    tree.Place(rounded, RECT{0, 0, 60, 60});
    rounded->SetBorderRound(30, 30);
    auto* inner = new CContainerUI;
    (void)rounded->Add(inner);
    auto* leaf = Filled(kRed);
    (void)inner->Add(leaf);
    auto* floating = Filled(kBlue);
    (void)inner->Add(floating);
    floating->SetFloat(true);
    rounded->SetRect(RECT{0, 0, 60, 60});
    floating->SetRect(RECT{40, 40, 60, 60});
    PixelSurface surface(60, 60, kBlack);
    ASSERT_TRUE(tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(30, 30)));
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(1, 30)));
    // The corners lie outside the outline of the rounded grandparent.
    EXPECT_EQ(Rgb(kBlack), Rgb(surface.At(0, 0)));
    EXPECT_EQ(Rgb(kBlack), Rgb(surface.At(2, 2)));
    EXPECT_EQ(Rgb(kBlack), Rgb(surface.At(57, 57)));
    EXPECT_EQ(Rgb(kBlue), Rgb(surface.At(45, 45)));
}

// The veto listener returns false, which leaves its control unpainted. The pass ends at the stop
// control, so neither that control nor the one after it is drawn, and Paint returns false.
TEST(Paint, paint_listeners_skip_a_control_and_the_stop_control_ends_the_pass) {
    struct Veto {
        bool OnPaint(void*) { return false; }
    } veto;
    WindowTree tree(30, 10);
    auto* first = Filled(kRed);
    auto* vetoed = Filled(kGreen);
    auto* stop = Filled(kBlue);
    auto* after = Filled(kYellow);
    tree.Place(first, RECT{0, 0, 10, 10});
    tree.Place(vetoed, RECT{10, 0, 20, 10});
    tree.Place(stop, RECT{20, 0, 25, 10});
    tree.Place(after, RECT{25, 0, 30, 10});
    ASSERT_TRUE(vetoed->PaintListeners.Add(MakeDelegate(&veto, &Veto::OnPaint)));
    PixelSurface surface(30, 10, kWhite);
    EXPECT_FALSE(tree.root->Paint(surface.dc(), surface.bounds(), stop));
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(5, 5)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(15, 5)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(22, 5)));
    EXPECT_EQ(Rgb(kWhite), Rgb(surface.At(27, 5)));
    // Painting the stop control with itself as the stop also reports false.
    EXPECT_FALSE(stop->Paint(surface.dc(), surface.bounds(), stop));
    EXPECT_TRUE(tree.root->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(Rgb(kYellow), Rgb(surface.At(27, 5)));
}

// AllEqual checks every pixel. The label has no text, so in neither state does anything cover its
// background; once the label is disabled, disabledbkcolor replaces bkcolor.
TEST(Paint, a_disabled_label_shows_its_disabled_background_and_an_empty_label_draws_no_text) {
    WindowTree tree(40, 20);
    auto* label = new CLabelUI;
    tree.Place(label, RECT{0, 0, 40, 20});
    label->SetAttributeList(L"bkcolor=\"#FFFF0000\" disabledbkcolor=\"#FF00FF00\"");
    PixelSurface surface(40, 20, kWhite);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_TRUE(surface.AllEqual(surface.bounds(), kRed));
    label->SetEnabled(false);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_TRUE(surface.AllEqual(surface.bounds(), kGreen));
}

// The float child has an empty rectangle but a fixed 10 x 10 size, which the manager's layout
// turns into 0,0,10,10. NeedUpdate asks for that layout, and showing the window starts a real
// paint. PumpUntil pumps messages until the post-paint listener has run and the off-screen bitmap
// exists; by then the pass is over, so IsPainting is false.
TEST(Paint, the_paint_pass_lays_out_paints_off_screen_and_runs_the_post_paint_list) {
    struct PostPainted {
        bool OnPostPaint(void*) {
            ++calls;
            return true;
        }
        int calls = 0;
    } post;
    WindowTree tree(80, 60);
    tree.root->SetBkColor(kGreen);
    auto* child = Filled(kRed);
    tree.Place(child, RECT{0, 0, 0, 0});
    child->SetFloat(true);
    child->SetFixedWidth(10);
    child->SetFixedHeight(10);
    ASSERT_TRUE(tree.manager.AddPostPaint(child));
    ASSERT_TRUE(child->PostPaintListeners.Add(MakeDelegate(&post, &PostPainted::OnPostPaint)));
    tree.root->NeedUpdate();
    tree.window.ShowWindow(true, false);
    ASSERT_TRUE(PumpUntil([&] { return post.calls > 0 && tree.manager.GetOffscreenBitmap() != nullptr; }));
    EXPECT_FALSE(tree.manager.IsPainting());
    EXPECT_TRUE(SameRect(RECT{0, 0, 10, 10}, child->GetRect()));
    BitmapPixels pixels(tree.manager.GetOffscreenBitmap());
    EXPECT_EQ(Rgb(kRed), Rgb(pixels.At(5, 5)));
    EXPECT_EQ(Rgb(kGreen), Rgb(pixels.At(40, 40)));

    // WM_PRINTCLIENT paints the tree into the given DC.
    PixelSurface surface(80, 60, kWhite);
    // PRF_CLIENT asks for the client area. The surface starts white, so any green or red on it can
    // only come from this paint.
    tree.Send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.dc()), PRF_CLIENT);
    EXPECT_EQ(Rgb(kGreen), Rgb(surface.At(40, 40)));
    EXPECT_EQ(Rgb(kRed), Rgb(surface.At(5, 5)));
    tree.window.ShowWindow(false);
}

// A control that, painting after the tree, leaves a clip of one pixel on the DC.
class ClipLeaver : public CControlUI {
public:
    // Runs the normal post-paint first, then narrows the DC's clip to the single pixel at the
    // origin. If that clip were still in place at the next paint, drawing through the same DC
    // would reach only that pixel.
    bool PostPaint(HDC dc, const RECT& paintArea) override {
        const bool painted = CControlUI::PostPaint(dc, paintArea);
        ::IntersectClipRect(dc, 0, 0, 1, 1);
        return painted;
    }
};

// The counter on the root tells when a paint has happened. After the first paint, the off-screen
// DC must still hold the off-screen bitmap. A later paint caused by recolouring the blue control
// must show yellow despite the clip the red control left.
TEST(Paint, the_off_screen_picture_stays_selected_between_paints_and_no_clip_outlives_a_paint) {
    WindowTree tree(80, 60);
    PaintCounter counter;
    ASSERT_TRUE(tree.root->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    tree.root->SetBkColor(kGreen);
    // Layout replaces the empty rectangle given to Place with one built from the fixed position
    // and size, as the check on the other control's rectangle below confirms.
    const auto placeFloat = [&](CControlUI* control, int x, int y) {
        tree.Place(control, RECT{0, 0, 0, 0});
        control->SetFloat(true);
        control->SetFixedPosition(x, y);
        control->SetFixedWidth(20);
        control->SetFixedHeight(20);
    };
    auto* leaver = new ClipLeaver;
    leaver->SetBkColor(kRed);
    placeFloat(leaver, 0, 0);
    ASSERT_TRUE(tree.manager.AddPostPaint(leaver));
    auto* other = Filled(kBlue);
    placeFloat(other, 40, 30);
    tree.root->NeedUpdate();
    tree.window.ShowWindow(true, false);
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0 && tree.manager.GetOffscreenDc() != nullptr; }));
    EXPECT_EQ(static_cast<HGDIOBJ>(tree.manager.GetOffscreenBitmap()),
              ::GetCurrentObject(tree.manager.GetOffscreenDc(), OBJ_BITMAP));

    // The next paint covers the other control only: the clip the first one left would hide all of it.
    ASSERT_TRUE(SameRect(RECT{40, 30, 60, 50}, other->GetRect()));
    // The count is taken before the change, so the wait below ends only on a new paint.
    const int before = counter.paints;
    // No explicit invalidation follows; changing the colour alone must bring the repaint.
    other->SetBkColor(kYellow);
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > before; }));
    // A capture of the whole window copies the picture from the DC it stays selected in.
    const UniqueGdiObject<HBITMAP> picture(CRenderer::CaptureToBitmap(&tree.manager, RECT{0, 0, 80, 60}, nullptr, 0));
    ASSERT_TRUE(picture);
    BitmapPixels pixels(picture.get());
    // The capture shows yellow inside the recoloured control, red where the clip leaver sits, and
    // the green root elsewhere.
    EXPECT_EQ(Rgb(kYellow), Rgb(pixels.At(50, 40)));
    EXPECT_EQ(Rgb(kRed), Rgb(pixels.At(5, 5)));
    EXPECT_EQ(Rgb(kGreen), Rgb(pixels.At(70, 10)));
    tree.window.ShowWindow(false);
}

// With a shadow of 10 on a layered 100 x 80 window, the root is laid out 10 in from each edge,
// from 10,10 to 90,70. Pixel (10,10) is the root's top-left pixel, and the ten columns to its left
// belong to the shadow band.
TEST(Paint, a_layered_window_with_a_shadow_lays_the_root_out_inside_the_band) {
    WindowTree tree(100, 80);
    PaintCounter counter;
    ASSERT_TRUE(tree.root->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    tree.root->SetBkColor(kGreen);
    tree.manager.SetShadowSize(10);
    tree.manager.SetLayered(true);
    ASSERT_TRUE(tree.manager.IsLayered());
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; }));
    EXPECT_TRUE(SameRect(RECT{10, 10, 90, 70}, tree.root->GetRect()));
    BitmapPixels pixels(tree.manager.GetOffscreenBitmap());
    // Whole values are compared here, alpha included, so the root's pixels must be fully opaque
    // green.
    EXPECT_EQ(kGreen, pixels.At(50, 40));
    EXPECT_EQ(kGreen, pixels.At(10, 10));
    // Nothing of the controls lands in the band; the shadow alone draws there.
    for (int x = 0; x < 10; ++x)
        EXPECT_NE(Rgb(kGreen), Rgb(pixels.At(x, 40))) << x;
}

// SetLayeredImage turns on layering by itself, with no SetLayered call. The blue image fills the
// window under the red float child.
TEST(Paint, a_layered_background_image_shows_under_the_controls) {
    WindowTree tree(60, 40);
    PaintCounter counter;
    ASSERT_TRUE(tree.root->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    auto* child = Filled(kRed);
    child->SetFloat(true);
    tree.Place(child, RECT{0, 0, 10, 10});
    tree.manager.SetLayeredImage(L"color='#FF0000FF'");
    EXPECT_TRUE(tree.manager.IsLayered());
    EXPECT_TRUE(tree.manager.GetLayeredImage() == L"color='#FF0000FF'");
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; }));
    BitmapPixels pixels(tree.manager.GetOffscreenBitmap());
    EXPECT_EQ(kBlue, pixels.At(30, 30));
    EXPECT_EQ(kRed, pixels.At(5, 5));
}

// Half-alpha red keeps alpha 0x80 in the bitmap, while the green border, drawn by GDI, comes out
// fully opaque. Pixels that nothing paints stay 0, whether below the controls or inside the
// border-only control.
TEST(Paint, the_layered_alpha_pass_makes_gdi_pixels_opaque_and_keeps_transparency) {
    WindowTree tree(100, 60);
    PaintCounter counter;
    ASSERT_TRUE(tree.root->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    // Float children keep their places when the root is laid out again for layered drawing.
    auto* translucent = Filled(0x80FF0000);
    auto* framed = new CControlUI;
    translucent->SetFloat(true);
    framed->SetFloat(true);
    tree.Place(translucent, RECT{0, 0, 40, 30});
    tree.Place(framed, RECT{50, 0, 90, 30});
    framed->SetAttributeList(L"bordersize=\"4\" bordercolor=\"#FF00FF00\"");
    tree.manager.SetLayered(true);
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; }));
    {
        BitmapPixels pixels(tree.manager.GetOffscreenBitmap());
        // The top byte of each off-screen pixel is its alpha.
        EXPECT_EQ(0x80u, pixels.At(20, 15) >> 24);
        EXPECT_EQ(0xFF00FF00u, pixels.At(51, 15));
        EXPECT_EQ(0u, pixels.At(45, 50));
        EXPECT_EQ(0u, pixels.At(70, 15));
    }
    // Inside the opaque insets every painted pixel is opaque; the empty ones stay transparent.
    tree.manager.SetOpaqueInset(RECT{1, 1, 1, 1});
    const int before = counter.paints;
    // The whole window repaints, so the new insets take effect everywhere.
    tree.manager.InvalidateAll();
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > before; }));
    BitmapPixels pixels(tree.manager.GetOffscreenBitmap());
    EXPECT_EQ(0xFFu, pixels.At(20, 15) >> 24);
    EXPECT_EQ(0u, pixels.At(45, 50));
}

// The root itself is on the post-paint list, so the listener counts whole paints.
TEST(Paint, a_layered_window_resized_without_a_new_layout_paints_into_a_surface_of_its_new_size) {
    struct PostPainted {
        bool OnPostPaint(void*) {
            ++calls;
            return true;
        }
        int calls = 0;
    } post;
    WindowTree tree(100, 60);
    ASSERT_TRUE(tree.manager.AddPostPaint(tree.root));
    ASSERT_TRUE(tree.root->PostPaintListeners.Add(MakeDelegate(&post, &PostPainted::OnPostPaint)));
    tree.manager.SetLayered(true);
    ASSERT_TRUE(PumpUntil([&] { return post.calls > 0; }));
    // A hidden root asks for no layout when the window grows, so the old surface would be too small.
    tree.root->SetVisible(false);
    ::SetWindowPos(tree.window.GetWindowHandle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window has grown from 100 x 60 to 300 x 200, and the next paint must still size the
    // off-screen bitmap to match.
    const int before = post.calls;
    tree.manager.InvalidateAll();
    ASSERT_TRUE(PumpUntil([&] { return post.calls > before; }));
    BITMAP surface = {};
    ::GetObjectW(tree.manager.GetOffscreenBitmap(), sizeof(surface), &surface);
    EXPECT_EQ(300, surface.bmWidth);
    EXPECT_EQ(200, surface.bmHeight);
}

// The native child is registered and then destroyed without telling the manager. After the next
// layered paint, RemoveNativeWindow finds nothing, because that paint has already dropped the dead
// handle.
TEST(Paint, a_destroyed_native_window_leaves_the_lists_at_the_next_layered_paint) {
    WindowTree tree(100, 60);
    PaintCounter counter;
    ASSERT_TRUE(tree.root->PaintListeners.Add(MakeDelegate(&counter, &PaintCounter::OnPaint)));
    tree.manager.SetLayered(true);
    const HWND child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20,
                                         tree.window.GetWindowHandle(), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(tree.manager.AddNativeWindow(tree.root, child));
    ::DestroyWindow(child);
    tree.manager.InvalidateAll();
    ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; }));
    EXPECT_FALSE(tree.manager.RemoveNativeWindow(child));
}

// The manager is attached to a WS_CHILD window, so SetLayered has no effect and IsLayered stays
// false.
TEST(Paint, layered_settings_on_a_child_window_change_nothing) {
    TestWindow parent;
    struct ChildWindow : CWindowWnd {
        const wchar_t* GetWindowClass() const override { return L"SkinUITestLayeredChild"; }
    } child;
    ASSERT_NE(nullptr, child.Create(parent.GetWindowHandle(), L"", WS_CHILD, 0, 0, 0, 10, 10));
    CWindowManagerUI manager;
    manager.Init(child.GetWindowHandle());
    manager.SetLayered(true);
    EXPECT_FALSE(manager.IsLayered());
}
