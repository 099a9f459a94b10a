// The draw queue and its worker threads.
#include "platform/gfx/draw_queue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/draw_batch.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace plat::gfx {
namespace {

// Below this many target pixels (blended ones, or what costs as much) a queue is replayed on the
// calling thread alone, at its end: about 20 microseconds of one thread's drawing, which waking the
// workers (tens of microseconds each on a virtual machine, more on a loaded one) would cost more than
// it saves. With a higher mark (256K) a page of 400 characters took longer on four threads than on
// one, for reasons not yet known.
constexpr int64_t kThreadedPixels = 48 * 1024;
// While the workers replay, the recording hands draws over this many at a time (or sooner, once
// they cover this many pixels): each hand-over is a write the replaying threads all read, and the
// commands written next to the ones being read would share their cache lines.
constexpr size_t kPublishEvery = 32;
constexpr int64_t kPublishPixels = 64 * 1024;
// Workers asleep while the queue is being recorded are woken for this much more work (a wake-up
// costs the recording thread a system call): they are awake anyway while draws keep coming.
constexpr size_t kWakeCommands = 256;
constexpr int64_t kWakePixels = 256 * 1024;
// A queue this long is finished before it grows further.
constexpr size_t kMaxCommands = 1 << 16;
// Bands are at least this many rows.
constexpr int kMinBandRows = 8;
// With one thread, the draws queued (BeginBanded) are replayed in bands of this many rows, so that
// a band's target rows stay in the second-level cache from one draw to the next.
constexpr int kCachedBandRows = 64;
// What a one-thread replay may hold in the second-level cache of its core: the rows of a band of
// target and of the pictures drawn on it, and those of the next band fetched ahead meanwhile. None
// (no fetching ahead) where the processor does not tell its size.
int64_t FetchBudget() {
#if defined(__linux__) && defined(_SC_LEVEL2_CACHE_SIZE)
    static const int64_t budget = std::max<int64_t>(sysconf(_SC_LEVEL2_CACHE_SIZE), 0) / 8 * 7;
    return budget;
#else
    return 0;
#endif
}
// The recording thread asks for the command memory it writes this far ahead, so that its core owns
// those lines by the time it writes them: the drawing threads read them in the last queue, and each
// write to a line another core still holds would otherwise wait for that core to give it up, one
// after another, as writes finish in order.
constexpr size_t kWriteAheadBytes = 512;
constexpr size_t kWriteAheadCommands = 16;
// A drawing thread fetches the draw it replays this many commands ahead (when it reaches its band):
// written on the recording core a moment ago, its first read would wait for that core to hand it over.
constexpr size_t kReadAheadCommands = 4;
// A band is split for an idle thread only with more than this many commands still to replay.
constexpr size_t kSplitCommands = 8;
// Once the queue is closed, the holder of a band tells how far it is every so many commands.
constexpr size_t kToldEvery = 16;
// The count of drawing threads follows the machine's load (see Queue::Adapt). A queue is taken to
// have lost, drawn hardly faster than by one thread, when the calling thread, left with nothing to
// take, waited on bands other threads held longer than kLosingWait nanoseconds and so long that its
// own work (recording, then its rows) times the threads is under 1.25 (kLosingGainTimes4 / 4)
// times the queue's whole time: about what one thread would have taken for the queue, as the rows
// are shared so that the threads finish together.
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
// Each kind of queue (its target and the first picture it reads) is drawn the way that costs the
// game's thread less (see Queue::Choose): by the threads, or by the game's thread alone as one
// thread draws, each draw at once. The other way is tried for kTryQueues queues (the first not
// counted, the caches and the workers being set for the way left) once kFirstTryApart queues of
// the kind have gone by, then twice as many after each try that kept the way (four times after
// one that lost by far, see kClearLoss), up to kMostTryApart.
// Each way is judged by the middle one of its last kCosts queues (the game's thread itself may be
// set aside for other programs in any one), and the threads are taken back from the game's thread
// alone only for a gain of a tenth or more.
constexpr int kFirstTryApart = 8;
constexpr int kMostTryApart = 1024;
// A queue of a try that costs this many times the chosen way's ends the try at once.
constexpr int64_t kClearLoss = 2;
constexpr int kTryQueues = 4;
constexpr int kCosts = 3;
constexpr int kKinds = 8;

// Memory in blocks that never move, reused from queue to queue.
class Arena {
public:
    void* Alloc(size_t n, size_t align) {
        for (;;) {
            if (block_ < blocks_.size()) {
                Block& b = blocks_[block_];
                size_t at = (used_ + align - 1) & ~(align - 1);
                if (at + n <= b.size) {
                    used_ = at + n;
                    return b.data.get() + at;
                }
                ++block_;
                used_ = 0;
                continue;
            }
            size_t size = std::max<size_t>(size_t(1) << 18, n + align);
            blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(size), size});
        }
    }
    void Reset() {
        block_ = 0;
        used_ = 0;
    }
    // The memory `ahead` bytes past the next allocation, when that lies in the current block.
    const std::byte* Ahead(size_t ahead) const {
        if (block_ >= blocks_.size() || used_ + ahead >= blocks_[block_].size) return nullptr;
        return blocks_[block_].data.get() + used_ + ahead;
    }

private:
    struct Block {
        std::unique_ptr<std::byte[]> data;
        size_t size;
    };
    std::vector<Block> blocks_;
    size_t block_ = 0, used_ = 0;
};

struct Command {
    queue::RunFn run;
    const void* data;
    int top, bottom;
    queue::RowsOfFn rowsOf;
    size_t size;
};

// The cores this process may run on: a process held to fewer cores than the machine has (a
// container's or a launcher's CPU set) would otherwise start workers that only take turns.
int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    return int(std::thread::hardware_concurrency());
}

// Half the cores the process may run on, at most 4: a player's machine is rarely idle, and a queue
// waits for its slowest band, so a worker that shares its core with other work holds the frame up
// while the scheduler runs that work. Half the cores leaves the other programs theirs, and past four
// threads a frame gains little that the first stalled worker does not take back.
int DefaultThreads() {
    if (const char* v = std::getenv("VG_DRAW_THREADS")) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (end != v && *end == 0 && n >= 1 && n <= 64) return int(n);
    }
    return std::clamp(UsableCores() / 2, 1, 4);
}

// A queue over most of its target starts with one band for each thread, the same rows for the same
// thread from queue to queue and frame to frame, so that a band's rows stay in the caches of the core
// that draws them (taken from another core's caches, each line of them costs far more than blending
// it). The recording thread's band, at the bottom, waits for the queue to be closed (it records
// meanwhile). A thread's band grows or shrinks by a few rows from frame to frame so that the threads
// finish together (the recording thread joins late, and the cores of a shared machine differ), and
// the threads done first take rows split off the busy bands. One band each: a draw crossing a band's
// edge is set up once per band it meets. A queue over fewer rows has one band for each worker.
// Room for the bands split off at the end of a queue too.
constexpr int kMaxBands = 64 * 4;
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
// A spinning thread reads the clock every so many pauses, and a worker counts a turn (IdleTurns)
// every so long it spins (a quarter of its spin).
constexpr int kPausesPerTurn = 256;
constexpr int64_t kTurnNanoseconds = 12'500;

// One turn of a waiting thread's spin.
inline void Spin() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int64_t Nanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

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

// Once the queued draws cover enough pixels the workers start replaying them, each band
// following the recording, while the calling thread goes on recording; finishing the queue
// then only waits for what is left, shared by all the threads down to the last rows. Each band
// replays the draws in recorded order and is held by one thread at a time, so the bytes are those
// of drawing on one thread.
class Queue {
    struct BandState;
    struct Kind;

public:
    ~Queue() { StopWorkers(); }

