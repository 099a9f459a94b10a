/*
 * Paces frames against an IFrameClock: the platform clock, a function-local static, stands in when
 * none is passed. Wait stores each frame's start in a 32-stamp ring that GetFps reads. When
 * pacing, it adds the 16.16 period to the carried fraction to get this frame's whole milliseconds,
 * then either sleeps to the deadline or moves `base` after a late frame.
 */
#include "core/util/frame_timer.h"

#include "platform/plat.h"

namespace {

class CPlatformClock final : public IFrameClock {
public:
    uint32_t Now() override { return plat::Ticks(); }
    void Sleep(uint32_t ms) override { plat::SleepMs(ms); }
};

}  // namespace

IFrameClock& SystemFrameClock() {
    static CPlatformClock clock;
    return clock;
}

CFrameTimer::CFrameTimer(IFrameClock* clock) : clock_(clock ? clock : &SystemFrameClock()) {}

void CFrameTimer::Reset() {
    base = clock_->Now();
    sampleIndex = 0;
    carry = 0;
    late = false;
    fps = kDefaultFps;
    period = kPeriodNumerator / kDefaultFps;
}

void CFrameTimer::SetFps(int32_t newFps) {
    base = clock_->Now();
    sampleIndex = 0;
    carry = 0;
    late = false;
    fps = newFps > 0 ? static_cast<uint32_t>(newFps) : 0u;
    if (fps != 0) period = kPeriodNumerator / fps;
}

void CFrameTimer::Wait() {
    uint32_t now = clock_->Now();
    stamps[sampleIndex % 32] = now;
    // Once the ring has filled, the index stays between 32 and 63, so `% 32` still names the slot
    // and GetFps can tell a full ring.
    if (++sampleIndex == 64) sampleIndex = 32;
    if (fps == 0) return;
    // Keeping only the fraction spreads the remainder over frames. At 60 fps the period is
    // 1092266, so the frame lengths run 16, 17, 16 ms, averaging 16.67.
    carry = (carry & 0xFFFFu) + period;
    uint32_t frameMs = carry >> 16;
    uint32_t elapsed = now - base;
    if (elapsed < frameMs) {
        late = false;
        clock_->Sleep(frameMs - elapsed);
        base += frameMs;
    } else {
        uint32_t over = elapsed - frameMs;
        // A delay of 250 ms or more is dropped, so the schedule restarts from now instead of
        // hurrying to catch up.
        if (over >= kLateLimitMs) over = 0;
        late = over >= 3 * frameMs;
        // Keeping `over` behind `now` shortens the next deadline by the lateness.
        base = now - over;
    }
}

uint32_t CFrameTimer::GetFps() const {
    uint32_t i = sampleIndex;
    if (i < 16) return 0;
    uint32_t d;
    uint32_t frames1000;
    if (i < 32) {
        d = stamps[i - 1] - stamps[i - 16];
        frames1000 = 15000;
    } else {
        // In a full ring, slot i % 32 holds the oldest stamp, so d spans 31 intervals.
        d = stamps[(i - 1) % 32] - stamps[i % 32];
        frames1000 = 31000;
    }
    if (d == 0) return 0;
    // The rate is frames * 1000 / d, rounded. With d = 500 ms over 31 intervals, (250 + 31000) /
    // 500 = 62.
    return (d / 2 + frames1000) / d;
}
