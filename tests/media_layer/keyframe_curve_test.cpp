// Keyframe curves: every interpolation kind on known keys, the period wrap, equal-value spans,
// the Newton polynomial, the table's limits, and times outside the keys (which must not hang).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/app/curve_table.h"
#include "core/app/engine_seams.h"
#include "media/layer/keyframe_curve.h"

namespace {

class CurveTest : public ::testing::Test {
protected:
    void SetUp() override { AllocateCurveTable(); }
    void TearDown() override { FreeAllCurves(); }

    // A prepared row with the keys; period = last key time, start = first.
    int Make(const std::vector<std::pair<float, float>>& keys) {
        int row = AllocCurve(static_cast<int>(keys.size()));
        CurveRow* r = CurveAt(row);
        if (!r) return -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            r->keys[i].time = keys[i].first;
            r->keys[i].value = keys[i].second;
        }
        r->startTime = keys.front().first;
        r->period = keys.back().first;
        PrepareCurve(row);
        return row;
    }
};

TEST_F(CurveTest, KindsBetweenTwoKeys) {
    int row = Make({{0, 10}, {60, 70}});
    ASSERT_GE(row, 0);
    struct Case {
        int kind;
        float t;
        float want;
    } cases[] = {
        {kCurveStep, 30, 10},
        {kCurveLinear, 30, 40},
        {kCurveLinear, 15, 25},
        {kCurveNewton, 30, 40},
        {kCurveEaseOutOvershoot, 45, 77.5f},   // 10 + 60 * 0.75 * 1.5: the overshoot
        {kCurveEaseOutOvershoot, 30, 70},      // already at the target half way
        {kCurveEaseInAnticipation, 15, 2.5f},  // 10 - 7.5: the dip
        {kCurveEaseInAnticipation, 30, 10},
        {kCurveQuadraticEaseOut, 30, 55},
        {kCurveQuadraticEaseIn, 30, 25},
        {kCurveHermite, 30, 40},  // no neighbours: both tangents are the span's rise
        {kCurveHermite, 0, 10},
        {8, 30, 0},
        {-1, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EvaluateCurve(row, c.kind, c.t), c.want) << "kind " << c.kind << " t " << c.t;
}

TEST_F(CurveTest, PeriodWrapsTheTime) {
    int row = Make({{0, 10}, {60, 70}});
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveLinear, 90), 40);
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveLinear, 60), 10);  // a whole period is the start again
    CurveAt(row)->period = 0;                                   // no period: time 0
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveLinear, 30), 10);
}

TEST_F(CurveTest, EqualValueSpanIsFlatForEveryKindButNewton) {
    int row = Make({{0, 5}, {10, 5}, {20, 9}});
    for (int kind = 0; kind <= 7; ++kind) {
        if (kind == kCurveNewton) continue;
        for (float t : {0.0f, 2.5f, 5.0f, 9.5f})
            EXPECT_FLOAT_EQ(EvaluateCurve(row, kind, t), 5) << kind << " " << t;
    }
    // The polynomial through the three keys, 5 + 0.02 t (t - 10), dips between the first two.
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveNewton, 5), 4.5f);
    // The next span rises normally.
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveLinear, 15), 7);
}

TEST_F(CurveTest, NewtonReproducesTheQuadraticThroughAllKeys) {
    // y = t^2 - 4 t + 7 through t = 0, 2, 6, 8; each time lies in another span.
    auto f = [](float t) { return t * t - 4 * t + 7; };
    int row = Make({{0, f(0)}, {2, f(2)}, {6, f(6)}, {8, f(8)}});
    const CurveRow* r = CurveAt(row);
    EXPECT_FLOAT_EQ(r->coefficients[0], 7);   // f[x0]
    EXPECT_FLOAT_EQ(r->coefficients[1], -2);  // f[x0, x1]
    EXPECT_FLOAT_EQ(r->coefficients[2], 1);   // f[x0, x1, x2]
    EXPECT_FLOAT_EQ(r->coefficients[3], 0);   // a quadratic has no cubic term
    for (float t : {1.0f, 3.0f, 4.5f, 7.0f})
        EXPECT_NEAR(EvaluateCurve(row, kCurveNewton, t), f(t), 1e-4) << t;
}

TEST_F(CurveTest, HermiteUsesTheNeighboursForTangents) {
    int row = Make({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    // Middle span: m0 = 10/20 * (0 - 0) = 0, m1 = 10/20 * (10 - 10) = 0 -> smoothstep from 10 to 0.
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveHermite, 15), 5);
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveHermite, 12.5f), 10 - 10 * (3 * 0.0625f - 2 * 0.015625f));
    // First span: m0 = d = 10, m1 = 10/20 * (0 - 0) = 0; at s = 0.5: 0.125*10 + 0.5*10.
    EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveHermite, 5), 6.25f);
}

