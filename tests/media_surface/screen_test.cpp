// The whole-screen operations: fade cover, camera projection, present, capture and
// off-screen copies.
#include <array>

#include "platform/plat_test.h"
#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::Coord;
using mediatest::MediaTest;

TEST_F(MediaTest, FadeCoversTheScreenAreaFromTheOffsetAtTheGivenAlpha) {
    config_->letterboxX = 4;
    config_->letterboxY = 2;
    const struct {
        float alpha;
        uint32_t covered;  // black over white
    } cases[] = {{0.0f, 0xFFFFFFFFu},
                 {-0.5f, 0xFFFFFFFFu},
                 {0.5f, 0xFF808080u},
                 {1.0f, 0xFF000000u},
                 {2.5f, 0xFF000000u}};
    for (const auto& c : cases) {
        SetBlend(0, 255);
        plat::FillRect(0, 0, kTargetW, kTargetH, plat::MakeColor(255, 255, 255));
        FadeScreen(plat::MakeColor(0, 0, 0), c.alpha);
        EXPECT_EQ(At(4, 2), c.covered) << c.alpha;
        EXPECT_EQ(At(kTargetW - 1, kTargetH - 1), c.covered) << c.alpha;  // the 640 x 480 area reaches past
        EXPECT_EQ(At(3, 2), 0xFFFFFFFFu) << c.alpha;
        EXPECT_EQ(At(4, 1), 0xFFFFFFFFu) << c.alpha;
    }
}

TEST_F(MediaTest, ProjectionTable) {
    const struct {
        float camX, camY, camZ, shakeX, shakeY, shakeZ;
        float x, y, z;
        bool ok;
        int sx, sy;
        float scale;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 1024, true, 512, 288, 1.0f},  // the playing plane at scale 1
        {0, 0, 0, 0, 0, 0, 100, -50, 2048, true, 562, 263, 0.5f},
        {0, 0, 0, 0, 0, 0, 10, 10, 0, false, 0, 0, 1.0f},               // z at the camera: no depth
        {0, 0, 500, 0, 0, 0, 10, 10, 400, false, 0, 0, 1.0f},           // behind the camera
        {10, 20, 100, 2, 3, 0, 10, 20, 1124, true, 514, 291, 1.0f},     // camera and shake
        {0, 0, 0, 0, 0, 24, 0, 0, 1000, true, 512, 288, 1.0f},          // shake z deepens
        {0, 0, 0, 0, 0, 0, -513.5f, -288.5f, 1024, true, -1, 0, 1.0f},  // truncation toward zero
    };
    for (const auto& c : cases) {
        main_->cameraX = c.camX, main_->cameraY = c.camY, main_->cameraZ = c.camZ;
        main_->shakeX = c.shakeX, main_->shakeY = c.shakeY, main_->shakeZ = c.shakeZ;
        int sx = 99, sy = 99;
        float scale = 99;
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(ProjectToScreen(c.x, c.y, c.z, &sx, &sy, &scale), c.ok);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_EQ(ProjectToScreen(c.x, c.y, c.z, nullptr, nullptr, nullptr), c.ok);
    }
}

class PresentTest : public MediaTest {
protected:
    void TearDown() override {
        g_EngineSeams.isShootingWorldActive = nullptr;
        g_ShootingWorld = nullptr;
        MediaTest::TearDown();
    }
    void Expect(const plat::Rect& src, const plat::Rect& dst) {
        int img = -1;
        plat::Rect s, d;
        ASSERT_TRUE(plat::test::LastPresent(&img, &s, &d));
        EXPECT_EQ(img, main_->mainSurface);
        EXPECT_EQ((std::array<int, 4>{s.left, s.top, s.right, s.bottom}),
                  (std::array<int, 4>{src.left, src.top, src.right, src.bottom}));
        EXPECT_EQ((std::array<int, 4>{d.left, d.top, d.right, d.bottom}),
                  (std::array<int, 4>{dst.left, dst.top, dst.right, dst.bottom}));
    }
    static bool g_active;
};
bool PresentTest::g_active = false;

TEST_F(PresentTest, PresentsTheMainSurfaceAtTheSettingsPlacementAndResetsTheBlend) {
    config_->presentScale = 1.5f;
    config_->presentX = 10;
    config_->presentY = 5;
    SetBlend(1, 50);
    int presents = plat::PresentCount();
    PresentMainScreen();
    EXPECT_EQ(plat::PresentCount(), presents + 1);
    Expect(plat::Rect{0, 0, 640, 480}, plat::Rect{10, 5, 970, 725});
    EXPECT_EQ(g_BlendMode, 0);
    EXPECT_EQ(g_BlendAlpha, 255);
    EXPECT_EQ(plat::GetRenderTarget(), main_->mainSurface);
}

