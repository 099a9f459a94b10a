// The blend state: the kind mapping, clamping, and the renderer reached only on a change of the
// remembered pair.
#include <gtest/gtest.h>

#include "media/surface.h"
#include "platform/plat.h"
#include "platform/plat_test.h"

namespace {

using plat::BlendMode;

TEST(SetBlend, ReachesTheRendererOnlyWhenTheRememberedPairChanges) {
    ResetBlend();
    struct Step {
        int kind, alpha;
        bool calls;      // the renderer is called
        BlendMode mode;  // its mode afterwards
        int param;       // and parameter (ignored for None)
        int keptKind, keptAlpha;
    } steps[] = {
        {0, 255, false, BlendMode::None, 255, 0, 255},   // the state after a reset
        {0, 254, true, BlendMode::Alpha, 254, 0, 254},   // normal below 255 blends
        {0, 254, false, BlendMode::Alpha, 254, 0, 254},  // the same pair twice: one call
        {0, 300, true, BlendMode::None, 255, 0, 255},    // 300 counts as 255: no blending
        {0, 255, false, BlendMode::None, 255, 0, 255},
        {1, -5, true, BlendMode::Add, 0, 1, 0},  // -5 counts as 0
        {1, 0, false, BlendMode::Add, 0, 1, 0},
        {3, 0, false, BlendMode::Add, 0, 3, 0},         // kind 3 keeps the mode but is remembered
        {1, 0, true, BlendMode::Add, 0, 1, 0},          // so kind 1 reaches the renderer again
        {5, 255, true, BlendMode::Alpha, 255, 5, 255},  // alpha also at 255
        {2, 200, true, BlendMode::Sub, 200, 2, 200},
        {6, 200, true, BlendMode::InvSrc, 200, 6, 200},
        {7, 200, true, BlendMode::MulAlpha, 200, 7, 200},
        {9, 100, false, BlendMode::MulAlpha, 200, 9, 100},  // above 7: as 3 and 4
        {4, 100, false, BlendMode::MulAlpha, 200, 4, 100},
    };
    for (const Step& s : steps) {
        int before = plat::test::BlendModeCalls();
        SetBlend(s.kind, s.alpha);
        SCOPED_TRACE(testing::Message() << "SetBlend(" << s.kind << ", " << s.alpha << ")");
        EXPECT_EQ(plat::test::BlendModeCalls() - before, s.calls ? 1 : 0);
        EXPECT_EQ(plat::GetBlendMode(), s.mode);
        if (s.mode != BlendMode::None) {
            EXPECT_EQ(plat::GetBlendParam(), s.param);
        }
        EXPECT_EQ(g_BlendMode, s.keptKind);
        EXPECT_EQ(g_BlendAlpha, s.keptAlpha);
    }
}

TEST(SetBlend, ResetAlwaysReachesTheRendererAndForgetsThePair) {
    SetBlend(1, 77);
    plat::SetBlendMode(BlendMode::Sub, 5);  // a writer behind SetBlend's back
    int before = plat::test::BlendModeCalls();
    ResetBlend();
    EXPECT_EQ(plat::test::BlendModeCalls() - before, 1);
    EXPECT_EQ(plat::GetBlendMode(), BlendMode::None);
    EXPECT_EQ(g_BlendMode, 0);
    EXPECT_EQ(g_BlendAlpha, 255);
    SetBlend(1, 77);  // the old pair is not taken as current
    EXPECT_EQ(plat::GetBlendMode(), BlendMode::Add);
}

TEST(SetBlend, AlphaFractionsAreTruncated) {
    const struct {
        float alpha;
        int byte;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {0.0039f, 0}, {-0.5f, -127}};
    for (const auto& c : cases) EXPECT_EQ(AlphaToBlend(c.alpha), c.byte) << c.alpha;
}

}  // namespace
