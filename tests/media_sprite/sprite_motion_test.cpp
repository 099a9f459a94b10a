// Sprite motions: timing from the file, the loop mapping of game frames, refused frame rates, and
// the two-buffer life cycle (bake on activation, free on deactivation).
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(m.data->form, CMotionData::kBaked);
    EXPECT_EQ(m.drawOrder.size(), 8u);  // frames + 2
    m.Activate();
    EXPECT_EQ(m.bakeCount, 1);
    CSpriteMotion unbaked;
    ASSERT_TRUE(unbaked.Adopt(false, false, Motion(6, 30)));
    EXPECT_EQ(unbaked.data->form, CMotionData::kKeys);
    EXPECT_EQ(unbaked.bakeCount, 0);
}

TEST(SpriteMotion, TwoBuffersBakeOnActivationAndFreeOnDeactivation) {
    CSpriteMotion m;
    ASSERT_TRUE(m.Adopt(true, true, Motion(6, 30)));
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
    EXPECT_EQ(m.drawOrder.size(), 8u);
    m.Activate();
    EXPECT_TRUE(m.baked);
    EXPECT_EQ(m.bakeCount, 1);
    m.Activate();  // already baked
    EXPECT_EQ(m.bakeCount, 1);
    m.Deactivate();
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(m.spare);
    m.Activate();
    EXPECT_EQ(m.bakeCount, 2);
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

}  // namespace