TEST_F(CurveTest, KeysOnTheirTimesAndBetween) {
    int row = Make({{0, 1}, {10, 2}, {20, 3}, {30, 4}, {40, 5}});
    struct Case {
        float t;
        float step;
    } cases[] = {{0, 1}, {9.99f, 1}, {10, 2}, {20, 3},
                 {30, 3},  // the bisection meets 30 as the end of the interval from key 2
                 {35, 4}, {39.9f, 4}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(EvaluateCurve(row, kCurveStep, c.t), c.step) << c.t;
}

// The time reaches the search outside the keys: before a first key that is above 0, negative
// times (fmod keeps the sign), one key, NaN and infinity. Each call must return.
TEST_F(CurveTest, TimesOutsideTheKeysAreHeldAtTheEnds) {
    int late = Make({{10, 3}, {20, 7}});
    CurveAt(late)->period = 40;
    int one = Make({{5, 9}});
    int full = Make({{0, 10}, {60, 70}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int row;
        int kind;
        float t;
        float want;
    } cases[] = {
        {late, kCurveLinear, 5, 3},    // before the first key: its value
        {late, kCurveLinear, 30, 7},   // after the last: its value
        {late, kCurveLinear, -25, 3},  // fmod(-25, 40) = -25
        {late, kCurveHermite, 2, 3},   {late, kCurveNewton, 0, 3},    {full, kCurveLinear, -30, 10},
        {full, kCurveLinear, nan, 10}, {full, kCurveLinear, inf, 10}, {one, kCurveLinear, 0, 9},
        {one, kCurveNewton, 100, 9},   {one, kCurveHermite, -1, 9},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EvaluateCurve(c.row, c.kind, c.t), c.want) << "row " << c.row << " t " << c.t;
}

TEST(CurveSearch, TerminatesForEveryInput) {
    CurveKey ordered[4] = {{0, 0, nullptr, nullptr},
                           {1, 0, nullptr, nullptr},
                           {2, 0, nullptr, nullptr},
                           {3, 0, nullptr, nullptr}};
    CurveKey shuffled[4] = {{3, 0, nullptr, nullptr},
                            {0, 0, nullptr, nullptr},
                            {2, 0, nullptr, nullptr},
                            {1, 0, nullptr, nullptr}};
    EXPECT_EQ(FindCurveKey(ordered, 0, 1), nullptr);
    EXPECT_EQ(FindCurveKey(nullptr, 4, 1), nullptr);
    EXPECT_EQ(FindCurveKey(ordered, 4, -5), &ordered[0]);
    EXPECT_EQ(FindCurveKey(ordered, 4, 1.5f), &ordered[1]);
    EXPECT_EQ(FindCurveKey(ordered, 4, 3), &ordered[2]);  // the last key's time ends the last interval
    EXPECT_EQ(FindCurveKey(ordered, 1, 7), &ordered[0]);
    for (float t : {-1.0f, 0.5f, 2.5f, 9.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const CurveKey* k = FindCurveKey(shuffled, 4, t);
        ASSERT_NE(k, nullptr);
        EXPECT_GE(k, shuffled);
        EXPECT_LT(k, shuffled + 4);
    }
}

TEST_F(CurveTest, TableLimitsAndRelease) {
    std::vector<int> rows;
    for (int i = 0; i < kCurveRowCount; ++i) rows.push_back(AllocCurve(2));
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), kCurveRowCount - 1);
    EXPECT_EQ(AllocCurve(2), -1);  // the 1025th
    EXPECT_FLOAT_EQ(EvaluateCurve(-1, kCurveLinear, 0), 0);

    EXPECT_TRUE(FreeCurve(17));
    EXPECT_FALSE(FreeCurve(17));  // already free
    EXPECT_FALSE(FreeCurve(-1));
    EXPECT_FALSE(FreeCurve(kCurveRowCount));
    EXPECT_EQ(CurveAt(17), nullptr);
    EXPECT_FLOAT_EQ(EvaluateCurve(17, kCurveLinear, 0), 0);
    EXPECT_EQ(AllocCurve(3), 17);  // the first free row is taken again
    EXPECT_EQ(CurveAt(17)->keyCount, 3);
    EXPECT_EQ(AllocCurve(0), -1);
}

TEST_F(CurveTest, NewRowsAreZeroedAndLinked) {
    int row = AllocCurve(3);
    const CurveRow* r = CurveAt(row);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->inUse, 1);
    EXPECT_EQ(r->keys[0].previous, nullptr);
    EXPECT_EQ(r->keys[0].next, &r->keys[1]);
    EXPECT_EQ(r->keys[2].previous, &r->keys[1]);
    EXPECT_EQ(r->keys[2].next, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->keys[i].time, 0);
        EXPECT_EQ(r->coefficients[i], 0);
    }
    // A freed row is all zero bytes again.
    FreeCurve(row);
    for (int i = 0; i < kCurveRowSize; ++i) EXPECT_EQ(g_CurveTable->rows[row * kCurveRowSize + i], 0);
}

TEST(CurveSeams, ApplicationObjectReleasesRowsThroughTheSeam) {
    EXPECT_NE(g_EngineSeams.freeCurveRows, nullptr);  // filled when the media layer is linked
    RegisterCurveSeams();
    AllocateCurveTable();
    ASSERT_GE(AllocCurve(4), 0);
    ASSERT_GE(AllocCurve(8), 0);
    FreeCurveTable();  // as Run does when it ends; the sanitizer build reports any leaked array
    EXPECT_EQ(g_CurveTable, nullptr);
    EXPECT_EQ(AllocCurve(2), -1);  // no table
}

}  // namespace
