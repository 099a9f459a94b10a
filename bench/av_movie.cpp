// Decoding a 1280x720 MP4 movie (MPEG-4 Part 2, and H.264 where the encoder exists), frames per
// second (decode and colour conversion).
#include <vector>

#include "bench/movie_bench.h"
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
BENCHMARK(BM_Mp4Mpeg4_720pDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4H264_720pDecode)->Unit(benchmark::kMillisecond);

}  // namespace
