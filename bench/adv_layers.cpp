// Sixteen full-screen 1280 x 720 image layers in one frame, each with a running fade, one of them
// cross-fading to a new picture (two pictures drawn), updated and drawn into a 1280 x 720 target.
// The goal is one frame under 8 ms on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adv/screens/layers/adv_layer.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/task/task.h"
#include "media/surface.h"
#include "platform/display/frame_dump.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/raster.h"
#include "tests/support/headless.h"

namespace {

constexpr int kW = 1280, kH = 720, kLayers = 16;

void WritePng(const std::string& path, uint32_t seed) {
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[size_t(y) * kW + x] = 0xC0000000u | ((seed * 2654435761u + x * 7 + y * 13) & 0xFFFFFFu);
    plat::gfx::Surface s{px.data(), kW, kH, kW, true};
    const std::vector<uint8_t> png = plat::detail::EncodePng(s);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The application object with a data folder of three full-screen pictures; one for the whole run.
vgbench::HeadlessApp& TheSetup() {
    static vgbench::HeadlessApp app(kW, kH);
    static const bool ready = [] {
        const std::filesystem::path data = app.folder() / "data";
        std::filesystem::create_directories(data);
        g_DataFolder = data.string() + "\\";
        for (int i = 0; i < 3; ++i)
            WritePng((data / ("p" + std::to_string(i) + ".png")).string(), uint32_t(i + 1));
        if (!g_TaskHeap) InitTaskSystem();
        plat::SetRenderTarget(app.surface());
        return true;
    }();
    (void)ready;
    return app;
}

void BM_SixteenFadingLayers(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    std::vector<CAdvLayer*> layers;
    for (int i = 0; i < kLayers; ++i) {
        CAdvLayer* layer = new CAdvLayer(false, false, 0, "p" + std::to_string(i % 2) + ".png");
        layer->SetPriority(3000.0f + float(i));
        layers.push_back(layer);
    }
    // Every frame draws all sixteen layers: the fades are long fade-outs (alpha a little under 1;
    // the first update of a fade-in has alpha 0, which a layer rightly leaves undrawn, and would
    // flatter the figure). The cross-fade restarts every 60 updates, so its old picture always
    // draws and its new one from the 16th update on.
    int frame = 0;
    for (auto _ : state) {
        if (frame % 40 == 0)
            for (CAdvLayer* l : layers) l->StartFadeOut(1000.0f);
        if (frame % 60 == 0) layers[0]->ChangePicture(3, frame % 120 == 0 ? "p2.png" : "p0.png");
        for (CAdvLayer* l : layers) l->Update();
        for (CAdvLayer* l : layers) l->Draw();
        vgbench::EndFrame();
        ++frame;
    }
    for (CAdvLayer* l : layers) delete l;
}
BENCHMARK(BM_SixteenFadingLayers)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

// The reference: seventeen pictures drawn straight through their surfaces with alpha. Each is
// loaded on its own, as each layer loads its own: the renderer's cost grows with the pixels it
// reads, and two pictures drawn again and again stay in the caches where seventeen do not.
void BM_SeventeenSurfaceDraws(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    CSurface pictures[kLayers + 1];
    for (int i = 0; i < kLayers + 1; ++i)
        pictures[i].Load(false, false, true, "p" + std::to_string(i % 2) + ".png");
    for (auto _ : state) {
        for (CSurface& picture : pictures) picture.Draw(0.0f, 0.0f, 0.5f, 0);
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_SeventeenSurfaceDraws)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

// The same two pictures drawn over and over (the earlier reference): what the renderer costs
// when its sources stay in the caches.
void BM_SeventeenDrawsOfTwoPictures(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    TheSetup();
    CSurface pictures[2];
    for (int i = 0; i < 2; ++i) pictures[i].Load(false, false, true, "p" + std::to_string(i) + ".png");
    for (auto _ : state) {
        for (int i = 0; i < kLayers + 1; ++i) pictures[i % 2].Draw(0.0f, 0.0f, 0.5f, 0);
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_SeventeenDrawsOfTwoPictures)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

}  // namespace
