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
#include "platform/gfx/draw_clock.h"
#include "platform/gfx/draw_frame.h"
#include "platform/gfx/draw_gate.h"
#include "platform/gfx/draw_load.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"

#if defined(__linux__)
#include <sched.h>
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
// A band's claim (BandState::claim), and the test hook HoldBands.
constexpr int kFree = 0, kDrawing = 1, kTaken = 2;
constexpr int kHoldNone = 0, kHoldBegun = 1, kHoldUnbegun = 2;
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

// Once the queued draws cover enough pixels the workers start replaying them, each band
// following the recording, while the calling thread goes on recording; finishing the queue
// then only waits for what is left, shared by all the threads down to the last rows. Each band
// replays the draws in recorded order and is held by one thread at a time, so the bytes are those
// of drawing on one thread.
class Queue {
    struct BandState;

public:
    ~Queue() { StopWorkers(); }

    // The most threads that draw (SetDrawThreads, VG_DRAW_THREADS or the default).
    int Threads() {
        if (threads_ == 0) {
            threads_ = DefaultThreads(), cores_ = UsableCores();
            load_.Reset(threads_);
        }
        return threads_;
    }
    // The threads that draw the next queues: as many as Threads() on a machine that gives them
    // their cores, fewer while other load makes them lose (drawload::ThreadCount).
    int Active() {
        Threads();
        return load_.Active();
    }
    void Prepare() {
        if (!stopped_ && Active() > 1) StartWorkers();
    }
    void SetThreads(int n) {
        Flush();
        StopWorkers();
        threads_ = n > 0 ? n : DefaultThreads();
        cores_ = UsableCores();
        load_.Reset(threads_);
        // What the kinds of queue cost is learnt anew for another count of threads (one thread
        // draws every queue at once, and a count set back as it was keeps what was learnt).
        if (threads_ > 1 && threads_ != kindsThreads_) {
            ways_.Reset();
            partWays_.Reset();
            queuesAlone_ = 0;
            partsAlone_ = 0;
            kindsThreads_ = threads_;
        }
        shares_.clear();
    }
    void HoldBands(bool hold, bool begun) {
        holdBands_.store(!hold ? kHoldNone : begun ? kHoldBegun : kHoldUnbegun, std::memory_order_seq_cst);
    }
    uint64_t BandsTakenOver() const { return bandsTaken_.load(std::memory_order_seq_cst); }
    int BandsHeld() const { return bandsHeld_.load(std::memory_order_seq_cst); }
    int CallerWaiting() const { return callerWaiting_.load(std::memory_order_seq_cst); }
    int WorkersAsleep() const { return work_.Asleep() + parked_.Asleep(); }
    void KeepThreads(bool keep) { keepThreads_ = keep; }
    uint64_t QueuesAlone() const { return queuesAlone_; }
    uint64_t PartsAlone() const { return partsAlone_; }

    bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2, bool banded) {
        if (stopped_) return false;
        // A draw onto another target, or after the queue was left to the threads, starts a queue.
        if (open_ && (dst != openDst_ || leftAt_ >= 0)) Flush();
        if (!open_ && Threads() > 1) Open(dst, reads ? reads : reads2);
        if (frames_.Framing() && frames_.IsTarget(dst)) return BeginFrameDraw(dst, reads, reads2);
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
        } else if (pixels_ >= kThreadedPixels && !frames_.Holding()) {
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
        frames_.Kept(p, n);
        return p;
    }

    // Closes a queue the workers replay (starting them when it is large enough) without joining
    // them: they finish every band, the calling thread's too, while it goes on.
    void LeaveToWorkers() {
        frames_.DrawnEarly(count_ > 0);
        // A queue drawn by the game's thread alone ends here too: what it held is drawn by the next
        // draw or finish, the time until then not counted.
        if (open_ && alone_ && leftAt_ < 0) leftAt_ = drawclock::Now();
        if (!count_ || stopped_ || left_ || Threads() <= 1 || alone_) return;
        if (!streaming_ && pixels_ >= kThreadedPixels) StartBands(top_, bottom_);
        if (!streaming_) return;
        Publish();
        closed_.store(true, std::memory_order_seq_cst);
        work_.Open();
        left_ = true;
        if (open_) leftAt_ = drawclock::Now();
    }

    // Finishes the queue: the pixels are final, and the queue's cost to the game's thread, from its
    // first draw to now (but for the time it was left to the threads before this), is counted.
    void Flush() {
        if (!open_) {
            Drain();
            return;
        }
        const int64_t begun = drawclock::Now();
        Drain();
        const int64_t end = drawclock::Now();
        Close(end - openedAt_ - (leftAt_ >= 0 ? begun - leftAt_ : 0));
    }

    // Finishes what is queued.
    void Drain() {
        frames_.DrawnEarly(count_ > 0);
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
            const int64_t own = drawclock::Now() - streamStart_ - waited_;
            streaming_ = false;
            if (owned_ && recorded) ShareOut();
            if (load_.After(true, jobThreads_, startWaited_ + waited_, own)) lostQueue_ = true;
        } else if (count_ > 1 && (Threads() <= 1 || alone_ || large)) {
            // One thread, or a large queue drawn alone while fewer threads draw (load_): in bands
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
        if (!streamed && large && Threads() > 1 && !alone_) load_.After(false, 1, 0, 0);
        count_ = 0;
        arena_.Reset();
        ++generation_;
        pixels_ = 0;
        frames_.Drawn();
    }

    // ---- frames (draw_frame.h) ----

    // Ends the frame presented from `target` and starts the next one: true when its held draws
    // were dropped, drawing them leaving the picture as it is; false when they are to be drawn.
    bool EndFrame(const Surface* target) {
        const bool whole = frames_.Whole(target, count_);
        if (whole)
            for (size_t i = 0; i < count_; ++i) {
                const Command& c = cmds_[i];
                frames_.AddCommand(reinterpret_cast<const void*>(c.run),
                                   reinterpret_cast<const void*>(c.rowsOf), c.top, c.bottom, c.data, c.size);
            }
        if (!frames_.End(target, whole)) return false;
        // Nothing drawn: the queue costs nothing to count.
        open_ = alone_ = false;
        ways_.Drop();
        count_ = 0;
        arena_.Reset();
        ++generation_;
        pixels_ = 0;
        return true;
    }

    void NoteWrite(const Surface& s) { frames_.NoteWrite(s); }
    void Note(const void* bytes, size_t n) { frames_.Note(bytes, n); }
    void StopFrames() {
        if (frames_.Holding()) Flush();
        frames_.Stop();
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

    // Runs the parts on the threads, or on the calling thread alone: each kind of parts (the routine
    // they run) the way that has cost the calling thread less (drawload::WayChoice), as a filter
    // light enough per pixel costs less on one thread than handed round cores whose caches hold
    // other rows.
    void RunParts(int n, queue::PartFn fn, void* ctx) {
        Flush();
        if (n <= 1 || Active() <= 1 || stopped_) {
            for (int i = 0; i < n; ++i) fn(ctx, i);
            return;
        }
        const bool choose = !keepThreads_;
        const int64_t begun = drawclock::Now();
        if (choose && partWays_.Open(reinterpret_cast<const void*>(fn), nullptr)) {
            for (int i = 0; i < n; ++i) fn(ctx, i);
            ++partsAlone_;
        } else {
            RunPartsOnThreads(n, fn, ctx);
        }
        if (choose) partWays_.Close(drawclock::Now() - begun, false);
    }
    void RunPartsOnThreads(int n, queue::PartFn fn, void* ctx) {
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
    // A queue begins with a draw onto dst reading `reads`: drawn by the game's thread alone when the
    // threads are down to one (drawload::ThreadCount), else the way its kind costs less
    // (drawload::WayChoice).
    void Open(const Surface* dst, const Surface* reads) {
        open_ = true;
        openedAt_ = drawclock::Now();
        leftAt_ = -1;
        openDst_ = dst;
        lostQueue_ = false;
        ways_.Drop();
        alone_ = false;
        if (stopped_) return;
        if (Active() <= 1) {
            alone_ = true;
            return;
        }
        if (keepThreads_) return;
        alone_ = ways_.Open(dst->pixels, reads ? static_cast<const void*>(reads->pixels) : nullptr);
    }

    // The queue opened last is finished, having cost the game's thread `cost` nanoseconds.
    void Close(int64_t cost) {
        open_ = false;
        const bool alone = alone_;
        alone_ = false;
        if (!ways_.Counting()) {
            // Drawn alone as the threads were down to one: the count still follows the queues.
            if (alone && !stopped_ && Threads() > 1) load_.After(false, 1, 0, 0);
            return;
        }
        if (alone) {
            ++queuesAlone_;
            // Nothing held up: the threads dropped for other load are tried again in time.
            load_.After(true, 1, 0, 0);
        }
        ways_.Close(cost, lostQueue_);
    }

    // A draw onto the frame's picture: held with the frame's others.
    bool BeginFrameDraw(const Surface* dst, const Surface* reads, const Surface* reads2) {
        if (count_ && (!frames_.Holding() || count_ >= kMaxCommands || left_)) Flush();
        dst_ = dst;
        if ((reads && Overlap(*reads, *dst)) || (reads2 && Overlap(*reads2, *dst))) {
            Flush();
            frames_.Break();
            return false;
        }
        if (!count_) nreads_ = 0, readRowBytes_ = 0, readsUnknown_ = false;
        NoteRead(reads);
        NoteRead(reads2);
        frames_.Hold(reads, reads2);
        return true;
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
        const int64_t asked = drawclock::Now();
        PrepareJob();
        streamStart_ = drawclock::Now();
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
            s.claim.store(kFree, std::memory_order_relaxed);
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
    // Waits until ready(), spinning a while (drawload::SpinNanoseconds), then asleep on `gate`
    // until it opens with ready() true. The calling thread waits on done_, which the workers open
    // (a band finished, split, let go or refused to be split, the last part done, the last worker
    // out of a job); the workers on work_, which it opens (a job, more draws), and for split bands
    // on done_ too. A worker's turns, spinning and woken, are counted; so are the calling thread's
    // sleeps. `start`: when the wait began (-1: now).
    template <typename F>
    void Await(Gate& gate, bool worker, const F& ready, int64_t start = -1) {
        const int64_t spin = drawload::SpinNanoseconds(!worker, jobThreads_, cores_);
        if (start < 0) start = drawclock::Now();
        if (worker) {
            auto turn = [this] { idleTurns_.fetch_add(1, std::memory_order_relaxed); };
            SpinThenSleep(gate, start, spin, ready, turn, [&](bool asleep) {
                if (!asleep) turn();
            });
        } else {
            // What CallerWaiting said before, said again once the wait is over: a wait for workers
            // to leave a job or finish parts, once slept through, no longer reads as one for rows.
            const int before = callerWaiting_.load(std::memory_order_relaxed);
            SpinThenSleep(
                gate, start, spin, ready, [] {},
                [this](bool asleep) {
                    if (asleep) {
                        callerWaiting_.store(2, std::memory_order_seq_cst);
                    } else {
                        ++callerSleeps_;
                        callerWaiting_.store(1, std::memory_order_seq_cst);
                    }
                });
            callerWaiting_.store(before, std::memory_order_seq_cst);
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
    // last bands, and sleeps until a band is split off or let go, or every band is done. The calling
    // thread draws a band held by a thread that has not begun drawing it (TakeOverHeld) once it has
    // waited, in this queue, as long as the longest band it drew took it.
    void Drive(int first, uint64_t job) {
        const bool worker = job != 0;
        bool stalled = false;  // by the test hook (HoldBands), once a job
        int64_t worth = 0;     // the longest band the calling thread drew in this queue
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
                int hold = kHoldNone;  // the test hook HoldBands, once a job
                if (worker && b == first && !stalled) [[unlikely]] {
                    stalled = true;
                    hold = holdBands_.load(std::memory_order_seq_cst);
                    if (hold == kHoldUnbegun) HoldBand();
                }
                // The band is begun (its rows written from here on) unless the game's thread took it
                // over meanwhile: it is then left alone, the game's thread finishing it.
                int unclaimed = kFree;
                if (!s.claim.compare_exchange_strong(unclaimed, kDrawing, std::memory_order_acq_rel))
                    continue;
                if (hold == kHoldBegun) [[unlikely]]
                    HoldBand();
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
                const int64_t begun = worker ? 0 : drawclock::Now();
                const size_t i = ReplayTaken(s, from, n, closed);
                if (!worker && i != from) bandWorth_ = worth = std::max(worth, drawclock::Now() - begun);
                did |= i != from;
                if (closed) did = true;
                s.claim.store(kFree, std::memory_order_release);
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
                const int64_t since = drawclock::Now();
                callerWaiting_.store(1, std::memory_order_seq_cst);
                // A band held by a thread set aside before it began drawing it is drawn here once
                // this thread has waited as long as drawing a band takes it (what drawing it costs).
                const int64_t due = since + std::max<int64_t>(bandWorth_ - waited_, 0);
                if (Unbegun(nbands)) {
                    SpinUntil(due, [&] { return Takeable(nbands); });
                    if (!Takeable(nbands)) {
                        const int64_t until = drawclock::Now();
                        if (BandState* s = TakeOverHeld(nbands)) {
                            callerWaiting_.store(0, std::memory_order_seq_cst);
                            waited_ += until - since;
                            bool closedToo = true;
                            ReplayTaken(*s, s->next.load(std::memory_order_relaxed),
                                        published_.load(std::memory_order_acquire), closedToo);
                            bandsTaken_.fetch_add(1, std::memory_order_seq_cst);
                            if (owned_ && s < &bands_[jobThreads_]) {
                                s->gave.store(true, std::memory_order_relaxed);
                                bands_[first].took.store(true, std::memory_order_relaxed);
                            }
                            // Left held and claimed: its holder, back, leaves it alone.
                            done_.Open();
                            continue;
                        }
                    }
                }
                Await(
                    done_, false, [&] { return Takeable(nbands); }, since);
                callerWaiting_.store(0, std::memory_order_seq_cst);
                waited_ += drawclock::Now() - since;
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

    // Replays band s, taken (held and begun) by this thread, from command `from` to `n` (the count
    // published when it was taken; the final one once the queue is `closed`, which may become so
    // meanwhile): the first command not replayed is returned and told. Once the queue is closed the
    // band tells how far it is and is split when asked, and replayed to the end it is finished.
    size_t ReplayTaken(BandState& s, size_t from, size_t n, bool& closed) {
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
        s.next.store(i, std::memory_order_relaxed);
        if (closed) {
            if (rowsFn_ && !abandon_.load(std::memory_order_relaxed))
                rowsFn_(rowsCtx_, s.band.top, s.band.bottom);
            s.finished.store(true, std::memory_order_relaxed);
            finished_.fetch_add(1, std::memory_order_seq_cst);
        }
        return i;
    }

    // Whether a band of the closed queue is held by a thread that has not begun drawing it (set aside
    // by the scheduler between taking it and drawing).
    bool Unbegun(int nbands) const {
        for (int b = 0; b < nbands; ++b) {
            const BandState& s = bands_[b];
            if (!s.finished.load(std::memory_order_relaxed) && s.held.load(std::memory_order_relaxed) &&
                s.claim.load(std::memory_order_relaxed) == kFree)
                return true;
        }
        return false;
    }
    // Takes over a band of the closed queue held by a thread that has not begun drawing it: the
    // band, claimed for this thread (its holder, back, finds it so and leaves it), or nullptr.
    BandState* TakeOverHeld(int nbands) {
        for (int b = 0; b < nbands; ++b) {
            BandState& s = bands_[b];
            if (s.finished.load(std::memory_order_relaxed) || !s.held.load(std::memory_order_relaxed))
                continue;
            int unclaimed = kFree;
            if (!s.claim.compare_exchange_strong(unclaimed, kTaken, std::memory_order_acq_rel)) continue;
            // Finished by its holder just before it let the claim go.
            if (s.finished.load(std::memory_order_acquire)) {
                s.claim.store(kFree, std::memory_order_release);
                continue;
            }
            return &s;
        }
        return nullptr;
    }
    // Spins until ready() or `until` of the clock (read every kPausesPerTurn pauses).
    template <typename F>
    static void SpinUntil(int64_t until, const F& ready) {
        for (;;) {
            for (int i = 0; i < kPausesPerTurn; ++i) {
                if (ready()) return;
                SpinPause();
            }
            if (drawclock::Now() >= until) return;
        }
    }
    // The test hook HoldBands: this worker holds its band until the hook is let go.
    void HoldBand() {
        bandsHeld_.fetch_add(1, std::memory_order_seq_cst);
        const timespec ts{0, 100'000};
        while (holdBands_.load(std::memory_order_seq_cst) != kHoldNone) nanosleep(&ts, nullptr);
        bandsHeld_.fetch_sub(1, std::memory_order_seq_cst);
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
        t.claim.store(kFree, std::memory_order_relaxed);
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
        std::atomic<bool> ask{false};  // a thread with nothing to take asks its holder to split it
        // Whether its holder has begun drawing it (kDrawing), or the game's thread took it over from
        // a holder that had not (kTaken); kFree otherwise.
        std::atomic<int> claim{kFree};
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
    std::atomic<uint64_t> bandsTaken_{0};  // BandsTakenOver()
    int64_t bandWorth_ = 0;      // the longest band the calling thread drew in the last queue it drew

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
    drawload::ThreadCount load_;  // the threads drawing now
    // When the bands of the queue started, and how long the calling thread waited on others' bands.
    int64_t streamStart_ = 0, waited_ = 0, startWaited_ = 0;
    int parkedAbove_ = 0;  // the workers past this index are left out
    // The queue being drawn, from its first draw to its finish (Open, Close): whether one is, its
    // target, whether the game's thread draws it alone (each draw at once, as one thread does),
    // when it began and when it was left to the threads (-1: not), whether workers set aside held
    // it up (drawload::ThreadCount).
    bool open_ = false, alone_ = false, lostQueue_ = false;
    const Surface* openDst_ = nullptr;
    int64_t openedAt_ = 0, leftAt_ = -1;
    drawload::WayChoice ways_;  // the game's thread alone or the threads, by kind of queue
    drawload::WayChoice partWays_;  // and by kind of parts (RunParts)
    uint64_t queuesAlone_ = 0, partsAlone_ = 0;
    int kindsThreads_ = 0;  // the count of threads the kinds' costs are of
    bool keepThreads_ = false;  // the test hook KeepThreads
    // The memory the queued draws read.
    static constexpr int kMaxReads = 8;
    std::pair<const uint32_t*, const uint32_t*> reads_[kMaxReads];
    int nreads_ = 0;
    int64_t readRowBytes_ = 0;  // a row of each of them
    bool readsUnknown_ = false;
    std::vector<std::thread> workers_;
    FrameKeeper frames_;  // EndFrame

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
    // The test hooks HoldBands, BandsHeld and CallerWaiting.
    std::atomic<int> holdBands_{kHoldNone};
    std::atomic<int> bandsHeld_{0}, callerWaiting_{0};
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

void HoldBands(bool hold, bool begun) {
    Q().HoldBands(hold, begun);
}

uint64_t BandsTakenOver() {
    return Q().BandsTakenOver();
}

int BandsHeld() {
    return Q().BandsHeld();
}

int CallerWaiting() {
    return Q().CallerWaiting();
}

int WorkersAsleep() {
    return Q().WorkersAsleep();
}

void KeepThreads(bool keep) {
    Q().KeepThreads(keep);
}

uint64_t QueuesAlone() {
    return Q().QueuesAlone();
}

uint64_t PartsAlone() {
    return Q().PartsAlone();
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
