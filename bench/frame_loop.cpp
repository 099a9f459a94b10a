// The frame loop's own cost: CMain::Frame on the headless platform with many idle tasks, beside
// the bare update and draw walks over the same tasks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless_app.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"

namespace {

class IdleTask : public Task {
public:
    void Update() override {}
    void Draw() override {}
};

using vgbench::HeadlessApp;

bool MakeIdleTasks(int count) {
    if (!InitTaskSystem()) return false;
    for (int i = 0; i < count; ++i)
        if (!new IdleTask) return false;
    return g_TaskCount == count;
}

// Whole frames: fade step, input read, task walks, screen clear and present. Args: task count,
// screen width (height = width * 9 / 16).
void BM_FrameWithIdleTasks(benchmark::State& state) {
    const int tasks = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    HeadlessApp app(width, width * 9 / 16);
    if (!app.ok() || !MakeIdleTasks(tasks)) {
        state.SkipWithError("headless set-up failed");
        return;
    }
    for (auto _ : state) app.main().Frame(true);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWithIdleTasks)
    ->Args({0, 64})
    ->Args({10000, 64})
    ->Args({0, 1280})
    ->Args({10000, 1280})
    ->Unit(benchmark::kMicrosecond);

// The update and draw walks alone.
void BM_UpdateAndDrawWalks(benchmark::State& state) {
    const int tasks = static_cast<int>(state.range(0));
    if (!MakeIdleTasks(tasks)) {
        state.SkipWithError("task heap failed");
        return;
    }
    for (auto _ : state) {
        UpdateAllTasks();
        DrawAllTasks();
    }
    state.counters["time/task"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * tasks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ShutdownTaskSystem();
}
BENCHMARK(BM_UpdateAndDrawWalks)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
