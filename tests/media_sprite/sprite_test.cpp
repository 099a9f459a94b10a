// CSprite on generated pictures, profiles and motions: kinds by extension, profile limits, motion
// switching, the part-animation player's pixels (plain, mirrored, rotated, scaled by depth), hit
// boxes that follow the frame, loop points, blend kinds, and the skeleton seam.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/app/cmain.h"
#include "media/sprite.h"
#include "media/sprite/sprite_skeleton.h"
#include "platform/plat_test.h"
#include "tests/media_surface/media_fixture.h"
#include "tests/support/ssad_writer.h"

namespace {

using mediatest::Coord;
using mediatest::MediaTest;
using vgtest::SsadWriter;

std::string Boxes() {
    std::string all;
    for (const auto& b : plat::test::MessageBoxes()) all += b.text + "\n";
    return all;
}

std::string Profile(const std::vector<std::string>& sources, const std::vector<std::string>& motions,
                    int sourceMax = -1, int motionMax = -1) {
    std::string t = "[Source]\r\n";
    if (sourceMax != -2)
        t += "list_max=" + std::to_string(sourceMax >= 0 ? sourceMax : int(sources.size())) + "\r\n";
    for (size_t i = 0; i < sources.size(); ++i) t += std::to_string(i + 1) + "=" + sources[i] + "\r\n";
    t += "[Motion]\r\n";
    if (motionMax != -2)
        t += "list_max=" + std::to_string(motionMax >= 0 ? motionMax : int(motions.size())) + "\r\n";
    for (size_t i = 0; i < motions.size(); ++i) t += std::to_string(i + 1) + "=" + motions[i] + "\r\n";
    return t;
}

// Root plus part A (8 x 8 from (0, 0), origin (4, 4), at (10, 5)) plus part B (8 x 8 from (8, 0),
// at (30, 0), mirrored, drawn above A). `extraA` adds tracks to A.
SsadWriter TwoParts(const std::function<void(SsadWriter&)>& extraA = nullptr) {
    SsadWriter w(SsadWriter::Header{204800, 4, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Origin(4, 4).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 10000}}).Values("POSY", {{0, 5000}}).Values("PRIO", {{0, 0}});
    if (extraA) extraA(w);
    w.Part(0).Ids(1, -1, 0).Area(8, 0, 16, 8).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 30000}}).Values("PRIO", {{0, 1000}}).Flags("FLPH", {{0, 1}});
    return w;
}

class SpriteTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        WritePicture("sp\\parts.png", 64, 64, Coord);
        plat::test::ClearMessageBoxes();
        // These tests start without the media layer's skeleton wrapper.
        installedFactory_ = g_SpriteSkeletonFactory;
        g_SpriteSkeletonFactory = nullptr;
    }
    void TearDown() override {
        g_SpriteSkeletonFactory = installedFactory_;
        MediaTest::TearDown();
    }
    ISpriteSkeleton* (*installedFactory_)() = nullptr;
    void WriteData(const std::string& name, const std::string& bytes) {
        vgtest::WriteBytes(DataDiskPath(name), bytes);
    }
    // A profile sprite "sp\<name>.ssf" of parts.png and the given motions.
    void WriteSprite(const std::string& name, const std::vector<SsadWriter>& motions) {
        std::vector<std::string> names;
        for (size_t i = 0; i < motions.size(); ++i) {
            names.push_back(name + std::to_string(i) + ".ssad");
            WriteData("sp\\" + names.back(), motions[i].bytes());
        }
        WriteData("sp\\" + name + ".ssf", Profile({".\\parts.png"}, names));
    }
};

TEST(SpriteKind, ChosenByTheLowerCasedExtension) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"a\\b.PNG", CSprite::kImage},       {"m.ogv", CSprite::kImage},
        {"m.mp4", CSprite::kImage},          {"x.jpg", CSprite::kImage},
        {"s\\w.atlas", CSprite::kSkeleton},  {"p.ssf", CSprite::kProfile},
        {"p.txt", CSprite::kProfile},        {"p.jpeg", CSprite::kProfile},
        {"d.png\\noext", CSprite::kProfile},
    };
    for (const auto& c : cases) EXPECT_EQ(SpriteKindOfName(c.name), c.kind) << c.name;
}

TEST_F(SpriteTest, PictureSpriteHasAThirdOfItsSizeAsHitBoxAndAFailedPictureFails) {
    WritePicture("pic.png", 90, 60, Coord);
    CSprite s;
    ASSERT_TRUE(s.Load(false, false, false, false, "PIC.PNG")) << Boxes();
    EXPECT_EQ(s.kind, CSprite::kImage);
    ASSERT_EQ(s.hitBoxCount, 1);
    EXPECT_EQ(s.hitBoxes[0].left, -30);
    EXPECT_EQ(s.hitBoxes[0].top, -20);
    EXPECT_EQ(s.hitBoxes[0].right, 30);
    EXPECT_EQ(s.hitBoxes[0].bottom, 20);
    EXPECT_EQ(s.GetWidth(), 90);
    s.centred = 1;
    s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(At(55, 70), Coord(0, 0));
    EXPECT_EQ(At(144, 129), Coord(89, 59));

    CSprite missing;
    EXPECT_FALSE(missing.Load(false, false, false, false, "nothing.png"));
    EXPECT_FALSE(missing.loaded);
    EXPECT_NE(Boxes().find("nothing.png"), std::string::npos);
}

