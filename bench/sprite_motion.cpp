// Part-animated sprites: 500 sprites of 10 parts each (moving, turning, scaling and fading keys)
// evaluated and drawn at 1280 x 720 per frame (the aim is under 4 ms a frame on one core, and on four
// drawing threads at least 2.5 times faster), baked and evaluated per draw, and the evaluation alone
// (the hit-box step).
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/draw_threads.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/plat.h"
#include "tests/support/ssad_writer.h"

namespace {

constexpr int kW = 1280, kH = 720, kSprites = 500, kParts = 10;

using vgtest::SsadWriter;

// A root and ten 16 x 16 parts in a ring, each moving and scaling; every other part turns and the
// last one is a hit box. 30 frames at 30 fps, divisor 1000.
std::string BenchMotion() {
    SsadWriter w(SsadWriter::Header{204800, 30, 0, kParts + 1, 30, 1000});
    w.Part(1).Ids(-1, -1).Flags("HIDE", {{0, 0}});
    w.Values("POSX", {{0, 0, 1}, {30, 8000}});
    for (int i = 0; i < kParts; ++i) {
        const int32_t x = (i % 5) * 14000 - 28000, y = (i / 5) * 14000 - 7000;
        w.Part(i == kParts - 1 ? 3 : 0)
            .Ids(i, -1, 0)
            .Area((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16);
        w.Origin(8, 8).Flags("HIDE", {{0, 0}});
        w.Values("POSX", {{0, x, 1}, {15, x + 6000, 1}, {30, x}});
        w.Values("POSY", {{0, y, 2, {0, y, 0, y}}, {30, y + 4000}});
        w.Values("SCAX", {{0, 1000, 1}, {30, 1300}});
        w.Values("TRAN", {{0, 1000, 1}, {30, 700}});
        w.Values("PRIO", {{0, (i * 7) % 5 * 1000}});
        if (i % 2) w.Values("ANGL", {{0, 0, 3, {10000, 500, -10000, 0}}, {30, 3140}});
    }
    return w.bytes();
}

struct Scene {
    int screen = -1;
    int atlas = -1;
    std::vector<std::unique_ptr<CSprite>> sprites;

    explicit Scene(bool bake) {
        screen = plat::CreateTarget(kW, kH, false);
        atlas = plat::CreateTarget(64, 64, true);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(atlas);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool edge = x % 16 == 0 || y % 16 == 0;
                s->pixels[y * s->stride + x] =
                    (edge ? 0x00000000u : 0xFF000000u) | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
            }
        const std::string bytes = BenchMotion();
        for (int i = 0; i < kSprites; ++i) {
            auto sp = std::make_unique<CSprite>();
            CSurface* surf = new CSurface();
            surf->images[0] = atlas;  // shared: released once below
            surf->width = surf->height = 64;
            surf->loaded = true;
            sp->surfaces[0] = surf;
            int code = 0;
            auto data = ParseMotionData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), code);
            sp->motions[0] = new CSpriteMotion();
            if (!sp->motions[0]->Adopt(bake, false, std::move(data))) std::abort();
            sp->kind = CSprite::kProfile;
            sp->loaded = 1;
            sprites.push_back(std::move(sp));
        }
    }
    ~Scene() {
        for (auto& sp : sprites) sp->surfaces[0]->images[0] = -1;
        plat::DeleteImage(atlas);
        plat::DeleteImage(screen);
    }
    void Draw(int t) {
        plat::SetRenderTarget(screen);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        for (int i = 0; i < kSprites; ++i) {
            sprites[i]->Draw(t + i * 3, 40 + (i % 25) * 50, 40 + (i / 25) * 34, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        }
    }
    void Step(int t) {
        for (int i = 0; i < kSprites; ++i) sprites[i]->Step(0, 0, t + i * 3, 1, 1, 0);
    }
};

void Report(benchmark::State& st) {
    st.counters["ms_per_frame"] = benchmark::Counter(
        double(st.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Frames of the scene, each drawn and finished; with several drawing threads, the share of the frame
// the game thread spends recording (before the queue is finished) is reported too.
double Seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void DrawFrames(benchmark::State& st, bool bake) {
    vgbench::DrawThreads threads(st);
    Scene s(bake);
    int t = 0;
    double recording = 0, whole = 0;
    for (auto _ : st) {
        const double start = Seconds();
        s.Draw(t++);
        const double recorded = Seconds();
        vgbench::EndFrame();
        recording += recorded - start;
        whole += Seconds() - start;
    }
    Report(st);
    if (whole > 0) st.counters["recording"] = recording / whole;
}

void BM_PartSpritesBakedEvaluateAndDraw(benchmark::State& st) {
    DrawFrames(st, true);
}
BENCHMARK(BM_PartSpritesBakedEvaluateAndDraw)
    ->Apply(vgbench::OneFourAndEightThreads)
    ->Unit(benchmark::kMillisecond);

void BM_PartSpritesUnbakedEvaluateAndDraw(benchmark::State& st) {
    DrawFrames(st, false);
}
BENCHMARK(BM_PartSpritesUnbakedEvaluateAndDraw)
    ->Apply(vgbench::OneFourAndEightThreads)
    ->Unit(benchmark::kMillisecond);

void BM_PartSpritesUnbakedStepOnly(benchmark::State& st) {
    Scene s(false);
    int t = 0;
    for (auto _ : st) s.Step(t++);
    Report(st);
}
BENCHMARK(BM_PartSpritesUnbakedStepOnly)->Unit(benchmark::kMillisecond);

// The clear every frame above starts with, to subtract.
void BM_ClearOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Scene s(true);
    for (auto _ : st) {
        plat::SetRenderTarget(s.screen);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        vgbench::EndFrame();
    }
    Report(st);
}
BENCHMARK(BM_ClearOnly)->Apply(vgbench::OneFourAndEightThreads)->Unit(benchmark::kMillisecond);

}  // namespace
