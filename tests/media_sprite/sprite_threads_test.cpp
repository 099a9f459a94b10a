// Part-animated sprites drawn with several drawing threads give the bytes, hit boxes, loop points
// and blend state of drawing them on one thread: baked, evaluated per draw and two-buffer sprites of
// moving, turning, scaling, fading, corner-offset and flipped parts under every part blend type,
// placed across the edges of the threads' bands and off the target's edges, between other draws and
// after the renderer's blend was set behind SetBlend; and sprites freed or switched to another motion
// before the frame they were drawn in is finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/sprite.h"
#include "media/surface.h"
#include "platform/gfx/draw_queue.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/ssad_writer.h"

namespace {

using mediatest::MediaTest;
using vgtest::SsadWriter;

// Root plus eight 12 x 12 parts in two rows: every part moves and scales, odd ones turn, part 3 has
// corner offsets, parts 4 and 5 are flipped, parts blend as `blendType` says for the first four
// (0 normal, 1 multiply, 2 add, 3 subtract), a fading part, and a hit box last.
SsadWriter Ring(int blendType) {
    constexpr int kParts = 8;
    SsadWriter w(SsadWriter::Header{204800, 24, 0, kParts + 2, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 0, 1}, {24, 9000}});
    for (int i = 0; i < kParts; ++i) {
        const int32_t x = (i % 4) * 15000 - 22000, y = (i / 4) * 15000 - 7000;
        w.Part(0).Ids(i, -1, 0).Area((i % 4) * 12, (i / 4) * 12, (i % 4) * 12 + 12, (i / 4) * 12 + 12);
        w.Origin(6, 6).Flags("HIDE", {{0, 0}});
        if (i < 4 && blendType) w.Chunk("TBDT", {blendType});
        w.Values("POSX", {{0, x, 1}, {12, x + 5000, 1}, {24, x}});
        w.Values("POSY", {{0, y, 1}, {24, y + 3000}});
        w.Values("SCAX", {{0, 1000, 1}, {24, 1500}});
        w.Values("SCAY", {{0, 1000, 1}, {24, 700}});
        w.Values("TRAN", {{0, 1000, 1}, {24, i == 6 ? 100 : 800}});
        w.Values("PRIO", {{0, (i * 7) % 5 * 1000}});
        if (i % 2) w.Values("ANGL", {{0, 0, 1}, {24, 2800}});
        if (i == 3) w.Vertices({{0, {1, 0, 0, 2, -1, 0, 0, 1}}, {24, {3, -2, 4, 0, 0, 5, -3, 1}}});
        if (i == 4) w.Flags("FLPH", {{0, 1}});
        if (i == 5) w.Flags("FLPV", {{0, 1}});
    }
    w.Part(3).Ids(kParts, -1, 0).Area(0, 0, 20, 10).Origin(10, 5).Flags("HIDE", {{0, 0}});
    return w;
}