    // The most threads that draw (SetDrawThreads, VG_DRAW_THREADS or the default).
    int Threads() {
        if (threads_ == 0) threads_ = DefaultThreads(), cores_ = UsableCores();
        return threads_;
    }
    // The threads that draw the next queues: as many as Threads() on a machine that gives them
    // their cores, fewer while other load makes them lose (Adapt).
    int Active() {
        if (active_ <= 0 || active_ > Threads()) active_ = Threads();
        return active_;
    }
    void Prepare() {
        if (!stopped_ && Active() > 1) StartWorkers();
    }
    void SetThreads(int n) {
        Flush();
        StopWorkers();
        threads_ = n > 0 ? n : DefaultThreads();
        cores_ = UsableCores();
        active_ = 0;
        // What the kinds of queue cost is learnt anew for another count of threads (one thread
        // draws every queue at once, and a count set back as it was keeps what was learnt).
        if (threads_ > 1 && threads_ != kindsThreads_) {
            kinds_ = {};
            queuesAlone_ = 0;
            kindsThreads_ = threads_;
        }
        queuesApart_ = kFirstQueuesApart;
        trial_ = 0;
        recent_ = {};
        shares_.clear();
    }
    void StallHolders(int microseconds) { stallMicros_.store(microseconds, std::memory_order_relaxed); }
    void StallRecords(int microseconds) { stallRecordMicros_ = microseconds; }
    void KeepThreads(bool keep) { keepThreads_ = keep; }
    uint64_t QueuesAlone() const { return queuesAlone_; }

    bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2, bool banded) {
        if (stopped_) return false;
        // A draw onto another target, or after the queue was left to the threads, starts a queue.
        if (open_ && (dst != openDst_ || leftAt_ >= 0)) Flush();
        if (!open_ && Threads() > 1) Open(dst, reads ? reads : reads2);
        if (framing_ && IsFrameTarget(dst)) return BeginFrameDraw(dst, reads, reads2);
        if ((Threads() <= 1 || alone_) && !banded) {  // drawn now, after what is queued
            if (alone_)
                Drain();
            else
                Flush();
            return false;
        }
        if (count_ && (dst != dst_ || count_ >= kMaxCommands || left_)) Flush();
        dst_ = dst;
        if ((reads && Overlap(*reads, *dst)) || (reads2 && Overlap(*reads2, *dst))) {
            Flush();
            return false;
        }
        if (!count_) nreads_ = 0, readRowBytes_ = 0, readsUnknown_ = false;
        NoteRead(reads);
        NoteRead(reads2);
        return true;
    }

    // Finishes the queue; each band, once replayed, also runs rows(ctx, top, bottom) on its own
    // rows. Only while the queue replays draws onto target in bands whose edges are multiples of
    // `multiple` (a divisor of 8), none of them reading `writes`; otherwise false, nothing done.
    bool FinishWithRows(const Surface* target, const Surface* writes, int multiple, queue::RowsFn rows,
                        void* ctx) {
        if (!streaming_ || left_ || target != dst_ || multiple <= 0 || 8 % multiple != 0 || readsUnknown_ ||
            Overlap(*writes, *target))
            return false;
        for (int i = 0; i < nreads_; ++i)
            if (reads_[i].first < writes->pixels + Extent(*writes) && writes->pixels < reads_[i].second)
                return false;
        for (int b = 0, n = nbands_.load(std::memory_order_relaxed); b < n; ++b)
            if (bands_[b].band.top % 8) return false;
        rowsFn_ = rows;
        rowsCtx_ = ctx;
        Flush();
        rowsFn_ = nullptr;
        return true;
    }

    void Record(int left, int top, int right, int bottom, queue::RunFn run, const void* cmd, size_t size,
                size_t align, queue::RowsOfFn rowsOf, int64_t pixels) {
        top = std::max(top, 0);
        bottom = std::min(bottom, dst_->height);
        left = std::max(left, 0);
        right = std::min(right, dst_->width);
        if (top >= bottom || left >= right) return;
        if (const int us = stallRecordMicros_) [[unlikely]] {
            const timespec ts{us / 1'000'000, long(us % 1'000'000) * 1000};
            nanosleep(&ts, nullptr);
        }
        if (!cmds_) cmds_ = std::make_unique_for_overwrite<Command[]>(kMaxCommands);
        if (const std::byte* ahead = arena_.Ahead(kWriteAheadBytes)) FetchForWrite(ahead);
        if (count_ + kWriteAheadCommands < kMaxCommands) FetchForWrite(&cmds_[count_ + kWriteAheadCommands]);
        void* p = arena_.Alloc(size, align);
        std::memcpy(p, cmd, size);
        cmds_[count_++] = Command{run, p, top, bottom, rowsOf, size};
        top_ = count_ == 1 ? top : std::min(top_, top);
        bottom_ = count_ == 1 ? bottom : std::max(bottom_, bottom);
        Recorded(pixels >= 0 ? pixels : int64_t(right - left) * (bottom - top), rowsOf);
    }

    void* Last(queue::RunFn run) const {
        if (!count_ || cmds_[count_ - 1].run != run || (streaming_ && publishedCount_ >= count_))
            return nullptr;
        return const_cast<void*>(cmds_[count_ - 1].data);
    }

    void Widen(int left, int top, int right, int bottom) {
        top = std::max(top, 0);
        bottom = std::min(bottom, dst_->height);
        left = std::max(left, 0);
        right = std::min(right, dst_->width);
        if (top >= bottom || left >= right) return;
        Command& c = cmds_[count_ - 1];
        c.top = std::min(c.top, top);
        c.bottom = std::max(c.bottom, bottom);
        top_ = std::min(top_, top);
        bottom_ = std::max(bottom_, bottom);
        Recorded(int64_t(right - left) * (bottom - top), c.rowsOf);
    }

    // Counts `pixels` more recorded by the last command (recorded by Record with rowsOf, or widened),
    // handing draws over or starting the bands when that makes enough.
    void Recorded(int64_t pixels, queue::RowsOfFn rowsOf) {
        pixels_ += pixels;
        if (streaming_) {
            // A draw that may blend its rows with the ones after it (a background and its layers) is
            // handed over with them, so a band blends them all in one pass.
            if (rowsOf && count_ - publishedCount_ < size_t(kRowsTogether)) {
                heldRows_ = true;
            } else if (heldRows_ || count_ - publishedCount_ >= kPublishEvery ||
                       pixels_ - publishedPixels_ >= kPublishPixels) {
                Publish();
            }
        } else if (pixels_ >= kThreadedPixels && !holding_) {
            StartBands(0, dst_->height);
        }
    }

    uint64_t KeptGeneration() const { return generation_; }
    // (Not while the game's thread draws the queue alone.)
    bool Threaded() { return !stopped_ && Threads() > 1 && !(open_ && alone_); }

    const void* Keep(const void* bytes, size_t n) {
        void* p = KeepRoom(n);
        if (n) std::memcpy(p, bytes, n);
        return p;
    }
    void* KeepRoom(size_t n) {
        void* p = arena_.Alloc(n, 16);
        if (holding_) kept_.emplace_back(p, n);
        return p;
    }

    // Closes a queue the workers replay (starting them when it is large enough) without joining
    // them: they finish every band, the calling thread's too, while it goes on.
    void LeaveToWorkers() {
        if (holding_ && count_) frameBroken_ = true;  // the frame's draws are drawn before its end
        holding_ = false;
        // A queue drawn by the game's thread alone ends here too: what it held is drawn by the next
        // draw or finish, the time until then not counted.
        if (open_ && alone_ && leftAt_ < 0) leftAt_ = Nanoseconds();
        if (!count_ || stopped_ || left_ || Threads() <= 1 || alone_) return;
        if (!streaming_ && pixels_ >= kThreadedPixels) StartBands(top_, bottom_);
        if (!streaming_) return;
        Publish();
        closed_.store(true, std::memory_order_seq_cst);
        work_.Open();
        left_ = true;
        if (open_) leftAt_ = Nanoseconds();
    }

    // Finishes the queue: the pixels are final, and the queue's cost to the game's thread, from its
    // first draw to now (but for the time it was left to the threads before this), is counted.
    void Flush() {
        if (!open_) {
            Drain();
            return;
        }
        const int64_t begun = Nanoseconds();
        Drain();
        const int64_t end = Nanoseconds();
        Close(end - openedAt_ - (leftAt_ >= 0 ? begun - leftAt_ : 0));
    }

    // Finishes what is queued.
    void Drain() {
        if (holding_ && count_) frameBroken_ = true;  // the frame's draws are drawn before its end
        holding_ = false;
        if (!count_) return;
        const bool left = left_;  // closed and handed over already
        left_ = false;
        // Bands replayed while the queue was recorded: the calling thread joins them late.
        const bool recorded = streaming_;
        const bool large = !stopped_ && pixels_ >= kThreadedPixels;
        if (!streaming_ && large) StartBands(top_, bottom_);
        const bool streamed = streaming_;
        if (streaming_) {
            if (!left) {
                Publish();
                closed_.store(true, std::memory_order_seq_cst);
                work_.Open();
            }
            // Once every band is done the pixels are final; the workers leave on their own.
            waited_ = 0;
            Drive(owned_ ? jobThreads_ - 1 : 0, 0);
            const int64_t own = Nanoseconds() - streamStart_ - waited_;
            streaming_ = false;
            if (owned_ && recorded) ShareOut();
            if (Adapt(true, startWaited_ + waited_, own)) lostQueue_ = true;
        } else if (count_ > 1 && (Threads() <= 1 || alone_ || large)) {
            // One thread, or a large queue drawn alone while fewer threads draw (Adapt): in bands
            // of rows kept in the caches, as one thread draws them.
            const bool ahead =
                !readsUnknown_ &&
                kCachedBandRows * (2 * readRowBytes_ + 4 * int64_t(dst_->stride)) <= FetchBudget();
            for (int top = top_; top < bottom_; top += kCachedBandRows) {
                const int bottom = std::min(top + kCachedBandRows, bottom_);
                ReplayBand(Band{top, bottom, ahead ? std::min(kCachedBandRows, bottom_ - bottom) : 0}, 0,
                           count_);
                if (ahead) ForgetRowsAhead();
            }
        } else {
            for (size_t i = 0; i < count_; ++i) cmds_[i].run(cmds_[i].data, Band{});
        }
        if (!streamed && large && Threads() > 1 && !alone_) Adapt(false, 0, 0);
        count_ = 0;
        arena_.Reset();
        ++generation_;
        pixels_ = 0;
        kept_.clear();
        if (verifyPending_) Verify();
    }

    // ---- frames ----
    //
    // A frame is what is drawn onto the picture presented between two presents. Its draws are held
    // (recorded, not drawn, whatever the number of threads) until the present, which ends the frame:
    // when they are the very draws of the last frame drawn whole (the same commands, the same bytes
    // kept for them, every picture they read at the same count of writes) and the picture was not
    // written otherwise meanwhile, drawing them again would give the pixels it has, and they are
    // dropped. So that a frame that draws over what it finds (a trail left by translucent draws)
    // is never taken for a still one, the first repeat of a frame is drawn and its pixels compared
    // with those it was drawn over: only once they were the same are the repeats dropped.

    // Ends the frame presented from `target` and starts the next one: true when its held draws
    // were dropped as above; false when they are to be drawn as usual.
    bool EndFrame(const Surface* target) {
        const bool whole = framing_ && holding_ && !frameBroken_ && count_ > 0 && IsFrameTarget(target);
        bool same = false;
        if (whole) {
            AppendCommands();
            same = lastWhole_ && sig_ == lastSig_;
        }
        if (same && lastVerified_) {
            // Nothing drawn: the queue costs nothing to count.
            open_ = alone_ = false;
            kind_ = -1;
            count_ = 0;
            arena_.Reset();
            ++generation_;
            pixels_ = 0;
            kept_.clear();
            holding_ = false;
            StartFrame(target);
            return true;
        }
        holding_ = false;
        lastVerified_ = false;
        if (same) {
            // Drawn over the pixels of the frame before: compared with them once drawn (Flush).
            verifyCopy_.resize(size_t(target->width) * size_t(target->height));
            for (int y = 0; y < target->height; ++y)
                std::memcpy(verifyCopy_.data() + size_t(y) * target->width,
                            target->pixels + ptrdiff_t(y) * target->stride, size_t(target->width) * 4);
            verifyPending_ = true;
        }
        lastSig_.swap(sig_);
        lastWhole_ = whole;
        StartFrame(target);
        return false;
    }

    // Pixels written by other means than a draw (a look-up for writing): a frame on them is not
    // drawn by its draws alone.
    void NoteWrite(const Surface& s) {
        if (framing_ && Overlap(s, frame_)) frameBroken_ = true;
        if (verifyPending_ && Overlap(s, frame_)) verifyPending_ = false;
    }

    // What a draw just queued points at besides pictures and kept bytes: its bytes join the frame's
    // (nullptr: unknown, the frame is never dropped).
    void Note(const void* bytes, size_t n) {
        if (!holding_) return;
        if (!bytes) {
            frameBroken_ = true;
            return;
        }
        const auto* b = static_cast<const std::byte*>(bytes);
        sig_.insert(sig_.end(), b, b + n);
    }

    // No frame from now on (a present not left to be drawn, a mode change).
    void StopFrames() {
        if (holding_) Flush();
        framing_ = false;
        lastWhole_ = false;
        lastVerified_ = false;
        verifyPending_ = false;
    }

    void StopWorkers() {
        stop_.store(true, std::memory_order_seq_cst);
        work_.Open();
        parked_.Open();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        stop_.store(false, std::memory_order_relaxed);
    }

    // The program is ending: draws still queued can no longer be shown, and the calling thread's
    // scratch memory is already gone (thread-local objects end before static ones), so they are
    // dropped, not run; bands being replayed stop before their next draw. Draws run on the calling
    // thread from now on.
    void Retire() {
        if (streaming_) {
            abandon_.store(true);
            closed_.store(true, std::memory_order_seq_cst);
            work_.Open();
            Drive(0, 0);
            streaming_ = false;
        }
        left_ = false;
        count_ = 0;
        arena_.Reset();
        ++generation_;
        pixels_ = 0;
        StopWorkers();
        stopped_ = true;
    }

    void RunParts(int n, queue::PartFn fn, void* ctx) {
        Flush();
        if (n <= 1 || Active() <= 1 || stopped_) {
            for (int i = 0; i < n; ++i) fn(ctx, i);
            return;
        }
        PrepareJob();
        jobThreads_ = Active();
        StartWorkers();
        partFn_ = fn;
        partCtx_ = ctx;
        nextPart_.store(0, std::memory_order_relaxed);
        partsDone_.store(0, std::memory_order_relaxed);
        parts_ = n;
        OpenJob(true);
        TakeParts();
        Await(done_, false, [&] { return partsDone_.load(std::memory_order_seq_cst) == n; });
    }

    uint64_t IdleTurns() const { return idleTurns_.load(std::memory_order_relaxed); }
    uint64_t CallerSleeps() const { return callerSleeps_; }

