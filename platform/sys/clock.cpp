// The millisecond clock (real, or virtual when headless), sleep, local time and the kit's
// random numbers.
#include <time.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <random>

#include "platform/plat_test.h"
#include "platform/sys/sys.h"

namespace plat {

namespace {

constexpr uint32_t kVirtualStart = 1000;
constexpr uint32_t kHeadlessSeed = 20000101;

// Virtual milliseconds, returned by Ticks only while Options.headless is set; only SleepMs and
// test::SetVirtualClock change it.
std::atomic<uint32_t> g_virtual{kVirtualStart};
std::function<void(uint32_t)> g_advanceHook;
// Ticks value at the last hook report or hook install; ReportAdvance measures elapsed time from
// here.
uint32_t g_hookLast = 0;

std::mutex g_randomMutex;
std::mt19937 g_random;
bool g_randomSeeded = false;

uint32_t RealTicks() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The 64-bit millisecond count is cut to 32 bits, so the result wraps about every 49.7 days;
    // unsigned differences between two readings stay correct across the wrap.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void ReportAdvance() {
    if (!g_advanceHook) return;
    uint32_t now = Ticks();
    // Unsigned subtraction survives a wrap: with last 4294967000 and now 200, elapsed is 496.
    uint32_t elapsed = now - g_hookLast;
    g_hookLast = now;
    if (elapsed > 0) g_advanceHook(elapsed);
}

}  // namespace

uint32_t Ticks() {
    return Options.headless ? g_virtual.load() : RealTicks();
}

void SleepMs(uint32_t ms) {
    if (Options.headless) {
        g_virtual += ms;
    } else {
        struct timespec req = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        struct timespec rem;
        while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
    }
    ReportAdvance();
}

void SetClockAdvanceHook(std::function<void(uint32_t)> hook) {
    g_advanceHook = std::move(hook);
    // Resetting the baseline means the first report counts only time after the hook was installed.
    g_hookLast = Ticks();
}

LocalTimeValue LocalTime() {
    // Headless runs get a fixed date so their output repeats.
    if (Options.headless) return LocalTimeValue{2000, 1, 1, 0, 0, 0};
    time_t now = time(nullptr);
    struct tm t;
    if (!localtime_r(&now, &t)) return LocalTimeValue{2000, 1, 1, 0, 0, 0};
    return LocalTimeValue{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int KitRandom(int max) {
    if (max <= 0) return 0;
    std::lock_guard<std::mutex> lock(g_randomMutex);
    if (!g_randomSeeded) {
        // Seeding happens lazily on the first call. In headless mode the fixed seed makes the
        // sequence repeat from run to run.
        g_random.seed(Options.headless ? kHeadlessSeed : std::random_device{}());
        g_randomSeeded = true;
    }
    uint64_t r = g_random();
    // Maps the 32-bit draw onto 0..max inclusive. With max 9 and r = 2^31, 10·2^31 >> 32 gives 5,
    // and r = 2^32−1 gives 9.
    return static_cast<int>((r * (static_cast<uint64_t>(max) + 1)) >> 32);
}

namespace test {

void SetVirtualClock(uint32_t ms) {
    g_virtual = ms;
    // Moving the baseline keeps a clock jump from being reported to the hook as elapsed time.
    g_hookLast = Ticks();
}

void ResetKitRandom() {
    std::lock_guard<std::mutex> lock(g_randomMutex);
    // The next KitRandom call seeds again, which restarts the headless sequence.
    g_randomSeeded = false;
}

}  // namespace test

}  // namespace plat
