/*
 * Keeps every network thread in one registry guarded by a mutex, so threads can be stopped and
 * joined rather than detached. Each thread's lambda sets its shared ended flag after the work
 * returns. Start joins the threads that have ended before it adds a new one. StopAll takes the
 * whole list out under the lock, sets each stop flag, and only then joins them outside the lock,
 * so work that starts another thread while being stopped does not block on the mutex.
 */
#include "core/net/net_threads.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

class NetThreads {
public:
    ~NetThreads() { StopAll(); }

    void Start(NetStopFlag stop, std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        JoinEnded();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        Running r{std::move(stop), ended, {}};
        r.thread = std::thread([work = std::move(work), ended] {
            work();
            *ended = true;
        });
        running_.push_back(std::move(r));
    }

    void StopAll() {
        std::vector<Running> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            all.swap(running_);
        }
        for (Running& r : all) {
            // A thread started with a null stop flag is skipped here and only waited for below.
            if (r.stop) *r.stop = true;
        }
        for (Running& r : all) r.thread.join();
    }

    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_.size();
    }

private:
    struct Running {
        NetStopFlag stop;
        std::shared_ptr<std::atomic<bool>> ended;
        std::thread thread;
    };

    void JoinEnded() {
        for (auto it = running_.begin(); it != running_.end();) {
            // ended is set only after work returns, so this join waits at most for the lambda's
            // final store to finish.
            if (*it->ended) {
                it->thread.join();
                it = running_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::vector<Running> running_;
};

// Made at the first start, after the network library's static objects, so destroyed before them.
NetThreads& Threads() {
    static NetThreads threads;
    return threads;
}

}  // namespace

NetStopFlag MakeNetStopFlag() {
    return std::make_shared<std::atomic<bool>>(false);
}

void StartNetThread(NetStopFlag stop, std::function<void()> work) {
    Threads().Start(std::move(stop), std::move(work));
}

void StopNetThreads() {
    Threads().StopAll();
}

size_t NetThreadCount() {
    return Threads().Count();
}
