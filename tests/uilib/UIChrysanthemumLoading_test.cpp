/*
 * Exercises the spinning loading control, which paints a ring of spokes around its centre whose
 * alpha fades behind a head spoke, and moves the head on each tick of its own timer. Tests drive
 * it through attributes, hand-delivered timer ticks and painting onto a pixel surface. They then
 * read the spoke tables, the head index, pixel colours and timer state, where a successful
 * KillTimer is read as the timer having been running. The visibility of the control and of its
 * parent container decides whether that timer runs.
 */
#include "uilib/controls/UIChrysanthemumLoading.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

void Tick(CControlUI* control, UINT timerId = CChrysanthemumLoadingUI::kSpinTimerId) {
    // Defaults to the spin timer id, so a plain call advances the head.
    DeliverTimerTick(control, timerId);
}

// The point radius pixels from the centre (50, 50) at angle k of ten spokes (36 degrees each, 3.14 for pi).
POINT SpokePoint(int k, int radius) {
    // Spoke k sits at 36 * (k + 1) degrees, so k = 0 lies at 36 degrees, not 0; with radius 33, k
    // = 4 gives theta 3.14 and the point (17, 50).
    const double theta = 36.0 * (k + 1) * 3.14 / 180.0;
    return POINT{50 + static_cast<LONG>(std::lround(std::cos(theta) * radius)),
                 50 + static_cast<LONG>(std::lround(std::sin(theta) * radius))};
}

} // namespace

TEST(ChrysanthemumLoading, spoke_tables_ramp_the_alpha_behind_the_head) {
    CChrysanthemumLoadingUI loading;
    // The leading space is part of the test: the parsed colour must still come out as 0x80FF0000.
    loading.SetAttribute(L"spokecolor", L" #80FF0000");
    loading.RebuildSpokes();
    ASSERT_EQ(10, loading.GetSpokeNum());
    EXPECT_EQ(0x80FF0000u, loading.GetSpokeColorAt(0));
    // Spoke 0 keeps the full colour; spoke j gets alpha 25 * j, e.g. spoke 9 gets 225 (0xE1),
    // while its RGB stays FF0000.
    for (int j = 1; j < 10; ++j) {
        EXPECT_EQ((static_cast<DWORD>(25 * j) << 24) | 0xFF0000u, loading.GetSpokeColorAt(j)) << j;
        EXPECT_NEAR(36.0 * (j + 1), loading.GetSpokeAngle(j), 1e-9) << j;
    }
    // With 300 spokes the ramp still starts from the head's colour and ends at zero alpha on the
    // last spoke.
    loading.SetSpokeNum(300);
    EXPECT_EQ(0x80FF0000u, loading.GetSpokeColorAt(0));
    EXPECT_EQ(0x00FF0000u, loading.GetSpokeColorAt(299));
}

TEST(ChrysanthemumLoading, timer_100_walks_the_full_spoke_round_the_ring) {
    WindowTree tree(100, 100);
    auto* loading = new CChrysanthemumLoadingUI;
    loading->SetAttributeList(L"bkcolor=\"#FFFFFFFF\" spokecolor=\"#FFFF0000\" outradius=\"45\" innerradius=\"20\" "
                              L"thickness=\"6\"");
    tree.Place(loading, RECT{0, 0, 100, 100});
    // Placement has already started timer 100, so KillTimer succeeds; the timer is then set again
    // at 40 ms.
    EXPECT_TRUE(tree.manager.KillTimer(loading, 100));
    ASSERT_TRUE(tree.manager.SetTimer(loading, 100, 40));
    for (int tick = 0; tick < 12; ++tick) {
        const int head = loading->GetHead();
        PixelSurface surface(100, 100, 0xFF000000);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        // The head is full red, the spoke after it nearly white, the one before it nearly red.
        const POINT full = SpokePoint(head, 33);
        const POINT faint = SpokePoint((head + 1) % 10, 33);
        const POINT strong = SpokePoint((head + 9) % 10, 33);
        EXPECT_EQ(0xFF0000u, Rgb(surface.At(full.x, full.y))) << tick;
        EXPECT_LT(ColorDistance(surface.At(faint.x, faint.y), 0xFFFFFFFF), 40) << tick;
        EXPECT_GT(ColorDistance(surface.At(strong.x, strong.y), 0xFFFFFFFF), 180) << tick;
        // The centre lies inside the inner radius and the corner outside the outer one, so both
        // show the white background.
        EXPECT_EQ(0xFFFFFFu, Rgb(surface.At(50, 50))) << tick;
        EXPECT_EQ(0xFFFFFFu, Rgb(surface.At(2, 2))) << tick;
        Tick(loading);
        // Twelve ticks take the head once round the ring of ten, wrapping from 9 to 0.
        EXPECT_EQ((head + 1) % 10, loading->GetHead());
    }
    // Another timer id reaches the window.
    Tick(loading, 7);
    // The single timer notification shows the foreign id was passed on, with the id in wParam.
    ASSERT_EQ(1u, SendersOf(tree.listener, L"timer").size());
    EXPECT_EQ(7u, tree.listener.seen.back().wParam);
}