TEST_F(SpriteTest, ProfileLimits) {
    SsadWriter w = TwoParts();
    WriteData("lim\\m.ssad", w.bytes());
    WritePicture("lim\\p.png", 4, 4, Coord);
    const struct {
        int sources, sourceMax, motions, motionMax;
        bool ok;
        const char* box;
    } cases[] = {
        {29, -1, 1, -1, true, nullptr},
        {30, -1, 1, -1, false, "Image SizeOver."},
        {1, -2, 1, -1, false, "Image SizeOver."},  // no list_max reads as 100
        {1, -1, 99, -1, true, nullptr},
        {1, -1, 100, -1, false, "Motion SizeOver."},
        {3, 2, 2, 1, true, nullptr},  // only keys 1..list_max are read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources << " sources, " << c.motions << " motions");
        WriteData("lim\\s.ssf",
                  Profile(std::vector<std::string>(c.sources, "p.png"),
                          std::vector<std::string>(c.motions, ".\\m.ssad"), c.sourceMax, c.motionMax));
        plat::test::ClearMessageBoxes();
        CSprite s;
        EXPECT_EQ(s.Load(true, false, false, false, "lim\\s.ssf"), c.ok) << Boxes();
        EXPECT_EQ(s.loaded != 0, c.ok);
        if (c.box) {
            EXPECT_NE(Boxes().find(std::string("/data/lim/s.ssf\" ") + c.box), std::string::npos) << Boxes();
        } else {
            EXPECT_EQ(Boxes(), "");
        }
        if (c.ok) {
            const int sources = c.sourceMax >= 0 ? c.sourceMax : c.sources;
            for (int i = 0; i < CSprite::kSurfaceSlots; ++i)
                EXPECT_EQ(s.surfaces[i] != nullptr, i < sources) << i;
            const int motions = c.motionMax >= 0 ? c.motionMax : c.motions;
            EXPECT_EQ(s.lastLoadedMotion, motions - 1);
            for (int i = 0; i < CSprite::kMotionSlots; ++i)
                EXPECT_EQ(s.motions[i] != nullptr, i < motions) << i;
            EXPECT_EQ(s.GetWidth(), 1);
        }
    }
    // Missing files are reported and the rest still loads.
    WriteData("lim\\s.ssf", Profile({"p.png", "gone.png"}, {"m.ssad", "gone.ssad"}));
    plat::test::ClearMessageBoxes();
    CSprite s;
    EXPECT_TRUE(s.Load(true, false, false, false, "lim\\s.ssf"));
    // Boxes name the files as they lie on disk.
    EXPECT_NE(Boxes().find("Sprite:\"" + DataDiskPath("lim/gone.png") + "\" Image ReadError."),
              std::string::npos)
        << Boxes();
    EXPECT_NE(Boxes().find("/data/lim/gone.ssad\" Motion ReadError."), std::string::npos) << Boxes();
    EXPECT_TRUE(s.motions[1] && !s.motions[1]->HasData());
    CSprite none;
    EXPECT_FALSE(none.Load(true, false, false, false, "lim\\none.ssf"));
    EXPECT_NE(Boxes().find("/data/lim/none.ssf\" Profile ReadError."), std::string::npos) << Boxes();
}

TEST_F(SpriteTest, SetMotionIgnoresBadSlotsAndTwoBuffersKeepOnlyTheCurrentBaked) {
    WriteSprite("six", std::vector<SsadWriter>(6, TwoParts()));
    CSprite s;
    ASSERT_TRUE(s.Load(true, true, false, false, "sp\\six.ssf")) << Boxes();
    EXPECT_EQ(s.activeMotion, 0);
    EXPECT_TRUE(s.motions[0]->baked);
    s.SetMotion(2);
    EXPECT_FALSE(s.motions[0]->HasData());
    EXPECT_EQ(s.motions[2]->bakeCount, 1);
    s.SetMotion(5);
    EXPECT_FALSE(s.motions[2]->HasData());
    EXPECT_TRUE(s.motions[5]->baked);
    s.SetMotion(5);
    EXPECT_EQ(s.motions[5]->bakeCount, 1);
    for (int bad : {-1, 100, 6}) {
        s.SetMotion(bad);
        EXPECT_EQ(s.currentMotion, 5) << bad;
        EXPECT_EQ(s.activeMotion, 5) << bad;
    }
    EXPECT_FALSE(s.IsPastMotionEnd(8));  // 4 frames at 30 fps end at game frame 8
    EXPECT_TRUE(s.IsPastMotionEnd(9));
}

