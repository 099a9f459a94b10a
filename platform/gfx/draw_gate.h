// The gate the draw queue's threads sleep at, and the wait that spins before it sleeps there
// (platform-internal).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gfx/draw_clock.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace plat::gfx {

// Threads asleep until another opens the gate. A sleeper takes a ticket, counts itself in, checks
// what it waits for once more and sleeps only while the gate has not been opened since its ticket;
// the opener makes what they wait for true first. Opening costs a system call only when someone
// sleeps, and wakes one sleeper: each sleeper woken wakes two more of those that slept on the same
// ticket, so the opener (the recording thread) pays for one wake-up however many threads sleep, and
// the others are woken by the ones already up (a wake-up on a virtual machine costs the waker
// microseconds). A sleeper that took its ticket after the opening is not woken by the chain.
class Gate {
public:
    uint32_t Ticket() const { return seq_.load(std::memory_order_seq_cst); }
    // Sleeps until `ready` (checked with the sleeper counted in) or the gate opens after `ticket`.
    template <typename F>
    void SleepUnless(uint32_t ticket, const F& ready) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        if (!ready()) Wait(ticket);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
    bool Sleepers() const { return sleepers_.load(std::memory_order_relaxed) != 0; }
    // The threads asleep on it (or about to be).
    int Asleep() const { return sleepers_.load(std::memory_order_seq_cst); }
    void Open() {
        const uint32_t ticket = seq_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
#if defined(__linux__)
        Wake(ticket, 1);
#else
        (void)ticket;
        seq_.notify_all();
#endif
    }

private:
#if defined(__linux__)
    // The sleepers of a ticket wait on its own bit, so that a wake-up passed on reaches only them.
    static uint32_t BitOf(uint32_t ticket) {
        return 1u << (ticket % 32);
    }
    void Wake(uint32_t ticket, int n) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAKE_BITSET_PRIVATE, n, nullptr, nullptr,
                BitOf(ticket));
    }
#endif
    void Wait(uint32_t ticket) {
#if defined(__linux__)
        static_assert(sizeof(seq_) == sizeof(uint32_t));
        bool slept = false;
        while (seq_.load(std::memory_order_seq_cst) == ticket) {
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAIT_BITSET_PRIVATE, ticket, nullptr,
                    nullptr, BitOf(ticket));
            slept = true;
        }
        // Woken by an opening (or by a sleeper it woke): the others of this ticket are woken in turn.
        if (slept && sleepers_.load(std::memory_order_seq_cst) > 1) Wake(ticket, 2);
#else
        seq_.wait(ticket, std::memory_order_seq_cst);
#endif
    }
    alignas(64) std::atomic<uint32_t> seq_{0};
    std::atomic<int> sleepers_{0};
};

// A spinning thread reads the clock every so many pauses, and a worker counts a turn (turn()) every
// so long it spins.
constexpr int kPausesPerTurn = 256;
constexpr int64_t kTurnNanoseconds = 12'500;

// One turn of a waiting thread's spin.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until ready(): spins until `start` + `spin` nanoseconds of drawclock::Now(), then sleeps on `gate`
// until it opens with ready() true. turn() is called every kTurnNanoseconds of the spin (the first after
// kPausesPerTurn pauses); asleep(true) before each sleep and asleep(false) once woken. The spin's
// end is decided by the clock alone: a driven clock that stands still keeps the thread spinning
// until ready().
template <typename F, typename Turn, typename Asleep>
void SpinThenSleep(Gate& gate, int64_t start, int64_t spin, const F& ready, const Turn& turn,
                   const Asleep& asleep) {
    const int64_t until = start + spin;
    int64_t counted = start;
    for (;;) {
        for (int i = 0; i < kPausesPerTurn; ++i) {
            if (ready()) return;
            SpinPause();
        }
        const int64_t now = drawclock::Now();
        if (now >= counted) {
            turn();
            counted = now + kTurnNanoseconds;
        }
        if (now >= until) break;
    }
    while (!ready()) {
        asleep(true);
        gate.SleepUnless(gate.Ticket(), ready);
        asleep(false);
    }
}

}  // namespace plat::gfx
