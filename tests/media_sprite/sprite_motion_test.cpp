// Sprite motions: timing from the file, the loop mapping of game frames, refused frame rates, and
// the two-buffer life cycle (bake on activation, free on deactivation).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/anim/motion_eval.h"
#include "media/sprite/sprite_motion.h"
#include "tests/support/ssad_writer.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::SsadWriter;

std::unique_ptr<CMotionData> Motion(uint32_t frames, uint32_t fps) {
    SsadWriter w(SsadWriter::Header{204800, frames, 0, 2, fps, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1).Values("POSX", {{0, 0, 1}, {static_cast<int32_t>(frames), 1000}});
    int code = 0;
    return ParseMotionData(reinterpret_cast<const uint8_t*>(w.bytes().data()), w.bytes().size(), code);
}

TEST(SpriteMotion, TimingAndLoopMapping) {
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(true, false, Motion(10, 30)));
    EXPECT_EQ(m.ticks, 2);
    EXPECT_EQ(m.endFrame, 20);
    EXPECT_EQ(m.fps, 30);
    EXPECT_EQ(m.divisor, 1000);
    struct Case {
        int start, loopStart, loop, t, expected;
    };
    const Case cases[] = {
        {0, 0, 1, 21, 1},                       // looping to the start: t mod end
        {0, 0, 1, 40, 0},   {0, 0, 1, 20, 20},  // the end frame itself is shown
        {4, 10, 1, 25, 15},                     // 10 + (25 - 20) mod 10
        {4, 10, 1, 2, 4},                       // clamped to the start
        {0, 20, 1, 27, 20},                     // loop start at the end: a zero distance counts as 1
        {0, 0, 0, 50, 20},                      // no loop: the end frame
        {0, 0, 0, -3, 0},
    };
    for (const Case& c : cases) {
        m.startFrame = c.start;
        m.loopStart = c.loopStart;
        m.loop = static_cast<uint8_t>(c.loop);
        m.SetFrame(c.t);
        EXPECT_EQ(m.currentFrame, c.expected) << "t " << c.t << " loop start " << c.loopStart;
    }
    m.startFrame = 0;
    m.loopStart = 0;
    m.loop = 1;
    m.SetFrame(21);
    EXPECT_EQ(m.ShownFrame(), 0);  // 1 / 2
}

TEST(SpriteMotion, FrameRatesAboveTheGameRateAreRefused) {
    CSpriteMotion m;
    EXPECT_TRUE(m.Adopt(true, false, Motion(4, 60)));
    EXPECT_EQ(m.ticks, 1);
    EXPECT_FALSE(m.Adopt(true, false, Motion(4, 61)));
    EXPECT_EQ(m.ticks, 1);  // the motion keeps what it had
    EXPECT_TRUE(m.HasData());
    // Timing from data that gives 0: 60 frames a second and divisor 1.
    CMotionData zero;
    zero.fps = 0;
    zero.divisor = 0;
    zero.frameCount = 5;
    m.SetTiming(zero);
    EXPECT_EQ(m.fps, 60);
    EXPECT_EQ(m.ticks, 1);
    EXPECT_EQ(m.divisor, 1);
    EXPECT_EQ(m.endFrame, 5);
}

TEST(SpriteMotion, BakesOnceWithoutTwoBuffers) {
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(true, false, Motion(6, 30)));
    EXPECT_EQ(m.bakeCount, 1);
    EXPECT_TRUE(m.baked);
    EXPECT_EQ(m.Active()->form, CMotionData::kBaked);
    EXPECT_EQ(m.table->drawOrder.size(), 8u);  // frames + 2
    m.Activate();
    EXPECT_EQ(m.bakeCount, 1);
    CSpriteMotion unbaked;
    ASSERT_TRUE(unbaked.Adopt(false, false, Motion(6, 30)));
    EXPECT_EQ(unbaked.Active()->form, CMotionData::kKeys);
    EXPECT_EQ(unbaked.drawOrder.size(), 8u);
    EXPECT_EQ(unbaked.bakeCount, 0);
}

TEST(SpriteMotion, TwoBuffersBakeOnActivationAndFreeOnDeactivation) {
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(true, true, Motion(6, 30)));
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
    m.Activate();
    EXPECT_TRUE(m.baked);
    EXPECT_EQ(m.table->drawOrder.size(), 8u);
    EXPECT_EQ(m.bakeCount, 1);
    m.Activate();  // already baked
    EXPECT_EQ(m.bakeCount, 1);
    const std::weak_ptr<BakedMotion> frames = m.table;
    m.Deactivate();
    EXPECT_TRUE(frames.expired());  // freed with its last motion
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
    m.Activate();
    EXPECT_EQ(m.bakeCount, 2);
}