// The golden pixels of a two-part motion: part A straight, part B mirrored; then A turned a
// quarter turn about its origin.
TEST_F(SpriteTest, TwoPartMotionGoldenPixels) {
    WriteSprite("two", {TwoParts(), TwoParts([](SsadWriter& w) { w.Values("ANGL", {{0, 1571}}); })});
    for (bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "baked" : "evaluated per frame");
        CSprite s;
        ASSERT_TRUE(s.Load(bake, false, false, false, "sp\\two.ssf")) << Boxes();
        ClearTarget();
        s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        // A: left = 10 - 4 + 100, top = 5 - 4 + 100.
        EXPECT_EQ(At(106, 101), Coord(0, 0));
        EXPECT_EQ(At(113, 108), Coord(7, 7));
        EXPECT_EQ(Bounds().left, 106);
        // B: left 130, top 100, mirrored.
        EXPECT_EQ(At(130, 100), Coord(15, 0));
        EXPECT_EQ(At(137, 107), Coord(8, 7));
        EXPECT_EQ(Bounds().right, 138);

        s.SetMotion(1);
        ClearTarget();
        s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        // Turned by -1.571 about (4, 4), which lands at (110, 105): the right edge goes up.
        EXPECT_EQ(At(110, 101), Coord(7, 4));
        EXPECT_EQ(At(106, 108), Coord(0, 0));
        EXPECT_EQ(At(113, 108), Coord(0, 7));
    }
}

// Unbaked motions evaluate each draw into memory each motion keeps between draws: nothing an
// earlier draw left there shows in the next one. Each unbaked draw, made after each motion in turn (fewer or
// more parts, a parent chain, corner offsets, flips, turns), matches the same motion baked.
TEST_F(SpriteTest, UnbakedDrawsMatchTheBakeWhateverWasDrawnBefore) {
    SsadWriter chain(SsadWriter::Header{204800, 6, 0, 4, 30, 1000});
    chain.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    chain.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Origin(4, 4).Flags("HIDE", {{0, 0}});
    chain.Values("POSX", {{0, 5000, 1}, {6, 25000}}).Values("ANGL", {{0, 0, 1}, {6, 900}});
    chain.Part(0).Ids(1, 0, 0).Area(8, 8, 16, 16).Flags("HIDE", {{0, 0}}).Flags("FLPH", {{2, 1}});
    chain.Values("POSY", {{0, 12000}}, 1, 10000).Values("SCAX", {{0, 1000, 1}, {6, 1800}}, 1, 10000);
    chain.Part(0).Ids(2, 1, 0).Area(16, 0, 24, 8).Flags("HIDE", {{0, 0}});
    chain.Values("POSX", {{0, 3000}}, 1, 10000).Vertices({{0, {1, 0, 0, 2, -1, 0, 0, 1}}});
    WriteSprite("mix", {chain, TwoParts(), TwoParts([](SsadWriter& w) {
                            w.Values("ANGL", {{0, 700}}).Flags("FLPV", {{0, 1}});
                        })});
    CSprite baked, unbaked;
    ASSERT_TRUE(baked.Load(true, false, false, false, "sp\\mix.ssf")) << Boxes();
    ASSERT_TRUE(unbaked.Load(false, false, false, false, "sp\\mix.ssf")) << Boxes();
    const auto pixels = [this] {
        std::vector<uint32_t> px;
        for (int y = 0; y < kTargetH; ++y)
            for (int x = 0; x < kTargetW; ++x) px.push_back(At(x, y));
        return px;
    };
    for (int before = 0; before < 3; ++before) {
        for (int m = 0; m < 3; ++m) {
            for (int t : {0, 5, 12}) {
                SCOPED_TRACE(testing::Message() << "motion " << m << " after " << before << " at " << t);
                unbaked.SetMotion(before);
                unbaked.Draw(7, 60, 60, 1.0f, 1.0f, 1.0f, 0.0f, 0);
                ClearTarget();
                unbaked.SetMotion(m);
                unbaked.Draw(t, 100, 100, 0.8f, 1.0f, 1.0f, 0.0f, 0);
                const std::vector<uint32_t> drawn = pixels();
                ClearTarget();
                baked.SetMotion(m);
                baked.Draw(t, 100, 100, 0.8f, 1.0f, 1.0f, 0.0f, 0);
                EXPECT_NE(Bounds().right, 0);
                EXPECT_TRUE(pixels() == drawn);
                ClearTarget();
            }
        }
    }
}

