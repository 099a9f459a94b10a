// Drawing benchmarks run at a stated number of drawing threads and time whole frames: every frame
// ends with the draw queue finished, so with several threads they time the drawing, not the
// queueing. Use:
//   void BM_X(benchmark::State& st) { vgbench::DrawThreads threads(st); for (auto _ : st) { ...;
//   vgbench::EndFrame(); } }   BENCHMARK(BM_X)->Apply(vgbench::OneAndFourThreads);
#pragma once

#include <benchmark/benchmark.h>

#include "platform/gfx/draw_queue.h"

namespace vgbench {

// Sets the drawing threads from the benchmark's argument `index` for its run, and back to one
// thread after it. With several threads, the run's counters tell how many queues and RunParts jobs
// the game's thread did alone, the threads costing it more ("alone", "parts_alone").
class DrawThreads {
public:
    explicit DrawThreads(benchmark::State& st, int index = 0) : st_(st) {
        plat::gfx::SetDrawThreads(int(st.range(index)));
        queues_ = plat::gfx::queue::QueuesAlone();
        parts_ = plat::gfx::queue::PartsAlone();
    }
    ~DrawThreads() {
        if (plat::gfx::DrawThreads() > 1) {
            st_.counters["alone"] = double(plat::gfx::queue::QueuesAlone() - queues_);
            st_.counters["parts_alone"] = double(plat::gfx::queue::PartsAlone() - parts_);
        }
        plat::gfx::SetDrawThreads(1);
    }
    DrawThreads(const DrawThreads&) = delete;
    DrawThreads& operator=(const DrawThreads&) = delete;

private:
    benchmark::State& st_;
    uint64_t queues_ = 0, parts_ = 0;
};

// The end of a timed frame: every queued draw finished.
inline void EndFrame() {
    plat::gfx::FlushDraws();
}

// The thread counts every drawing benchmark reports, named in its name ("threads:4").
inline void OneAndFourThreads(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(4);
}
// Those of a benchmark whose speed-up with threads is a goal: eight too.
inline void OneFourAndEightThreads(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(4)->Arg(8);
}

}  // namespace vgbench