TEST_F(PresentTest, AnActiveShootingWorldStillPresentsTheWholeScreen) {
    int world = 0;
    EXPECT_FALSE(IsShootingWorldActive());  // no world, no seam
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return g_active; };
    EXPECT_FALSE(IsShootingWorldActive());  // a seam but no world
    g_ShootingWorld = reinterpret_cast<CShootingWorld*>(&world);
    g_active = false;
    EXPECT_FALSE(IsShootingWorldActive());
    g_active = true;
    EXPECT_TRUE(IsShootingWorldActive());

    // A main surface larger than the world's 1024 x 576 (which draws in a view centred on it)
    // is shown whole, unstretched.
    int big = plat::CreateTarget(1280, 720, false);
    int ownSurface = main_->mainSurface;
    main_->mainSurface = big;
    main_->screenWidth = 1280;
    main_->screenHeight = 720;
    PresentMainScreen();
    Expect(plat::Rect{0, 0, 1280, 720}, plat::Rect{0, 0, 1280, 720});

    // A smaller one (640 x 480) keeps the present's scale and offset.
    main_->mainSurface = ownSurface;
    main_->screenWidth = 640;
    main_->screenHeight = 480;
    config_->presentScale = 1.5f;
    config_->presentX = 10;
    PresentMainScreen();
    Expect(plat::Rect{0, 0, 640, 480}, plat::Rect{10, 0, 970, 720});
    plat::DeleteImage(big);
}

// On a screen larger than the game's view (the shooting front-end's 1024 x 576 on a 1280 x 720
// screen) frames are drawn into the view's own target, in its pixels, and presented centred (the
// letterbox offset added), the margin black and nothing cropped; the mouse is read in the view's
// pixels. A screen of the view's size, or narrower or lower, gets no view.
TEST_F(PresentTest, ACentredViewIsDrawnInItsOwnPixelsAndShownCentredInABlackMargin) {
    EXPECT_FALSE(main_->CentreView(640, 480));
    EXPECT_FALSE(main_->CentreView(700, 400));
    EXPECT_EQ(main_->DrawTarget(), main_->mainSurface);
    EXPECT_EQ(main_->screenWidth, 640);

    config_->letterboxX = 4;
    config_->letterboxY = 2;
    ASSERT_TRUE(main_->CentreView(320, 240));
    EXPECT_FALSE(main_->CentreView(100, 100)) << "one view a run";
    EXPECT_EQ((std::array<int, 4>{main_->screenWidth, main_->screenHeight, main_->viewX, main_->viewY}),
              (std::array<int, 4>{320, 240, 160, 120}));
    EXPECT_NE(main_->DrawTarget(), main_->mainSurface);
    // What the screen held before the view is covered by the margin.
    plat::SetRenderTarget(main_->mainSurface);
    plat::FillRect(0, 0, 640, 480, plat::MakeColor(255, 255, 255));
    plat::SetRenderTarget(main_->DrawTarget());
    EXPECT_EQ(DrawOffsetX(), 0);
    EXPECT_EQ(DrawOffsetY(), 0);
    FadeScreen(plat::MakeColor(200, 0, 0), 1.0f);  // the whole view
    int world = 0;
    g_ShootingWorld = reinterpret_cast<CShootingWorld*>(&world);
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return true; };
    PresentMainScreen();
    Expect(plat::Rect{0, 0, 640, 480}, plat::Rect{0, 0, 640, 480});
    EXPECT_EQ(plat::GetRenderTarget(), main_->DrawTarget());
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(main_->mainSurface);
    ASSERT_NE(s, nullptr);
    const struct {
        int x, y;
        uint32_t rgb;
    } pixels[] = {{164, 122, 0xC80000u}, {164 + 319, 122 + 239, 0xC80000u}, {163, 122, 0u},  {164, 121, 0u},
                  {164 + 320, 122, 0u},  {164, 122 + 240, 0u},               {0, 0, 0u},     {639, 479, 0u}};
    for (const auto& p : pixels)
        EXPECT_EQ(s->pixels[size_t(p.y) * size_t(s->stride) + size_t(p.x)] & 0xFFFFFFu, p.rgb) << p.x << "," << p.y;

    plat::test::SetMouse(160 + 30, 120 + 20, 0);
    main_->input.Update();
    EXPECT_EQ(main_->input.mouseX, 30);
    EXPECT_EQ(main_->input.mouseY, 20);
}

