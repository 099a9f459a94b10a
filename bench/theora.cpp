// Decoding a 1280x720 Theora movie, frames per second (decode and colour conversion).
#include <vector>

#include "bench/movie_bench.h"
#include "tests/support/theora_encode.cpp"

namespace {

void BM_Theora720pDecode(benchmark::State& state) {
    static const std::vector<uint8_t> bytes =
        videotest::EncodeTheora(1280, 720, 48, 30, 1, 24, moviebench::MovingTexture);
    moviebench::DecodeEveryFrame(state, bytes);
}
BENCHMARK(BM_Theora720pDecode)->Unit(benchmark::kMillisecond);

}  // namespace
