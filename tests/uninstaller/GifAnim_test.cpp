// The uninstaller's GIF controls: frames decoded and stepped through GDI+, the frame a paint selects drawn by the
// next paint, the factory that makes them in place of the library's.
#include "uninstaller/GifAnim.h"

#include "tests/uilib/ControlFixture.h"
#include "tests/uilib/GifFixture.h"
#include "uilib/core/ControlFactory.h"
#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UIContainer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// A skin folder holding anim.gif (the three-frame GIF) and still.gif (one frame, no delay block).
struct GifSkin {
    // Both members come from one scratch folder: the skin is rooted at the folder's path with a
    // trailing backslash, so the controls can find "anim.gif" and "still.gif" by bare name. The
    // initializer reads folder.path() before folder appears in the list. This works because
    // members are built in declaration order, and folder is declared above skin.
    GifSkin() : skin(folder.path() + L"\\") {
        WriteFileBytes(folder.File(L"anim.gif"), ThreeFrameGif());
        // One blue frame without its graphic control block (the 8 bytes after header and palette): no delays.
        std::string still = MakeGif(4, 4, {{0, 0, 4, 4, std::vector<BYTE>(16, 2), 0, 1}});
        // Offset 13 is the 6-byte GIF header plus the 7-byte logical screen descriptor. After it
        // comes the palette, and then MakeGif's graphic control block, which is the 8 bytes
        // removed here. The offset is only right while MakeGif writes that block straight after
        // the palette.
        still.erase(13 + sizeof(kPalette), 8);
        WriteFileBytes(folder.File(L"still.gif"), still);
    }
    // Keep this member above skin. Moving it down would build skin from a folder that does not
    // exist yet.
    ScratchFolder folder;
    PlainSkinFolder skin;
};

// The colour in the middle of the control after one paint of the tree, alpha ignored.
DWORD PaintCentre(WindowTree& tree) {
    // The surface is filled with opaque grey before the paint. A pixel the control leaves
    // untouched therefore reads 0x808080, not one of the frame colours.
    PixelSurface surface(40, 40, 0xFF808080);
    tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
    // Pixel (20,20) is inside the 40 x 40 control placed at the origin. Rgb drops the alpha byte,
    // so the expectations compare only 0xRRGGBB.
    return Rgb(surface.At(20, 20));
}

// A 40 x 40 animation with those attributes in the tree's window, initialised as the builder's tree would be.
Uninstaller::CGifAnimUI* PlaceAnimation(WindowTree& tree, const wchar_t* attributes) {
    auto* anim = new Uninstaller::CGifAnimUI;
    tree.Place(anim, RECT{0, 0, 40, 40});
    // Attributes go in before Init. The autosize test relies on this order: "autoplay=false" there
    // leaves the control stopped right after Init.
    anim->SetAttributeList(attributes);
    anim->Init();
    return anim;
}

} // namespace

TEST(UninstallerGifAnim, frames_step_for_ever_and_each_paint_draws_the_frame_the_last_one_selected) {
    GifSkin skin;
    WindowTree tree;
    Uninstaller::CGifAnimUI* anim = PlaceAnimation(tree, L"bkimage=\"anim.gif\"");
    ASSERT_TRUE(anim->HasImage());
    EXPECT_EQ(3u, anim->GetFrameCount());
    EXPECT_TRUE(anim->IsPlaying()) << "autoplay is on by default";

    // Frame 0 red; frame 1 adds a green square at the top left; frame 2 a blue pixel at the bottom right. The
    // centre stays red, so the top-left corner tells the frames apart.
    PixelSurface surface(40, 40, 0xFF808080);
    const auto corner = [&] {
        tree.root->Paint(surface.dc(), surface.bounds(), nullptr);
        return Rgb(surface.At(2, 2));
    };
    // A tick moves GetCurrentFrame at once, but the picture lags by one paint. After the first
    // tick, the first paint still shows red and the second shows green.
    EXPECT_EQ(0xFF0000u, corner());
    DeliverTimerTick(anim, Uninstaller::CGifAnimUI::kAnimationTimerId);
    EXPECT_EQ(1u, anim->GetCurrentFrame());
    EXPECT_EQ(0xFF0000u, corner()) << "this paint selects frame 1 for the next one";
    EXPECT_EQ(0x00FF00u, corner());
    // With three frames the index wraps after 2. Starting from 1, the five ticks give 2, 0, 1, 2,
    // 0, so the count ends back on 0.
    for (const UINT expected : {2u, 0u, 1u, 2u, 0u}) {
        DeliverTimerTick(anim, Uninstaller::CGifAnimUI::kAnimationTimerId);
        EXPECT_EQ(expected, anim->GetCurrentFrame());
    }
    // Only kAnimationTimerId advances the animation. The frame stays at 0 after a tick with id 7.
    DeliverTimerTick(anim, 7);
    EXPECT_EQ(0u, anim->GetCurrentFrame()) << "other timer ids do not step";

    // The real control timer steps it too.
    EXPECT_TRUE(PumpUntil([&] { return anim->GetCurrentFrame() != 0; }));
}