private:
    // After a queue large enough for the threads: drawn by them (`streamed`, the calling thread
    // having waited `waited` nanoseconds on bands others held, and worked `own` on its own since
    // the bands started), or by the calling thread alone. A queue that lost (see kLosingWait), with
    // the few before it lost as well, drops a thread for the next ones: on a machine with other
    // load a worker set aside by the scheduler while it holds a band holds the frame up for a time
    // slice, as only its holder may split a band, and fewer threads lose less. One more is tried
    // again now and then, sooner after a try that held up, later after one that lost.
    bool Adapt(bool streamed, int64_t waited, int64_t own) {
        const int most = Threads();
        Active();
        int& active = active_;
        if (streamed) {
            const int threads = jobThreads_;
            own = std::max<int64_t>(own, 0);
            const bool lost = waited > kLosingWait && 4 * threads * own < kLosingGainTimes4 * (own + waited);
            // A thread is dropped only when the last few queues together lost as one would: a
            // small queue held up now and then (a worker woken late) among large ones the threads
            // speed up would otherwise have every queue drawn by fewer threads for hundreds of
            // queues. One held up for long is a loss of the few at once.
            recent_[recentAt_] = Recent{own, waited};
            recentAt_ = (recentAt_ + 1) % kRecentQueues;
            int64_t recentOwn = 0, recentWaited = 0;
            for (const Recent& r : recent_) recentOwn += r.own, recentWaited += r.waited;
            if (lost && 4 * threads * recentOwn < kLosingGainTimes4 * (recentOwn + recentWaited)) {
                recent_ = {};
                queuesApart_ = trial_ > 0 ? std::min(2 * queuesApart_, kMostQueuesApart) : kFirstQueuesApart;
                trial_ = 0;
                if (active > 1) --active;
                untilTry_ = queuesApart_;
                return true;
            }
            if (lost) return true;
            if (trial_ > 0 && --trial_ == 0) queuesApart_ = kFirstQueuesApart;
        }
        if (active < most && --untilTry_ <= 0) {
            ++active;
            trial_ = kTrialQueues;
            untilTry_ = queuesApart_;
        }
        return false;
    }

    // A queue begins with a draw onto dst reading `reads`: drawn by the game's thread alone when the
    // threads are down to one (Adapt), else the way its kind costs less (Choose), or the other way
    // while that is tried.
    void Open(const Surface* dst, const Surface* reads) {
        open_ = true;
        openedAt_ = Nanoseconds();
        leftAt_ = -1;
        openDst_ = dst;
        lostQueue_ = false;
        kind_ = -1;
        alone_ = false;
        if (stopped_) return;
        if (Active() <= 1) {
            alone_ = true;
            return;
        }
        const void* key = reads ? static_cast<const void*>(reads->pixels) : nullptr;
        int pick = 0;
        for (int i = 0; i < kKinds; ++i) {
            if (kinds_[size_t(i)].dst == dst->pixels && kinds_[size_t(i)].reads == key) {
                pick = i;
                break;
            }
            if (kinds_[size_t(i)].used < kinds_[size_t(pick)].used) pick = i;
        }
        if (keepThreads_) return;
        Kind& k = kinds_[size_t(pick)];
        if (k.dst != dst->pixels || k.reads != key) k = Kind{dst->pixels, key};
        k.used = ++kindUses_;
        kind_ = pick;
        if (k.trying == 0 && --k.untilTry <= 0) {
            k.trying = kTryQueues;
            k.tried = {};
        }
        alone_ = k.trying > 0 ? !k.alone : k.alone;
    }

    // The queue opened last is finished, having cost the game's thread `cost` nanoseconds.
    void Close(int64_t cost) {
        open_ = false;
        const bool alone = alone_;
        alone_ = false;
        if (kind_ < 0) {
            // Drawn alone as the threads were down to one: the count still follows the queues.
            if (alone && !stopped_ && Threads() > 1) Adapt(false, 0, 0);
            return;
        }
        Kind& k = kinds_[size_t(kind_)];
        kind_ = -1;
        if (alone) {
            ++queuesAlone_;
            // Nothing held up: the threads dropped for other load are tried again in time.
            Adapt(true, 0, 0);
        }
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
            if (k.trying < kTryQueues - 1 && !lostQueue_) Note(k.tried, cost);
            if (k.trying == 0) Choose(k);
        } else if (!lostQueue_) {
            Note(k.kept, cost);
        }
    }

    // The last costs to the game's thread (nanoseconds), newest first (0: none).
    using Costs = std::array<int64_t, kCosts>;
    static void Note(Costs& costs, int64_t cost) {
        std::copy_backward(costs.begin(), costs.end() - 1, costs.end());
        costs[0] = std::max<int64_t>(cost, 1);
    }
    // The middle one of the costs noted (0: none).
    static int64_t Middle(const Costs& costs) {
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
    // queues before the try (the middle cost of the last few each way; queues held up by workers
    // set aside are Adapt's matter, not counted).
    void Choose(Kind& k) {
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

    bool IsFrameTarget(const Surface* s) const {
        return s && s->pixels == frame_.pixels && s->width == frame_.width && s->height == frame_.height &&
               s->stride == frame_.stride;
    }

    void StartFrame(const Surface* target) {
        framing_ = true;
        frameBroken_ = false;
        frame_ = *target;
        sig_.clear();
        caches_.clear();
        cacheRebuilds_ = 0;
    }

    // A draw onto the frame's picture: held with the frame's others.
    bool BeginFrameDraw(const Surface* dst, const Surface* reads, const Surface* reads2) {
        if (count_ && (!holding_ || count_ >= kMaxCommands || left_)) Flush();
        dst_ = dst;
        if ((reads && Overlap(*reads, *dst)) || (reads2 && Overlap(*reads2, *dst))) {
            Flush();
            frameBroken_ = true;
            return false;
        }
        if (!count_) nreads_ = 0, readRowBytes_ = 0, readsUnknown_ = false;
        holding_ = true;
        NoteRead(reads);
        NoteRead(reads2);
        NoteFrameRead(reads);
        NoteFrameRead(reads2);
        return true;
    }

    template <typename T>
    void Append(const T& v) {
        const auto* b = reinterpret_cast<const std::byte*>(&v);
        sig_.insert(sig_.end(), b, b + sizeof v);
    }

    // The picture a held draw reads, by its count of writes; one the table does not know makes the
    // frame one that is never dropped.
    void NoteFrameRead(const Surface* s) {
        if (!s || frameBroken_) return;
        auto it = caches_.find(s->pixels);
        if (it == caches_.end() && cacheRebuilds_ < 4) {
            ++cacheRebuilds_;
            caches_.clear();
            Images().ForEach([this](int, const ImageEntry& e) {
                if (e.cache) caches_[e.surf.pixels] = e.cache.get();
            });
            it = caches_.find(s->pixels);
        }
        if (it == caches_.end()) {
            frameBroken_ = true;
            return;
        }
        Append(it->second->id);
        Append(it->second->writes);
    }

    // The held commands and the bytes kept for them, after the pictures they read.
    void AppendCommands() {
        for (size_t i = 0; i < count_; ++i) {
            const Command& c = cmds_[i];
            Append(c.run);
            Append(c.rowsOf);
            Append(c.top);
            Append(c.bottom);
            Append(c.size);
            const auto* b = static_cast<const std::byte*>(c.data);
            sig_.insert(sig_.end(), b, b + c.size);
        }
        for (const auto& [p, n] : kept_) {
            const auto* b = static_cast<const std::byte*>(p);
            sig_.insert(sig_.end(), b, b + n);
        }
    }

    // The first repeat of a frame, drawn: whether it left the pixels it was drawn over.
    void Verify() {
        verifyPending_ = false;
        const Surface& t = frame_;
        if (verifyCopy_.size() != size_t(t.width) * size_t(t.height)) return;
        bool equal = true;
        for (int y = 0; y < t.height && equal; ++y)
            equal = std::memcmp(verifyCopy_.data() + size_t(y) * t.width, t.pixels + ptrdiff_t(y) * t.stride,
                                size_t(t.width) * 4) == 0;
        lastVerified_ = equal && lastWhole_;
    }

    // Replays every draw of [from, to) that reaches the band, on this thread; consecutive draws
    // blending pictures' rows onto the same rows (a background and the layers over it) in one pass.
    void ReplayBand(Band band, size_t from, size_t to) {
        BlendedRows together[kRowsTogether];
        int k = 0;
        auto blend = [&] {
            if (k > 1 && BlendRowsTogether(together, k)) {
                k = 0;
                return;
            }
            BlendRowsInTurn(together, k);
            k = 0;
        };
        for (size_t i = from; i < to; ++i) {
            const Command& c = cmds_[i];
            if (c.top >= band.bottom || c.bottom <= band.top) continue;
            BlendedRows rows;
            if (c.rowsOf && c.rowsOf(c.data, band, &rows)) {
                const BlendedRows& first = together[0];
                if (k == kRowsTogether || (k && (rows.dst != first.dst || rows.dstStride != first.dstStride ||
                                                 rows.n != first.n || rows.rows != first.rows)))
                    blend();
                together[k++] = rows;
                continue;
            }
            blend();
            c.run(c.data, band);
        }
        blend();
    }

    // Fetches the first two cache lines of the data of command c (a turned picture's spans two) into
    // this thread's caches when it reaches the band.
    static void FetchCommand(const Command& c, Band band) {
        if (c.top >= band.bottom || c.bottom <= band.top) return;
        __builtin_prefetch(c.data);
        __builtin_prefetch(static_cast<const char*>(c.data) + 64);
    }

    // The pixels a surface spans from its first.
    static ptrdiff_t Extent(const Surface& s) { return ptrdiff_t(s.height - 1) * s.stride + s.width; }
    static bool Overlap(const Surface& a, const Surface& b) {
        return a.pixels < b.pixels + Extent(b) && b.pixels < a.pixels + Extent(a);
    }
    // Keeps the memory a queued draw reads (a few pictures; past that, unknown).
    void NoteRead(const Surface* s) {
        if (!s) return;
        for (int i = nreads_ - 1; i >= 0; --i)
            if (reads_[i].first == s->pixels) return;
        if (nreads_ == kMaxReads) {
            readsUnknown_ = true;
            return;
        }
        reads_[nreads_++] = {s->pixels, s->pixels + Extent(*s)};
        readRowBytes_ += 4 * int64_t(s->stride);
    }

    // The threads' shares of the rows when `threads` draw (equal ones at first).
    std::vector<double>& Shares(int threads) {
        if (int(shares_.size()) <= threads) shares_.resize(size_t(threads) + 1);
        std::vector<double>& shares = shares_[size_t(threads)];
        if (int(shares.size()) != threads) shares.assign(size_t(threads), 1.0 / threads);
        return shares;
    }
    // Where each thread's own band begins on a target of `height` rows (edges[t], t < threads; the
    // last one ends at the bottom): its share of the rows, on a multiple of 8, each band at least 8.
    void OwnedEdges(int height, int* edges) {
        const int threads = jobThreads_;
        const std::vector<double>& shares = Shares(threads);
        double before = 0;
        edges[0] = 0;
        for (int t = 1; t < threads; ++t) {
            before += shares[size_t(t - 1)];
            const int at = (int(before * height) + 4) & ~7;
            edges[t] =
                std::clamp(at, edges[t - 1] + kMinBandRows, (height - kMinBandRows * (threads - t)) & ~7);
        }
    }
    // After a queue recorded while the workers replayed it: a thread whose band had to be split for
    // another (or was taken over) gets 8 rows fewer next time, one that took rows of another band 8
    // more, so that the threads finish together while each keeps its rows from frame to frame (the
    // recording thread, which starts on its band only once the queue is closed, has fewer). A share
    // stays between half and twice an equal one: in a frame recorded top to bottom the threads of the
    // last rows are behind at every close whatever their share, as their draws come last.
    void ShareOut() {
        const int threads = jobThreads_;
        std::vector<double>& shares = Shares(threads);
        const double step = double(kMinBandRows) / dst_->height;
        double sum = 0;
        for (int t = 0; t < threads; ++t) {
            BandState& s = bands_[t];
            const bool gave = s.gave.load(std::memory_order_relaxed),
                       took = s.took.load(std::memory_order_relaxed);
            double& share = shares[size_t(t)];
            if (gave != took) share = std::clamp(share + (gave ? -step : step), 0.5 / threads, 2.0 / threads);
            sum += share;
        }
        for (double& share : shares) share /= sum;
    }

    // Splits rows [top, bottom) into bands and sets the workers replaying them; false (nothing
    // started) when there are too few rows for a band.
    void StartBands(int top, int bottom) {
        const int threads = Active(), height = dst_->height;
        if (threads <= 1 || alone_) return;
        // A queue over most of the target is replayed in the bands the threads own.
        const bool owned =
            2 * (bottom - top) >= height && height / kMinBandRows >= threads && threads <= kMaxBands;
        if (owned) top = 0, bottom = height;
        const int rows = bottom - top;
        const int bands = owned ? threads : std::min({threads - 1, rows / kMinBandRows, kMaxBands});
        if (bands < 1) return;
        // A worker set aside before it left the last job holds this one up as well.
        const int64_t asked = Nanoseconds();
        PrepareJob();
        streamStart_ = Nanoseconds();
        startWaited_ = streamStart_ - asked;
        jobThreads_ = threads;
        StartWorkers();
        owned_ = owned;
        if (!bands_) bands_ = std::make_unique<BandState[]>(kMaxBands);
        int ownEdges[kMaxBands];
        if (owned_) OwnedEdges(height, ownEdges);
        // Edges inside on multiples of 8 rows (bands stay at least 4 rows).
        auto edge = [&](int b) {
            if (b == bands) return bottom;
            if (owned_) return ownEdges[b];
            const int at = top + int(int64_t(rows) * b / bands);
            return b == 0 ? at : (at + 4) & ~7;
        };
        for (int b = 0; b < bands; ++b) {
            BandState& s = bands_[b];
            s.band = Band{edge(b), edge(b + 1)};
            s.Tell();
            s.ask.store(false, std::memory_order_relaxed);
            s.next.store(0, std::memory_order_relaxed);
            s.finished.store(false, std::memory_order_relaxed);
            s.held.store(false, std::memory_order_relaxed);
            s.gave.store(false, std::memory_order_relaxed);
            s.took.store(false, std::memory_order_relaxed);
        }
        nbands_.store(bands, std::memory_order_relaxed);
        finished_.store(0, std::memory_order_relaxed);
        closed_.store(false, std::memory_order_relaxed);
        abandon_.store(false, std::memory_order_relaxed);
        // The draws that may blend their rows with the next ones wait for them (see Record).
        size_t ready = count_;
        while (ready > 0 && cmds_[ready - 1].rowsOf && count_ - ready < size_t(kRowsTogether) - 1) --ready;
        heldRows_ = ready < count_;
        published_.store(ready, std::memory_order_relaxed);
        publishedCount_ = ready;
        publishedPixels_ = pixels_;
        streaming_ = true;
        wokenCount_ = count_;
        wokenPixels_ = pixels_;
        OpenJob(false);
    }

    // A job (bands of a queue, or parts) is prepared in the shared state only once no worker is left
    // in the last one: its number is raised first, so that a worker coming in late sees it is not
    // the job it was called for and keeps out. Workers asleep are out already: nobody waits for
    // them to wake.
    void PrepareJob() {
        job_.fetch_add(1, std::memory_order_seq_cst);
        Await(done_, false, [&] { return inside_.load(std::memory_order_seq_cst) == 0; });
    }
    // Waits until ready(), spinning for kSpinNanoseconds (the calling thread: see
    // kCallerSpinNanoseconds), then asleep on `gate` until it opens with
    // ready() true. The calling thread waits on done_, which the workers open (a band finished,
    // split, let go or refused to be split, the last part done, the last worker out of a job); the
    // workers on work_, which it opens (a job, more draws), and for split bands on done_ too. A
    // worker's turns, spinning and woken, are counted.
    template <typename F>
    void Await(Gate& gate, bool worker, const F& ready) {
        const int64_t start = Nanoseconds(),
                      until = start +
                              (!worker && jobThreads_ <= cores_ ? kCallerSpinNanoseconds : kSpinNanoseconds);
        int64_t counted = start;
        for (;;) {
            for (int i = 0; i < kPausesPerTurn; ++i) {
                if (ready()) return;
                Spin();
            }
            const int64_t now = Nanoseconds();
            if (worker && now >= counted) {
                idleTurns_.fetch_add(1, std::memory_order_relaxed);
                counted = now + kTurnNanoseconds;
            }
            if (now >= until) break;
        }
        while (!ready()) {
            gate.SleepUnless(gate.Ticket(), ready);
            if (worker) {
                idleTurns_.fetch_add(1, std::memory_order_relaxed);
            } else {
                ++callerSleeps_;
            }
        }
    }
    // A band of the closed queue is there to be taken (or every band is done).
    bool Takeable(int nbands) const {
        if (Finished() || nbands_.load(std::memory_order_seq_cst) != nbands) return true;
        for (int b = 0; b < nbands; ++b)
            if (!bands_[b].finished.load(std::memory_order_seq_cst) && !bands_[b].held.load(std::memory_order_seq_cst))
                return true;
        return false;
    }
    void OpenJob(bool parts) {
        partsJob_ = parts;
        ready_.store(job_.load(std::memory_order_relaxed), std::memory_order_release);
        work_.Open();
    }
    // A worker called for job `job` comes in: false, and out again, when another is being prepared.
    bool Enter(uint64_t job) {
        inside_.fetch_add(1, std::memory_order_seq_cst);
        if (job_.load(std::memory_order_seq_cst) == job) return true;
        Leave();
        return false;
    }
    void Leave() {
        if (inside_.fetch_sub(1, std::memory_order_seq_cst) == 1) done_.Open();
    }

    void Publish() {
        heldRows_ = false;
        publishedCount_ = count_;
        publishedPixels_ = pixels_;
        published_.store(count_, std::memory_order_release);
        // Sleeping workers are woken only for enough work to be worth a wake-up (a system call on
        // this thread); the queue's end wakes them all the same.
        if ((count_ - wokenCount_ >= kWakeCommands || pixels_ - wokenPixels_ >= kWakePixels) &&
            work_.Sleepers()) {
            wokenCount_ = count_;
            wokenPixels_ = pixels_;
            work_.Open();
        }
    }

    void StartWorkers() {
        const int want = Active() - 1;
        // Workers left out while fewer threads drew are called back.
        if (want > parkedAbove_) {
            parkedAbove_ = want;
            wanted_.store(want, std::memory_order_seq_cst);
            parked_.Open();
        } else {
            parkedAbove_ = want;
            wanted_.store(want, std::memory_order_relaxed);
        }
        // A new worker waits for the next job, not one begun before it runs.
        const uint64_t now = ready_.load(std::memory_order_relaxed);
        while (int(workers_.size()) < want) {
            const int index = int(workers_.size()) + 1;
            workers_.emplace_back([this, now, index] { Work(now, index); });
        }
    }

    // Replays what is recorded on band `first` (a worker's own) while the queue is recorded, and once it
    // is closed on any band no other thread holds, starting the search there, until every band is done.
    // A worker (called for job `job`; 0: the calling thread, once the queue is closed) waiting for more
    // to be recorded sleeps out of the job until enough more is; once the queue is closed, a thread
    // left with nothing to take has a holder split its band (Split), so no thread waits long for the
    // last bands, and sleeps until a band is split off or let go, or every band is done.
    void Drive(int first, uint64_t job) {
        const bool worker = job != 0;
        bool stalled = false;  // by the test hook (StallHolders), once a job
        for (;;) {
            bool did = false, waiting = false;
            const int nbands = nbands_.load(std::memory_order_acquire);
            for (int k = 0; k < nbands; ++k) {
                const int b = (first + k) % nbands;
                BandState& s = bands_[b];
                if (s.finished.load(std::memory_order_relaxed)) continue;
                waiting = true;
                if (s.held.load(std::memory_order_relaxed)) continue;
                if (!closed_.load(std::memory_order_relaxed)) {
                    // While the queue is recorded, each worker replays its own band only, so its rows
                    // stay in the caches of that worker's core.
                    if (b != first ||
                        s.next.load(std::memory_order_relaxed) >= published_.load(std::memory_order_relaxed))
                        continue;
                }
                if (s.held.exchange(true, std::memory_order_acquire)) continue;
                // Read in this order, a closed queue's count is final.
                bool closed = closed_.load(std::memory_order_seq_cst);
                size_t n = published_.load(std::memory_order_seq_cst);
                if (s.finished.load(std::memory_order_relaxed)) {
                    s.held.store(false, std::memory_order_release);
                    continue;
                }
                if (worker && b == first && !stalled) [[unlikely]] {
                    stalled = true;
                    if (const int us = stallMicros_.load(std::memory_order_relaxed)) {
                        const timespec ts{us / 1'000'000, long(us % 1'000'000) * 1000};
                        nanosleep(&ts, nullptr);
                    }
                }
                const size_t from = s.next.load(std::memory_order_relaxed);
                // A band taken once the queue is closed with too few draws left to split between
                // them (a full-screen draw alone) is halved at once: the other half waits for the
                // first thread that is done, which halves it again.
                if (closed && from < n && n - from <= kSplitCommands && !(owned_ && b == first))
                    Split(s, from, false);
                if (owned_ && b != first && from < n) {
                    // Rows of another band: its thread is behind, this one ahead.
                    if (b < jobThreads_) s.gave.store(true, std::memory_order_relaxed);
                    bands_[first].took.store(true, std::memory_order_relaxed);
                }
                size_t i = from, told = from;
                while (i < n && !abandon_.load(std::memory_order_relaxed)) {
                    const Command& c = cmds_[i];
                    if (c.rowsOf && i + 1 < n && cmds_[i + 1].rowsOf) {
                        // Draws that may blend their rows together: in one pass over the band.
                        size_t end = i + 2;
                        while (end < n && cmds_[end].rowsOf) ++end;
                        ReplayBand(s.band, i, end);
                        i = end;
                    } else {
                        if (i + kReadAheadCommands < n) FetchCommand(cmds_[i + kReadAheadCommands], s.band);
                        if (c.top < s.band.bottom && c.bottom > s.band.top) c.run(c.data, s.band);
                        ++i;
                    }
                    if (!closed && closed_.load(std::memory_order_acquire)) {
                        // Closed meanwhile: the count is final, and from here on the band tells how
                        // far it is and is split when asked, as one taken after the close.
                        closed = true;
                        n = published_.load(std::memory_order_acquire);
                    }
                    if (closed) {
                        if (s.ask.load(std::memory_order_relaxed)) {
                            if (n - i >= kSplitCommands) {
                                Split(s, i);
                            } else {
                                // Too little left to hand over: said so, the next band is asked.
                                s.next.store(i, std::memory_order_relaxed);
                                s.ask.store(false, std::memory_order_relaxed);
                                told = i;
                                done_.Open();
                            }
                        }
                        // How far the band is, for the threads choosing one to ask (now and then:
                        // they read the line as they wait).
                        if (i - told >= kToldEvery) {
                            s.next.store(i, std::memory_order_relaxed);
                            told = i;
                        }
                    }
                }
                did |= i != from;
                s.next.store(i, std::memory_order_relaxed);
                if (closed) {
                    if (rowsFn_ && !abandon_.load(std::memory_order_relaxed))
                        rowsFn_(rowsCtx_, s.band.top, s.band.bottom);
                    s.finished.store(true, std::memory_order_relaxed);
                    did = true;
                    finished_.fetch_add(1, std::memory_order_seq_cst);
                }
                s.held.store(false, std::memory_order_seq_cst);
                // The calling thread may be asleep waiting for this band to be done or let go.
                if (closed || closed_.load(std::memory_order_seq_cst)) done_.Open();
            }
            // A band split off by a holder after the count above was read is seen by the count
            // of bands in Finished().
            if (Finished()) return;
            if (did || !waiting) continue;
            // Every band left is held by another thread: once nothing more can be recorded, the one
            // with the most left to do hands over half of its rows.
            const bool closed = closed_.load(std::memory_order_relaxed);
            if (closed) AskForRows(nbands);
            if (!worker) {
                if (!closed) return;
                const int64_t since = Nanoseconds();
                Await(done_, false, [&] { return Takeable(nbands); });
                waited_ += Nanoseconds() - since;
                continue;
            }
            // A worker with nothing to take waits out of the job: until more is recorded, or once
            // the queue is closed until a band is split off or let go (or all are done).
            const size_t seen = published_.load(std::memory_order_seq_cst);
            Leave();
            Await(closed ? done_ : work_, true, [&] {
                return job_.load(std::memory_order_seq_cst) != job ||
                       (closed ? Takeable(nbands)
                               : closed_.load(std::memory_order_seq_cst) ||
                                     published_.load(std::memory_order_seq_cst) != seen);
            });
            // Back in, unless another job is being prepared (the caller leaves then).
            inside_.fetch_add(1, std::memory_order_seq_cst);
            if (job_.load(std::memory_order_seq_cst) != job) return;
        }
    }

    // Every band is replayed to the end of the closed queue. A band is added only by the holder
    // of an unfinished one, so a count of finished bands read before the count of bands is never
    // short of one added meanwhile.
    bool Finished() const {
        const int done = finished_.load(std::memory_order_acquire);
        return done == nbands_.load(std::memory_order_acquire);
    }

    // Where rows [top, bottom) are halved (on a multiple of 8 rows, each half at least kMinBandRows),
    // or -1 when they are too few.
    static int Half(int top, int bottom) {
        const int mid = (top + (bottom - top) / 2) & ~7;
        return mid - top < kMinBandRows || bottom - mid < kMinBandRows ? -1 : mid;
    }

    // Asks the holder of the band with the most left to replay of a closed queue (its rows times the
    // commands left, as far as its holder last told) to split it (see Split), unless it is asked
    // already; a band too small to be halved is left alone.
    void AskForRows(int nbands) {
        const size_t n = published_.load(std::memory_order_relaxed);
        BandState* most = nullptr;
        int64_t mostLeft = 0;
        for (int b = 0; b < nbands; ++b) {
            BandState& s = bands_[b];
            if (s.finished.load(std::memory_order_relaxed) || !s.held.load(std::memory_order_relaxed))
                continue;
            const size_t next = s.next.load(std::memory_order_relaxed);
            const int top = s.top.load(std::memory_order_relaxed),
                      bottom = s.bottom.load(std::memory_order_relaxed);
            if (next >= n || n - next < kSplitCommands || Half(top, bottom) < 0) continue;
            const int64_t left = int64_t(bottom - top) * int64_t(n - next);
            if (left > mostLeft) mostLeft = left, most = &s;
        }
        if (most && !most->ask.load(std::memory_order_relaxed))
            most->ask.store(true, std::memory_order_relaxed);
    }

    // The holder of band s, which has replayed it up to command `next`, keeps the top half of its
    // rows and hands the bottom half over as a new band from the same command: each row still gets
    // every draw in recorded order. Only at the end of a closed queue, when other threads have
    // nothing left to take.
    // `asked`: for a thread that found nothing to take (else unasked, see Drive).
    void Split(BandState& s, size_t next, bool asked = true) {
        if (asked) s.ask.store(false, std::memory_order_relaxed);
        const int mid = Half(s.band.top, s.band.bottom);
        if (mid < 0) return;
        std::lock_guard<std::mutex> lk(splitM_);
        const int slot = nbands_.load(std::memory_order_relaxed);
        if (slot >= kMaxBands) return;
        if (owned_ && &s < &bands_[jobThreads_]) s.gave.store(true, std::memory_order_relaxed);
        BandState& t = bands_[slot];
        t.band = Band{mid, s.band.bottom};
        t.Tell();
        t.ask.store(false, std::memory_order_relaxed);
        t.next.store(next, std::memory_order_relaxed);
        t.finished.store(false, std::memory_order_relaxed);
        t.held.store(false, std::memory_order_relaxed);
        s.band.bottom = mid;
        s.Tell();
        nbands_.store(slot + 1, std::memory_order_seq_cst);
        done_.Open();
    }

    void Work(uint64_t seen, int index) {
        for (;;) {
            auto called = [&] {
                return stop_.load(std::memory_order_seq_cst) ||
                       ready_.load(std::memory_order_seq_cst) != seen;
            };
            Await(work_, true, called);
            if (stop_.load(std::memory_order_acquire)) return;
            seen = ready_.load(std::memory_order_acquire);
            if (!Enter(seen)) continue;
            if (index >= jobThreads_) {
                // Left out of this job (fewer threads draw): asleep until called back, or stopped.
                Leave();
                auto wanted = [&] {
                    return stop_.load(std::memory_order_seq_cst) ||
                           index <= wanted_.load(std::memory_order_seq_cst);
                };
                while (!wanted()) parked_.SleepUnless(parked_.Ticket(), wanted);
                continue;
            }
            if (partsJob_) {
                TakeParts();
            } else {
                // Worker k's own band is band k - 1 (of as many as there are threads, or with fewer
                // bands, of as many as there are workers).
                Drive(owned_ ? index - 1
                             : (index - 1) * nbands_.load(std::memory_order_acquire) / (jobThreads_ - 1),
                      seen);
            }
            Leave();
        }
    }

    void TakeParts() {
        for (int i; (i = nextPart_.fetch_add(1, std::memory_order_relaxed)) < parts_;) {
            partFn_(partCtx_, i);
            partsDone_.fetch_add(1, std::memory_order_release);
        }
    }

    struct alignas(64) BandState {
        Band band;
        std::atomic<size_t> next{0};        // the first command not yet replayed on the band
        std::atomic<bool> finished{false};  // replayed to the end of a closed queue
        std::atomic<bool> held{false};
        std::atomic<bool> ask{false};        // a thread with nothing to take asks its holder to split it
        std::atomic<int> top{0}, bottom{0};  // band's rows, for those threads to read
        void Tell() {
            top.store(band.top, std::memory_order_relaxed);
            bottom.store(band.bottom, std::memory_order_relaxed);
        }
        // Of a thread's own band: split for another thread (or taken over), and its thread took rows of
        // another band.
        std::atomic<bool> gave{false}, took{false};
    };

    // The members are grouped by who writes them, each group on cache lines of its own: the
    // recording thread writes its own ones for every draw, and workers spinning on a line it writes
    // would make every such write wait for the line to come back.

    // The recording thread's own.
    int threads_ = 0;
    int cores_ = 1;              // the cores the process may run on, when the count of threads was set
    uint64_t callerSleeps_ = 0;  // CallerSleeps()
    bool stopped_ = false;
    bool streaming_ = false;  // the bands are being replayed
    bool left_ = false;       // and the queue closed, left to the workers (LeaveDrawsToThreads)
    const Surface* dst_ = nullptr;
    size_t count_ = 0;
    int64_t pixels_ = 0;
    int top_ = 0, bottom_ = 0;
    Arena arena_;
    uint64_t generation_ = 0;      // raised whenever the arena is given up
    size_t publishedCount_ = 0;    // the count last published
    bool heldRows_ = false;        // recorded draws held back to be blended with the next ones
    int64_t publishedPixels_ = 0;  // and of pixels_ then
    // Counts of what was recorded when the sleeping workers were last woken.
    size_t wokenCount_ = 0;
    int64_t wokenPixels_ = 0;
    // Each thread's share of the rows when the bands are owned, by the count of threads (empty: not
    // yet set).
    std::vector<std::vector<double>> shares_;
    // The threads drawing now (0: Threads()), and how they follow the load (Adapt): the queues
    // until one more is tried, the gap between tries, and the queues a try has yet to pass.
    int active_ = 0;
    int untilTry_ = 0, queuesApart_ = kFirstQueuesApart, trial_ = 0;
    // The last kRecentQueues queues drawn by the threads: the calling thread's own work and its
    // wait on rows others held (nanoseconds), from recentAt_ on.
    struct Recent {
        int64_t own = 0, waited = 0;
    };
    std::array<Recent, kRecentQueues> recent_{};
    int recentAt_ = 0;
    // When the bands of the queue started, and how long the calling thread waited on others' bands.
    int64_t streamStart_ = 0, waited_ = 0, startWaited_ = 0;
    int parkedAbove_ = 0;  // the workers past this index are left out
    // The queue being drawn, from its first draw to its finish (Open, Close): whether one is, its
    // target, whether the game's thread draws it alone (each draw at once, as one thread does),
    // when it began and when it was left to the threads (-1: not), whether workers set aside held
    // it up (Adapt), and its kind (-1: none, drawn alone as the threads are down to one).
    bool open_ = false, alone_ = false, lostQueue_ = false;
    const Surface* openDst_ = nullptr;
    int64_t openedAt_ = 0, leftAt_ = -1;
    int kind_ = -1;
    // A kind of queue: its target's and first picture's memory, when last used, whether the game's
    // thread draws it alone, the queues until the other way is tried and the gap between tries,
    // the queues of a try left, and the last costs of the try and of the chosen way (Costs).
    struct Kind {
        const void* dst = nullptr;
        const void* reads = nullptr;
        uint64_t used = 0;
        bool alone = false;
        int untilTry = kFirstTryApart, apart = kFirstTryApart, trying = 0;
        Costs tried{}, kept{};
    };
    std::array<Kind, kKinds> kinds_{};
    uint64_t kindUses_ = 0, queuesAlone_ = 0;
    int kindsThreads_ = 0;  // the count of threads the kinds' costs are of
    int stallRecordMicros_ = 0;  // the test hook StallRecords
    bool keepThreads_ = false;   // and KeepThreads
    // The memory the queued draws read.
    static constexpr int kMaxReads = 8;
    std::pair<const uint32_t*, const uint32_t*> reads_[kMaxReads];
    int nreads_ = 0;
    int64_t readRowBytes_ = 0;  // a row of each of them
    bool readsUnknown_ = false;
    std::vector<std::thread> workers_;
    // The frame being drawn (EndFrame): its picture, whether its draws are held now and whether it
    // can no longer be compared; what it is compared by, and the same of the last frame drawn whole.
    bool framing_ = false, holding_ = false, frameBroken_ = false;
    Surface frame_{nullptr, 0, 0, 0, false};
    std::vector<std::byte> sig_, lastSig_;
    bool lastWhole_ = false, lastVerified_ = false, verifyPending_ = false;
    std::vector<uint32_t> verifyCopy_;
    std::vector<std::pair<const void*, size_t>> kept_;
    std::unordered_map<const uint32_t*, const PixelCache*> caches_;
    int cacheRebuilds_ = 0;

    // Set before a job opens, read by the workers.
    alignas(64) std::unique_ptr<Command[]> cmds_;
    std::unique_ptr<BandState[]> bands_;
    // Each thread has a band of its own, the same rows from queue to queue: worker k band k - 1, the
    // calling thread the last one.
    bool owned_ = false;
    // What FinishWithRows has each band run once replayed.
    queue::RowsFn rowsFn_ = nullptr;
    void* rowsCtx_ = nullptr;
    // The parts of the last RunParts.
    int parts_ = 0;
    queue::PartFn partFn_ = nullptr;
    void* partCtx_ = nullptr;
    bool partsJob_ = false;  // the job open runs parts (RunParts), else bands
    int jobThreads_ = 1;     // the threads that draw it, the calling thread's among them

    // Written by the recording thread as it hands draws over.
    alignas(64) std::atomic<size_t> published_{0};
    std::atomic<bool> closed_{false}, abandon_{false};

    // Written by the threads replaying.
    alignas(64) std::atomic<int> nbands_{0};
    std::atomic<int> finished_{0};
    alignas(64) std::mutex splitM_;
    alignas(64) std::atomic<int> nextPart_{0};
    std::atomic<int> partsDone_{0};

    Gate work_;  // the workers wait for a job or for more draws of this one
    // Workers left out of the jobs while fewer threads draw wait here to be called back: those
    // whose index is at most wanted_.
    Gate parked_;
    alignas(64) std::atomic<int> wanted_{0};
    std::atomic<int> stallMicros_{0};  // the test hook StallHolders
    Gate done_;  // the calling thread waits for the workers (and they for rows split off)
    // The turns the workers took waiting for work (IdleTurns).
    alignas(64) std::atomic<uint64_t> idleTurns_{0};
    // The job being prepared or run, the last one open to the workers, and the workers in one.
    alignas(64) std::atomic<uint64_t> job_{0}, ready_{0};
    std::atomic<bool> stop_{false};
    alignas(64) std::atomic<int> inside_{0};
};

// Made on first use and never freed, so draws from other static objects' destructors still find
// it; the guard below stops its threads when static destruction reaches it.
// Inline: every draw asks the queue first.
[[gnu::always_inline]] inline Queue& Q() {
    static Queue* q = new Queue;
    return *q;
}

struct RetireAtExit {
    RetireAtExit() { Q(); }
    ~RetireAtExit() { Q().Retire(); }
} g_retire;

}  // namespace

