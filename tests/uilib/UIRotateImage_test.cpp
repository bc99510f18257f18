/*
 * Checks the rotating image control: how a skin bitmap is drawn turned about the control's centre,
 * how the turn timer advances the angle, and when that timer is armed. Each test builds a
 * HalfImageSkin so that image names resolve inside a scratch folder, then places a CRotateImageUI
 * in a WindowTree. It then either paints into a PixelSurface and samples pixels, or delivers timer
 * ticks by hand and reads the angle back. Running state and the timer are checked apart: IsRunning
 * reports the control's own flag, while a successful KillTimer on the window manager shows that a
 * turn timer was really set.
 */
#include "uilib/controls/UIRotateImage.h"

#include "tests/uilib/ControlFixture.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/WindowManager.h"

#include <gtest/gtest.h>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// Delivers one timer event straight to the control, so an angle step can be checked without
// waiting; passing another id checks that a foreign timer is not taken as a turn.
void Tick(CControlUI* control, UINT timerId = CRotateImageUI::kTurnTimerId) {
    DeliverTimerTick(control, timerId);
}

// A skin folder holding half.bmp: 20 x 20, red left half, blue right half.
struct HalfImageSkin {
    // The skin is built from the folder path with a trailing backslash, so a name such as half.bmp
    // resolves inside the scratch folder; junk.png holds bytes that are not an image, for the
    // load-failure test.
    HalfImageSkin() : skin(folder.path() + L"\\") {
        WriteBmpFile(folder.File(L"half.bmp"), 20, 20, [](int x, int) { return x < 10 ? 0xFF0000u : 0x0000FFu; });
        WriteFileBytes(folder.File(L"junk.png"), "not an image");
    }
    // Declared before skin because members are initialised in declaration order, and skin is built
    // from folder.path().
    ScratchFolder folder;
    PlainSkinFolder skin;
};

} // namespace

TEST(RotateImage, turns_the_image_about_the_centre) {
    HalfImageSkin skin;
    struct Case {
        int angle;
        POINT red;
        POINT blue;
    };
    // Growing angles turn clockwise on the screen: at 90 the left half is on top.
    const Case cases[] = {{0, {15, 20}, {25, 20}}, {90, {20, 15}, {20, 25}}, {180, {25, 20}, {15, 20}}};
    for (const Case& row : cases) {
        WindowTree tree(40, 40);
        auto* image = new CRotateImageUI;
        // With autostart off, the angle stays at the fixed angle set next and no timer turns it
        // before the paint.
        image->SetAttributeList(L"bkimage=\"half.bmp\" autostart=\"false\"");
        image->SetAttribute(L"fixangle", std::to_wstring(row.angle).c_str());
        tree.Place(image, RECT{0, 0, 40, 40});
        ASSERT_TRUE(image->HasImage());
        EXPECT_FALSE(image->IsRunning());
        PixelSurface surface(40, 40, 0xFF808080);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        EXPECT_EQ(0xFF0000u, Rgb(surface.At(row.red.x, row.red.y))) << row.angle;
        EXPECT_EQ(0x0000FFu, Rgb(surface.At(row.blue.x, row.blue.y))) << row.angle;
        EXPECT_EQ(0x808080u, Rgb(surface.At(3, 3))) << row.angle;
    }
    // Stretched, the image covers the whole control.
    WindowTree tree(40, 40);
    auto* image = new CRotateImageUI;
    // No fixangle here, and the paint follows placement at once; red at (3, 3) and blue at (36,
    // 36) show the image scaled to the full 40 x 40.
    image->SetAttributeList(L"bkimage=\"half.bmp\" stretch=\"true\"");
    tree.Place(image, RECT{0, 0, 40, 40});
    PixelSurface surface(40, 40, 0xFF808080);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    EXPECT_EQ(0xFF0000u, Rgb(surface.At(3, 3)));
    EXPECT_EQ(0x0000FFu, Rgb(surface.At(36, 36)));
}

TEST(RotateImage, timer_100_adds_the_step_modulo_360) {
    HalfImageSkin skin;
    WindowTree tree(40, 40);
    auto* image = new CRotateImageUI;
    image->SetAttributeList(L"bkimage=\"half.bmp\" autostart=\"false\" fixangle=\"350\" eachtimeangle=\"45\"");
    tree.Place(image, RECT{0, 0, 40, 40});
    EXPECT_EQ(350, image->GetCurrentAngle());
    // 350 + 45 = 395, and 395 modulo 360 leaves 35.
    Tick(image);
    EXPECT_EQ(35, image->GetCurrentAngle());
    // Zero and negative values keep what was set.
    image->SetAttributeList(L"eachtimeangle=\"0\" timeinterval=\"0\" fixangle=\"-5\"");
    EXPECT_EQ(45, image->GetAngleStep());
    EXPECT_EQ(40, image->GetInterval());
    // Id 9 is not the turn timer: it goes out as a single timer notification carrying 9, and the
    // angle stays at 35.
    Tick(image, 9);
    ASSERT_EQ(1u, SendersOf(tree.listener, L"timer").size());
    EXPECT_EQ(9u, tree.listener.seen.back().wParam);
    EXPECT_EQ(35, image->GetCurrentAngle());
}