// Root plus four still 12 x 12 parts at full strength drawn 1:1, added and subtracted, and the whole
// 48 x 24 picture once.
SsadWriter Still() {
    SsadWriter w(SsadWriter::Header{204800, 2, 0, 6, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    for (int i = 0; i < 4; ++i) {
        w.Part(0).Ids(i, -1, 0).Area(i * 12, 0, i * 12 + 12, 12).Flags("HIDE", {{0, 0}});
        w.Chunk("TBDT", {i % 2 ? 3 : 2});
        w.Values("POSX", {{0, i * 9000 - 20000}})
            .Values("POSY", {{0, i * 4000}})
            .Values("PRIO", {{0, i * 1000}});
    }
    w.Part(0).Ids(4, -1, 0).Area(0, 0, 48, 24).Flags("HIDE", {{0, 0}}).Values("POSY", {{0, -20000}});
    return w;
}

// Root plus four 48 x 3 strips turning about their left ends by a quarter turn and more while they
// stretch to two and a half times their length: each reaches far more rows than it is high.
SsadWriter Sweep() {
    SsadWriter w(SsadWriter::Header{204800, 24, 0, 5, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    for (int i = 0; i < 4; ++i) {
        w.Part(0).Ids(i, -1, 0).Area(0, i * 6, 48, i * 6 + 3).Origin(0, 1).Flags("HIDE", {{0, 0}});
        w.Values("POSX", {{0, i * 6000 - 9000}}).Values("POSY", {{0, -i * 4000}});
        w.Values("ANGL", {{0, 300 * i, 1}, {24, 1570 + 300 * i}});
        w.Values("SCAX", {{0, 1000, 1}, {24, 2500}});
        w.Values("PRIO", {{0, i * 1000}});
    }
    return w;
}

class SpriteThreadsTest : public MediaTest {
protected:
    static constexpr int kMotions = 6;
    void SetUp() override {
        MediaTest::SetUp();
        // Colour and alpha vary from pixel to pixel, some fully transparent.
        WritePicture("sp\\parts.png", 48, 24, [](int x, int y) {
            const uint32_t a = (x + y) % 7 == 0 ? 0 : (x * 37 + y * 11) & 255;
            return a << 24 | uint32_t(x * 5) << 16 | uint32_t(y * 10) << 8 | uint32_t((x ^ y) * 9 & 255);
        });
        std::string profile = "[Source]\r\nlist_max=1\r\n1=.\\parts.png\r\n[Motion]\r\nlist_max=6\r\n";
        for (int k = 0; k < kMotions; ++k) {
            const std::string name = "ring" + std::to_string(k) + ".ssad";
            vgtest::WriteBytes(DataDiskPath("sp\\" + name), (k < 4    ? Ring(k)
                                                             : k == 4 ? Still()
                                                                      : Sweep())
                                                                .bytes());
            profile += std::to_string(k + 1) + "=" + name + "\r\n";
        }
        // Every draw moved by the letterbox's offset.
        config_->letterboxX = 7;
        config_->letterboxY = -5;
        vgtest::WriteBytes(DataDiskPath("sp\\ring.ssf"), profile);
    }
    void TearDown() override {
        plat::gfx::SetDrawThreads(0);
        MediaTest::TearDown();
    }
    // The target's pixels (finishing what is queued).
    std::vector<uint32_t> Pixels() const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target_);
        std::vector<uint32_t> out;
        for (int y = 0; y < kTargetH; ++y)
            out.insert(out.end(), s->pixels + y * s->stride, s->pixels + y * s->stride + kTargetW);
        return out;
    }
};

struct Mix {
    const char* name;
    bool bake, twoBuffer;
};

// What a frame leaves: the target's pixels, and each sprite's hit boxes, frame and loop start, and
// the blend state after the last draw.
struct Frame {
    std::vector<uint32_t> pixels;
    std::vector<int32_t> state;
    bool operator==(const Frame&) const = default;
};

TEST_F(SpriteThreadsTest, PartSpritesDrawTheSameBytesWithAnyNumberOfThreads) {
    const Mix mixes[] = {
        {"baked", true, false}, {"evaluated per draw", false, false}, {"two buffers", true, true}};
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        // Six sprites, each playing one of the motions (switched during the frame too).
        std::vector<std::unique_ptr<CSprite>> sprites;
        for (int i = 0; i < 6; ++i) {
            sprites.push_back(std::make_unique<CSprite>());
            ASSERT_TRUE(sprites.back()->Load(mix.bake, mix.twoBuffer, false, false, "sp\\ring.ssf"));
        }
        const int image = sprites[0]->surfaces[0]->CurrentImage();
        const auto frame = [&](int threads, int t) {
            plat::gfx::SetDrawThreads(threads);
            ResetBlend();
            plat::SetRenderTarget(target_);
            plat::FillRect(0, 0, kTargetW, kTargetH, 0x203040);  // enough rows for the threads to share
            int n = 0;
            // A grid of places whose rows cross the bands' edges at 2, 3, 4 and 8 threads (240 rows:
            // edges at 120, 80, 60, 30 ...) and run off every side of the target.
            for (int y = -10; y < kTargetH + 20; y += 29) {
                for (int x = -15; x < kTargetW + 20; x += 47, ++n) {
                    CSprite& s = *sprites[size_t(n) % sprites.size()];
                    s.SetMotion((n / 3 + t) % kMotions);
                    const float alpha = n % 5 == 0 ? 0.6f : 1.0f, scale = n % 4 == 0 ? 1.4f : 1.0f;
                    const float angle = n % 6 == 1 ? 33.0f : 0.0f;
                    // Now and then the renderer's blend is not the one SetBlend last set.
                    if (n % 13 == 6) plat::SetBlendMode(plat::BlendMode::Add, 90);
                    s.Draw(t * 3 + n, x, y, alpha, scale, n % 7 == 0 ? 0.8f : scale, angle,
                           n % 9 == 4 ? 1 : 0);
                    // Another draw now and then between the sprites.
                    if (n % 11 == 0) {
                        SetBlend(1, 120);
                        plat::DrawImageRegion(x + 20, y, 0, 0, 24, 24, image, true);
                    }
                }
            }
            Frame f;
            for (const auto& sp : sprites) {
                f.state.push_back(sp->hitBoxCount);
                for (int b = 0; b < sp->hitBoxCount; ++b)
                    for (int32_t v : {sp->hitBoxes[b].left, sp->hitBoxes[b].top, sp->hitBoxes[b].right,
                                      sp->hitBoxes[b].bottom})
                        f.state.push_back(v);
                f.state.push_back(sp->GetCurrentMotion()->currentFrame);
                f.state.push_back(sp->GetCurrentMotion()->loopStart);
            }
            f.state.push_back(g_BlendMode);
            f.state.push_back(g_BlendAlpha);
            f.state.push_back(static_cast<int>(plat::GetBlendMode()));
            f.state.push_back(plat::GetBlendParam());
            f.pixels = Pixels();
            return f;
        };
        for (int t : {0, 5, 17}) {
            const Frame one = frame(1, t);
            // The frame shows many colours: the parts were drawn.
            std::vector<uint32_t> colours = one.pixels;
            std::sort(colours.begin(), colours.end());
            EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1000);
            for (int threads : {2, 3, 4, 8}) {
                SCOPED_TRACE(testing::Message() << threads << " threads at " << t);
                const Frame many = frame(threads, t);
                EXPECT_TRUE(many.state == one.state);
                size_t differ = 0;
                for (size_t i = 0; i < one.pixels.size(); ++i) differ += one.pixels[i] != many.pixels[i];
                EXPECT_EQ(differ, 0u);
            }
        }
    }
}