namespace queue {

// Picture draws gathered by a batch (draw_batch.h) are queued before any other draw and before the
// queue is finished.
bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2) {
    if (batch::Gathering()) [[unlikely]]
        batch::Close();
    if (dst) BeforeWriting(dst->pixels);
    return Q().Begin(dst, reads, reads2, false);
}

bool BeginBanded(const Surface* dst, const Surface* reads) {
    if (batch::Gathering()) [[unlikely]]
        batch::Close();
    if (dst) BeforeWriting(dst->pixels);
    return Q().Begin(dst, reads, nullptr, true);
}

void Record(int left, int top, int right, int bottom, RunFn run, const void* cmd, size_t size, size_t align,
            RowsOfFn rowsOf, int64_t pixels) {
    Q().Record(left, top, right, bottom, run, cmd, size, align, rowsOf, pixels);
}

void* Last(RunFn run) {
    return Q().Last(run);
}

void Widen(int left, int top, int right, int bottom) {
    Q().Widen(left, top, right, bottom);
}

const void* Keep(const void* bytes, size_t n) {
    return Q().Keep(bytes, n);
}

void* KeepRoom(size_t n) {
    return Q().KeepRoom(n);
}

uint64_t KeptGeneration() {
    return Q().KeptGeneration();
}

uint64_t IdleTurns() {
    return Q().IdleTurns();
}