TEST(UninstallerGifAnim, hiding_stops_and_rewinds_showing_plays_and_an_empty_name_changes_nothing) {
    GifSkin skin;
    WindowTree tree;
    Uninstaller::CGifAnimUI* anim = PlaceAnimation(tree, L"bkimage=\"anim.gif\"");
    // Moving to frame 1 first lets the hide that follows show the rewind to 0.
    DeliverTimerTick(anim, Uninstaller::CGifAnimUI::kAnimationTimerId);
    ASSERT_EQ(1u, anim->GetCurrentFrame());

    anim->SetVisible(false);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(0u, anim->GetCurrentFrame());
    anim->SetVisible(true);
    EXPECT_TRUE(anim->IsPlaying());

    // An empty name is ignored. The loaded GIF and its timer stay as they were.
    anim->SetBkImage(CWideString(L""));
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_TRUE(anim->HasImage());
    // A new name drops the current image and stops playback at once. The next paint loads the new
    // file, and its single blue frame fills the centre pixel.
    anim->SetBkImage(CWideString(L"still.gif"));
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FALSE(anim->HasImage()) << "the new image waits for the next load";
    EXPECT_EQ(0x0000FFu, PaintCentre(tree)) << "the first paint loads it";
    // still.gif has no delays, so neither the load nor a later hide and show starts the timer.
    EXPECT_FALSE(anim->IsPlaying()) << "an image without frame delays never starts the timer";
    anim->SetVisible(false);
    anim->SetVisible(true);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST(UninstallerGifAnim, autosize_and_text_attributes) {
    GifSkin skin;
    WindowTree tree;
    Uninstaller::CGifAnimUI* anim = PlaceAnimation(
        tree, L"autoplay=\"false\" autosize=\"true\" bkimage=\"anim.gif\" font=\"3\" textpadding=\"1,2,3,4\"");
    EXPECT_FALSE(anim->IsPlaying());
    // With autosize, the fixed size is taken from the image; the test expects 4 by 4. The font
    // index and the bkimage text are kept exactly as written.
    EXPECT_EQ(4, anim->GetFixedWidth());
    EXPECT_EQ(4, anim->GetFixedHeight());
    EXPECT_EQ(3, anim->GetFont());
    EXPECT_EQ(CWideString(L"anim.gif"), anim->GetBkImage().GetData());
}

TEST(UninstallerGifButton, clicks_and_tracks_hot_state_over_the_animation) {
    GifSkin skin;
    WindowTree tree;
    auto* button = new Uninstaller::CGifButtonUI;
    button->SetName(CWideString(L"gif_btn"));
    tree.Place(button, RECT{0, 0, 40, 40});
    button->SetAttributeList(L"bkimage=\"anim.gif\" hottextcolor=\"#FF00FF00\" cursor=\"arrow\"");
    tree.LayOut();
    EXPECT_EQ(0xFF00FF00u, button->GetHotTextColor());
    // The expected input flags value is the one the button reports after these attributes and a
    // layout.
    EXPECT_EQ(3u, button->GetInputFlags());

    // The move and the press and release all land at (10,10), inside the 40 x 40 button. The move
    // alone is enough to set StateHot.
    tree.Send(WM_MOUSEMOVE, 0, ClientPoint(10, 10));
    EXPECT_NE(0u, button->GetState() & StateHot);
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(10, 10));
    tree.Send(WM_LBUTTONUP, 0, ClientPoint(10, 10));
    // The "click" notification only shows up in the listener after pending messages are pumped.
    PumpPending();
    EXPECT_EQ(std::vector<CControlUI*>{button}, SendersOf(tree.listener, L"click"));

    // Disabling clears every state bit, including the hot one set above.
    button->SetEnabled(false);
    EXPECT_EQ(0u, button->GetState());
}

