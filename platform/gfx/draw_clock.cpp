// The draw queue's clock.
#include "platform/gfx/draw_clock.h"

#include <atomic>
#include <ctime>

namespace plat::gfx::drawclock {
namespace {

// The test clock Now() reads instead of the machine's; nullptr means the monotonic clock is used.
std::atomic<NowFn> g_driven{nullptr};

}  // namespace

int64_t Now() {
    // Acquire pairs with Drive's release store.
    if (const NowFn fn = g_driven.load(std::memory_order_acquire)) [[unlikely]]
        return fn();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 seconds and 5 nanoseconds give 2,000,000,005.
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Drive(NowFn fn) {
    g_driven.store(fn, std::memory_order_release);
}

}  // namespace plat::gfx::drawclock
