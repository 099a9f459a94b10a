// The frame timer: paces drawn frames to the target rate with a 16.16 carried period, marks frames
// that start far too late, and measures the rate over the last frames.
#pragma once

#include <cstdint>

// The millisecond clock and sleep the timer uses. The default is the platform's one monotonic,
// wrapping millisecond clock; tests pass a fake.
class IFrameClock {
public:
    virtual ~IFrameClock() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// The platform clock (plat::Ticks / plat::SleepMs).
IFrameClock& SystemFrameClock();

class CFrameTimer {
public:
    static constexpr uint32_t kDefaultFps = 60;
    static constexpr uint32_t kPeriodNumerator = 65536000;  // 1000 ms in 16.16
    static constexpr uint32_t kLateLimitMs = 250;           // delays from here on restart the schedule

    explicit CFrameTimer(IFrameClock* clock = nullptr);

    // base = now; counters and carry cleared; 60 fps.
    void Reset();
    // As Reset with the given rate; 0 (or a negative rate) stops pacing and keeps the period.
    void SetFps(int32_t fps);
    // Waits for this frame's deadline, or marks the frame late (see `late`).
    void Wait();
    // The measured rate over the last 15 or 31 frame intervals; 0 until 16 frames were timed.
    uint32_t GetFps() const;

    uint32_t fps = kDefaultFps;
    uint32_t period = kPeriodNumerator / kDefaultFps;
    uint32_t base = 0;
    uint32_t carry = 0;
    uint32_t stamps[32] = {};
    uint32_t sampleIndex = 0;  // 0..63, then back to 32
    bool late = false;

private:
    IFrameClock* clock_;
};