// A motion too large to bake (frames x parts past the bake limit) in two-buffer mode: while active
// it plays its spare data unbaked, with a draw-order table of its own, instead of having no data
// and drawing nothing; deactivated it lets the table go, and it plays again when activated anew.
TEST(SpriteMotion, TwoBuffersPlayAMotionTooLargeToBakeUnbaked) {
    constexpr uint32_t kFrames = 9000, kParts = 30;  // 270030 part-frames
    SsadWriter w(SsadWriter::Header{204800, kFrames, 0, kParts, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    for (uint32_t i = 1; i < kParts; ++i) w.Part(0).Ids(int32_t(i - 1), -1, 0).Area(0, 0, 1, 1);
    int code = 0;
    std::unique_ptr<CMotionData> large =
        ParseMotionData(reinterpret_cast<const uint8_t*>(w.bytes().data()), w.bytes().size(), code);
    ASSERT_NE(large, nullptr);
    ASSERT_FALSE(MotionFitsBake(*large));
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(true, true, std::move(large)));
    EXPECT_FALSE(m.HasData());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m.Activate();
        ASSERT_TRUE(m.HasData());
        EXPECT_EQ(m.Active(), m.spare.get());
        EXPECT_EQ(m.Active()->form, CMotionData::kKeys);
        EXPECT_EQ(m.bakeCount, 0);
        EXPECT_EQ(m.drawOrder.size(), size_t(kFrames) + 2);
        EXPECT_NE(m.OrderAt(5), nullptr);
        m.Deactivate();
        EXPECT_FALSE(m.HasData());
        EXPECT_TRUE(m.drawOrder.empty());
        EXPECT_TRUE(m.spare);
    }
}

// Two buffers without baking: nothing is built on activation, so the motion never gets data in
// place of its spare data (and draws nothing).
TEST(SpriteMotion, TwoBuffersWithoutBakingNeverGetData) {
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(false, true, Motion(6, 30)));
    EXPECT_FALSE(m.HasData());
    m.Activate();
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
    EXPECT_EQ(m.bakeCount, 0);
    m.Deactivate();
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
}

TEST(SpriteMotion, LoadsFilesAndKeepsItsDataOnAFailedLoad) {
    vgtest::TempDir dir;
    SsadWriter w(SsadWriter::Header{204800, 3, 0, 1, 20, 1000});
    w.Part(1).Ids(-1, -1);
    vgtest::WriteBytes(dir / "m.ssad", w.bytes());
    vgtest::WriteBytes(dir / "bad.ssad", w.bytes().substr(0, 31));
    std::string path = dir / "m.ssad";
    std::string bad = dir / "bad.ssad";
    for (std::string* p : {&path, &bad})
        for (char& c : *p)
            if (c == '/') c = '\\';
    CSpriteMotion m;
    ASSERT_TRUE(m.Load(true, false, path.c_str()));
    EXPECT_EQ(m.ticks, 3);
    EXPECT_EQ(m.endFrame, 9);
    EXPECT_FALSE(m.Load(true, false, bad.c_str()));
    EXPECT_TRUE(m.HasData());
    EXPECT_EQ(m.endFrame, 9);
}

// A root and three parts whose priorities cross during the motion. The variants differ from the
// first in the divisor, in one key value, or only in a flag key (which leaves every size, count
// and value key alike).
struct Variant {
    uint32_t divisor = 1000;
    int32_t lastX = 9000;
    uint32_t flip = 0;
};
const Variant kVariants[] = {{}, {500}, {1000, 9001}, {1000, 9000, 1}};

std::string CrossingBytes(const Variant& v) {
    SsadWriter w(SsadWriter::Header{204800, 6, 0, 4, 30, v.divisor});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1).Area(0, 0, 8, 8).Values("POSX", {{0, 0, 1}, {6, 6000}});
    w.Values("PRIO", {{0, 2000, 1}, {6, -2000}});
    w.Part(0).Ids(1, -1).Area(8, 0, 16, 8).Values("ANGL", {{0, 0, 1}, {6, 1500}}).Values("PRIO", {{0, 0}});
    w.Part(0).Ids(2, -1).Area(0, 8, 8, 16).Values("POSX", {{0, 1000, 1}, {6, v.lastX}});
    w.Values("PRIO", {{0, -1000, 1}, {6, 1000}}).Flags("FLPH", {{0, 0}, {3, v.flip}});
    return w.bytes();
}

