// Timers held by the adventure screens (the backlog window keeps one). Every live timer is listed in
// one set, which it joins when built and leaves when destroyed.
#pragma once

#include <cstdint>
#include <unordered_set>

class CTimer {
public:
    CTimer();
    CTimer(const CTimer& other);
    CTimer& operator=(const CTimer& other) = default;
    virtual ~CTimer();

    uint32_t start = 0;  // milliseconds of the engine clock
};

// A timer whose start is the engine's millisecond clock at construction.
class CTimerEx : public CTimer {
public:
    CTimerEx();
};

// The timers alive now.
const std::unordered_set<CTimer*>& LiveTimers();