// A motion within the file format's limits but past the bake's size (150 parts x 1800 frames)
// draws, baked or not: the bake is left out and the frame is evaluated at each draw; the draw
// order of a frame is sorted when the frame is first drawn.
TEST_F(SpriteTest, LargeMotionsDrawWithoutTheBake) {
    constexpr uint32_t kParts = 150, kFrames = 1800;
    SsadWriter w(SsadWriter::Header{204800, kFrames, 0, kParts, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Origin(4, 4).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 10000, 1}, {int32_t(kFrames), 10000 + int32_t(kFrames) * 1000}});
    w.Values("POSY", {{0, 5000}});
    for (uint32_t i = 2; i < kParts; ++i) w.Part(0).Ids(int32_t(i - 1), -1, 0).Area(0, 0, 1, 1);  // hidden
    WriteSprite("big", {w});
    // Two buffers too (the mouse cursor's and the effects' sprites): the active motion plays unbaked.
    struct Case {
        const char* name;
        bool bake, twoBuffer;
    };
    for (const Case& c : {Case{"unbaked", false, false}, Case{"bake asked for", true, false},
                          Case{"two buffers", true, true}}) {
        SCOPED_TRACE(c.name);
        plat::test::ClearMessageBoxes();
        CSprite s;
        ASSERT_TRUE(s.Load(c.bake, c.twoBuffer, false, false, "sp\\big.ssf")) << Boxes();
        s.SetMotion(0);
        EXPECT_TRUE(plat::test::MessageBoxes().empty()) << Boxes();
        ASSERT_TRUE(s.motions[0]->HasData());
        EXPECT_FALSE(s.motions[0]->baked);
        for (int frame : {0, 60}) {  // game frame 60 is motion frame 30: part A 30 pixels right
            ClearTarget();
            s.Draw(frame, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
            EXPECT_EQ(At(106 + frame / 2, 101), Coord(0, 0)) << "game frame " << frame;
            EXPECT_EQ(At(113 + frame / 2, 108), Coord(7, 7)) << "game frame " << frame;
        }
    }
}

// Two buffers without baking: the motion never gets its data, so the sprite draws nothing.
TEST_F(SpriteTest, TwoBuffersWithoutBakingDrawNothing) {
    WriteSprite("two", {TwoParts(), TwoParts()});
    CSprite s;
    ASSERT_TRUE(s.Load(false, true, false, false, "sp\\two.ssf")) << Boxes();
    s.SetMotion(1);
    s.SetMotion(0);
    s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(Bounds().right, 0);
}

