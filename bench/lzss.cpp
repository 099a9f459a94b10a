// LZSS encode and decode speed on a game-record-like block and on random bytes (MB/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/codec/lzss.h"

namespace {

// 1,409,972 bytes, mostly zeros with scattered values and short texts, like a game block.
std::vector<uint8_t> GameBlock() {
    // The fixed seed gives every run identical bytes. The index jumps 1 to 400 bytes between runs
    // of 1 to 24 bytes, where about two in three values are letters 'A' + k % 20 and the rest are
    // random.
    std::mt19937 rng(7);
    std::vector<uint8_t> b(1409972, 0);
    for (size_t i = 0; i < b.size(); i += 1 + rng() % 400) {
        const size_t run = 1 + rng() % 24;
        // The bound check keeps a run that starts near the end from writing past the vector.
        for (size_t k = 0; k < run && i + k < b.size(); ++k)
            b[i + k] = uint8_t(rng() % 3 ? 'A' + k % 20 : rng());
    }
    return b;
}

std::vector<uint8_t> RandomBlock() {
    std::mt19937 rng(8);
    // 1 << 20 is 1,048,576 bytes, with its own seed so it never matches the game block.
    std::vector<uint8_t> b(1 << 20);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

// The output vector is reused across iterations, and the return code is only kept alive, not
// checked.
void Encode(benchmark::State& state, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        int r = LzssEncode(in.data(), in.size(), out);
        benchmark::DoNotOptimize(r);
    }
    // Bytes are counted on the unpacked input, so 10 iterations over the game block count
    // 14,099,720 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_EncodeGameBlock(benchmark::State& state) {
    Encode(state, GameBlock());
}
void BM_EncodeRandom(benchmark::State& state) {
    Encode(state, RandomBlock());
}

void BM_DecodeGameBlock(benchmark::State& state) {
    const std::vector<uint8_t> in = GameBlock();
    std::vector<uint8_t> packed;
    // A nonzero result is taken as failure, and the benchmark is skipped rather than timing a
    // decode of nothing.
    if (LzssEncode(in.data(), in.size(), packed) != 0) {
        state.SkipWithError("game block did not pack");
        return;
    }
    // Sized to the original length, which is the capacity handed to the decoder.
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        int r = LzssDecode(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

// Random bytes do not pack; decoding a literal-only stream of the same size is the worst case.
void BM_DecodeRandomLiterals(benchmark::State& state) {
    const std::vector<uint8_t> in = RandomBlock();
    std::vector<uint8_t> stream;
    // Each group of up to eight input bytes is preceded by a 0xFF flag byte. For 1,048,576 bytes
    // that gives 131,072 groups and a 1,179,648-byte stream.
    for (size_t i = 0; i < in.size(); i += 8) {
        stream.push_back(0xFF);
        for (size_t k = i; k < i + 8 && k < in.size(); ++k) stream.push_back(in[k]);
    }
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        int r = LzssDecode(stream.data(), stream.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

BENCHMARK(BM_EncodeGameBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGameBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRandomLiterals)->Unit(benchmark::kMillisecond);

}  // namespace
