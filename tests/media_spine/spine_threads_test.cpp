// Skeleton sprites drawn with several drawing threads give the bytes of drawing them on one: the
// demo's mascots and wait rings, some scaled up over many bands' rows, turned, flipped, faded and
// added, frame after frame (the threads' shares of the rows change from frame to frame), sampled
// nearest and bilinear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/spine/spine.h"
#include "media/surface.h"
#include "platform/gfx/draw_queue.h"
#include "tests/media_surface/media_fixture.h"

namespace {

class SpineThreadsTest : public mediatest::MediaTest {
protected:
    static constexpr int kW = 640, kH = 480, kFrames = 4;

    void TearDown() override {
        plat::gfx::SetDrawThreads(1);
        MediaTest::TearDown();
    }

    // The crowd's frames drawn at `threads` drawing threads, each frame's pixels once finished.
    std::vector<std::vector<uint32_t>> Frames(int threads, plat::Sampling sampling) {
        plat::gfx::SetDrawThreads(threads);
        const std::string demo = std::string(VG_SOURCE_DIR) + "/demo/data\\";
        struct Placed {
            std::unique_ptr<CSpine> spine;
            float alpha;
            int kind;
        };
        std::vector<Placed> crowd;
        auto add = [&](const char* atlas, const char* anim, int x, int y, float scaleX, float scaleY,
                       float angle, float alpha, int kind) {
            auto s = std::make_unique<CSpine>();
            EXPECT_TRUE(s->Load(demo + atlas, 1.0f));
            EXPECT_TRUE(s->IsLoaded()) << atlas;
            s->positionX = x;
            s->positionY = y;
            s->scaleX = scaleX;
            s->scaleY = scaleY;
            s->angle = angle;
            s->SetAnimation(anim, 0, true);
            s->Advance(float(crowd.size() * 7 % 60));
            crowd.push_back(Placed{std::move(s), alpha, kind});
        };
        const char* mascot = "demo\\skeleton\\mascot.atlas";
        const char* wait = "System\\systemParts\\wait.atlas";
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col) {
                const int n = row * 6 + col;
                add(mascot, n % 4 == 3 ? "jump" : "idle", 50 + col * 105 + row % 2 * 30, 110 + row * 120,
                    n % 5 == 2 ? -1.0f : 1.0f, 1.0f, float(n % 3 * 15), n % 4 == 1 ? 0.5f : 1.0f,
                    n % 6 == 5 ? kBlendAdd : kBlendNormal);
            }
        for (int i = 0; i < 4; ++i)
            add(wait, "wait", 120 + i * 140, 60 + i * 110, 1.0f, 1.0f, 0, 1.0f, kBlendNormal);
        // Lists reaching far more rows than one band holds, one turned and one upside down.
        add(mascot, "idle", 200, 470, 3.5f, 3.5f, 0, 0.8f, kBlendNormal);
        add(mascot, "jump", 480, 120, 2.5f, -2.5f, -25, 1.0f, kBlendNormal);

        const int target = plat::CreateTarget(kW, kH, false);
        std::vector<std::vector<uint32_t>> frames;
        for (int f = 0; f < kFrames; ++f) {
            for (Placed& p : crowd) p.spine->Advance(3.0f);
            plat::SetRenderTarget(target);
            plat::SetSampling(sampling);
            plat::SetClearColor(20, 30, 40);
            plat::ClearTarget();
            ResetBlend();
            for (Placed& p : crowd) p.spine->Draw(p.alpha, p.kind);
            plat::gfx::FlushDraws();
            const plat::gfx::Surface* t = plat::gfx::LookupSurface(target);
            frames.emplace_back(t->pixels, t->pixels + size_t(t->stride) * size_t(t->height));
        }
        plat::SetRenderTarget(target_);
        plat::DeleteImage(target);
        EXPECT_TRUE(plat::test::MessageBoxes().empty());
        return frames;
    }
};

TEST_F(SpineThreadsTest, SkeletonsDrawTheSameBytesOnAnyNumberOfDrawingThreads) {
    for (plat::Sampling sampling : {plat::Sampling::Nearest, plat::Sampling::Bilinear}) {
        const auto one = Frames(1, sampling);
        ASSERT_EQ(one.size(), size_t(kFrames));
        // Something of every frame is drawn, and the skeletons move from frame to frame.
        for (int f = 0; f < kFrames; ++f) {
            int lit = 0;
            for (uint32_t px : one[size_t(f)]) lit += px != one[size_t(f)][0];
            EXPECT_GT(lit, kW * kH / 5) << "frame " << f;
            if (f) {
                EXPECT_NE(one[size_t(f)], one[size_t(f) - 1]) << "frame " << f;
            }
        }
        for (int threads : {2, 4, 8}) {
            const auto many = Frames(threads, sampling);
            ASSERT_EQ(many.size(), one.size());
            for (int f = 0; f < kFrames; ++f) {
                int differ = 0;
                for (size_t i = 0; i < one[size_t(f)].size(); ++i)
                    differ += one[size_t(f)][i] != many[size_t(f)][i];
                EXPECT_EQ(differ, 0) << threads << " threads, frame " << f << ", "
                                     << (sampling == plat::Sampling::Bilinear ? "bilinear" : "nearest");
            }
        }
    }
}

}  // namespace
