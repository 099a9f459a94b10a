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
// thread after it.
class DrawThreads {
public:
    explicit DrawThreads(const benchmark::State& st, int index = 0) {
        plat::gfx::SetDrawThreads(int(st.range(index)));
    }
    ~DrawThreads() { plat::gfx::SetDrawThreads(1); }
    DrawThreads(const DrawThreads&) = delete;
    DrawThreads& operator=(const DrawThreads&) = delete;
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
