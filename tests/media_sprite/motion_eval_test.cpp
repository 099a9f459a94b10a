// Motion evaluation: every interpolation kind, track defaults and ranges, flags before the first
// key, user data, parent inheritance (position, scale, angle, flips), baking against single-frame
// evaluation, and the draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/util/fastmath.h"
#include "media/anim/motion_data.h"
#include "media/anim/motion_eval.h"
#include "media/sprite/sprite_motion.h"
#include "tests/support/ssad_writer.h"

namespace {

using vgtest::SsadWriter;

std::unique_ptr<CMotionData> Parse(const SsadWriter& w) {
    int code = 0;
    auto d = ParseMotionData(reinterpret_cast<const uint8_t*>(w.bytes().data()), w.bytes().size(), code);
    EXPECT_EQ(code, kMotionAccepted);
    return d;
}

MotionValueKey Key(int frame, int value, uint8_t interp, std::initializer_list<int32_t> p = {}) {
    MotionValueKey k;
    k.frame = frame;
    k.value = value;
    k.interp = interp;
    int i = 0;
    for (int32_t v : p) k.params[i++] = v;
    return k;
}

TEST(MotionEval, InterpolationKinds) {
    struct Case {
        const char* name;
        MotionValueKey k0, k1;
        int frame;
        int32_t expected;
    };
    const Case cases[] = {
        {"hold", Key(0, 0, 0), Key(10, 10000, 0), 5, 0},
        {"linear half way", Key(0, 0, 1), Key(10, 10000, 0), 5, 5000},
        {"linear at the end", Key(0, 0, 1), Key(10, 10000, 0), 10, 10000},
        {"linear clamped past the end", Key(0, 0, 1), Key(10, 10000, 0), 14, 10000},
        {"linear after the last key pairs with key 0", Key(10, 10000, 1), Key(0, 0, 0), 15, 10000},
        {"linear negative truncates toward zero", Key(0, 0, 1), Key(3, -1000, 0), 1, -333},
        {"same frames give the first value", Key(4, 700, 1), Key(4, 900, 0), 4, 700},
        // Hermite with flat tangents (p2 = own value, p4 = next value): smoothstep, 0.15625 of
        // the way at a quarter, truncated.
        {"hermite flat tangents", Key(0, 0, 2, {0, 0, 0, 10000}), Key(8, 10000, 0), 2, 1562},
        // Tangent 10 at both ends: the curve is the straight line.
        {"hermite straight", Key(0, 0, 2, {0, 10000, 0, 20000}), Key(8, 10000, 0), 2, 2500},
        {"unknown kind gives 0", Key(0, 500, 5), Key(8, 10000, 0), 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(InterpolateKey(c.frame, c.k0, c.k1), c.expected) << c.name;
}

TEST(MotionEval, BezierWithHandlesOnTheLineIsNearlyLinear) {
    // Handles a third of the way along the line from (0, 0) to (10, 10): within the 1/512 search.
    const MotionValueKey k0 = Key(0, 0, 3, {3333, 3333, -3333, -3333});
    const MotionValueKey k1 = Key(10, 10000, 0);
    for (int f = 0; f <= 10; ++f) EXPECT_NEAR(InterpolateKey(f, k0, k1), f * 1000, 25) << f;
    // An ease-in curve lags behind the line in the first half.
    const MotionValueKey easeIn = Key(0, 0, 3, {5000, 0, 0, 0});
    EXPECT_LT(InterpolateKey(3, easeIn, k1), 3000 - 200);
}

TEST(MotionEval, BezierSearchStartsOnTheSideOfTheMidpoint) {
    const double x[4] = {0, 10.0 / 3, 20.0 / 3, 10};
    const double y[4] = {0, 1, 2, 3};
    // The curve is linear in g here, so the search should land within one final step of f / 10.
    for (double f : {0.5, 2.0, 5.0, 7.5, 9.9})
        EXPECT_NEAR(FindBezierParam(f, x, y), 3 * f / 10, 3.0 / 512) << f;
}

TEST(MotionEval, TrackDefaultsRangesAndFlagsBeforeTheFirstKey) {
    SsadWriter w(SsadWriter::Header{204800, 8, 0, 2, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1);
    w.Values("TRAN", {{0, 2500}});               // above the range 0..1
    w.Values("SCAY", {{0, -150000}});            // below -99.99
    w.Values("PRIO", {{0, 3, 1}, {8, 300000}});  // priority range -128..127
    w.Flags("HIDE", {{5, 0}});                   // hidden before frame 5
    w.Flags("FLPH", {{2, 1}, {6, 0}});           // not flipped before frame 2
    w.Values("POSY", {{3, 4000}});               // default 0 before frame 3
    auto data = Parse(w);
    auto baked = BakeMotionFrame(*data, true);
    ASSERT_TRUE(baked);
    const MotionPart& p = baked->parts[1];
    ASSERT_EQ(p.hide.keys.size(), 9u);
    for (int f = 0; f <= 8; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(p.hide.keys[f].flag, f < 5 ? 1 : 0);
        EXPECT_EQ(p.flipH.keys[f].flag, f >= 2 && f < 6 ? 1 : 0);
        EXPECT_EQ(p.values[kTrackAlpha].keys[f].value, 1000);
        EXPECT_EQ(p.values[kTrackScaleY].keys[f].value, -99990);
        EXPECT_EQ(p.values[kTrackScaleX].keys[f].value, 1000);  // no keys: default 1
        EXPECT_EQ(p.values[kTrackPosY].keys[f].value, f < 3 ? 0 : 4000);
    }
    EXPECT_EQ(p.values[kTrackPrio].keys[8].value, 127000);
    EXPECT_EQ(p.values[kTrackPrio].keys[4].value, 127000);  // half way is 150001, clamped
    // A root carries only its position, opacity, hiding and user data.
    const MotionPart& root = baked->parts[0];
    EXPECT_EQ(root.values[kTrackPosX].keys.size(), 9u);
    EXPECT_TRUE(root.values[kTrackAngle].keys.empty());
    EXPECT_TRUE(root.flipH.keys.empty());
    // Without priority evaluation the entries stay 0.
    auto unprioritised = BakeMotionFrame(*data, false);
    EXPECT_EQ(unprioritised->parts[1].values[kTrackPrio].keys[8].value, 0);
}

TEST(MotionEval, VertexOffsetsRoundHalfAwayFromZero) {
    MotionVertexKey k0, k1;
    k0.frame = 0;
    k0.interp = 1;
    k1.frame = 2;
    const int32_t to[8] = {3, -3, 1, -1, 10, -10, 0, 5};
    for (int i = 0; i < 8; ++i) k1.offsets[i] = to[i];
    int32_t out[8];
    InterpolateVertexKey(1, k0, k1, out);
    const int32_t expected[8] = {2, -2, 1, -1, 5, -5, 0, 3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    k0.interp = 0;  // hold
    InterpolateVertexKey(1, k0, k1, out);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 0) << i;
}

TEST(MotionEval, UserDataSitsOnlyOnItsFrameAndEntryZeroCarriesTheFirstKey) {
    SsadWriter w(SsadWriter::Header{204800, 8, 0, 2, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.User({{3, 1}, {6, 2}});
    w.Part(0).Ids(0, -1);
    auto data = Parse(w);
    auto baked = BakeMotionFrame(*data, true);
    const std::vector<MotionUserKey>& u = baked->parts[0].user.keys;
    ASSERT_EQ(u.size(), 9u);
    EXPECT_EQ(u[0].frame, 3);  // the first key, so that entry 0 is not "none"
    EXPECT_EQ(u[1].frame, -1);
    EXPECT_EQ(u[3].frame, 3);
    EXPECT_EQ(u[3].number, 1);
    EXPECT_EQ(u[4].frame, -1);
    EXPECT_EQ(u[6].number, 2);
    auto single = EvaluateMotionFrame(*data, 4);
    EXPECT_EQ(single->parts[0].user.keys[0].frame, 3);  // entry 0 again
    single = EvaluateMotionFrame(*data, 6);
    EXPECT_EQ(single->parts[0].user.keys[0].frame, 6);
}

// Root at record 0 (identifier -1), parent at record 1 (identifier 0), child at record 2.
SsadWriter ParentAndChild(uint16_t rate, const std::function<void(SsadWriter&)>& parentTracks,
                          const std::function<void(SsadWriter&)>& childTracks) {
    SsadWriter w(SsadWriter::Header{204800, 10, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1).Flags("HIDE", {{0, 0}});
    parentTracks(w);
    w.Part(0).Ids(1, 0).Flags("HIDE", {{0, 0}}, 1, 0);
    w.Values("POSX", {{0, 5000}}, 1, rate);
    w.Values("POSY", {{0, 0}}, 1, rate);
    w.Values("SCAX", {{0, 1000}}, 1, 10000);
    w.Values("SCAY", {{0, 1000}}, 1, 10000);
    w.Values("ANGL", {{0, 0}}, 1, 10000);
    w.Values("TRAN", {{0, 1000}}, 1, 10000);
    childTracks(w);
    return w;
}

TEST(MotionEval, ChildFollowsItsParentByTheRate) {
    for (auto [rate, moved] : {std::pair{10000, 30000}, std::pair{5000, 15000}, std::pair{0, 0}}) {
        auto data = Parse(ParentAndChild(
            static_cast<uint16_t>(rate),
            [](SsadWriter& w) {
                w.Values("POSX", {{0, 0, 1}, {10, 30000}});
            },
            [](SsadWriter&) {}));
        auto baked = BakeMotionFrame(*data, true);
        const std::vector<MotionValueKey>& x = baked->parts[2].values[kTrackPosX].keys;
        EXPECT_EQ(x[0].value, 5000) << rate;
        EXPECT_NEAR(x[10].value, 5000 + moved, 1) << rate;
        EXPECT_NEAR(x[5].value, 5000 + moved / 2, 1) << rate;
    }
}

TEST(MotionEval, ParentScaleAngleOpacityAndHidingReachTheChild) {
    auto data = Parse(ParentAndChild(
        10000,
        [](SsadWriter& w) {
            w.Values("SCAX", {{0, 1000, 1}, {10, 2000}});
            w.Values("TRAN", {{0, 1000, 1}, {10, 500}});
            w.Values("ANGL", {{0, 0, 1}, {10, 1571}});  // a quarter turn, in radians x 1000
            w.Flags("HIDE", {{0, 0}, {7, 1}});
        },
        [](SsadWriter&) {}));
    auto baked = BakeMotionFrame(*data, true);
    const MotionPart& child = baked->parts[2];
    // Frame 10: the offset (5, 0) is stretched by 2 to (10, 0), then turned by -pi/2 to (0, -10).
    EXPECT_EQ(child.values[kTrackScaleX].keys[10].value, 2000);
    EXPECT_EQ(child.values[kTrackAlpha].keys[10].value, 500);
    EXPECT_EQ(child.values[kTrackAngle].keys[10].value, 1571);
    EXPECT_EQ(child.values[kTrackPosX].keys[10].value, 0);
    EXPECT_EQ(child.values[kTrackPosY].keys[10].value, -10000);
    // Frame 5: scale 1.5 (offset 7.5 rounds to 8), angle 0.785 (785.5 truncated).
    const float s = FastSin(-0.785f), c = FastCos(-0.785f);
    EXPECT_EQ(child.values[kTrackPosX].keys[5].value, 1000 * std::lround(c * 8));
    EXPECT_EQ(child.values[kTrackPosY].keys[5].value, 1000 * std::lround(s * 8));
    for (int f = 0; f <= 10; ++f) EXPECT_EQ(child.hide.keys[f].flag, f >= 7 ? 1 : 0) << f;
}

TEST(MotionEval, InheritedFlipMirrorsThePositionAndTheAngle) {
    auto data = Parse(ParentAndChild(
        10000,
        [](SsadWriter& w) {
            w.Flags("FLPH", {{0, 0}, {4, 1}});
        },
        [](SsadWriter& w) {
            w.Flags("FLPH", {{0, 0}}, 1, 0);
            w.Values("ANGL", {{0, 300}}, 1, 10000);
        }));
    auto baked = BakeMotionFrame(*data, true);
    const MotionPart& child = baked->parts[2];
    EXPECT_EQ(child.flipH.keys[2].flag, 0);
    EXPECT_EQ(child.values[kTrackPosX].keys[2].value, 5000);
    EXPECT_EQ(child.values[kTrackAngle].keys[2].value, 300);
    EXPECT_EQ(child.flipH.keys[6].flag, 1);
    EXPECT_EQ(child.values[kTrackPosX].keys[6].value, -5000);
    EXPECT_EQ(child.values[kTrackAngle].keys[6].value, -300);
}

void ExpectSameEntries(const CMotionData& baked, const CMotionData& single, int f) {
    for (size_t p = 0; p < baked.parts.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "part " << p << " frame " << f);
        const MotionPart& b = baked.parts[p];
        const MotionPart& s = single.parts[p];
        for (int t = kTrackPosX; t < kValueTrackCount; ++t) {
            ASSERT_EQ(b.values[t].keys.empty(), s.values[t].keys.empty()) << t;
            if (!b.values[t].keys.empty()) {
                EXPECT_EQ(b.values[t].keys[f].value, s.values[t].keys[0].value) << t;
            }
        }
        if (!b.hide.keys.empty()) {
            EXPECT_EQ(b.hide.keys[f].flag, s.hide.keys[0].flag);
        }
        if (!b.flipV.keys.empty()) {
            EXPECT_EQ(b.flipV.keys[f].flag, s.flipV.keys[0].flag);
        }
        if (!b.vertex.keys.empty()) {
            for (int i = 0; i < 8; ++i) EXPECT_EQ(b.vertex.keys[f].offsets[i], s.vertex.keys[0].offsets[i]);
        }
    }
}

TEST(MotionEval, BakedAndSingleFrameEvaluationAgree) {
    SsadWriter w(SsadWriter::Header{204800, 12, 0, 3, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 100, 1}, {12, 900}});
    w.Part(0).Ids(0, -1).Flags("HIDE", {{0, 0}, {9, 1}});
    w.Values("POSX", {{0, 0, 2, {0, 4000, 0, -2000}}, {6, 7000, 3, {1000, 0, -1000, 500}}, {12, -3000}});
    w.Values("SCAY", {{2, 500, 1}, {11, 1500}});
    w.Flags("FLPV", {{3, 1}});
    SsadWriter::VertexKey v0, v1;
    v0.interp = 1;
    v1.frame = 8;
    for (int i = 0; i < 8; ++i) v1.offsets[i] = 3 * i - 7;
    w.Vertices({v0, v1});
    w.Part(0).Ids(1, -1).Values("ANGL", {{1, 100, 1}, {5, -900}});
    auto flat = Parse(w);
    ASSERT_FALSE(HasPartHierarchy(*flat));
    auto baked = BakeMotionFrame(*flat, false);
    for (int f = 0; f <= 12; ++f) ExpectSameEntries(*baked, *EvaluateMotionFrame(*flat, f), f);

    // With a hierarchy whose parents come first the two agree as well.
    auto tree = Parse(ParentAndChild(
        7000,
        [](SsadWriter& w) {
            w.Values("POSX", {{0, 0, 1}, {10, 20000}}).Values("SCAY", {{0, 1000, 1}, {10, 3000}});
        },
        [](SsadWriter&) {}));
    ASSERT_TRUE(HasPartHierarchy(*tree));
    baked = BakeMotionFrame(*tree, false);
    for (int f = 0; f <= 10; ++f) ExpectSameEntries(*baked, *EvaluateMotionFrame(*tree, f), f);
}

// The poser against evaluating the whole frame and reading its poses, at every frame: keys before
// the first key, every interpolation kind, values past their ranges, flags and corners keyed from a
// later frame, user keys, tracks a root does not carry, an odd divisor, hit boxes.
TEST(MotionEval, PoserGivesTheWholeFrameEvaluationsPoses) {
    const auto flat = [](uint32_t divisor) {
        SsadWriter w(SsadWriter::Header{204800, 12, 0, 4, 30, divisor});
        w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}, {11, 1}});
        w.Values("POSX", {{0, 100, 1}, {12, 900}}).Values("TRAN", {{2, 1500, 1}, {10, 200}});
        w.Values("ANGL", {{0, 700}}).Values("SCAX", {{0, 3000}}).Values("IMGX", {{0, 4000}});
        w.User({{3, 1}, {7, 2}});
        w.Part(0).Ids(0, -1).Flags("HIDE", {{0, 0}, {9, 1}});
        w.Values("POSX", {{0, 0, 2, {0, 4000, 0, -2000}}, {6, 7000, 3, {1000, 0, -1000, 500}}, {12, -3000}});
        w.Values("POSY", {{4, -2500, 3, {2000, 9000, -500, -4000}}, {11, 1700}});
        w.Values("SCAY", {{2, 500, 1}, {11, 150000}});  // past 99.99 from frame 10
        w.Values("TRAN", {{0, 1200, 1}, {12, -400}});   // past both ends of 0..1
        w.Values("IMGW", {{0, 2000, 1}, {12, 9000}}).Values("ORFY", {{5, -3000}});
        w.Values("PRIO", {{0, 2, 1}, {12, 9}});
        w.Flags("FLPV", {{3, 1}, {8, 0}});
        SsadWriter::VertexKey v0, v1;
        v0.frame = 2;
        v0.interp = 1;
        v1.frame = 8;
        for (int i = 0; i < 8; ++i) v1.offsets[i] = 3 * i - 7;
        w.Vertices({v0, v1});
        w.Part(0).Ids(1, -1).Values("ANGL", {{1, 100, 1}, {5, -900}}).Flags("FLPH", {{4, 1}});
        w.User({{5, 3}});
        w.Part(3).Ids(2, -1).Flags("HIDE", {{0, 0}}).Values("SCAX", {{0, 2000, 1}, {12, 0}});
        return w;
    };
    for (uint32_t divisor : {1000u, 7u}) {
        SCOPED_TRACE(divisor);
        auto data = Parse(flat(divisor));
        ASSERT_FALSE(HasPartHierarchy(*data));
        MotionPoser poser;
        ASSERT_TRUE(poser.Build(*data));
        CMotionData frame, zero;
        std::vector<PartPose> whole(data->parts.size()), posed(data->parts.size());
        for (int f = 0; f <= data->frameCount; ++f) {
            ASSERT_TRUE(EvaluateMotionFrameInto(*data, f, frame, zero, f > 0));
            ReadPartPoses(frame, 0, whole.data());
            poser.Pose(f, posed.data());
            for (size_t p = 0; p < whole.size(); ++p)
                EXPECT_EQ(posed[p], whole[p]) << "frame " << f << " part " << p;
        }
    }

    // Parts that inherit are left to the whole evaluation.
    MotionPoser poser;
    EXPECT_FALSE(poser.Build(*Parse(ParentAndChild(
        7000, [](SsadWriter&) {}, [](SsadWriter&) {}))));
    EXPECT_FALSE(poser.Ready());
}

TEST(MotionEval, SelfParentsAndLoopingChainsEnd) {
    SsadWriter w(SsadWriter::Header{204800, 3, 0, 4, 30, 1000});
    w.Part(1).Ids(-1, -1);
    w.Part(0).Ids(0, 0, 0, 0).Flags("HIDE", {{0, 0}}, 1, 0);  // its own parent
    w.Part(0).Ids(1, 2, 0, 0).Flags("HIDE", {{0, 0}}, 1, 0);  // 1 -> record 3 -> record 2
    w.Part(0).Ids(2, 1, 0, 0).Flags("HIDE", {{0, 0}}, 1, 0);
    auto data = Parse(w);
    auto baked = BakeMotionFrame(*data, true);
    ASSERT_TRUE(baked);
    EXPECT_FALSE(GetInheritedHide(*baked, 2, 1));
    EXPECT_TRUE(EvaluateMotionFrame(*data, 2));
}

TEST(MotionEval, DrawOrderIsTheExchangeSort) {
    // Priorities 2, 1, 1, 0 for identifiers 10..13 and a hit box: the exchange sort puts the second
    // of the equal pair first (a stable sort would not), and hit boxes last.
    SsadWriter w(SsadWriter::Header{204800, 1, 0, 6, 30, 1000});
    w.Part(1).Ids(-1, -1);
    const int prio[4] = {2, 1, 1, 0};
    for (int i = 0; i < 4; ++i) w.Part(0).Ids(10 + i, -1).Values("PRIO", {{0, prio[i] * 1000}});
    w.Part(3).Ids(20, -1);
    auto data = Parse(w);
    MotionDrawOrder order;
    SortPartsForFrame(order, *data, 0);
    EXPECT_EQ(order.ids, (std::vector<int32_t>{0, 13, 12, 11, 10, 20}));
    EXPECT_EQ(order.priorities, (std::vector<int32_t>{0, 0, 1000, 1000, 2000, 128000}));
    // The baked form reads the same order from its entries.
    auto baked = BakeMotionFrame(*data, true);
    MotionDrawOrder fromBaked;
    SortPartsForFrame(fromBaked, *baked, 0);
    EXPECT_EQ(fromBaked.ids, order.ids);
}

}  // namespace