TEST(RotateImage, runs_from_init_until_hidden) {
    HalfImageSkin skin;
    WindowTree tree(40, 40);
    auto* image = new CRotateImageUI;
    image->SetAttribute(L"bkimage", L"half.bmp");
    tree.Place(image, RECT{0, 0, 40, 40});
    EXPECT_TRUE(image->IsRunning());
    // Only real timer messages move the angle here, so the pump waits until at least two turns
    // have happened.
    EXPECT_TRUE(PumpUntil([&] { return image->GetCurrentAngle() >= 2; }));
    // A fix angle while running changes nothing visible.
    const int angle = image->GetCurrentAngle();
    image->SetFixAngle(200);
    // While running, the angle keeps rising from where it was and does not jump to 200.
    EXPECT_LT(image->GetCurrentAngle(), 200);
    EXPECT_GE(image->GetCurrentAngle(), angle);
    image->SetVisible(false);
    EXPECT_FALSE(image->IsRunning());
    // Hiding stops the turn, so KillTimer fails: no timer 100 is left on the control.
    EXPECT_FALSE(tree.manager.KillTimer(image, 100));
    image->SetVisible(true);
    EXPECT_TRUE(image->IsRunning());
    image->SetAttribute(L"timeinterval", L"15");
    // A new interval while running arms the timer again, so here KillTimer finds it.
    EXPECT_TRUE(tree.manager.KillTimer(image, 100));
}

TEST(RotateImage, an_image_that_cannot_be_had_draws_nothing_and_still_turns) {
    HalfImageSkin skin;
    // None of these names gives an image: one is absent from the folder, one holds bytes that do
    // not decode, and one is empty.
    for (const wchar_t* name : {L"missing.png", L"junk.png", L""}) {
        WindowTree tree(40, 40);
        auto* image = new CRotateImageUI;
        image->SetAttribute(L"bkimage", name);
        tree.Place(image, RECT{0, 0, 40, 40});
        EXPECT_FALSE(image->HasImage());
        EXPECT_TRUE(image->IsRunning());
        Tick(image);
        // The default step is 1, so one tick takes the angle from 0 to 1 even without an image.
        EXPECT_EQ(1, image->GetCurrentAngle());
        PixelSurface surface(40, 40, 0xFF808080);
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        EXPECT_TRUE(surface.AllEqual(surface.bounds(), 0xFF808080));
    }
    // A new name replaces the image; the same name again keeps it.
    WindowTree tree(40, 40);
    auto* image = new CRotateImageUI;
    tree.Place(image, RECT{0, 0, 40, 40});
    image->SetImage(L"half.bmp");
    EXPECT_TRUE(image->HasImage());
    // Loading the same name again leaves the image in place; a name that cannot be loaded drops
    // it.
    image->SetImage(L"half.bmp");
    EXPECT_TRUE(image->HasImage());
    image->SetImage(L"missing.png");
    EXPECT_FALSE(image->HasImage());
}

TEST(RotateImage, a_hidden_container_holds_timer_100_and_the_image_stays_running) {
    HalfImageSkin skin;
    WindowTree tree(40, 40);
    auto* box = new CContainerUI;
    tree.Place(box, RECT{0, 0, 40, 40});
    auto* image = new CRotateImageUI;
    image->SetAttribute(L"bkimage", L"half.bmp");
    ASSERT_TRUE(box->Add(image));
    ASSERT_TRUE(image->IsRunning());
    box->SetVisible(false);
    // Hiding the parent leaves the image's own running flag set, yet the manager holds no turn
    // timer while the parent is hidden.
    EXPECT_TRUE(image->IsRunning());
    EXPECT_FALSE(tree.manager.KillTimer(image, CRotateImageUI::kTurnTimerId));
    image->SetAttribute(L"timeinterval", L"15");
    EXPECT_FALSE(tree.manager.KillTimer(image, CRotateImageUI::kTurnTimerId)) << "a new interval while hidden";
    box->SetVisible(true);
    // Showing the container arms the turn timer again.
    EXPECT_TRUE(tree.manager.KillTimer(image, CRotateImageUI::kTurnTimerId));
    // A stopped image stays stopped when its container is shown.
    image->Stop();
    box->SetVisible(false);
    box->SetVisible(true);
    // Stop clears the running flag, so showing the container again arms nothing.
    EXPECT_FALSE(image->IsRunning());
    EXPECT_FALSE(tree.manager.KillTimer(image, CRotateImageUI::kTurnTimerId));
}
