// The draw queue's load policies.
#include "platform/gfx/draw_load.h"

#include <algorithm>

namespace plat::gfx::drawload {

void ThreadCount::Reset(int most) {
    most_ = active_ = std::max(most, 1);
    untilTry_ = 0;
    queuesApart_ = kFirstQueuesApart;
    trial_ = 0;
    recent_ = {};
    recentAt_ = 0;
}

bool ThreadCount::After(bool streamed, int threads, int64_t waited, int64_t own) {
    if (streamed) {
        own = std::max<int64_t>(own, 0);
        const bool lost = waited > kLosingWait && 4 * threads * own < kLosingGainTimes4 * (own + waited);
        // A thread is dropped only when the last few queues together lost as one would: a small
        // queue held up now and then (a worker woken late) among large ones the threads speed up
        // would otherwise have every queue drawn by fewer threads for hundreds of queues. One held
        // up for long is a loss of the few at once.
        recent_[size_t(recentAt_)] = Recent{own, waited};
        recentAt_ = (recentAt_ + 1) % kRecentQueues;
        int64_t recentOwn = 0, recentWaited = 0;
        for (const Recent& r : recent_) recentOwn += r.own, recentWaited += r.waited;
        if (lost && 4 * threads * recentOwn < kLosingGainTimes4 * (recentOwn + recentWaited)) {
            recent_ = {};
            queuesApart_ = trial_ > 0 ? std::min(2 * queuesApart_, kMostQueuesApart) : kFirstQueuesApart;
            trial_ = 0;
            if (active_ > 1) --active_;
            untilTry_ = queuesApart_;
            return true;
        }
        if (lost) return true;
        if (trial_ > 0 && --trial_ == 0) queuesApart_ = kFirstQueuesApart;
    }
    if (active_ < most_ && --untilTry_ <= 0) {
        ++active_;
        trial_ = kTrialQueues;
        untilTry_ = queuesApart_;
    }
    return false;
}

void WayChoice::Reset() {
    kinds_ = {};
    uses_ = 0;
    kind_ = -1;
}

bool WayChoice::Open(const void* dst, const void* reads) {
    int pick = 0;
    for (int i = 0; i < kKinds; ++i) {
        if (kinds_[size_t(i)].dst == dst && kinds_[size_t(i)].reads == reads) {
            pick = i;
            break;
        }
        if (kinds_[size_t(i)].used < kinds_[size_t(pick)].used) pick = i;
    }
    Kind& k = kinds_[size_t(pick)];
    if (k.dst != dst || k.reads != reads) k = Kind{dst, reads};
    k.used = ++uses_;
    kind_ = pick;
    if (k.trying == 0 && --k.untilTry <= 0) {
        k.trying = kTryQueues;
        k.tried = {};
    }
    return k.trying > 0 ? !k.alone : k.alone;
}

void WayChoice::Close(int64_t cost, bool held) {
    if (kind_ < 0) return;
    Kind& k = kinds_[size_t(kind_)];
    kind_ = -1;
    if (k.trying > 0) {
        --k.trying;
        const int64_t chosen = Middle(k.kept);
        if (chosen > 0 && cost >= kClearLoss * chosen) {
            // Lost by far (even the first queue, which warm-up alone does not make that slow):
            // the try ends, and the next is put off longer.
            k.trying = 0;
            k.apart = std::min(4 * k.apart, kMostTryApart);
            k.untilTry = k.apart;
            return;
        }
        if (k.trying < kTryQueues - 1 && !held) Note(k.tried, cost);
        if (k.trying == 0) Choose(k);
    } else if (!held) {
        Note(k.kept, cost);
    }
}

void WayChoice::Note(Costs& costs, int64_t cost) {
    std::copy_backward(costs.begin(), costs.end() - 1, costs.end());
    costs[0] = std::max<int64_t>(cost, 1);
}

int64_t WayChoice::Middle(const Costs& costs) {
    int64_t have[kCosts];
    int n = 0;
    for (int64_t c : costs) {
        if (c == 0) continue;
        int at = n++;
        for (; at > 0 && have[at - 1] > c; --at) have[at] = have[at - 1];
        have[at] = c;
    }
    return n ? have[(n - 1) / 2] : 0;
}

// After a try of the other way: that way is kept when it cost the game's thread less than the
// queues before the try (the middle cost of the last few each way; queues held up by workers set
// aside are ThreadCount's matter, not counted).
void WayChoice::Choose(Kind& k) {
    const int64_t chosen = Middle(k.kept), tried = Middle(k.tried);
    const bool better = tried > 0 && chosen > 0 && (k.alone ? 10 * tried < 9 * chosen : tried <= chosen);
    if (better) {
        k.alone = !k.alone;
        k.kept = k.tried;
        k.apart = kFirstTryApart;
    } else {
        k.apart = std::min(2 * k.apart, kMostTryApart);
    }
    k.untilTry = k.apart;
}

}  // namespace plat::gfx::drawload
