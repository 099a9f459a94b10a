// The allocator against the C library on a mixed trace, and the task system's walks and churn.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory/allocator.h"
#include "core/task/task.h"

namespace {

struct Op {
    enum Kind : uint8_t { Alloc, Free, Grow } kind;
    uint32_t slot;
    size_t size;
};

// A trace like the engine's: many small blocks, file-sized buffers, and buffers that grow by
// half again (Lua tables and strings, replay and save buffers).
std::vector<Op> MakeTrace(bool withLarge) {
    std::mt19937 rng(42);
    std::vector<Op> ops;
    std::vector<uint32_t> live;
    std::vector<size_t> sizes(4096, 0);
    std::vector<uint32_t> freeSlots;
    for (uint32_t i = 0; i < 4096; ++i) freeSlots.push_back(4095 - i);
    for (int i = 0; i < 200000; ++i) {
        uint32_t r = rng() % 100;
        if ((r < 45 && !freeSlots.empty()) || live.empty()) {
            uint32_t slot = freeSlots.back();
            freeSlots.pop_back();
            uint32_t k = rng() % 100;
            size_t size = k < 80 ? 16 + rng() % 240 : k < 97 ? 512 + rng() % 32768 : 300000 + rng() % 1500000;
            if (!withLarge && size > 100000) size = 16 + rng() % 240;
            ops.push_back({Op::Alloc, slot, size});
            sizes[slot] = size;
            live.push_back(slot);
        } else if (r < 85) {
            size_t at = rng() % live.size();
            uint32_t slot = live[at];
            live[at] = live.back();
            live.pop_back();
            ops.push_back({Op::Free, slot, 0});
            freeSlots.push_back(slot);
        } else {
            // Mostly Lua tables and strings; now and then a large buffer (replay, save).
            uint32_t slot = live[rng() % live.size()];
            for (int tries = 0; tries < 4 && sizes[slot] > 65536 && rng() % 10 != 0; ++tries)
                slot = live[rng() % live.size()];
            size_t size = sizes[slot] + sizes[slot] / 2 + 16;
            if (size > (withLarge ? 4 * 1024 * 1024 : 200000)) size = 64;
            ops.push_back({Op::Grow, slot, size});
            sizes[slot] = size;
        }
    }
    for (uint32_t slot : live) ops.push_back({Op::Free, slot, 0});
    return ops;
}

const std::vector<Op>& Trace(bool withLarge) {
    static std::vector<Op> full = MakeTrace(true);
    static std::vector<Op> small = MakeTrace(false);
    return withLarge ? full : small;
}

long MinorFaults() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

template <typename A, typename F, typename R>
void RunTrace(benchmark::State& state, A alloc, F release, R resize) {
    const auto& ops = Trace(state.range(0) != 0);
    std::vector<void*> slots(4096, nullptr);
    int64_t moved = 0;
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        for (const Op& op : ops) {
            switch (op.kind) {
                case Op::Alloc:
                    slots[op.slot] = alloc(op.size);
                    static_cast<char*>(slots[op.slot])[0] = 1;
                    break;
                case Op::Free:
                    release(slots[op.slot]);
                    break;
                case Op::Grow: {
                    void* q = resize(slots[op.slot], op.size);
                    moved += q != slots[op.slot];
                    slots[op.slot] = q;
                    break;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.size()));
    state.counters["moved"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
    state.counters["faults"] =
        static_cast<double>(MinorFaults() - faultsBefore) / static_cast<double>(state.iterations());
}

void BM_TraceEngineAllocator(benchmark::State& state) {
    AllocatorSystemStats before = GetAllocatorSystemStats();
    RunTrace(state, AllocateMemory, FreeMemory, ReallocateMemory);
    AllocatorSystemStats after = GetAllocatorSystemStats();
    state.counters["maps"] = static_cast<double>(after.mapCalls - before.mapCalls) / state.iterations();
}

// The same without the mapping cache: every freed mapping goes back at once.
void BM_TraceEngineAllocatorWithoutMappingCache(benchmark::State& state) {
    RunTrace(
        state, AllocateMemory,
        [](void* p) {
            FreeMemory(p);
            TrimMemory();
        },
        [](void* p, size_t n) {
            void* q = ReallocateMemory(p, n);
            TrimMemory();
            return q;
        });
}

void BM_TraceMalloc(benchmark::State& state) {
    RunTrace(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); },
        [](void* p, size_t n) { return std::realloc(p, n); });
}

class BenchTask : public Task {
public:
    void Update() override { counter += 1; }
    void Draw() override { counter += 2; }
    uint64_t counter = 0;
    char state[80] = {};
};

// One frame over 10,000 tasks on 16 priority levels: the deferred free, 1% of the tasks replaced,
// the update walk and the draw walk. Argument 1: the new tasks come in one burst of a single
// priority (shots, bullets); 0: each at a random level.
void BM_TaskFrameWalk(benchmark::State& state) {
    InitTaskSystem();
    std::mt19937 rng(7);
    const int kTasks = 10000;
    const bool burst = state.range(0) != 0;
    std::vector<TaskHandle> handles;
    for (int i = 0; i < kTasks; ++i) {
        BenchTask* t = new BenchTask;
        t->SetPriority(static_cast<float>(rng() % 16) * 1000.0f);
        handles.push_back(t->Handle());
    }
    for (auto _ : state) {
        FreeDeferredTasks();
        float level = static_cast<float>(rng() % 16) * 1000.0f;
        for (int i = 0; i < kTasks / 100; ++i) {
            size_t at = rng() % handles.size();
            delete handles[at].Get();
            BenchTask* t = new BenchTask;
            t->SetPriority(burst ? level : static_cast<float>(rng() % 16) * 1000.0f);
            handles[at] = t->Handle();
        }
        UpdateAllTasks();
        DrawAllTasks();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
    ShutdownTaskSystem();
}

// Creation and deletion alone (the deferred free included), at the list's end.
void BM_TaskCreateDelete(benchmark::State& state) {
    InitTaskSystem();
    std::vector<Task*> batch(1000);
    for (auto _ : state) {
        for (auto& t : batch) t = new BenchTask;
        for (Task* t : batch) delete t;
        FreeDeferredTasks();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
    ShutdownTaskSystem();
}

void BM_TaskWalkOnly(benchmark::State& state) {
    InitTaskSystem();
    for (int i = 0; i < 10000; ++i) new BenchTask;
    for (auto _ : state) UpdateAllTasks();
    state.SetItemsProcessed(state.iterations() * 10000);
    ShutdownTaskSystem();
}

}  // namespace

// Argument 1: with file-sized buffers of 300 KiB to 1.8 MiB; 0: small and medium blocks only.
BENCHMARK(BM_TraceEngineAllocator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceEngineAllocatorWithoutMappingCache)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceMalloc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskFrameWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskCreateDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskWalkOnly)->Unit(benchmark::kMicrosecond);