TEST_F(SpriteTest, HitBoxesFollowTheFrame) {
    SsadWriter w(SsadWriter::Header{204800, 4, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Flags("HIDE", {{0, 0}});
    w.Part(3).Ids(1, -1, 0).Area(0, 0, 20, 10).Origin(10, 5).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 0, 1}, {4, 40000}});
    WriteSprite("hit", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\hit.ssf")) << Boxes();
    s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    ASSERT_EQ(s.hitBoxCount, 1);
    EXPECT_EQ(s.hitBoxes[0].left, -10);
    EXPECT_EQ(s.hitBoxes[0].top, -5);
    EXPECT_EQ(s.hitBoxes[0].right, 10);
    EXPECT_EQ(s.hitBoxes[0].bottom, 5);
    for (auto [t, dx] : {std::pair{4, 20}, std::pair{7, 30}, std::pair{8, 40}}) {
        s.Step(0, 0, t, 1, 1, 0);  // 30 fps: two game frames a motion frame
        ASSERT_EQ(s.hitBoxCount, 1) << t;
        EXPECT_EQ(s.hitBoxes[0].left, dx - 10) << t;
        EXPECT_EQ(s.hitBoxes[0].right, dx + 10) << t;
    }
    // A hidden root hides everything, hit boxes too.
    SsadWriter hidden(SsadWriter::Header{204800, 1, 0, 2, 30, 1000});
    hidden.Part(1).Ids(-1, -1);  // no HIDE key: hidden
    hidden.Part(3).Ids(0, -1, 0).Area(0, 0, 2, 2).Flags("HIDE", {{0, 0}});
    WriteSprite("hid", {hidden});
    CSprite h;
    ASSERT_TRUE(h.Load(true, false, false, false, "sp\\hid.ssf"));
    h.Step(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(h.hitBoxCount, 0);
}

// Places and scales far beyond the screen (a script's billion) keep a part's box in order and
// draw nothing, turned or not, without an integer overflowing on the way.
TEST_F(SpriteTest, HugePlacesAndScalesKeepTheBoxInOrder) {
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Origin(4, 4).Flags("HIDE", {{0, 0}});
    w.Part(3).Ids(1, -1, 0).Area(0, 0, 20, 10).Origin(10, 5).Flags("HIDE", {{0, 0}});
    WriteSprite("far", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\far.ssf")) << Boxes();
    const struct {
        float x, y, scaleX, scaleY;
    } cases[] = {
        {1e9f, -1e9f, 1.0f, 1.0f}, {0, 0, 1e9f, 1e9f},           {0, 0, -1e9f, 1e9f},
        {1e9f, 1e9f, 1e9f, -1e9f}, {-1e9f, -1e9f, -1e9f, -1e9f},
    };
    for (const auto& c : cases) {
        for (float angle : {0.0f, 0.25f}) {
            ClearTarget();
            s.Draw(0, c.x, c.y, 1.0f, c.scaleX, c.scaleY, angle, 0);
            ASSERT_EQ(s.hitBoxCount, 1);
            EXPECT_LE(s.hitBoxes[0].left, s.hitBoxes[0].right) << c.x << " " << c.scaleX;
            EXPECT_LE(s.hitBoxes[0].top, s.hitBoxes[0].bottom) << c.y << " " << c.scaleY;
            if (c.scaleX == 1.0f) {
                EXPECT_EQ(Bounds().right, 0) << "drawn far outside";
            }
        }
    }
}

// Forty parts, each a pixel right of the one before and cut from a row further down, with a
// hidden part and a hit box among them: every part shows where no later one covers it, so the
// target holds the last part in draw order at each column.
TEST_F(SpriteTest, ManyOverlappingPartsDrawInTheirOrder) {
    constexpr int kParts = 40;
    SsadWriter w(SsadWriter::Header{204800, 1, 0, kParts + 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    int id = 0;
    for (int i = 0; i < kParts; ++i) {
        if (i == 13) w.Part(3).Ids(id++, -1, 0).Area(0, 0, 2, 2).Flags("HIDE", {{0, 0}});
        if (i == 29) w.Part(0).Ids(id++, -1, 0).Area(40, 0, 48, 8).Flags("HIDE", {{0, 1}});
        w.Part(0).Ids(id++, -1, 0).Area(0, i, 8, i + 8).Flags("HIDE", {{0, 0}});
        w.Values("POSX", {{0, i * 1000}}).Values("PRIO", {{0, i * 1000}});
    }
    WriteSprite("stack", {w});
    for (bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "baked" : "evaluated per frame");
        CSprite s;
        ASSERT_TRUE(s.Load(bake, false, false, false, "sp\\stack.ssf")) << Boxes();
        ClearTarget();
        s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        // Part i covers columns 100 + i to 107 + i; the last one's other columns show to its right.
        for (int i = 0; i < kParts; ++i) EXPECT_EQ(At(100 + i, 103), Coord(0, i + 3)) << "part " << i;
        for (int c = 1; c < 8; ++c) EXPECT_EQ(At(99 + kParts + c, 103), Coord(c, kParts + 2)) << c;
        EXPECT_EQ(Bounds().left, 100);
        EXPECT_EQ(Bounds().right, 108 + kParts - 1);
        EXPECT_EQ(s.hitBoxCount, 1);
    }
}

// A part's corners round half away from zero (the origin's -12.5 at a scale of 1.25 is -13) and a
// scale that is not a number places every coordinate it touches at 0.
TEST_F(SpriteTest, ScaledHitBoxesRoundHalfAwayFromZeroAndNaNScalesGiveZero) {
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 2, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(3).Ids(0, -1, 0).Area(0, 0, 20, 10).Origin(10, 5).Flags("HIDE", {{0, 0}});
    WriteSprite("round", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\round.ssf")) << Boxes();
    const struct {
        float scaleX;
        SpriteHitBox box;
    } cases[] = {{1.0f, {-10, -5, 10, 5}}, {1.25f, {-12, -5, 13, 5}}, {std::nanf(""), {-100, -5, -100, 5}}};
    for (const auto& c : cases) {
        s.Draw(0, 100, 100, 1.0f, c.scaleX, 1.0f, 0.0f, 0);
        ASSERT_EQ(s.hitBoxCount, 1) << c.scaleX;
        const SpriteHitBox& b = s.hitBoxes[0];
        EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}),
                  std::vector<int>({c.box.left, c.box.top, c.box.right, c.box.bottom}))
            << c.scaleX;
    }
}

// Picture offset keys move and resize a part's picture rectangle, origin offset keys its origin; the
// second part has origin offsets alone.
TEST_F(SpriteTest, PictureAndOriginOffsetKeysMoveThePart) {
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Flags("HIDE", {{0, 0}});
    w.Values("IMGX", {{0, 16000}}).Values("IMGY", {{0, 8000}}).Values("IMGW", {{0, 4000}});
    w.Values("IMGH", {{0, -2000}}).Values("ORFX", {{0, 3000}}).Values("ORFY", {{0, 1000}});
    w.Part(0).Ids(1, -1, 0).Area(0, 0, 8, 8).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 40000}}).Values("ORFX", {{0, 2000}}).Values("ORFY", {{0, 3000}});
    WriteSprite("offset", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\offset.ssf")) << Boxes();
    ClearTarget();
    s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    // Picture rectangle (16, 8) to (28, 14), origin (3, 1): drawn from (97, 99).
    EXPECT_EQ(At(97, 99), Coord(16, 8));
    EXPECT_EQ(At(108, 104), Coord(27, 13));
    // Whole picture rectangle (0, 0) to (8, 8), origin (2, 3): drawn from (138, 97).
    EXPECT_EQ(At(138, 97), Coord(0, 0));
    EXPECT_EQ(At(145, 104), Coord(7, 7));
    const plat::Rect b = Bounds();
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}), std::vector<int>({97, 97, 146, 105}));
}

