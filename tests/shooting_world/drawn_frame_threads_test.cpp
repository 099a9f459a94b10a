// A busy shooting frame on the sample data's drawn pictures (the player, the HUD, background
// layers, scenery, scripted enemies, turned bullets added onto the frame, all sampled bilinear) is
// the same bytes drawn on one thread and on several: the bands the threads replay cut through every
// kind of draw the game makes. It stays the same when the threads finish it while the game thread
// updates the next frame, and the frame shown then is that one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/circling_bullets.h"
#include "core/app/screen_draw.h"
#include "core/task/task.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/gfx/kernels.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"
#include "tests/support/shooting_scene.h"

namespace {

class DrawnShootingFrame : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteSampleDataUnder(h_.DataDisk(), vgshooting::Look::kDrawn);
        plat::InvalidatePathCache();
        plat::SetSampling(plat::Sampling::Bilinear);
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
        world_->PreloadResources();
        world_->PreloadResources2();
        document_ = shootingbench::CirclingDocument();
        ASSERT_TRUE(vgtest::MakeShootingScene(*world_, *document_, 600, 40, 50));
        plat::SetRenderTarget(h_.main().mainSurface);
        for (int i = 0; i < 3; ++i) Update();
    }
    void TearDown() override {
        plat::gfx::SetDrawThreads(0);
        ShutdownTaskSystem();
    }

    void Update() {
        ++h_.main().frameCount;
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    // The frame's draws queued on `threads` drawing threads (with one, drawn at once).
    static void Record(int threads) {
        plat::gfx::SetDrawThreads(threads);
        plat::ClearTarget();
        DrawAllTasks();
    }
    // The screen's pixels, once every queued draw is finished.
    std::vector<uint32_t> Pixels() const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(h_.main().mainSurface);  // finishes the queue
        std::vector<uint32_t> px;
        for (int y = 0; y < s->height; ++y)
            px.insert(px.end(), s->pixels + static_cast<ptrdiff_t>(y) * s->stride,
                      s->pixels + static_cast<ptrdiff_t>(y) * s->stride + s->width);
        return px;
    }
    // The largest difference of any channel of any pixel.
    static int Largest(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int most = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            for (int sh = 0; sh < 24; sh += 8)
                most = std::max(most, std::abs(int(a[i] >> sh & 255) - int(b[i] >> sh & 255)));
        return most;
    }
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        EXPECT_EQ(a.size(), b.size());
        int differing = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) differing += a[i] != b[i];
        return differing;
    }

    vgtest::AdvHarness h_{1024, 576};
    std::unique_ptr<CShootingWorld> world_;
    std::unique_ptr<CBulletDocument> document_;
};

TEST_F(DrawnShootingFrame, IsTheSameBytesWithAnyNumberOfDrawingThreads) {
    plat::gfx::SetTurnedTiles(true);
    Record(1);
    const std::vector<uint32_t> one = Pixels();
    // The bullets were drawn from tiles.
    EXPECT_GT(plat::gfx::GetTurnedTileStats().tiles, 0u);
    for (int threads : {2, 3, 4, 8}) {
        Record(threads);
        EXPECT_EQ(Differing(Pixels(), one), 0) << threads << " threads";
    }
    // The frame is a real one: the layers cover the screen and the bullets light it in many colours.
    int black = 0;
    std::vector<uint32_t> colours(one.begin(), one.end());
    for (uint32_t& p : colours) black += (p &= 0xFFFFFFu) == 0;
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(black, 0);
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 5000);
}

// The bullets drawn from tiles (their turns rounded to 1/1024 of a turn) lie within a few steps of
// the frame drawn exactly.
TEST_F(DrawnShootingFrame, BulletsFromTilesStayWithinAFewStepsOfTheExactFrame) {
    plat::gfx::SetTurnedTiles(false);
    Record(1);
    const std::vector<uint32_t> exact = Pixels();
    plat::gfx::SetTurnedTiles(true);
    Record(1);
    const std::vector<uint32_t> tiled = Pixels();
    EXPECT_LE(Largest(tiled, exact), 4);
    EXPECT_GT(Differing(tiled, exact), 0);  // the tiles did draw the bullets
}

// The drawing threads may finish a frame while the game thread already updates the next one, as the
// game's frame does (the frame is shown after the next update): the queued draws hold what they
// draw, not the actors' state the update changes, and the update touches no pixel of the frame
// being finished, so what is shown is the frame drawn at once, at any number of threads.
TEST_F(DrawnShootingFrame, ShownAfterTheNextUpdateIsTheSameBytes) {
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        Record(1);
        const std::vector<uint32_t> drawnAtOnce = Pixels();
        Record(threads);
        SeamPresentMainScreenWhenDrawn(h_.main());
        const uint64_t queue = plat::gfx::queue::KeptGeneration();
        const int presents = plat::PresentCount();
        Update();
        // Still the same queue and nothing shown: the update ran while the frame's draws were being
        // replayed.
        if (threads > 1) {
            EXPECT_EQ(plat::gfx::queue::KeptGeneration(), queue);
        }
        EXPECT_EQ(plat::PresentCount(), presents);
        plat::FinishPresent();
        EXPECT_EQ(plat::PresentCount(), presents + 1);
        int shown = -1;
        plat::Rect src, dst;
        ASSERT_TRUE(plat::test::LastPresent(&shown, &src, &dst));
        EXPECT_EQ(shown, h_.main().mainSurface);
        EXPECT_EQ(Differing(Pixels(), drawnAtOnce), 0);
        // The update moved the frame on, so replaying its state would not have drawn the same bytes.
        Record(1);
        EXPECT_GT(Differing(Pixels(), drawnAtOnce), 10000);
    }
}

}  // namespace
