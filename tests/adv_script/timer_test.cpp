// Timers join the live set while they exist; an extended timer starts at the engine clock.
#include <gtest/gtest.h>

#include <memory>

#include "adv/script/timer.h"
#include "platform/sys/sys.h"

TEST(AdvTimer, LiveSetFollowsConstructionCopiesAndDestruction) {
    const size_t before = LiveTimers().size();
    {
        CTimer a;
        a.start = 77;
        EXPECT_EQ(LiveTimers().count(&a), 1u);
        CTimer b(a);  // a copy is a timer of its own
        EXPECT_EQ(b.start, 77u);
        EXPECT_EQ(LiveTimers().size(), before + 2);
        auto ex = std::make_unique<CTimerEx>();
        EXPECT_EQ(LiveTimers().count(ex.get()), 1u);
        ex.reset();
        EXPECT_EQ(LiveTimers().size(), before + 2);
    }
    EXPECT_EQ(LiveTimers().size(), before);
}

TEST(AdvTimer, ExtendedTimerStartsAtTheClock) {
    const uint32_t now = plat::Ticks();
    CTimerEx t;
    const uint32_t after = plat::Ticks();
    EXPECT_GE(t.start, now);
    EXPECT_LE(t.start, after);
    CTimer plain;
    EXPECT_EQ(plain.start, 0u);
}
