// A busy shooting frame on the sample data's drawn pictures (the player, the HUD, background
// layers, scenery, scripted enemies, turned bullets added onto the frame, all sampled bilinear) is
// the same bytes drawn on one thread and on several: the bands the threads replay cut through every
// kind of draw the game makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/circling_bullets.h"
#include "core/task/task.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"
#include "tests/support/shooting_scene.h"

namespace {

TEST(DrawnShootingFrame, IsTheSameBytesWithAnyNumberOfDrawingThreads) {
    vgtest::AdvHarness h(1024, 576);
    vgtest::WriteSampleDataUnder(h.DataDisk(), vgshooting::Look::kDrawn);
    plat::InvalidatePathCache();
    plat::SetSampling(plat::Sampling::Bilinear);
    InitTaskSystem();
    auto world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
    world->PreloadResources();
    world->PreloadResources2();
    auto document = shootingbench::CirclingDocument();
    ASSERT_TRUE(vgtest::MakeShootingScene(*world, *document, 600, 40, 50));
    const int screen = h.main().mainSurface;
    plat::SetRenderTarget(screen);
    for (int i = 0; i < 3; ++i) {
        ++h.main().frameCount;
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    auto draw = [screen](int threads) {
        plat::gfx::SetDrawThreads(threads);
        plat::ClearTarget();
        DrawAllTasks();
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(screen);  // finishes the queue
        std::vector<uint32_t> px;
        for (int y = 0; y < s->height; ++y)
            px.insert(px.end(), s->pixels + static_cast<ptrdiff_t>(y) * s->stride,
                      s->pixels + static_cast<ptrdiff_t>(y) * s->stride + s->width);
        return px;
    };
    const std::vector<uint32_t> one = draw(1);
    for (int threads : {2, 3, 4, 8}) {
        const std::vector<uint32_t> many = draw(threads);
        ASSERT_EQ(many.size(), one.size());
        int differing = 0;
        for (size_t i = 0; i < one.size(); ++i) differing += many[i] != one[i];
        EXPECT_EQ(differing, 0) << threads << " threads";
    }
    plat::gfx::SetDrawThreads(0);
    // The frame is a real one: the layers cover the screen and the bullets light it in many colours.
    int black = 0;
    std::vector<uint32_t> colours(one.begin(), one.end());
    for (uint32_t& p : colours) black += (p &= 0xFFFFFFu) == 0;
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(black, 0);
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 5000);
    ShutdownTaskSystem();
}

}  // namespace