std::unique_ptr<CMotionData> ParsedCrossing(const Variant& v) {
    const std::string bytes = CrossingBytes(v);
    int code = 0;
    return ParseMotionData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), code);
}

// A baked motion plays what its own bake gives: the baked data, every frame's poses and draw order.
void ExpectOwnFrames(CSpriteMotion& m, const Variant& v) {
    std::unique_ptr<CMotionData> own = BakeMotionFrame(*ParsedCrossing(v), true);
    ASSERT_TRUE(own && m.table && m.Active());
    EXPECT_TRUE(*m.Active() == *own);
    const size_t parts = own->parts.size();
    ASSERT_EQ(m.table->poses.size(), parts * 7);
    std::vector<PartPose> poses(parts);
    for (int f = 0; f <= 6; ++f) {
        ReadPartPoses(*own, static_cast<size_t>(f), poses.data());
        for (size_t p = 0; p < parts; ++p) EXPECT_TRUE(m.table->poses[f * parts + p] == poses[p]) << f;
        MotionDrawOrder order;
        SortPartsForFrame(order, *own, f);
        const MotionDrawOrder* shared = m.OrderAt(f);
        ASSERT_TRUE(shared);
        EXPECT_TRUE(*shared == order) << f;
    }
}

// Motions of equal data share one bake; data that differs anywhere (divisor, one value, a flag)
// never does. Whatever order motions are made, drawn and freed in, each plays its own frames, and
// a motion freed leaves the others' frames in place.
TEST(SpriteMotion, EqualDataSharesOneBakeAndPlaysItsOwnFrames) {
    enum Op { kMake, kMakeTwoBuffer, kLoad, kFree, kActivate, kDeactivate };
    struct Step {
        Op op;
        int slot;
        int variant = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"every variant beside the first",
         {{kMake, 0}, {kMake, 1, 1}, {kMake, 2, 2}, {kMake, 3, 3}, {kMake, 4}}},
        {"the first maker freed first",
         {{kMake, 0}, {kMake, 1}, {kFree, 0}, {kMake, 2}, {kMake, 0, 3}, {kFree, 1}, {kMake, 1}}},
        {"all freed, then made again", {{kMake, 0, 2}, {kFree, 0}, {kMake, 1, 2}, {kMake, 0, 2}}},
        {"two buffers take and let go",
         {{kMakeTwoBuffer, 0},
          {kMake, 1},
          {kActivate, 0},
          {kMakeTwoBuffer, 2, 1},
          {kActivate, 2},
          {kDeactivate, 0},
          {kFree, 1},
          {kActivate, 0},
          {kDeactivate, 2}}},
        // One file name whose bytes change between loads.
        {"the same file rewritten", {{kLoad, 0}, {kLoad, 1, 3}, {kLoad, 2}, {kLoad, 3, 1}, {kFree, 0}}},
    };
    vgtest::TempDir dir;
    std::string path = dir / "m.ssad";
    for (char& c : path)
        if (c == '/') c = '\\';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSpriteMotion> motions[5];
        int variantOf[5] = {};
        for (size_t n = 0; n < c.steps.size(); ++n) {
            const Step& s = c.steps[n];
            SCOPED_TRACE(n);
            std::unique_ptr<CSpriteMotion>& m = motions[s.slot];
            switch (s.op) {
                case kMake:
                case kMakeTwoBuffer:
                    m = std::make_unique<CSpriteMotion>();
                    ASSERT_TRUE(m->Adopt(true, s.op == kMakeTwoBuffer, ParsedCrossing(kVariants[s.variant])));
                    variantOf[s.slot] = s.variant;
                    break;
                case kLoad:
                    vgtest::WriteBytes(dir / "m.ssad", CrossingBytes(kVariants[s.variant]));
                    m = std::make_unique<CSpriteMotion>();
                    ASSERT_TRUE(m->Load(true, false, path.c_str()));
                    variantOf[s.slot] = s.variant;
                    break;
                case kFree:
                    m.reset();
                    break;
                case kActivate:
                    m->Activate();
                    break;
                case kDeactivate:
                    m->Deactivate();
                    break;
            }
            for (int i = 0; i < 5; ++i) {
                if (!motions[i] || !motions[i]->HasData()) continue;
                SCOPED_TRACE(i);
                ExpectOwnFrames(*motions[i], kVariants[variantOf[i]]);
                for (int j = 0; j < i; ++j) {
                    if (!motions[j] || !motions[j]->HasData()) continue;
                    EXPECT_EQ(motions[i]->table == motions[j]->table, variantOf[i] == variantOf[j]) << j;
                }
            }
        }
    }
}

}  // namespace
