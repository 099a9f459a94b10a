// Decoding a 1280x720 MP4 movie (MPEG-4 Part 2, and H.264 where the encoder exists), frames per
// second (decode and colour conversion).
#include <vector>

#include "bench/movie_bench.h"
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
    return videotest::EncodeAv(clip, moviebench::MovingTexture);
}

void BM_Mp4Mpeg4_720pDecode(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = Movie720p("mpeg4");
    moviebench::DecodeEveryFrame(state, bytes);
}
void BM_Mp4H264_720pDecode(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = Movie720p("libx264");
    moviebench::DecodeEveryFrame(state, bytes);
}
// Three loops of the H.264 movie shown frame by frame: decoded pictures per frame shown (1 when no
// frame is decoded twice).
void BM_Mp4H264_720pThreeLoops(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = Movie720p("libx264");
    if (bytes.empty()) {
        state.SkipWithError("encoder missing");
        return;
    }
    double perShown = 0;
    for (auto _ : state) {
        auto movie = plat::video::AvMovie::Open(bytes.data(), bytes.size(), false);
        if (!movie.ok()) {
            state.SkipWithError(movie.error.c_str());
            return;
        }
        auto& m = *movie.value;
        int shown = 1;  // the first frame, decoded at open
        for (int loop = 0; loop < 3; ++loop)
            for (int f = loop == 0 ? 1 : 0; f < m.FrameCount(); ++f, ++shown) m.DecodeFrame(f);
        perShown = double(m.DecodedFrames()) / shown;
    }
    state.counters["decoded_per_shown"] = perShown;
}
BENCHMARK(BM_Mp4Mpeg4_720pDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4H264_720pThreeLoops)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Mp4H264_720pDecode)->Unit(benchmark::kMillisecond);

}  // namespace