// A sprite freed (its baked frames with it when no other sprite holds them) or switched to another
// motion right after its draw, while the frame is still being drawn, draws what it was drawn with.
TEST_F(SpriteThreadsTest, SpritesFreedOrSwitchedBeforeTheirFrameIsFinishedDrawWhatTheyWereDrawnWith) {
    const Mix mixes[] = {{"baked", true, false}, {"two buffers", true, true}};
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        const auto frame = [&](int threads) {
            plat::gfx::SetDrawThreads(threads);
            ResetBlend();
            plat::SetRenderTarget(target_);
            plat::FillRect(0, 0, kTargetW, kTargetH, 0x203040);
            std::unique_ptr<CSprite> kept;
            for (int k = 0; k < 24; ++k) {
                // Loaded afresh: the motions of the sprite freed before are baked again, into memory
                // that may be the freed frames'.
                auto s = std::make_unique<CSprite>();
                EXPECT_TRUE(s->Load(mix.bake, mix.twoBuffer, false, false, "sp\\ring.ssf"));
                s->SetMotion(k % kMotions);
                s->Draw(k * 3, 10 + k % 6 * 55, 20 + k / 6 * 60, 1.0f, 1.2f, 1.0f, k % 3 ? 0.0f : 20.0f, 0);
                s->SetMotion((k + 2) % kMotions);
                if (k % 4 == 3) {
                    kept = std::move(s);  // switched, and drawn again elsewhere at another frame
                    kept->Draw(k * 3 + 7, 300 - k * 9, 200 - k * 5, 0.8f, 1.0f, 1.0f, 0.0f, 0);
                }
            }
            kept.reset();
            return Pixels();
        };
        const std::vector<uint32_t> one = frame(1);
        std::vector<uint32_t> colours = one;
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1000);
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const std::vector<uint32_t> many = frame(threads);
            size_t differ = 0;
            for (size_t i = 0; i < one.size(); ++i) differ += one[i] != many[i];
            EXPECT_EQ(differ, 0u);
        }
    }
}

// A motion evaluated at each draw poses a frame once and draws it again while it lasts; drawn at
// another frame, or after its motion changed, it draws what the same motion baked draws.
TEST_F(SpriteThreadsTest, UnbakedSpritesRedrawnAtTheirFrameOrAnotherDrawAsBakedOnes) {
    plat::gfx::SetDrawThreads(1);
    CSprite baked, unbaked;
    ASSERT_TRUE(baked.Load(true, false, false, false, "sp\\ring.ssf"));
    ASSERT_TRUE(unbaked.Load(false, false, false, false, "sp\\ring.ssf"));
    const auto draw = [&](CSprite& s, int motion, int t) {
        ResetBlend();
        plat::SetRenderTarget(target_);
        plat::FillRect(0, 0, kTargetW, kTargetH, 0x203040);
        s.SetMotion(motion);
        s.Draw(t, 60, 50, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        std::vector<int32_t> out;
        for (int b = 0; b < s.hitBoxCount; ++b)
            out.insert(out.end(),
                       {s.hitBoxes[b].left, s.hitBoxes[b].top, s.hitBoxes[b].right, s.hitBoxes[b].bottom});
        const plat::gfx::Surface* px = plat::gfx::LookupSurface(target_);
        for (int y = 0; y < 120; ++y)
            out.insert(out.end(), px->pixels + y * px->stride, px->pixels + y * px->stride + 160);
        return out;
    };
    // Game frames 0-1 show motion frame 0, 2-3 frame 1 ...; back and forth, and a switch of motion.
    const std::pair<int, int> draws[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 14}, {0, 15}, {0, 5},
                                         {1, 5}, {1, 5}, {0, 5}, {0, 0}, {2, 40}, {2, 41}, {0, 41}};
    for (const auto& [motion, t] : draws) {
        SCOPED_TRACE(testing::Message() << "motion " << motion << " at " << t);
        const std::vector<int32_t> want = draw(baked, motion, t);
        EXPECT_TRUE(draw(unbaked, motion, t) == want);
    }
}

}  // namespace
