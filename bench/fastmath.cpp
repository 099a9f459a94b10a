// Table sine, fast square root and the two generators against the standard library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/util/fastmath.h"
#include "core/util/random.h"

namespace {

// 4096 angles from -25 to about 25.37 radians (i * 0.0123 - 25), spanning several periods on both
// sides of zero.
std::vector<float> Angles() {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.0123f - 25.0f;
    return v;
}

// 4096 values from 0.01 to about 2993.46 (i * 0.731 + 0.01), all positive, so every input has a
// real square root.
std::vector<float> Positives() {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.731f + 0.01f;
    return v;
}

void BM_FastSin(benchmark::State& state) {
    auto in = Angles();
    for (auto _ : state) {
        float sum = 0;
        for (float x : in) sum += FastSin(x);
        // Passing the sum to DoNotOptimize keeps the compiler from dropping the calls as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_StdSin(benchmark::State& state) {
    auto in = Angles();
    for (auto _ : state) {
        float sum = 0;
        for (float x : in) sum += std::sin(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_FastSqrt(benchmark::State& state) {
    auto in = Positives();
    for (auto _ : state) {
        float sum = 0;
        for (float x : in) sum += FastSqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_StdSqrt(benchmark::State& state) {
    auto in = Positives();
    for (auto _ : state) {
        float sum = 0;
        for (float x : in) sum += std::sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// Shared by the three generator benchmarks: 4096 draws per iteration folded together by XOR, so
// the cost measured is the draws plus a cheap combine.
template <typename Gen>
void RunGenerator(benchmark::State& state, Gen& g) {
    for (auto _ : state) {
        uint32_t acc = 0;
        for (int i = 0; i < 4096; ++i) acc ^= g();
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}

void BM_CRand(benchmark::State& state) {
    CRand r;
    // Each generator sits behind a lambda returning uint32_t, so RunGenerator times the same loop
    // for all three.
    auto g = [&] { return r.Next(); };
    RunGenerator(state, g);
}

void BM_CMt19937(benchmark::State& state) {
    CMt19937 r;
    auto g = [&] { return r.Next(); };
    RunGenerator(state, g);
}

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 r;
    // Default-constructed, so std::mt19937 starts from its standard default seed.
    auto g = [&] { return static_cast<uint32_t>(r()); };
    RunGenerator(state, g);
}

}  // namespace

BENCHMARK(BM_FastSin);
BENCHMARK(BM_StdSin);
BENCHMARK(BM_FastSqrt);
BENCHMARK(BM_StdSqrt);
BENCHMARK(BM_CRand);
BENCHMARK(BM_CMt19937);
BENCHMARK(BM_StdMt19937);
