// The screen filters on a 1280 x 720 screen, one draw each (the filter reads the screen and
// draws its result back), and one frame of the cross-fade and the rule wipe. Goals: the Gaussian
// blur under 4 ms, the other filters under 1 ms on one core. The reference is a plain copy of
// the screen into an image of its size (what every filter must do at least once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "adv/screens/effects/screen_filters.h"
#include "adv/screens/effects/transition.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/base/folders.h"
#include "core/task/task.h"
#include "platform/display/frame_dump.h"
#include "platform/gfx/draw_queue.h"
#include "platform/plat.h"

namespace {

// Every benchmark here assumes the headless target is exactly this size; Scene and the rule
// picture write kW by kH pixels.
constexpr int kW = 1280, kH = 720;

// Fills the target with a fixed, opaque pattern so the filters work on varied colours. Red follows
// x*7+y, green follows x XOR y, and blue rises from 0 on the top row to 254 on the bottom row
// (719*255/720 = 254). Rows are addressed by the surface stride.
void Scene(int target) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(target);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            s->pixels[y * s->stride + x] = 0xFF000000u | uint32_t((x * 7 + y) & 255) << 16 |
                                           uint32_t((x ^ y) & 255) << 8 | uint32_t(y * 255 / kH);
}

// Builds the application, the data folder and the rule picture once per process; the static lambda
// makes every later call return the same app without repeating the work.
vgbench::HeadlessApp& TheSetup() {
    static vgbench::HeadlessApp app(kW, kH);
    static const bool ready = [] {
        const std::filesystem::path data = app.folder() / "data";
        std::filesystem::create_directories(data);
        g_DataFolder = data.string() + "\\";
        std::vector<uint32_t> rule(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The grey level grows along the diagonal, from 0 at the top left to 254 at the
                // bottom right ((1279+719)*255/2000 = 254). Multiplying by 0x010101 copies it into
                // all three colour channels.
                const uint32_t v = uint32_t((x + y) * 255 / (kW + kH));
                rule[size_t(y) * kW + x] = 0xFF000000u | v * 0x010101u;
            }
        plat::gfx::Surface s{rule.data(), kW, kH, kW, true};
        const std::vector<uint8_t> png = plat::detail::EncodePng(s);
        std::ofstream((data / "rule.png").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (!g_TaskHeap) InitTaskSystem();
        plat::SetRenderTarget(app.surface());
        // The scene is drawn once here; RunFilter redraws it after every iteration because each
        // filter writes its result back over the screen.
        Scene(app.surface());
        return true;
    }();
    (void)ready;
    return app;
}

void BM_ScreenCopyReference(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    const int img = plat::CreateImage(kW, kH);
    for (auto _ : state) {
        plat::CaptureRegion(0, 0, kW, kH, img);
        benchmark::ClobberMemory();
    }
    plat::DeleteImage(img);
}
BENCHMARK(BM_ScreenCopyReference)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

template <typename F>
void RunFilter(benchmark::State& state, F* filter) {
    vgbench::HeadlessApp& app = TheSetup();
    for (auto _ : state) {
        filter->Draw();
        vgbench::EndFrame();
        benchmark::ClobberMemory();
        // Restoring the scene is kept out of the timing, so each measured draw starts from the
        // same unfiltered picture.
        state.PauseTiming();
        Scene(app.surface());
        state.ResumeTiming();
    }
    // The caller creates the filter with new, and it is deleted here once the loop ends.
    delete filter;
}

void BM_FilterMono(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    RunFilter(state, new CScreenFilterMono(0.1f, -0.1f, 1.0f));
}
BENCHMARK(BM_FilterMono)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_FilterHsb(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    RunFilter(state, new CScreenFilterHSB(0.0f, 1.0f, 0.0f, -0.2f, 0.1f, 1.0f));
}
BENCHMARK(BM_FilterHsb)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_FilterGauss(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    RunFilter(state, new CScreenFilterGauss(1.0f, 4));
}
BENCHMARK(BM_FilterGauss)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_FilterGaussFastPixelate(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    RunFilter(state, new CScreenFilterGaussFast(1.0f, 4));
}
BENCHMARK(BM_FilterGaussFastPixelate)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_FilterGaussFastBlur(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    RunFilter(state, new CScreenFilterGaussFast(1.0f, 16));
}
BENCHMARK(BM_FilterGaussFastBlur)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

// Unlike the filter benchmarks, this calls TheSetup itself and does not restore the scene between
// iterations.
void RunTransition(benchmark::State& state, const char* rule) {
    TheSetup();
    // A duration of 1 << 30 with the counter at 1 << 29 puts the transition half way, and the loop
    // only ever calls Draw, never an update.
    auto* tr = new CTransition(1 << 30, 64, true, rule);
    tr->counter = 1 << 29;  // half way
    for (auto _ : state) {
        tr->Draw();
        vgbench::EndFrame();
        benchmark::ClobberMemory();
    }
    delete tr;
}

void BM_TransitionCrossFadeFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    RunTransition(state, "");
}
BENCHMARK(BM_TransitionCrossFadeFrame)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_TransitionRuleWipeFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    // rule.png is the diagonal grey picture that TheSetup writes into the data folder.
    RunTransition(state, "rule.png");
}
BENCHMARK(BM_TransitionRuleWipeFrame)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

}  // namespace
