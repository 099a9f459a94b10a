// Animation state: mixing, queueing with delays, looping, set time; curves.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform_skel/skel_test_util.h"

namespace {

using namespace plat::skel;

// Folds an angle difference into [-180, 180], so rotations a whole turn apart compare as equal.
// For example, 350 becomes -10, and -190 becomes 170.
float Wrap(float d) {
    d = std::fmod(d, 360.0f);
    return d > 180 ? d - 360 : d < -180 ? d + 360 : d;
}

// Each fixture loads its own skeleton and state. mixes is declared before state so it exists when
// state is built. The tests set mix durations after construction and expect them to be used.
struct StateFixture {
    skeltest::Loaded l = skeltest::LoadFixture();
    MixTable mixes;
    AnimationState state{mixes};
    const Animation* A(const char* name) { return l.data->FindAnimation(name); }
    // Resets to the setup pose first so earlier applies don't pile up, then reads the rotation of
    // bones[2], the bone every case measures.
    float Arm() {
        l.skeleton->SetBonesToSetupPose();
        state.Apply(*l.skeleton);
        return l.skeleton->bones[2].rotation;
    }
};

// Each case sets from, then to, on track 0, then advances by after seconds. The arm is expected at
// from's pose blended toward to's by after/mix. For example, at 0.3 of 0.4 it is -30 + (60 - -30)
// * 0.75 = 37.5.
TEST(SkelState, MixBlendsFromTheOldAnimation) {
    const struct {
        const char* from;
        const char* to;
        float mix, after, arm;
    } cases[] = {
        {"lower", "raise", 0.4f, 0.0f, -30},
        {"lower", "raise", 0.4f, 0.2f, 15},  // half way through the 0.4 s mix
        {"lower", "raise", 0.4f, 0.3f, 37.5f},
        {"lower", "raise", 0.4f, 0.4f, 60},     // mix over
        {"lower", "raise", 0.0f, 0.0f, 60},     // no mix
        {"spin", "spinback", 0.4f, 0.2f, 180},  // the shorter way round through 180
        {"idle", "raise", 0.4f, 0.2f, 39},      // the old one keeps playing: 18 -> 60 by half
    };
    for (const auto& c : cases) {
        StateFixture f;
        ASSERT_TRUE(f.l.skeleton);
        f.mixes.Set(f.A(c.from), f.A(c.to), c.mix);
        f.state.SetAnimation(0, f.A(c.from), true);
        f.state.SetAnimation(0, f.A(c.to), true);
        f.state.Update(c.after);
        // Wrap makes the spin case pass whether the arm lands on 180 or -180.
        EXPECT_NEAR(Wrap(f.Arm() - c.arm), 0, 1e-3) << c.from << " -> " << c.to << " after " << c.after;
        // The old entry is held only while the mix is unfinished. At after == mix it is already
        // dropped.
        EXPECT_EQ(f.state.MixingFrom(0) != nullptr, c.after < c.mix) << c.from << " -> " << c.to;
    }
}

// From the checks, idle reaches 45 at 0.5 s, and setting it again resets its time to 0, which
// gives a rotation of 0.
TEST(SkelState, SettingTheSameAnimationRestartsIt) {
    StateFixture f;
    ASSERT_TRUE(f.l.skeleton);
    f.state.SetAnimation(0, f.A("idle"), false);
    f.state.Update(0.5f);
    EXPECT_NEAR(f.Arm(), 45, 1e-3);
    f.state.SetAnimation(0, f.A("idle"), false);
    EXPECT_NEAR(f.Arm(), 0, 1e-3);
    EXPECT_FLOAT_EQ(f.state.Current(0)->time, 0);
}

// idle acts as a 1 s ramp from 0 to 90. Looping wraps 1.25 to 0.25 (22.5) and 2.5 to 0.5 (45).
// Played once, 1.25 holds the last key (90).
TEST(SkelState, LoopingWrapsAndOnceHoldsTheLastKey) {
    const struct {
        bool loop;
        float time, arm;
    } cases[] = {{true, 1.25f, 22.5f}, {false, 1.25f, 90}, {true, 2.5f, 45}, {false, 0.5f, 45}};
    for (const auto& c : cases) {
        StateFixture f;
        ASSERT_TRUE(f.l.skeleton);
        f.state.SetAnimation(0, f.A("idle"), c.loop);
        f.state.Update(c.time);
        EXPECT_NEAR(f.Arm(), c.arm, 1e-3) << c.loop << " " << c.time;
    }
}

// With idle lasting 1 s, a delay of 0 or less means the entry starts at idle's end, minus the mix,
// plus the delay: 1 - 0.4 = 0.6 and 1 - 0.25 = 0.75. A positive delay counts from idle's start
// instead.
TEST(SkelState, QueuedEntriesStartAtTheirDelay) {
    const struct {
        const char* name;
        float mix, delay, startsAt;
    } cases[] = {
        {"zero delay: when the first ends", 0, 0, 1.0f},
        {"zero delay less the mix", 0.4f, 0, 0.6f},
        {"negative delay moves it earlier", 0, -0.25f, 0.75f},
        {"positive delay counts from the start", 0, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        StateFixture f;
        ASSERT_TRUE(f.l.skeleton);
        f.mixes.Set(f.A("idle"), f.A("raise"), c.mix);
        f.state.SetAnimation(0, f.A("idle"), false);
        f.state.AddAnimation(0, f.A("raise"), false, c.delay);
        // The first update stops 0.05 s short of the start and the next crosses it by 0.05 s, so
        // the new entry's own time should be 0.05.
        f.state.Update(c.startsAt - 0.05f);
        EXPECT_EQ(f.state.Current(0)->animation, f.A("idle")) << c.name;
        f.state.Update(0.1f);
        ASSERT_EQ(f.state.Current(0)->animation, f.A("raise")) << c.name;
        EXPECT_NEAR(f.state.Current(0)->time, 0.05f, 1e-5) << c.name;
        EXPECT_EQ(f.state.MixingFrom(0) != nullptr, c.mix > 0) << c.name;
    }
}

TEST(SkelState, QueueOnAnEmptyTrackWaitsOutItsDelayAndSetClearsTheQueue) {
    StateFixture f;
    ASSERT_TRUE(f.l.skeleton);
    f.state.AddAnimation(0, f.A("raise"), false, 0.5f);
    f.state.Update(0.25f);
    EXPECT_NEAR(f.Arm(), 0, 1e-3);  // still waiting
    f.state.Update(0.5f);
    EXPECT_NEAR(f.Arm(), 60, 1e-3);

    // The second SetAnimation clears the queued "lower", so even after 5 s the track still shows
    // idle.
    f.state.SetAnimation(0, f.A("idle"), false);
    f.state.AddAnimation(0, f.A("lower"), false, 0);
    f.state.SetAnimation(0, f.A("idle"), false);
    f.state.Update(5);
    EXPECT_EQ(f.state.Current(0)->animation, f.A("idle"));
    EXPECT_EQ(f.state.SetAnimation(64, f.A("idle"), false), nullptr);  // outside the tracks
    EXPECT_EQ(f.state.SetAnimation(-1, f.A("idle"), false), nullptr);
}

TEST(SkelState, SetTimeSetsTheClockAndStartsDueEntries) {
    StateFixture f;
    ASSERT_TRUE(f.l.skeleton);
    f.state.SetAnimation(0, f.A("idle"), false);
    f.state.SetTime(0.5f);
    EXPECT_NEAR(f.Arm(), 45, 1e-3);
    f.state.SetTime(0.25f);  // back in time too
    EXPECT_NEAR(f.Arm(), 22.5f, 1e-3);
    f.mixes.Set(f.A("idle"), f.A("lower"), 0.4f);
    f.state.SetAnimation(0, f.A("lower"), false);
    // The mix weight is 0.1 / 0.4 = 0.25, and idle stays frozen at 0.25 s (22.5), giving 22.5 +
    // (-30 - 22.5) * 0.25 = 9.375.
    f.state.SetTime(0.1f);  // mix a quarter through; the old entry keeps its own time (0.25 s)
    EXPECT_NEAR(f.Arm(), 22.5f + (-30 - 22.5f) * 0.25f, 1e-3);
    f.state.AddAnimation(0, f.A("raise"), false, 0.3f);
    // raise is due 0.3 s into lower, so setting 0.35 starts it.
    f.state.SetTime(0.35f);
    EXPECT_EQ(f.state.Current(0)->animation, f.A("raise"));
}

TEST(SkelState, TracksApplyInAscendingOrder) {
    StateFixture f;
    ASSERT_TRUE(f.l.skeleton);
    f.state.SetAnimation(1, f.A("raise"), true);
    f.state.SetAnimation(0, f.A("lower"), true);
    // Track 1 is applied after track 0, so its rotation overwrites track 0's.
    EXPECT_NEAR(f.Arm(), 60, 1e-3);  // track 1 over track 0
}

// Exact cubic Bezier value at time fraction p, by bisection on the parameter.
float ExactBezier(float cx1, float cy1, float cx2, float cy2, float p) {
    // The Bezier coordinate at parameter t, with end points 0 and 1.
    auto at = [](double t, double c1, double c2) {
        return 3 * (1 - t) * (1 - t) * t * c1 + 3 * (1 - t) * t * t * c2 + t * t * t;
    };
    double lo = 0, hi = 1;
    // 60 halvings shrink the interval far below float precision. Bisection works because x rises
    // with t for the control points tested.
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        (at(mid, cx1, cx2) < p ? lo : hi) = mid;
    }
    return float(at(lo, cy1, cy2));
}

TEST(SkelCurve, LinearSteppedAndBezier) {
    Curve linear, stepped;
    // A stepped curve gives 0 at every p, including 1.
    stepped.kind = Curve::Stepped;
    // Control points on the diagonal make the curve the identity.
    Curve straight = Curve::MakeBezier(0.25f, 0.25f, 0.75f, 0.75f);
    Curve easeIn = Curve::MakeBezier(0.42f, 0, 1, 1), easeOut = Curve::MakeBezier(0, 0, 0.58f, 1);
    for (float p : {0.0f, 0.1f, 0.33f, 0.5f, 0.77f, 1.0f}) {
        EXPECT_FLOAT_EQ(linear.Percent(p), p);
        EXPECT_FLOAT_EQ(stepped.Percent(p), 0);
        EXPECT_NEAR(straight.Percent(p), p, 1e-6);
        EXPECT_NEAR(easeIn.Percent(p), ExactBezier(0.42f, 0, 1, 1, p), 0.02) << p;
        EXPECT_NEAR(easeOut.Percent(p), ExactBezier(0, 0, 0.58f, 1, p), 0.02) << p;
    }
    EXPECT_LT(easeIn.Percent(0.5f), 0.4f);
    EXPECT_GT(easeOut.Percent(0.5f), 0.6f);
}

}  // namespace
