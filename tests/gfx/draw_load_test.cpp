// The draw queue's load policies decide from the counts and times they are given: how long a
// waiting thread spins, how many threads draw the next queues, and whether a kind of queue is drawn
// by the game's thread alone or by the threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/draw_load.h"

namespace {

namespace dl = plat::gfx::drawload;

constexpr int64_t kMs = 1'000'000;

// The game's thread spins a few milliseconds where each thread that draws has a core (a thread
// woken from sleep on a loaded machine may wait that long for its core), but no longer than a
// worker where threads share cores (its spin would keep a holder off the core it shares).
TEST(DrawLoad, TheGameThreadSpinsLongerThanAWorkerOnlyWhereEachThreadHasACore) {
    struct Case {
        bool caller;
        int threads, cores;
        int64_t spin;
    };
    for (const Case& c :
         {Case{true, 4, 8, dl::kCallerSpinNanoseconds}, Case{true, 2, 2, dl::kCallerSpinNanoseconds},
          Case{true, 2, 1, dl::kSpinNanoseconds}, Case{true, 8, 4, dl::kSpinNanoseconds},
          Case{false, 4, 8, dl::kSpinNanoseconds}, Case{false, 2, 1, dl::kSpinNanoseconds}})
        EXPECT_EQ(dl::SpinNanoseconds(c.caller, c.threads, c.cores), c.spin)
            << (c.caller ? "caller, " : "worker, ") << c.threads << " threads, " << c.cores << " cores";
    EXPECT_GT(dl::kCallerSpinNanoseconds, 3 * kMs) << "a hold-up of 3 ms is spun through";
    EXPECT_LT(dl::kCallerSpinNanoseconds, 30 * kMs) << "one of 30 ms is slept through";
}

// A queue that lost (the game's thread waited on held rows far longer than it worked) drops a
// thread once the last few queues together lost too; queues with nothing held up leave the count.
TEST(DrawLoad, QueuesHeldUpDropAThreadEachDownToOne) {
    dl::ThreadCount count;
    count.Reset(4);
    std::vector<int> seen;
    for (int q = 0; q < 5; ++q) {
        EXPECT_TRUE(count.After(true, count.Active(), 20 * kMs, 0));
        seen.push_back(count.Active());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 1, 1}));
    // Waits too short to count, or short beside the game's thread's own work, lose nothing.
    count.Reset(4);
    for (int q = 0; q < 20; ++q) {
        EXPECT_FALSE(count.After(true, 4, dl::kLosingWait, 0));
        EXPECT_FALSE(count.After(true, 4, 2 * kMs, 8 * kMs));
    }
    EXPECT_EQ(count.Active(), 4);
}

// A small queue held up in every frame among large ones drawn well (a worker woken late for the
// frame's last draw) loses on its own, but not with the queues before it: the threads stay.
TEST(DrawLoad, ASmallQueueHeldUpAmongLargeOnesKeepsTheThreads) {
    dl::ThreadCount count;
    count.Reset(4);
    for (int frame = 0; frame < 50; ++frame) {
        EXPECT_FALSE(count.After(true, 4, 0, 8 * kMs)) << frame;
        EXPECT_TRUE(count.After(true, 4, 1 * kMs, 0)) << frame << ": lost on its own";
        ASSERT_EQ(count.Active(), 4) << "frame " << frame;
    }
    // Held up for long, the few lose together at once.
    EXPECT_TRUE(count.After(true, 4, 200 * kMs, 0));
    EXPECT_EQ(count.Active(), 3);
}

