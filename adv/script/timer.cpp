/*
 * Keeps one process-wide set of every live CTimer: both constructors, the copy included, add the
 * object's address, and the destructor removes it.
 */
#include "adv/script/timer.h"

#include "platform/sys/sys.h"

namespace {

std::unordered_set<CTimer*>& Registry() {
    static std::unordered_set<CTimer*> timers;
    return timers;
}

}  // namespace

CTimer::CTimer() {
    Registry().insert(this);
}

CTimer::CTimer(const CTimer& other) : start(other.start) {
    Registry().insert(this);
}

CTimer::~CTimer() {
    Registry().erase(this);
}

CTimerEx::CTimerEx() {
    start = plat::Ticks();
}

const std::unordered_set<CTimer*>& LiveTimers() {
    return Registry();
}
