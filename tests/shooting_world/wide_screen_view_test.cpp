// The shooting world on a screen larger than its own (the demo's 1280 x 720): its tasks draw in a
// 1024 x 576 view centred on the screen, clipped to it, and read the mouse in its pixels; the
// scenario's tasks keep the whole screen, and the whole screen is presented.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/cmain.h"
#include "core/task/task.h"
#include "media/surface.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/hud/score.h"
#include "shooting/items/items.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"

namespace {

using tolvimar::CBonusItem;
using tolvimar::CScore;
using tolvimar::CStageBackground;
using tolvimar::ParallaxValues;

constexpr uint32_t kBelow = 0x204060u;  // what the scenario draws under the world

// A scenario task that covers the whole screen, under everything else.
class ScreenBackdrop : public Task {
public:
    ScreenBackdrop() { SetPriority(-1.0f); }
    void Update() override {}
    void Draw() override {
        SetBlend(0, 255);
        plat::FillRect(DrawOffsetX(), DrawOffsetY(), DrawOffsetX() + g_Main->screenWidth,
                       DrawOffsetY() + g_Main->screenHeight, kBelow);
    }
};

// Keeps the mouse as its update saw it.
class MouseWitness : public Task {
public:
    void Update() override {
        x = g_Main->input.mouseX;
        y = g_Main->input.mouseY;
        width = g_Main->screenWidth;
    }
    void Draw() override {}
    int x = -1, y = -1, width = -1;
};

struct Screen {
    int width, height;
    std::vector<uint32_t> pixels;
    plat::Rect presented;  // the source of the frame's present
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
};

// One frame of a world (a parallax layer reaching far past its screen on every side, a bonus
// item, the score) over a scenario backdrop, on a screen of the given size.
Screen DrawWorld(int width, int height) {
    vgtest::AdvHarness h(width, height);
    vgtest::WriteSampleData(h);
    InitTaskSystem();
    new ScreenBackdrop();
    std::unique_ptr<CShootingWorld> world;
    {
        TaskViewScope view(CMain::kShootingView);
        world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
        world->PreloadResources();
        world->PreloadResources2();
        world->LoadPlayerResources();
        ParallaxValues layer;
        layer.x = layer.y = -300.0f;
        layer.scaleX = layer.scaleY = 64.0f;  // 32 x 32 stretched to 2048 x 2048
        new CStageBackground("system\\back2.png", layer);
        CBonusItem::Create(100.0f, -50.0f, 1024.0f);
        new CScore(&world->Sprite(WorldSprite::kScoreDigits),
                   &world->Sprite(WorldSprite::kHiscoreDigits));
    }
    h.RunFrames(1);
    plat::FinishPresent();  // the frame is shown after the next update: shown now
    Screen screen{width, height, {}, {}};
    int image = -1;
    plat::Rect dst;
    plat::test::LastPresent(&image, &screen.presented, &dst);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) screen.pixels.push_back(s->pixels[static_cast<size_t>(y) * s->stride + x]);
    ShutdownTaskSystem();
    return screen;
}

TEST(WideScreenView, TheWorldDrawsItsOwnPictureCentredAndLeavesTheMarginToTheScenario) {
    const Screen own = DrawWorld(1024, 576);
    const Screen wide = DrawWorld(1280, 720);
    const int vx = 128, vy = 72;
    int differing = 0, lit = 0;
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 1024; ++x) {
            differing += own.At(x, y) != wide.At(x + vx, y + vy);
            lit += own.At(x, y) != own.At(0, 0);
        }
    EXPECT_EQ(differing, 0) << "the view shows what the world's own screen shows";
    EXPECT_EQ((std::array<int, 4>{wide.presented.left, wide.presented.top, wide.presented.right,
                                  wide.presented.bottom}),
              (std::array<int, 4>{0, 0, 1280, 720}))
        << "the whole screen is presented, unstretched";
    EXPECT_GT(lit, 100) << "the item and the score drew something over the layer";
    EXPECT_NE(own.At(0, 0), kBelow) << "the layer covers the whole view";
    // The layer reaches 300 pixels past every side of the view; the margin keeps the scenario's.
    const std::array<std::array<int, 2>, 8> margin = {{{0, 0},
                                                       {vx - 1, vy},
                                                       {vx, vy - 1},
                                                       {vx + 1024, vy + 575},
                                                       {vx + 1023, vy + 576},
                                                       {1279, 719},
                                                       {640, 10},
                                                       {10, 360}}};
    for (const auto& p : margin) EXPECT_EQ(wide.At(p[0], p[1]), kBelow) << p[0] << "," << p[1];
}

TEST(WideScreenView, WorldTasksReadTheMouseAndTheScreenInTheViewsPixels) {
    const struct {
        int width, height;
        int mouseX, mouseY;
        int seenX, seenY, seenWidth;
    } cases[] = {
        {1280, 720, 128 + 30, 72 + 20, 30, 20, 1024},  // centred view
        {1280, 720, 5, 5, 5 - 128, 5 - 72, 1024},      // a click in the margin lies outside the view
        {1024, 576, 30, 20, 30, 20, 1024},             // the world's own screen: no view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        vgtest::AdvHarness h(c.width, c.height);
        InitTaskSystem();
        auto* screenTask = new MouseWitness();
        MouseWitness* worldTask = nullptr;
        {
            TaskViewScope view(CMain::kShootingView);
            worldTask = new MouseWitness();
        }
        plat::test::SetMouse(c.mouseX, c.mouseY, 1);
        h.RunFrames(1);
        EXPECT_EQ((std::array<int, 3>{worldTask->x, worldTask->y, worldTask->width}),
                  (std::array<int, 3>{c.seenX, c.seenY, c.seenWidth}));
        EXPECT_EQ((std::array<int, 3>{screenTask->x, screenTask->y, screenTask->width}),
                  (std::array<int, 3>{c.mouseX, c.mouseY, c.width}));
        // After the walks the screen is the whole screen again.
        EXPECT_EQ((std::array<int, 4>{h.main().input.mouseX, h.main().input.mouseY, h.main().screenWidth,
                                      h.main().screenHeight}),
                  (std::array<int, 4>{c.mouseX, c.mouseY, c.width, c.height}));
        ShutdownTaskSystem();
    }
}

}  // namespace
