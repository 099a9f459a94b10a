// Decoding the sample game's pictures as the start-up does: the title picture (1280x720, mostly
// Paeth rows) and the backlog's base (1280x720, nearly flat), through the engine's decoder and
// through libpng alone, the reference, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/plat.h"

namespace {

std::vector<uint8_t> Picture(const char* name) {
    const std::string path = std::string(VG_SOURCE_DIR) + "/demo/data/" + name;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
    }
    return bytes;
}

const char* const kPictures[] = {"demo/title/title.png", "story/backlog.png"};

void BM_DecodePicture(benchmark::State& state) {
    const std::vector<uint8_t> png = Picture(kPictures[state.range(0)]);
    for (auto _ : state) {
        auto img = plat::gfx::DecodeImage(png.data(), png.size());
        if (!img.ok()) state.SkipWithError(img.error.c_str());
        benchmark::DoNotOptimize(img.value.pixels.data());
    }
    state.SetLabel(kPictures[state.range(0)]);
}
BENCHMARK(BM_DecodePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodePictureWithLibpng(benchmark::State& state) {
    const std::vector<uint8_t> png = Picture(kPictures[state.range(0)]);
    for (auto _ : state) {
        auto img = plat::gfx::DecodePngWithLibpng(png.data(), png.size());
        if (!img.ok()) state.SkipWithError(img.error.c_str());
        benchmark::DoNotOptimize(img.value.pixels.data());
    }
    state.SetLabel(kPictures[state.range(0)]);
}
BENCHMARK(BM_DecodePictureWithLibpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
