// The demo's loading wait skeleton: it loads cleanly, has the animations the progress screen
// and the loading overlay ask for, moves from frame to frame and draws the same run to run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/media_objects.h"
#include "media/spine/spine.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/skel_fixture.h"

namespace {

class DemoWaitTest : public mediatest::MediaTest {
protected:
    // Frames of `anim` after each count of `steps` steps of 10 (loading-overlay steps).
    std::vector<std::vector<uint32_t>> Frames(const std::string& atlas, const char* anim, int y,
                                              const std::vector<const char*>& animations,
                                              const std::vector<int>& steps) {
        CSpine s;
        EXPECT_TRUE(s.Load(std::string(VG_SOURCE_DIR) + "/demo/data\\" + atlas, 1.0f));
        EXPECT_TRUE(s.IsLoaded());
        EXPECT_TRUE(plat::test::MessageBoxes().empty());
        std::vector<std::vector<uint32_t>> frames;
        if (!s.IsLoaded()) return frames;
        for (const char* name : animations) EXPECT_TRUE(s.data->FindAnimation(name)) << name;
        s.positionX = kTargetW / 2;
        s.positionY = y;
        s.SetAnimation(anim, 0, true);
        int done = 0;
        for (int n : steps) {
            for (; done < n; ++done) s.Advance(10);
            ClearTarget();
            s.Draw(1, 0);
            const plat::gfx::Surface* t = plat::gfx::LookupSurface(target_);
            frames.emplace_back(t->pixels, t->pixels + t->stride * t->height);
        }
        return frames;
    }
};

TEST_F(DemoWaitTest, AnimatesAndDrawsTheSameRunToRun) {
    const std::string wait = "System\\systemParts\\wait.atlas";
    auto first = Frames(wait, "wait", kTargetH / 2, {"start", "update", "wait"}, {1, 3});
    auto again = Frames(wait, "wait", kTargetH / 2, {"start", "update", "wait"}, {1, 3});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(first[0], first[1]);  // the dots turned
    EXPECT_EQ(first[0], again[0]);
    EXPECT_EQ(first[1], again[1]);
    // Everything drawn lies within 60 pixels of the centre, and something is.
    int near = 0, far = 0;
    for (int y = 0; y < kTargetH; ++y)
        for (int x = 0; x < kTargetW; ++x) {
            if (first[1][size_t(y * kTargetW + x)] == kBackground) continue;
            int dx = x - kTargetW / 2, dy = y - kTargetH / 2;
            (dx * dx + dy * dy <= 60 * 60 ? near : far)++;
        }
    EXPECT_GT(near, 500);
    EXPECT_EQ(far, 0);
    if (std::getenv("VG_DUMP_WAIT"))
        vgtest::WritePngFile(std::getenv("VG_DUMP_WAIT"), first[1], kTargetW, kTargetH);
}

// The demo's skeletal sprite: it stands on its position, waves, and its frames repeat run to run.
TEST_F(DemoWaitTest, MascotWavesTheSameRunToRun) {
    const std::string mascot = "demo\\skeleton\\mascot.atlas";
    auto first = Frames(mascot, "idle", 200, {"idle", "jump"}, {1, 4});
    auto again = Frames(mascot, "idle", 200, {"idle", "jump"}, {1, 4});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first, again);
    // Drawn above its position (feet at y 200), nothing below it.
    auto lit = [&](const std::vector<uint32_t>& f, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kTargetW; ++x) n += f[size_t(y * kTargetW + x)] != kBackground;
        return n;
    };
    EXPECT_GT(lit(first[1], 80, 200), 2000);
    EXPECT_EQ(lit(first[1], 205, kTargetH), 0);
    if (std::getenv("VG_DUMP_MASCOT"))
        vgtest::WritePngFile(std::getenv("VG_DUMP_MASCOT"), first[1], kTargetW, kTargetH);
}

}  // namespace

namespace {

// The progress screen's animation is the shared wait skeleton, drawn at the centre it is given
// and stepped a loading-overlay step each call.
TEST_F(DemoWaitTest, ProgressAnimationDrawsTheSharedWaitSkeleton) {
    const std::string src = std::string(VG_SOURCE_DIR) + "/demo/data/System/systemParts/";
    for (const char* f : {"wait.atlas", "wait.json", "wait.png"})
        vgtest::WriteBytes(DataDiskPath(std::string("System\\systemParts\\") + f),
                           vgtest::ReadBytes(src + f));
    delete g_Main->media;
    g_Main->media = new CMediaObjects();
    plat::SetRenderTarget(target_);
    ASSERT_EQ(g_Main->media->materials.Wait().kind, CSprite::kSkeleton);
    ASSERT_TRUE(g_EngineSeams.drawProgressAnimation);
    std::vector<uint32_t> frames[2];
    for (auto& f : frames) {
        ClearTarget();
        g_EngineSeams.drawProgressAnimation(*g_Main, "update", 100, 120);
        const plat::gfx::Surface* t = plat::gfx::LookupSurface(target_);
        f.assign(t->pixels, t->pixels + t->stride * t->height);
    }
    EXPECT_NE(frames[0], frames[1]);    // 0.1 s further on
    EXPECT_TRUE(Drawn(100 - 46, 120));  // the ring around (100, 120)
    EXPECT_FALSE(Drawn(250, 120));
}

}  // namespace