// After a thread is dropped, one more is tried again after kFirstQueuesApart queues; a try that
// loses within kTrialQueues doubles the gap before the next (up to kMostQueuesApart), one that
// passes them keeps the thread and the first gap.
TEST(DrawLoad, ADroppedThreadIsTriedAgainLaterAfterEachTryThatLost) {
    dl::ThreadCount count;
    count.Reset(2);
    count.After(true, 2, 20 * kMs, 0);
    ASSERT_EQ(count.Active(), 1);
    // Queues until each try: a try that loses at once, each time.
    std::vector<int> gaps;
    for (int tries = 0; tries < 8; ++tries) {
        int gap = 0;
        while (count.Active() == 1 && gap < 10'000) count.After(false, 1, 0, 0), ++gap;
        gaps.push_back(gap);
        count.After(true, 2, 20 * kMs, 0);  // the try loses
        ASSERT_EQ(count.Active(), 1);
    }
    EXPECT_EQ(gaps, (std::vector<int>{8, 16, 32, 64, 128, 256, 512, 512}));
    // A try that passes its queues keeps the thread, and a later loss starts from the first gap.
    int gap = 0;
    while (count.Active() == 1) count.After(false, 1, 0, 0), ++gap;
    for (int q = 0; q < dl::kTrialQueues; ++q) count.After(true, 2, 0, 4 * kMs);
    EXPECT_EQ(count.Active(), 2);
    count.After(true, 2, 20 * kMs, 0);
    ASSERT_EQ(count.Active(), 1);
    gap = 0;
    while (count.Active() == 1) count.After(false, 1, 0, 0), ++gap;
    EXPECT_EQ(gap, dl::kFirstQueuesApart);
}

// The ways a kind of queue was drawn, one letter a queue ('A' the game's thread alone, 'T' the
// threads), each queue costing what cost(alone) says.
template <typename F>
std::string Ways(dl::WayChoice& ways, const void* dst, const void* reads, int queues, const F& cost) {
    std::string out;
    for (int q = 0; q < queues; ++q) {
        const bool alone = ways.Open(dst, reads);
        out += alone ? 'A' : 'T';
        ways.Close(cost(alone), false);
    }
    return out;
}

// A kind of queue whose draws cost the game's thread less drawn at once than recorded for the
// threads (many small draws) is drawn alone once the try shows it; the threads are tried again
// later and later (the gap doubles after a try that kept the way), and a kind the threads win
// keeps them.
TEST(DrawLoad, EachKindOfQueueIsDrawnTheWayThatCostsTheGameThreadLess) {
    int a = 0, b = 0, r = 0;
    dl::WayChoice ways;
    const std::string lose = Ways(ways, &a, &r, 80, [](bool alone) { return alone ? 1 * kMs : 3 * kMs / 2; });
    // 8 queues by the threads, then a try of 4 alone that wins (the way kept from then on), then
    // the threads tried 8 queues on (lost by far? no: 1.5x, so all 4 of the try), then 16 on.
    EXPECT_EQ(lose.substr(0, 12), "TTTTTTTAAAAA") << lose;
    EXPECT_GE(std::count(lose.begin(), lose.end(), 'A'), 60) << lose;
    EXPECT_NE(lose.find('T', 12), std::string::npos) << "the threads are tried again: " << lose;
    // The gap between tries of the threads doubles.
    std::vector<size_t> tries;
    for (size_t i = 12; i < lose.size(); ++i)
        if (lose[i] == 'T' && lose[i - 1] == 'A') tries.push_back(i);
    ASSERT_GE(tries.size(), 2u) << lose;
    EXPECT_GT(tries[1] - tries[0], tries[0] - 12) << lose;

    const std::string win = Ways(ways, &b, &r, 80, [](bool alone) { return alone ? 3 * kMs : 1 * kMs; });
    EXPECT_LE(std::count(win.begin(), win.end(), 'A'), 12) << win;
    EXPECT_EQ(win.substr(60), std::string(20, 'T')) << win;
}

// The threads are taken back from the game's thread alone only for a gain of a tenth or more (a
// way as good as the other keeps the game's thread alone, which leaves the cores to other work);
// a try that costs twice the chosen way ends at once; queues held up by workers set aside are not
// counted against a way.
TEST(DrawLoad, AWayIsLeftOnlyForAClearGain) {
    int dst = 0;
    dl::WayChoice ways;
    // Alone chosen (the threads cost 2 ms, alone 1 ms), then the threads as good as alone.
    Ways(ways, &dst, nullptr, 20, [](bool alone) { return alone ? 1 * kMs : 2 * kMs; });
    const std::string even =
        Ways(ways, &dst, nullptr, 200, [](bool alone) { return alone ? kMs : kMs * 95 / 100; });
    EXPECT_GE(std::count(even.begin(), even.end(), 'A'), 180) << "5 % is not enough: " << even;
    const std::string gain =
        Ways(ways, &dst, nullptr, 600, [](bool alone) { return alone ? kMs : kMs * 8 / 10; });
    // 20 % is: the threads from the next try on, the game's thread alone tried later and later.
    EXPECT_EQ(gain.substr(28, 11), std::string(11, 'T')) << gain;
    EXPECT_LE(std::count(gain.begin() + 39, gain.end(), 'A'), 6 * dl::kTryQueues) << gain;

    // A try lost by far ends after its first queue.
    dl::WayChoice fresh;
    const std::string far = Ways(fresh, &dst, nullptr, 12, [](bool alone) { return alone ? 3 * kMs : kMs; });
    EXPECT_EQ(far, "TTTTTTTATTTT");

    // Held queues: a try whose every counted queue was held up keeps the way.
    dl::WayChoice held;
    for (int q = 0; q < 40; ++q) {
        const bool alone = held.Open(&dst, nullptr);
        held.Close(alone ? kMs / 2 : kMs, !alone ? false : true);
    }
    EXPECT_FALSE(held.Open(&dst, nullptr)) << "the threads kept";
}

TEST(DrawLoad, TheMiddleCostIsTheMedianOfThoseNoted) {
    dl::WayChoice::Costs costs{};
    EXPECT_EQ(dl::WayChoice::Middle(costs), 0);
    dl::WayChoice::Note(costs, 5);
    EXPECT_EQ(dl::WayChoice::Middle(costs), 5);
    dl::WayChoice::Note(costs, 1);
    EXPECT_EQ(dl::WayChoice::Middle(costs), 1);  // the lower of two
    dl::WayChoice::Note(costs, 9);
    EXPECT_EQ(dl::WayChoice::Middle(costs), 5);
    dl::WayChoice::Note(costs, 0);  // counted as the least cost, the oldest (5) dropped
    EXPECT_EQ(dl::WayChoice::Middle(costs), 1);
}

}  // namespace