TEST(UninstallerControlFactory, gif_tags_make_the_uninstallers_controls_and_apng_tags_make_nothing) {
    // The lookup is process-wide, and it is cleared at the end so that later tests get the
    // library's table again. Tag matching ignores case ("GIFBUTTON", "apngbutton"). Tags the
    // uninstaller does not make itself, such as Label, are still built.
    SetControlTagLookup(&Uninstaller::CreateUninstallerControl);
    struct Row {
        const wchar_t* tag;
        bool made;
    };
    for (const Row& row : {Row{L"ApngAnim", false}, Row{L"apngbutton", false}, Row{L"GifAnim", true},
                           Row{L"GIFBUTTON", true}, Row{L"Label", true}}) {
        std::unique_ptr<CControlUI> control(CreateControlByTag(row.tag));
        EXPECT_EQ(row.made, control != nullptr) << testing::PrintToString(std::wstring(row.tag));
    }
    std::unique_ptr<CControlUI> anim(CreateControlByTag(L"GifAnim"));
    std::unique_ptr<CControlUI> button(CreateControlByTag(L"GifButton"));
    EXPECT_NE(nullptr, dynamic_cast<Uninstaller::CGifAnimUI*>(anim.get()));
    EXPECT_NE(nullptr, dynamic_cast<Uninstaller::CGifButtonUI*>(button.get()));

    // A layout with an animated-PNG element builds without it.
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(
        builder.Build(L"<Window><VerticalLayout><ApngAnim name=\"a\"/><GifAnim name=\"g\"/></VerticalLayout></Window>",
                      nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, root);
    auto* container = static_cast<IContainerUI*>(root->AsInterface(L"IContainer"));
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(1, container->GetCount());

    SetControlTagLookup(nullptr);
    std::unique_ptr<CControlUI> library(CreateControlByTag(L"ApngAnim"));
    EXPECT_NE(nullptr, library) << "without the lookup the library's table answers again";
}

TEST(UninstallerGifAnim, a_hidden_container_holds_timer_100_on_the_current_frame) {
    GifSkin skin;
    WindowTree tree;
    auto* box = new CContainerUI;
    tree.Place(box, RECT{0, 0, 40, 40});
    auto* anim = new Uninstaller::CGifAnimUI;
    ASSERT_TRUE(box->Add(anim));
    anim->SetAttributeList(L"bkimage=\"anim.gif\"");
    anim->Init();
    // The tick moves to frame 1, which makes it visible below that hiding the container does not
    // rewind.
    DeliverTimerTick(anim, Uninstaller::CGifAnimUI::kAnimationTimerId);
    box->SetVisible(false);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(1u, anim->GetCurrentFrame());
    // Hiding the container removes the animation's timer. KillTimer reports that none is
    // registered, yet IsPlaying stays true and the frame stays at 1.
    EXPECT_FALSE(tree.manager.KillTimer(anim, Uninstaller::CGifAnimUI::kAnimationTimerId));
    anim->SetVisible(false);
    // Toggling the control's own visibility while the container is hidden does not register the
    // timer again.
    anim->SetVisible(true);
    EXPECT_FALSE(tree.manager.KillTimer(anim, Uninstaller::CGifAnimUI::kAnimationTimerId))
        << "its own flag shown inside a hidden container";
    // Showing the container registers the timer again, so this KillTimer finds it.
    box->SetVisible(true);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_TRUE(tree.manager.KillTimer(anim, Uninstaller::CGifAnimUI::kAnimationTimerId));
}
