// Decoding a 1280x720 Theora movie, frames per second (decode and colour conversion).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/video/ogg_movie.h"
#include "tests/support/theora_encode.cpp"

namespace {

const std::vector<uint8_t>& Movie720p() {
    static const std::vector<uint8_t> bytes =
        videotest::EncodeTheora(1280, 720, 48, 30, 1, 24, [](int f, int x, int y) {
            // Moving gradients with some texture, so frames differ and inter frames carry data.
            uint8_t l = static_cast<uint8_t>((x + 3 * f) ^ (y * 2 - f));
            return videotest::Yuv{static_cast<uint8_t>(16 + l % 220),
                                  static_cast<uint8_t>(128 + ((x - f) >> 4) % 40),
                                  static_cast<uint8_t>(100 + ((y + f) >> 3) % 50)};
        });
    return bytes;
}

void BM_Theora720pDecode(benchmark::State& state) {
    const auto& bytes = Movie720p();
    auto movie = plat::video::OggMovie::Open(bytes.data(), bytes.size(), false);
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
BENCHMARK(BM_Theora720pDecode)->Unit(benchmark::kMillisecond);

}  // namespace
