// The headless harness: the engine created through the frame loop's seam runs frames.
#include <gtest/gtest.h>

#include "platform/plat_test.h"
#include "tests/support/adv_harness.h"

namespace {

// An empty scenario gives the harness nothing to run, yet the requested frames still pass and the
// engine keeps running with no error box.
TEST(AdvHarness, AnEmptyScenarioRunsItsFrames) {
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(""));
    int before = 0;
    // The hook gets the zero-based index of each frame before it runs, so storing index + 1 leaves
    // 30 only if every one of the 30 frames called it.
    h.beforeFrame = [&](int frame) { before = frame + 1; };
    EXPECT_EQ(h.RunFrames(30), 30);
    EXPECT_EQ(before, 30);
    EXPECT_TRUE(h.engine()->IsRunning());
    EXPECT_TRUE(h.engine()->IsRunFlagSet());
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(AdvHarness, AScenarioOfBlankAndCommentLinesRestsAtItsEnd) {
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("# title\n\n// nothing to run\n42 \"text\"\n")));
    EXPECT_EQ(h.RunFrames(5), 5);
    EXPECT_EQ(h.engine()->token(), 0);
    // After the comment, blank and bare-value lines, the read position sits one past the text's
    // end (start + length + 1) and the current token is 0.
    EXPECT_EQ(h.engine()->ReadPosition(), h.engine()->TextStart() + h.engine()->TextLength() + 1);
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(AdvHarness, ClosingTheWindowEndsTheRun) {
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(""));
    h.beforeFrame = [](int frame) {
        // A quit asked for in the hook of frame index 9 still lets that frame count, so the run
        // stops at 10 of the 100 frames.
        if (frame == 9) plat::test::RequestQuit();
    };
    EXPECT_EQ(h.RunFrames(100), 10);
}

}  // namespace