TEST_F(SpriteTest, MoreThanTenHitBoxesKeepTheFirstTen) {
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 14, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    for (int i = 0; i < 13; ++i) {
        w.Part(3).Ids(i, -1, 0).Area(0, 0, 2, 2).Flags("HIDE", {{0, 0}}).Values("POSX", {{0, i * 1000}});
    }
    WriteSprite("many", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\many.ssf"));
    s.Step(0, 0, 0, 1, 1, 0);
    ASSERT_EQ(s.hitBoxCount, CSprite::kMaxHitBoxes);
    EXPECT_EQ(s.hitBoxes[9].left, 9);
}

TEST_F(SpriteTest, UserKeyOneMovesTheLoopStart) {
    SsadWriter w = TwoParts([](SsadWriter& a) { a.User({{2, 1}, {3, 7}}); });
    WriteSprite("loop", {w});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\loop.ssf"));
    CSpriteMotion& m = *s.motions[0];
    s.Step(0, 0, 2, 1, 1, 0);  // frame 1: no key
    EXPECT_EQ(m.loopStart, 0);
    s.Step(0, 0, 6, 1, 1, 0);  // frame 3: number 7 is no loop point
    EXPECT_EQ(m.loopStart, 0);
    s.Step(0, 0, 4, 1, 1, 0);  // frame 2: loop point
    EXPECT_EQ(m.loopStart, 4);
    s.Step(0, 0, 9, 1, 1, 0);  // past the end (8): 4 + (9 - 8) mod 4
    EXPECT_EQ(m.currentFrame, 5);
}

// Many bullets share one sprite, each stepped at its own frame only for its hit boxes: a step of
// a frame seen before copies what placing its parts gave. Stepped that way or placed part by part,
// every step gives the same boxes, current frame and loop start, in every load mode, whatever was
// drawn or stepped in between, after the loop start moved and with a picture slot emptied and
// filled again (a hit box part of an empty slot is skipped).
TEST_F(SpriteTest, StepsOfAFrameSeenBeforeGiveWhatPlacingItsPartsGives) {
    // Motion 0: a box moving right and down (interpolated), a second box of picture slot 1 hidden
    // on frames 2 and 3, a loop point on frame 5. Motion 1: still, one box.
    SsadWriter moving(SsadWriter::Header{204800, 8, 0, 4, 30, 1000});
    moving.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    moving.Part(0).Ids(0, -1, 0).Area(0, 0, 8, 8).Flags("HIDE", {{0, 0}});
    moving.Part(3).Ids(1, -1, 0).Area(0, 0, 20, 10).Origin(10, 5).Flags("HIDE", {{0, 0}});
    moving.Values("POSX", {{0, 0, 1}, {8, 40000}}).Values("POSY", {{0, 0, 1}, {8, -24000}});
    moving.User({{5, 1}, {6, 3}});
    moving.Part(3).Ids(2, -1, 1).Area(0, 0, 6, 6).Flags("HIDE", {{0, 0}, {2, 1}, {4, 0}});
    moving.Values("POSX", {{0, -7000}});
    SsadWriter still(SsadWriter::Header{204800, 4, 0, 2, 30, 1000});
    still.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    still.Part(3).Ids(0, -1, 0).Area(0, 0, 4, 12).Origin(2, 6).Flags("HIDE", {{0, 0}});
    WriteData("sp\\shared0.ssad", moving.bytes());
    WriteData("sp\\shared1.ssad", still.bytes());
    WriteData("sp\\shared.ssf", Profile({".\\parts.png", ".\\parts.png"}, {"shared0.ssad", "shared1.ssad"}));

    const struct {
        const char* mode;
        bool bake, twoBuffer;
    } modes[] = {{"baked", true, false}, {"unbaked", false, false}, {"two buffers", true, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        CSprite stepped, placed;
        ASSERT_TRUE(stepped.Load(mode.bake, mode.twoBuffer, false, false, "sp\\shared.ssf")) << Boxes();
        ASSERT_TRUE(placed.Load(mode.bake, mode.twoBuffer, false, false, "sp\\shared.ssf")) << Boxes();
        // Twelve bullets, each at a frame of its own; a third show the still motion.
        constexpr int kBullets = 12;
        int frames[kBullets];
        for (int b = 0; b < kBullets; ++b) frames[b] = (b * 5) % 17;
        size_t compared = 0;
        for (int round = 0; round < 40; ++round) {
            if (round == 15 || round == 30) {
                for (CSprite* s : {&stepped, &placed}) {
                    if (round == 15) {
                        delete s->surfaces[1];
                        s->surfaces[1] = nullptr;
                    } else {
                        ASSERT_TRUE(s->LoadSurface(1, false, false, "sp\\parts.png"));
                    }
                }
            }
            for (int b = 0; b < kBullets; ++b) {
                SCOPED_TRACE(testing::Message() << "round " << round << " bullet " << b);
                const int motion = b % 3 == 2 ? 1 : 0;
                const int t = frames[b]++;
                stepped.SetMotion(motion);
                stepped.Step(0, 0, t, 1, 1, 0);
                placed.SetMotion(motion);
                CSpriteMotion& m = *placed.GetCurrentMotion();
                m.SetFrame(t);
                if (m.HasData()) placed.DrawMotion(m, 0, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, true);

                const CSpriteMotion& n = *stepped.GetCurrentMotion();
                ASSERT_EQ(n.currentFrame, m.currentFrame);
                ASSERT_EQ(n.loopStart, m.loopStart);
                ASSERT_EQ(stepped.hitBoxCount, placed.hitBoxCount);
                for (int i = 0; i < placed.hitBoxCount; ++i) {
                    const SpriteHitBox &x = stepped.hitBoxes[i], &y = placed.hitBoxes[i];
                    ASSERT_EQ(std::tie(x.left, x.top, x.right, x.bottom),
                              std::tie(y.left, y.top, y.right, y.bottom))
                        << "box " << i;
                }
                compared += static_cast<size_t>(placed.hitBoxCount);
                // A draw between steps leaves the boxes where it drew them.
                if ((round + b) % 7 == 0) {
                    stepped.Draw(t + 3, 90, 60, 1.0f, 1.5f, 1.0f, 30.0f, 0);
                    placed.Draw(t + 3, 90, 60, 1.0f, 1.5f, 1.0f, 30.0f, 0);
                }
            }
        }
        // The loop start moved to a game frame of motion frame 5 (each lasts two).
        EXPECT_EQ(placed.motions[0]->loopStart / 2, 5);
        EXPECT_GT(compared, size_t{400});
    }
}

TEST_F(SpriteTest, PartBlendTypeChoosesTheKindUnlessTheCallerAdds) {
    WriteSprite("mul", {TwoParts([](SsadWriter& w) { w.Chunk("TBDT", {1}); })});
    CSprite s;
    ASSERT_TRUE(s.Load(true, false, false, false, "sp\\mul.ssf"));
    // Part B (drawn last) is normal; A alone shows the blend: hide B by drawing A's motion only.
    s.motions[0]->table->frames.parts[2].picture = 99;  // a picture number outside the slots draws nothing
    const struct {
        int caller, drawn;
    } cases[] = {{0, kBlendMultiply}, {1, kBlendAdd}, {2, kBlendSub}, {5, kBlendNormal}};
    for (const auto& c : cases) {
        ResetBlend();
        SetBlend(3, 17);
        s.Draw(0, 100, 100, 1.0f, 1.0f, 1.0f, 0.0f, c.caller);
        EXPECT_EQ(g_BlendMode, c.drawn) << c.caller;
    }
}

TEST_F(SpriteTest, DepthScalesProfileSpritesButNotPictures) {
    WritePicture("img.png", 40, 20, Coord);
    WriteSprite("two", {TwoParts()});
    g_Main->cameraX = g_Main->cameraY = g_Main->cameraZ = 0;
    const float z = 2 * g_Main->focalLength;  // projection scale 0.5
    CSprite pic, prof;
    ASSERT_TRUE(pic.Load(false, false, false, false, "img.png"));
    ASSERT_TRUE(prof.Load(true, false, false, false, "sp\\two.ssf"));
    // The screen point (212, 120).
    const float x = (212 - 512) * 2.0f, y = (120 - 288) * 2.0f;
    pic.Draw3D(x, y, 0, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    plat::Rect r = Bounds();
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(r.left, 192);
    ClearTarget();
    prof.Draw3D(x, y, 0, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    r = Bounds();
    // Parts of 8 x 8 at half size: B from 30 x 0.5 = 15 right of the point, 4 wide, rows 120..123;
    // A's offset (5 - 4) x 0.5 rounds to 1, its origin 4 x 0.5 = 2 is added and taken back
    // scaled: rows 121..124.
    EXPECT_EQ(r.right - 212, 15 + 4);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.bottom, 125);
    ClearTarget();
    pic.Draw3D(x, y, 0, -1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);  // behind the camera: nothing
    EXPECT_EQ(Bounds().right, 0);
}

TEST_F(SpriteTest, PasteImageMultipliesIntoThePicture) {
    WritePicture("own.png", 4, 4, [](int, int) { return 0xFFC86432u; });
    WritePicture("other.png", 2, 2, [](int, int) { return 0xFF80FF00u; });
    CSprite s;
    ASSERT_TRUE(s.Load(false, false, false, false, "own.png"));
    CSurface other;
    ASSERT_TRUE(other.Load(false, false, true, "other.png"));
    s.PasteImage(other, 1, 1);
    const plat::gfx::Surface* px = plat::gfx::LookupSurface(s.surfaces[0]->CurrentImage());
    ASSERT_TRUE(px);
    EXPECT_EQ(px->pixels[0], 0xFFC86432u);
    // 0xC8 * 0x80 / 255 = 100.4, 0x64 * 0xFF / 255 = 100, 0x32 * 0 = 0.
    EXPECT_EQ(px->pixels[1 * px->stride + 1], 0xFF646400u);
    EXPECT_EQ(px->pixels[2 * px->stride + 2], 0xFF646400u);
    EXPECT_EQ(px->pixels[3 * px->stride + 3], 0xFFC86432u);
}

// A skeleton stand-in with fixed bounds that records what the sprite asks of it.
class FakeSkeleton : public ISpriteSkeleton {
public:
    static inline std::vector<std::string> log;
    static inline bool loadResult = true;
    bool Load(const char* atlasPath, float) override {
        log.push_back(std::string("load ") + atlasPath);
        return loadResult;
    }
    void Place(int32_t x, int32_t y, float sx, float, float) override {
        log.push_back("place " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(sx));
    }
    void SetTime(float t) override { log.push_back("time " + std::to_string(int(t))); }
    void Advance(float s) override { log.push_back("advance " + std::to_string(int(s))); }
    void SetTimeScale(float s) override { log.push_back("scale " + std::to_string(s)); }
    void Draw(float, int kind) override { log.push_back("draw " + std::to_string(kind)); }
    void SetSkin(const char* n) override { log.push_back(std::string("skin ") + n); }
    void SetAnimation(const char* n, bool, int) override { log.push_back(std::string("anim ") + n); }
    void AddAnimation(const char* n, bool, int, float) override { log.push_back(std::string("add ") + n); }
    bool GetBounds(float& a, float& b, float& c, float& d) const override {
        a = 0, b = 0, c = 10, d = 10;
        return true;
    }
    CSurface* GetHitPage(int32_t&, int32_t&) override { return nullptr; }
};

TEST_F(SpriteTest, SkeletonSpritesGoThroughTheSeam) {
    CSprite none;
    EXPECT_FALSE(none.Load(false, false, false, false, "w\\wait.atlas"));
    EXPECT_NE(Boxes().find("Unable to read skeleton file: "), std::string::npos) << Boxes();
    EXPECT_NE(Boxes().find("wait.json"), std::string::npos) << Boxes();

    g_SpriteSkeletonFactory = []() -> ISpriteSkeleton* { return new FakeSkeleton(); };
    FakeSkeleton::log.clear();
    FakeSkeleton::loadResult = false;
    CSprite bad;
    EXPECT_FALSE(bad.Load(false, false, false, false, "w\\wait.atlas"));
    FakeSkeleton::loadResult = true;
    g_Main->smallPictures = 1;
    CSprite s;
    ASSERT_TRUE(s.Load(false, false, false, false, "chara\\M\\a.atlas"));
    g_Main->smallPictures = 0;
    EXPECT_NE(FakeSkeleton::log.back().find("chara\\S\\a.atlas"), std::string::npos)
        << FakeSkeleton::log.back();
    FakeSkeleton::log.clear();
    s.Step(12.7f, -3.9f, 5, 2.0f, 1.0f, 0.0f);
    s.Draw(5, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 1);
    s.SetAnimation("run", true, 0);
    EXPECT_EQ(FakeSkeleton::log,
              (std::vector<std::string>{"place 12,-3 2.000000", "advance 1", "draw 1", "anim run"}));
    EXPECT_EQ(s.GetWidth(), 1);
    EXPECT_FALSE(s.IsPastMotionEnd(100000));

    const struct {
        float x1, y1, x2, y2;
        bool hit;
    } segments[] = {
        {-5, 2, -1, 8, false},  // wholly left
        {-5, 5, 15, 5, true},   // horizontal through the middle
        {5, -5, 5, 15, true},   // vertical through the middle
        {8, -5, 15, 2, false},  // passes the corner outside
        {-2, 0, 12, 12, true},  // a diagonal through the box
        {2, 12, 8, 20, false},  // wholly below
    };
    for (const auto& c : segments)
        EXPECT_EQ(s.HitSegment(c.x1, c.y1, c.x2, c.y2), c.hit) << c.x1 << "," << c.y1;
    WritePicture("img.png", 4, 4, Coord);
    CSprite pic;
    ASSERT_TRUE(pic.Load(false, false, false, false, "img.png"));
    EXPECT_FALSE(pic.HitSegment(-5, 5, 15, 5));
}

TEST_F(SpriteTest, PreloadWalksProfilesAndTakesOnlyPngAndGimAsPictures) {
    WriteSprite("two", {TwoParts()});
    EXPECT_TRUE(PreloadSpriteFiles("sp\\two.ssf"));
    EXPECT_EQ(Boxes(), "");
    EXPECT_TRUE(PreloadSprite("sp\\parts.png"));
    // A jpg name is read as a profile: no list_max, so the walk stops at "Image SizeOver.".
    WriteData("sp\\photo.jpg", std::string("\xFF\xD8\xFF\xE0 not a profile", 18));
    EXPECT_FALSE(PreloadSprite("sp\\photo.jpg"));
    EXPECT_NE(Boxes().find("/data/sp/photo.jpg\" Image SizeOver."), std::string::npos) << Boxes();
    EXPECT_FALSE(PreloadSpriteFiles("sp\\none.ssf"));
    EXPECT_NE(Boxes().find("Profile ReadError."), std::string::npos);
}

}  // namespace
