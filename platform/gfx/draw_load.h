// The draw queue's load policies, decided from counts and times they are given (read by the queue
// from drawclock::Now()), never from the clock themselves, so that their tests drive them by logic:
//  - how long a thread waiting for others spins before it sleeps (SpinNanoseconds);
//  - how many threads draw the next queues, fewer while workers set aside by the scheduler hold
//    the frames up (ThreadCount);
//  - whether a kind of queue is drawn by the threads or by the game's thread alone, as one thread
//    draws, by what each way cost the game's thread (WayChoice).
#pragma once

#include <array>
#include <cstdint>

namespace plat::gfx::drawload {

// A thread with nothing to draw sleeps. Right after a job, or while the queue it replays is still
// recorded, a worker first spins this long outside the job (waking a sleeper costs the waker a
// system call and the sleeper tens of microseconds on a virtual machine, about as long as the gaps
// between the jobs of one frame): a frame's next job usually comes sooner, and between frames the
// workers sleep. Outside the job, a spinning worker that the scheduler sets aside (on a machine
// with other load) keeps nobody waiting for it.
constexpr int64_t kSpinNanoseconds = 50'000;
// The calling thread, waiting for the last rows or parts of a job, spins longer before it sleeps:
// on a machine with other load, a thread woken from sleep may wait for a busy program's turn on its
// core to end (milliseconds) before it runs again, and the frame waits with it, while a spinning
// one goes on as soon as the last rows are done (measured beside busy processes on every core: the
// heavy frame and the 2,000-bullet frame on four threads faster). Past this long (more than such a
// turn) it sleeps all the same: a holder set aside for long. It spins only kSpinNanoseconds
// where the process has fewer cores than threads that draw: there its spin would keep a holder
// sharing its core from running.
constexpr int64_t kCallerSpinNanoseconds = 5'000'000;

// How long a waiting thread spins before it sleeps: `caller` for the calling (game's) thread,
// `threads` the threads drawing the job, `cores` those the process may run on.
constexpr int64_t SpinNanoseconds(bool caller, int threads, int cores) {
    return caller && threads <= cores ? kCallerSpinNanoseconds : kSpinNanoseconds;
}

// A queue is taken to have lost, drawn hardly faster than by one thread, when the calling thread,
// left with nothing to take, waited on bands other threads held longer than kLosingWait nanoseconds
// and so long that its own work (recording, then its rows) times the threads is under 1.25
// (kLosingGainTimes4 / 4) times the queue's whole time: about what one thread would have taken for
// the queue, as the rows are shared so that the threads finish together.
constexpr int64_t kLosingWait = 100'000;
constexpr int kLosingGainTimes4 = 5;
// After a thread is dropped, one more is tried again after this many queues large enough for the
// threads; a try that loses within kTrialQueues doubles the gap, up to kMostQueuesApart.
constexpr int kFirstQueuesApart = 8;
constexpr int kMostQueuesApart = 512;
constexpr int kTrialQueues = 8;
// A thread is dropped only when the last kRecentQueues queues drawn by the threads, taken
// together, lost too.
constexpr int kRecentQueues = 4;

// The count of threads that draw the next queues. A queue that lost, with the few before it lost
// as well, drops a thread for the next ones: on a machine with other load a worker set aside by the
// scheduler while it holds a band holds the frame up for a time slice, as only its holder may
// split a band, and fewer threads lose less. One more is tried again now and then, sooner after a
// try that held up, later after one that lost.
class ThreadCount {
public:
    // Back to `most` threads, nothing learnt.
    void Reset(int most);
    // The threads drawing the next queues (at most `most`, the count last Reset to).
    int Active() const { return active_; }
    // After a queue large enough for the threads: `streamed`, drawn by them (`threads` of them, the
    // calling thread having waited `waited` nanoseconds on bands others held and worked `own` on
    // its own since the bands started), or by the calling thread alone. True when it lost.
    bool After(bool streamed, int threads, int64_t waited, int64_t own);

private:
    int most_ = 1, active_ = 1;
    // The queues until one more is tried, the gap between tries, and the queues a try has yet to pass.
    int untilTry_ = 0, queuesApart_ = kFirstQueuesApart, trial_ = 0;
    // The last kRecentQueues queues drawn by the threads: the calling thread's own work and its
    // wait on rows others held (nanoseconds), from recentAt_ on.
    struct Recent {
        int64_t own = 0, waited = 0;
    };
    std::array<Recent, kRecentQueues> recent_{};
    int recentAt_ = 0;
};

// Each kind of queue (its target and the first picture it reads) is drawn the way that costs the
// game's thread less: by the threads, or by the game's thread alone as one thread draws, each draw
// at once. The other way is tried for kTryQueues queues (the first not counted, the caches and the
// workers being set for the way left) once kFirstTryApart queues of the kind have gone by, then
// twice as many after each try that kept the way (four times after one that lost by far, see
// kClearLoss), up to kMostTryApart. Each way is judged by the middle one of its last kCosts queues
// (the game's thread itself may be set aside for other programs in any one), and the threads are
// taken back from the game's thread alone only for a gain of a tenth or more.
constexpr int kFirstTryApart = 8;
constexpr int kMostTryApart = 1024;
// A queue of a try that costs this many times the chosen way's ends the try at once.
constexpr int64_t kClearLoss = 2;
constexpr int kTryQueues = 4;
constexpr int kCosts = 3;
constexpr int kKinds = 8;

class WayChoice {
public:
    // Forgets every kind.
    void Reset();
    // A queue of the kind (dst, reads) begins: whether the game's thread draws it alone.
    bool Open(const void* dst, const void* reads);
    // The queue opened last is finished, having cost the game's thread `cost` nanoseconds; `held`:
    // workers set aside held it up (ThreadCount's matter: its cost is not counted).
    void Close(int64_t cost, bool held);
    // Whether a queue is open of a kind (else drawn alone as the threads are down to one).
    bool Counting() const { return kind_ >= 0; }
    // Forgets the queue opened last without counting it (a frame dropped, nothing drawn).
    void Drop() { kind_ = -1; }

    // The last costs to the game's thread (nanoseconds), newest first (0: none).
    using Costs = std::array<int64_t, kCosts>;
    static void Note(Costs& costs, int64_t cost);
    // The middle one of the costs noted (0: none).
    static int64_t Middle(const Costs& costs);

private:
    // A kind of queue: its target's and first picture's memory, when last used, whether the game's
    // thread draws it alone, the queues until the other way is tried and the gap between tries,
    // the queues of a try left, and the last costs of the try and of the chosen way.
    struct Kind {
        const void* dst = nullptr;
        const void* reads = nullptr;
        uint64_t used = 0;
        bool alone = false;
        int untilTry = kFirstTryApart, apart = kFirstTryApart, trying = 0;
        Costs tried{}, kept{};
    };
    void Choose(Kind& k);
    std::array<Kind, kKinds> kinds_{};
    uint64_t uses_ = 0;
    int kind_ = -1;
};

}  // namespace plat::gfx::drawload
