// Ending a page: clicks and keys, the wheel, auto mode's frame count, skipping over read and
// unread text, the backlog blocking everything, and the story sequences' advance test.
#include <gtest/gtest.h>

#include <string>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "platform/input/input.h"
#include "platform/plat_test.h"
#include "tests/adv_script/recording_screens.h"

namespace {

using advrec::RecordedScreens;

constexpr const char* kThreePages = "P = 1\n一ページ目\n\nP = 2\n二ページ目\n\nP = 3\n三ページ目\n\nP = 4\n";

class Advance : public RecordedScreens {
protected:
    // The key down in exactly that frame.
    void Press(int key, int frame) {
        h.beforeFrame = [key, frame](int f) { plat::test::SetKey(key, f == frame); };
    }
};

// Auto mode waits (100 - AUTOSPEED) x 4 + 1 frames on a finished page without voice.
TEST(AutoMode, WaitsItsFramesOnAFinishedPage) {
    const struct {
        int speed, frames;
    } rows[] = {{50, 201}, {100, 1}, {0, 401}, {90, 41}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.speed);
        advrec::RecordedSession s;
        s.Start(kThreePages);
        g_GlobalConfig->autoSpeed = r.speed;
        s.engine().autoMode = 1;
        s.Run(5);  // the page types out: auto mode does not count yet
        EXPECT_EQ(s.Var("P"), 1.0);
        EXPECT_EQ(s.engine().autoCounter, 0);
        s.text().finished = true;
        int n = 0;
        while (s.Var("P") < 2.0 && n <= 500) n += s.Run(1);
        EXPECT_EQ(n, r.frames);
        EXPECT_EQ(s.engine().autoCounter, 0);  // the new page starts counting afresh
        EXPECT_EQ(s.text().pages.back().text, "二ページ目");
    }
}

// A press completes a page that is still typing; the next press ends it. Auto mode stays on.
TEST_F(Advance, PressCompletesThePageThenEndsItAndAutoModeStays) {
    Start(kThreePages);
    engine().autoMode = 1;
    Run(1);
    Press(plat::key::Z, 1);  // seen by the step in frame 2
    Run(3);
    EXPECT_TRUE(text().finished);
    EXPECT_EQ(Var("P"), 1.0);
    Press(plat::key::Z, 4);
    Run(2);
    EXPECT_EQ(Var("P"), 2.0);
    EXPECT_EQ(engine().autoMode, 1);
    // The ended page leaves an empty white page without name or face before the next.
    const auto& pages = text().pages;
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages[pages.size() - 2].text, "");
    EXPECT_EQ(pages[pages.size() - 2].color, 0xFFFFFFu);
}

// The wheel turned away opens the backlog (and nothing advances while it is open); turned
// towards the player it advances.
TEST_F(Advance, WheelAwayOpensTheBacklogWheelTowardsAdvances) {
    Start(kThreePages);
    Run(1);
    text().finished = true;
    h.beforeFrame = [](int f) {
        if (f == 1) plat::test::TurnWheel(1.0f);
    };
    Run(3);
    EXPECT_EQ(backlog().opened, 1);
    EXPECT_EQ(Var("P"), 1.0);
    h.beforeFrame = [](int f) { plat::test::SetKey(plat::key::Z, f == 4 || f == 6); };
    Run(4);
    EXPECT_EQ(Var("P"), 1.0);  // the backlog is open: no press counts
    backlog().open = false;
    h.beforeFrame = [](int f) {
        if (f == 8) plat::test::TurnWheel(-1.0f);
    };
    Run(3);
    EXPECT_EQ(Var("P"), 2.0);
    EXPECT_EQ(backlog().opened, 1);
}

// Without SKIPMODE, the held skip key passes only text read before: one page a frame.
TEST(HeldSkipKey, PassesReadTextOnlyOnePageAFrame) {
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        advrec::RecordedSession s;
        s.Start(kThreePages);
        if (read) std::fill(s.engine().readTextBitmap.begin(), s.engine().readTextBitmap.end(), 0xFF);
        s.h.beforeFrame = [](int) { plat::test::SetKey(plat::key::LControl, true); };
        std::vector<double> pages;
        for (int i = 0; i < 6; ++i) {
            s.Run(1);
            pages.push_back(s.Var("P"));
        }
        // The key is read before the first page's wait: that page already passes in its frame.
        if (read)
            EXPECT_EQ(pages, (std::vector<double>{1, 2, 3, 4, 4, 4}));
        else
            EXPECT_EQ(pages, (std::vector<double>{1, 1, 1, 1, 1, 1}));
        plat::test::SetKey(plat::key::LControl, false);
        s.h.beforeFrame = nullptr;
    }
}

// The skip mode skips unread text only with SKIPMODE on, and ends at the first press.
TEST_F(Advance, SkipModeFollowsTheSettingAndEndsAtAPress) {
    Start(kThreePages);
    engine().skipMode = 1;
    Run(3);
    EXPECT_EQ(Var("P"), 1.0);
    EXPECT_EQ(engine().skipMode, 1);
    g_GlobalConfig->skipMode = 1;
    Run(2);
    EXPECT_GE(Var("P"), 2.0);
    const double reached = Var("P");
    Press(plat::key::X, 5);
    Run(3);
    EXPECT_EQ(engine().skipMode, 0);
    EXPECT_LE(Var("P"), reached + 1);
}

// The story sequences' advance test clears the page once the player asks.
TEST_F(Advance, CheckAdvanceClearsThePageWhenAsked) {
    Start("一ページ目\n");
    Run(1);
    EXPECT_FALSE(engine().CheckAdvance());
    EXPECT_EQ(text().pages.back().text, "一ページ目");
    engine().skipMode = 1;
    h.main().modal = 1;
    EXPECT_FALSE(engine().CheckAdvance());
    h.main().modal = 0;
    EXPECT_TRUE(engine().CheckAdvance());
    const auto& calls = text().calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"SkipToPageEnd", "SetPageText", "SetNameImage", "SetFaceSprite"}));
    EXPECT_EQ(text().pages.back().text, "");
    EXPECT_EQ(text().pages.back().color, 0xFFFFFFu);
    EXPECT_EQ(text().nameImage, "");
}

}  // namespace
