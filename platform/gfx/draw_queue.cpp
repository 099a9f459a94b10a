// The draw queue and its worker threads.
#include "platform/gfx/draw_queue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::gfx {
namespace {

// Below this many target pixels a queue is replayed on the calling thread alone: waking the
// workers would cost more than it saves.
constexpr int64_t kThreadedPixels = 48 * 1024;
// A queue this long is finished before it grows further.
constexpr size_t kMaxCommands = 1 << 16;
// Bands are at least this many rows.
constexpr int kMinBandRows = 8;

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
            blocks_.push_back(Block{std::make_unique<std::byte[]>(size), size});
        }
    }
    void Reset() {
        block_ = 0;
        used_ = 0;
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
};

int DefaultThreads() {
    if (const char* v = std::getenv("VG_DRAW_THREADS")) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (end != v && *end == 0 && n >= 1 && n <= 64) return int(n);
    }
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(int(cores) - 1, 1, 8);
}

class Queue {
public:
    ~Queue() { StopWorkers(); }

    int Threads() {
        if (threads_ == 0) threads_ = DefaultThreads();
        return threads_;
    }
    void SetThreads(int n) {
        Flush();
        StopWorkers();
        threads_ = n > 0 ? n : DefaultThreads();
    }

    bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2) {
        if (stopped_ || Threads() <= 1) return false;
        if (!cmds_.empty() && (dst != dst_ || cmds_.size() >= kMaxCommands)) Flush();
        dst_ = dst;
        if ((reads && Overlap(*reads, *dst)) || (reads2 && Overlap(*reads2, *dst))) {
            Flush();
            return false;
        }
        return true;
    }

    void Record(int left, int top, int right, int bottom, queue::RunFn run, const void* cmd, size_t size,
                size_t align) {
        top = std::max(top, 0);
        bottom = std::min(bottom, dst_->height);
        left = std::max(left, 0);
        right = std::min(right, dst_->width);
        if (top >= bottom || left >= right) return;
        void* p = arena_.Alloc(size, align);
        std::memcpy(p, cmd, size);
        cmds_.push_back(Command{run, p, top, bottom});
        pixels_ += int64_t(right - left) * (bottom - top);
        top_ = cmds_.size() == 1 ? top : std::min(top_, top);
        bottom_ = cmds_.size() == 1 ? bottom : std::max(bottom_, bottom);
    }

    const void* Keep(const void* bytes, size_t n) {
        void* p = arena_.Alloc(n, 16);
        if (n) std::memcpy(p, bytes, n);
        return p;
    }

    void Flush() {
        if (cmds_.empty()) return;
        const int rows = bottom_ - top_;
        int bands = std::min(Threads(), rows / kMinBandRows);
        if (pixels_ < kThreadedPixels || bands <= 1 || stopped_) {
            for (const Command& c : cmds_) c.run(c.data, Band{});
        } else {
            StartWorkers();
            bands_ = bands;
            RunBands();
        }
        cmds_.clear();
        arena_.Reset();
        pixels_ = 0;
    }

    void StopWorkers() {
        {
            std::lock_guard<std::mutex> lk(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        stop_ = false;
    }

    // The program is ending: draws still queued can no longer be shown, and the calling thread's
    // scratch memory is already gone (thread-local objects end before static ones), so they are
    // dropped, not run. Draws run on the calling thread from now on.
    void Retire() {
        cmds_.clear();
        arena_.Reset();
        pixels_ = 0;
        StopWorkers();
        stopped_ = true;
    }

private:
    static bool Overlap(const Surface& a, const Surface& b) {
        auto end = [](const Surface& s) { return s.pixels + ptrdiff_t(s.height - 1) * s.stride + s.width; };
        return a.pixels < end(b) && b.pixels < end(a);
    }

    void StartWorkers() {
        int want = Threads() - 1;
        // A new worker waits for the next generation of bands, not one begun before it runs.
        const uint64_t now = generation_;
        while (int(workers_.size()) < want) workers_.emplace_back([this, now] { Work(now); });
    }

    void RunBand(int b) {
        const int rows = bottom_ - top_;
        Band band{top_ + int(int64_t(rows) * b / bands_), top_ + int(int64_t(rows) * (b + 1) / bands_)};
        for (const Command& c : cmds_)
            if (c.top < band.bottom && c.bottom > band.top) c.run(c.data, band);
    }

    void TakeBands() {
        for (int b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < bands_;) RunBand(b);
    }

    void RunBands() {
        {
            std::lock_guard<std::mutex> lk(m_);
            next_.store(0, std::memory_order_relaxed);
            busy_ = int(workers_.size());
            ++generation_;
        }
        wake_.notify_all();
        TakeBands();
        std::unique_lock<std::mutex> lk(m_);
        done_.wait(lk, [this] { return busy_ == 0; });
    }

    void Work(uint64_t seen) {
        for (;;) {
            std::unique_lock<std::mutex> lk(m_);
            wake_.wait(lk, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            lk.unlock();
            TakeBands();
            lk.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    int threads_ = 0;
    bool stopped_ = false;
    const Surface* dst_ = nullptr;
    std::vector<Command> cmds_;
    Arena arena_;
    int64_t pixels_ = 0;
    int top_ = 0, bottom_ = 0;
    int bands_ = 0;

    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    int busy_ = 0;
    bool stop_ = false;
    std::atomic<int> next_{0};
};

// Made on first use and never freed, so draws from other static objects' destructors still find
// it; the guard below stops its threads when static destruction reaches it.
Queue& Q() {
    static Queue* q = new Queue;
    return *q;
}

struct RetireAtExit {
    RetireAtExit() { Q(); }
    ~RetireAtExit() { Q().Retire(); }
} g_retire;

}  // namespace

namespace queue {

bool Begin(const Surface* dst, const Surface* reads, const Surface* reads2) {
    return Q().Begin(dst, reads, reads2);
}

void Record(int left, int top, int right, int bottom, RunFn run, const void* cmd, size_t size, size_t align) {
    Q().Record(left, top, right, bottom, run, cmd, size, align);
}

const void* Keep(const void* bytes, size_t n) {
    return Q().Keep(bytes, n);
}

}  // namespace queue

void FlushDraws() {
    Q().Flush();
}

int DrawThreads() {
    return Q().Threads();
}

void SetDrawThreads(int n) {
    Q().SetThreads(n);
}

void StopDrawThreads() {
    Q().Flush();
    Q().StopWorkers();
}

}  // namespace plat::gfx