TEST(ChrysanthemumLoading, count_colour_size_and_visibility_changes) {
    WindowTree tree(100, 100);
    auto* loading = new CChrysanthemumLoadingUI;
    tree.Place(loading, RECT{0, 0, 100, 100});
    int head = loading->GetHead();
    // Setting the count it already has leaves the head alone; a new count moves it one step modulo
    // the new count, e.g. head 9 with 12 spokes goes to 10.
    loading->SetAttribute(L"spokenum", L"10");
    EXPECT_EQ(head, loading->GetHead());
    loading->SetAttribute(L"spokenum", L"12");
    EXPECT_EQ((head + 1) % 12, loading->GetHead());
    head = loading->GetHead();
    // Resizing likewise advances the head by one.
    loading->SetRect(RECT{0, 0, 80, 80});
    EXPECT_EQ((head + 1) % 12, loading->GetHead());

    // Hiding kills timer 100 and showing starts it again, seen as KillTimer failing and then
    // succeeding.
    loading->SetVisible(false);
    EXPECT_FALSE(tree.manager.KillTimer(loading, 100));
    loading->SetVisible(true);
    EXPECT_TRUE(tree.manager.KillTimer(loading, 100));
    // A new interval starts the timer afresh, even though the line before had killed it.
    loading->SetAttribute(L"timeinterval", L"25");
    EXPECT_EQ(25, loading->GetTimeInterval());
    EXPECT_TRUE(tree.manager.KillTimer(loading, 100));

    // No spokes (a negative count is none): background only, and the head stands.
    loading->SetAttributeList(L"spokenum=\"-3\" bkcolor=\"#FF00FF00\"");
    EXPECT_EQ(0, loading->GetSpokeNum());
    head = loading->GetHead();
    // With zero spokes a tick cannot advance the head.
    Tick(loading);
    EXPECT_EQ(head, loading->GetHead());
    PixelSurface surface(100, 100, 0xFF000000);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Only the 80 x 80 rect is checked, since the control was resized to it earlier.
    EXPECT_TRUE(surface.AllEqual(RECT{0, 0, 80, 80}, 0xFF00FF00));
}

TEST(ChrysanthemumLoading, a_control_without_area_paints_nothing) {
    WindowTree tree(100, 100);
    auto* loading = new CChrysanthemumLoadingUI;
    loading->SetAttribute(L"bkcolor", L"#FF00FF00");
    // Left equals right, so the control is zero wide.
    tree.Place(loading, RECT{10, 10, 10, 60});
    Tick(loading);
    PixelSurface surface(100, 100, 0xFF000000);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_TRUE(surface.AllEqual(surface.bounds(), 0xFF000000));
}

TEST(ChrysanthemumLoading, text_attributes_set_the_style) {
    CChrysanthemumLoadingUI loading;
    // The default is centred, vertically centred, single-line text.
    EXPECT_EQ(UINT{DT_CENTER | DT_VCENTER | DT_SINGLELINE}, loading.GetTextStyle());
    loading.SetAttributeList(L"align=\"right\" valign=\"bottom\" multiline=\"true\"");
    EXPECT_EQ(UINT{DT_RIGHT | DT_BOTTOM | DT_WORDBREAK}, loading.GetTextStyle());
    // An align value it does not recognise leaves DT_RIGHT in place, and valign top clears
    // DT_BOTTOM because DT_TOP is zero.
    loading.SetAttributeList(L"align=\"middle\" valign=\"top\" multiline=\"false\"");
    EXPECT_EQ(UINT{DT_RIGHT | DT_WORDBREAK | DT_SINGLELINE}, loading.GetTextStyle());
}

TEST(ChrysanthemumLoading, draws_its_text_over_the_spokes) {
    WindowTree tree(100, 40);
    auto* loading = new CChrysanthemumLoadingUI;
    loading->SetAttributeList(L"bkcolor=\"#FFFFFFFF\" textcolor=\"#FF0000FF\" spokenum=\"0\"");
    loading->SetText(L"MMMM");
    tree.Place(loading, RECT{0, 0, 100, 40});
    // Without spokes nothing renders before the first tick.
    Tick(loading);
    PixelSurface surface(100, 40, 0xFF000000);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Counts strongly blue, weakly red pixels; more than 10 means the blue text was drawn over the
    // white background.
    int bluish = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            bluish += (surface.At(x, y) & 0xFF) > 0xC0 && ((surface.At(x, y) >> 16) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(bluish, 10);
    // The corner stays white, away from the centred text.
    EXPECT_EQ(0xFFFFFFu, Rgb(surface.At(1, 1)));
}

TEST(ChrysanthemumLoading, a_hidden_container_stops_timer_100_until_it_is_shown) {
    WindowTree tree(100, 100);
    auto* box = new CContainerUI;
    tree.Place(box, RECT{0, 0, 100, 100});
    box->SetVisible(false);
    auto* loading = new CChrysanthemumLoadingUI;
    ASSERT_TRUE(box->Add(loading));
    // Adding to a hidden container starts no timer.
    EXPECT_FALSE(tree.manager.KillTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId)) << "added while hidden";
    box->SetVisible(true);
    EXPECT_TRUE(tree.manager.KillTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId)) << "shown again";
    ASSERT_TRUE(tree.manager.SetTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId, 40));
    box->SetVisible(false);
    EXPECT_FALSE(tree.manager.KillTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId)) << "hidden after init";
    loading->SetAttribute(L"timeinterval", L"25");
    loading->SetVisible(true);
    EXPECT_FALSE(tree.manager.KillTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId))
        << "neither a new interval nor its own flag starts it inside a hidden container";
    // Only showing the container starts the timer again for the visible control inside it.
    box->SetVisible(true);
    EXPECT_TRUE(tree.manager.KillTimer(loading, CChrysanthemumLoadingUI::kSpinTimerId));
}