uint64_t CallerSleeps() {
    return Q().CallerSleeps();
}

int ActiveThreads() {
    return Q().Active();
}

void StallHolders(int microseconds) {
    Q().StallHolders(microseconds);
}

void StallRecords(int microseconds) {
    Q().StallRecords(microseconds);
}

void KeepThreads(bool keep) {
    Q().KeepThreads(keep);
}

uint64_t QueuesAlone() {
    return Q().QueuesAlone();
}

bool Threaded() {
    return Q().Threaded();
}

bool FinishWithRows(const Surface* target, const Surface* writes, int multiple, RowsFn rows, void* ctx) {
    return Q().FinishWithRows(target, writes, multiple, rows, ctx);
}

bool EndFrame(const Surface* target) {
    if (batch::Gathering()) [[unlikely]]
        batch::Close();
    return target && Q().EndFrame(target);
}

void NoteWrite(const Surface& s) {
    Q().NoteWrite(s);
}

void StopFrames() {
    Q().StopFrames();
}

void Note(const void* bytes, size_t n) {
    Q().Note(bytes, n);
}

}  // namespace queue

namespace queue {

void RunParts(int parts, PartFn fn, void* ctx) {
    Q().RunParts(parts, fn, ctx);
}

}  // namespace queue

void FlushDraws() {
    if (batch::Gathering()) [[unlikely]]
        batch::Close();
    Q().Flush();
}

int DrawThreads() {
    return Q().Threads();
}

void SetDrawThreads(int n) {
    Q().SetThreads(n);
}

void RetireDraws() {
    Q().Retire();
}

void LeaveDrawsToThreads() {
    if (batch::Gathering()) [[unlikely]]
        batch::Close();
    Q().LeaveToWorkers();
}

void StopDrawThreads() {
    Q().Flush();
    Q().StopWorkers();
}

}  // namespace plat::gfx

namespace plat {

void PrepareDrawThreads() {
    gfx::Q().Prepare();
}

}  // namespace plat
