// The one clock the draw queue's policies read (spin or sleep, the count of threads that draw, the
// game's thread alone or the threads): monotonic nanoseconds, from the machine unless a test drives
// it, so that a test of those policies decides by logic, whatever the machine's speed and load.
#pragma once

#include <cstdint>

namespace plat::gfx::drawclock {

// Nanoseconds of the monotonic clock, or of the driven one.
int64_t Now();

// Test hook: Now() reads `fn` from now on (nullptr: the machine's clock again). Every thread reads
// it, the drawing threads too: fn must be safe to call from any of them.
using NowFn = int64_t (*)();
void Drive(NowFn fn);

}  // namespace plat::gfx::drawclock
