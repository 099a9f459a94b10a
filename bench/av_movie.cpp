// Decoding a 1280x720 MP4 movie (MPEG-4 Part 2, and H.264 where the encoder exists): decode and
// colour conversion of one frame, played forward with wrap-around as the game shows it.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/video/av_movie.h"
#include "tests/support/av_encode.cpp"

namespace {

std::vector<uint8_t> Movie720p(const char* codec) {
    videotest::AvClip clip;
    clip.codec = codec;
    clip.width = 1280;
    clip.height = 720;
    clip.frames = 48;
    clip.fps = 30;
    clip.keyEvery = 24;
    clip.bFrames = 2;
    // Moving gradients with some texture, so frames differ and inter frames carry data.
    return videotest::EncodeAv(clip, [](int f, int x, int y) {
        uint8_t l = static_cast<uint8_t>((x + 3 * f) ^ (y * 2 - f));
        return videotest::Yuv{static_cast<uint8_t>(16 + l % 220),
                              static_cast<uint8_t>(128 + ((x - f) >> 4) % 40),
                              static_cast<uint8_t>(100 + ((y + f) >> 3) % 50)};
    });
}

void Decode(benchmark::State& state, const char* codec) {
    static std::vector<uint8_t> bytes;
    bytes = Movie720p(codec);
    if (bytes.empty()) {
        state.SkipWithError("encoder missing");
        return;
    }
    auto movie = plat::video::AvMovie::Open(bytes.data(), bytes.size(), false);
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

void BM_Mp4Mpeg4_720pDecode(benchmark::State& state) {
    Decode(state, "mpeg4");
}
void BM_Mp4H264_720pDecode(benchmark::State& state) {
    Decode(state, "libx264");
}
BENCHMARK(BM_Mp4Mpeg4_720pDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4H264_720pDecode)->Unit(benchmark::kMillisecond);

}  // namespace
