// Shared by the movie decoding benchmarks: the moving test picture and the decode loop (every
// frame in turn, wrapping, as a playing movie is shown).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/video/movie_file.h"
#include "tests/support/theora_encode.h"

namespace moviebench {

// Moving gradients with some texture, so frames differ and inter frames carry data.
inline videotest::Yuv MovingTexture(int f, int x, int y) {
    uint8_t l = static_cast<uint8_t>((x + 3 * f) ^ (y * 2 - f));
    return videotest::Yuv{static_cast<uint8_t>(16 + l % 220), static_cast<uint8_t>(128 + ((x - f) >> 4) % 40),
                          static_cast<uint8_t>(100 + ((y + f) >> 3) % 50)};
}

// Decode and colour conversion of one frame per iteration; "fps" counts frames a second.
inline void DecodeEveryFrame(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("encoder missing");
        return;
    }
    auto movie = plat::video::OpenMovieFile(bytes.data(), bytes.size(), false);
    if (!movie.ok()) {
        state.SkipWithError(movie.error.c_str());
        return;
    }
    auto& m = *movie.value;
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % m.FrameCount();
        m.DecodeFrame(frame);
        benchmark::DoNotOptimize(m.Pixels().data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace moviebench