TEST_F(MediaTest, CaptureCopiesTheDrawTargetFromTheOffset) {
    config_->letterboxX = 4;
    config_->letterboxY = 2;
    WritePicture("coord.png", 100, 100, Coord);
    CSurface pic;
    ASSERT_TRUE(pic.Load(false, false, true, "coord.png"));
    pic.Draw(0, 0, 1.0f, 0);  // lands at (4, 2)
    CSurface shot;
    shot.CaptureScreen();
    EXPECT_TRUE(shot.loaded);
    EXPECT_EQ(shot.width, 640 - 4);  // screen width less the x offset, full screen height
    EXPECT_EQ(shot.height, 480);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(shot.images[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixels[0], Coord(0, 0));
    EXPECT_EQ(s->pixels[5 * s->stride + 7], Coord(7, 5));
}

TEST_F(MediaTest, CopyFromKeepsPixelAlphaRestoresTheTargetAndResetsTheBlend) {
    WritePicture("pair.png", 2, 1, [](int x, int) { return x == 0 ? 0xFFC86432u : 0x40C86432u; });
    CSurface pic;
    ASSERT_TRUE(pic.Load(false, false, true, "pair.png"));
    SetBlend(1, 10);
    CSurface copy;
    copy.CopyFrom(pic);
    EXPECT_TRUE(copy.loaded);
    EXPECT_EQ(copy.width, 2);
    EXPECT_EQ(copy.height, 1);
    EXPECT_EQ(plat::GetRenderTarget(), target_);
    EXPECT_EQ(g_BlendMode, 0);
    EXPECT_EQ(g_BlendAlpha, 255);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(copy.images[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pixels[0], 0xFFC86432u);
    EXPECT_EQ(s->pixels[1], 0x40C86432u);

    CSurface none;  // a copy of an empty surface is a 1 x 1 blank
    copy.CopyFrom(none);
    EXPECT_TRUE(copy.loaded);
    EXPECT_EQ(copy.width, 1);
    EXPECT_EQ(plat::gfx::LookupSurface(copy.images[0])->pixels[0], 0u);
}

// Off-screen pictures hold their pixels at their own coordinates, whatever the letterbox offset of
// the screen: a copy is not shifted, draws into a made picture land where they are asked to, and
// the offset applies again once the picture is drawn onto the screen.
TEST_F(MediaTest, OffscreenPicturesIgnoreTheScreenOffsetUntilDrawnOntoTheScreen) {
    config_->letterboxX = 4;
    config_->letterboxY = 2;
    WritePicture("coord.png", 20, 10, Coord);
    CSurface pic;
    ASSERT_TRUE(pic.Load(false, false, true, "coord.png"));
    CSurface copy;
    copy.CopyFrom(pic);
    ASSERT_EQ(copy.width, 20);
    const struct {
        int x, y;
        bool inside;
        uint32_t argb;
    } reads[] = {
        {0, 0, true, Coord(0, 0)}, {19, 9, true, Coord(19, 9)}, {20, 0, false, 0}, {-1, 3, false, 0}};
    for (const auto& r : reads) {
        uint32_t px = 1;
        EXPECT_EQ(copy.GetPixel(r.x, r.y, &px), r.inside) << r.x << "," << r.y;
        EXPECT_EQ(px, r.argb) << r.x << "," << r.y;
    }

    CSurface made;
    ASSERT_TRUE(made.MakeTarget(30, 12));
    uint32_t px = 1;
    ASSERT_TRUE(made.GetPixel(5, 5, &px));
    EXPECT_EQ(px, 0u) << "a made picture starts transparent";
    plat::SetClipRect(3, 1, 200, 100);
    {
        CDrawIntoSurface into(made);
        ASSERT_TRUE(into.Active());
        EXPECT_EQ(DrawOffsetX(), 0);
        pic.Draw(10, 2, 1.0f, kBlendNormal);
    }
    EXPECT_EQ(DrawOffsetX(), 4);
    EXPECT_EQ(plat::GetRenderTarget(), target_);
    std::array<int, 4> clip{};
    plat::GetClipRect(&clip[0], &clip[1], &clip[2], &clip[3]);
    EXPECT_EQ(clip, (std::array<int, 4>{3, 1, 200, 100})) << "the screen's clip comes back with it";
    plat::SetClipRect(0, 0, kTargetW, kTargetH);
    ASSERT_TRUE(made.GetPixel(10, 2, &px));
    EXPECT_EQ(px, Coord(0, 0));
    ASSERT_TRUE(made.GetPixel(9, 2, &px));
    EXPECT_EQ(px >> 24, 0u);

    made.Draw(0, 0, 1.0f, kBlendNormal);  // onto the screen, at the offset
    EXPECT_EQ(At(4 + 10, 2 + 2), Coord(0, 0));
    EXPECT_EQ(At(4 + 9, 2 + 2), kBackground);

    CSurface none;
    CDrawIntoSurface nowhere(none);
    EXPECT_FALSE(nowhere.Active());
    EXPECT_EQ(plat::GetRenderTarget(), target_);
    EXPECT_FALSE(made.MakeTarget(0, 5));
    EXPECT_FALSE(made.loaded);
    EXPECT_FALSE(made.GetPixel(0, 0, &px));
}

}  // namespace
