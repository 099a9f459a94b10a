// Software renderer throughput against pixman and SDL2's software blit on the same operations
// (1280x720): alpha blit, additive blit, bilinear 1.5x stretch, rotated sprite, and a heavy frame
// (background, four full-screen alpha layers, 2,000 rotated sprites, a 1/8 blur) on one thread and
// in bands on four and eight, also timed in its phases. Prints megapixels per second and the ratios
// at the end. Everything but the heavy frame's and the stretch back's runs on several threads draws
// on one thread, whatever VG_DRAW_THREADS says. A frame of arithmetic parts, waited for as the heavy
// frame's queues are (Ref_WaitingParts), is a reference for its threads' speed-up.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <time.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"
#include "platform/plat.h"

#if defined(VG_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int kW = 1280, kH = 720;

// Sprite-like content: opaque middles, clear borders, soft edges.
std::vector<uint32_t> Content(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x % 64 - 31.5) / 32, dy = (y % 64 - 31.5) / 32, r = std::sqrt(dx * dx + dy * dy);
            uint32_t a = r < 0.7 ? 255 : r > 0.95 ? 0 : uint32_t((0.95 - r) / 0.25 * 255);
            px[size_t(y) * w + x] = a << 24 | (rng() & 0xFFFFFF);
        }
    return px;
}

int MakeImage(int w, int h, const std::vector<uint32_t>& px, bool alpha = true) {
    int img = plat::CreateTarget(w, h, alpha);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    std::copy(px.begin(), px.end(), s->pixels);
    return img;
}

// Every pixel translucent (alpha 1 to 254): no quick out applies.
std::vector<uint32_t> Translucent(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) p = (1 + rng() % 254) << 24 | (rng() & 0xFFFFFF);
    return px;
}

struct Scene {
    int screen, layer, sprite, bg, small1, small2, glow;
    std::vector<uint32_t> layerPx, spritePx, glowPx;
    Scene() {
        screen = plat::CreateTarget(kW, kH, false);
        layerPx = Content(kW, kH, 1);
        layer = MakeImage(kW, kH, layerPx);
        spritePx = Content(256, 256, 2);
        sprite = MakeImage(256, 256, spritePx);
        bg = MakeImage(kW, kH, Content(kW, kH, 3), false);
        glowPx = Translucent(kW, kH, 6);
        glow = MakeImage(kW, kH, glowPx);
        small1 = plat::CreateImage(kW / 8, kH / 8);
        small2 = plat::CreateImage(kW / 8, kH / 8);
        plat::SetRenderTarget(screen);
        plat::SetSampling(plat::Sampling::Bilinear);
        plat::gfx::SetDrawThreads(1);
    }
};
Scene& S() {
    static Scene s;
    return s;
}

void Ours_AlphaBlit(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.layer, true);
        plat::gfx::FlushDraws();
    }
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
// The alpha blit again with a colour tint (goal: within 1.3x of the untinted one).
void Ours_TintedAlphaBlit(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::SetTint(255, 160, 90);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.layer, true);
        plat::gfx::FlushDraws();
    }
    plat::SetTint(255, 255, 255);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Ours_AddBlit(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::Add, 255);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.layer, true);
        plat::gfx::FlushDraws();
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Ours_AddBlitTranslucent(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::Add, 255);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.glow, true);
        plat::gfx::FlushDraws();
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Ours_Stretch15(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    static int half = plat::DeriveImage(s.layer, 0, 0, 853, 480);
    for (auto _ : st) {
        plat::DrawImageStretched(0, 0, kW, kH, half, true);
        plat::gfx::FlushDraws();
    }
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Ours_Rotated(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    for (auto _ : st) {
        plat::DrawImageRotated(640, 360, 1.0, 0.5236, s.sprite, true);
        plat::gfx::FlushDraws();
    }
    st.SetItemsProcessed(st.iterations() * 256 * 256);
}
// Full-screen blits the plain loops used to carry: MulAlpha onto the screen and "over" onto an
// alpha target; argument 0 runs the reference loops, 1 the vector kernels.
void Ours_MulAlphaBlit(benchmark::State& st) {
    Scene& s = S();
    plat::gfx::SetFastPaths(st.range(0) != 0);
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::MulAlpha, 255);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.layer, true);
        plat::gfx::FlushDraws();
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::gfx::SetFastPaths(true);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Ours_AlphaTargetBlit(benchmark::State& st) {
    Scene& s = S();
    static const int target = MakeImage(kW, kH, Content(kW, kH, 4));
    plat::gfx::SetFastPaths(st.range(0) != 0);
    plat::SetRenderTarget(target);
    plat::SetBlendMode(plat::BlendMode::Alpha, 200);
    for (auto _ : st) {
        plat::DrawImage(0, 0, s.layer, true);
        plat::gfx::FlushDraws();
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::SetRenderTarget(s.screen);
    plat::gfx::SetFastPaths(true);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}

// The heavy frame's sprites: 16x16 to 32x32 cells of a sprite sheet at random places and angles.
struct Spr {
    double x, y, angle;
    plat::SrcRect src;
};
const std::vector<Spr>& Sprites() {
    static const std::vector<Spr> sprites = [] {
        std::mt19937 rng(5);
        std::vector<Spr> v(2000);
        for (Spr& p : v) {
            int size = 16 + int(rng() % 17);
            p = {double(rng() % kW), double(rng() % kH), (rng() % 6283) / 1000.0,
                 plat::SrcRect{int(rng() % 7) * 32, int(rng() % 7) * 32, size, size}};
        }
        return v;
    }();
    return sprites;
}
void DrawSprites(const Scene& s) {
    for (const Spr& p : Sprites())
        plat::DrawImageRotatedPivot(p.x, p.y, p.src.w / 2.0, p.src.h / 2.0, 1.0, p.angle, s.sprite, p.src,
                                    true);
}
// The 2,000 rotated bilinear sprites of the heavy frame alone.
void Ours_Sprites2000(benchmark::State& st) {
    Scene& s = S();
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    for (auto _ : st) {
        DrawSprites(s);
        plat::gfx::FlushDraws();
    }
    st.SetItemsProcessed(st.iterations() * int64_t(Sprites().size()));
}
// The heavy frame's last step alone: a 160 x 90 picture drawn back over the screen enlarged by 8,
// bilinear, at alpha 128. Argument: the threads that draw.
void Ours_StretchBack8(benchmark::State& st) {
    Scene& s = S();
    plat::gfx::SetDrawThreads(int(st.range(0)));
    plat::SetRenderTarget(s.screen);
    plat::SetBlendMode(plat::BlendMode::Alpha, 128);
    for (auto _ : st) {
        plat::DrawImageStretched(0, 0, kW, kH, s.small2, false);
        plat::gfx::FlushDraws();
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::gfx::SetDrawThreads(1);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
// Argument: the threads that draw (the frame ends when every band is done).
void Ours_HeavyFrame(benchmark::State& st) {
    Scene& s = S();
    plat::gfx::SetDrawThreads(int(st.range(0)));
    for (auto _ : st) {
        plat::SetRenderTarget(s.screen);
        plat::SetBlendMode(plat::BlendMode::None, 255);
        plat::DrawImage(0, 0, s.bg, false);
        for (int i = 0; i < 4; ++i) plat::DrawImage(0, 0, s.layer, true);
        DrawSprites(s);
        // 1/8 blur: reduce, blur the small image, draw it back scaled by 8.
        plat::FilterReduce(s.screen, s.small1, 8);
        plat::FilterGauss(s.small1, s.small2, 8, 100);
        plat::SetBlendMode(plat::BlendMode::Alpha, 128);
        plat::DrawImageStretched(0, 0, kW, kH, s.small2, false);
        plat::gfx::FlushDraws();
    }
    plat::gfx::SetDrawThreads(1);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}

// The heavy frame again, timed in its phases (ms per frame, wall clock): recording the background
// and layers (on one thread, drawing them), recording the sprites (with several threads, replay
// runs meanwhile), finishing the queue with the reduction (with several threads each band reduces
// its own rows once they are drawn), the small blur, and the stretched draw back with its finish.
void Ours_HeavyFrameParts(benchmark::State& st) {
    Scene& s = S();
    plat::gfx::SetDrawThreads(int(st.range(0)));
    auto now = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    static const char* const kPhases[] = {"layers", "sprites", "finish+reduce", "blur", "back"};
    double sum[5] = {};
    for (auto _ : st) {
        double t[6];
        t[0] = now();
        plat::SetRenderTarget(s.screen);
        plat::SetBlendMode(plat::BlendMode::None, 255);
        plat::DrawImage(0, 0, s.bg, false);
        for (int i = 0; i < 4; ++i) plat::DrawImage(0, 0, s.layer, true);
        // One thread draws them in bands of rows when the queue is next finished: here.
        if (st.range(0) == 1) plat::gfx::FlushDraws();
        t[1] = now();
        DrawSprites(s);
        t[2] = now();
        plat::FilterReduce(s.screen, s.small1, 8);
        t[3] = now();
        plat::FilterGauss(s.small1, s.small2, 8, 100);
        t[4] = now();
        plat::SetBlendMode(plat::BlendMode::Alpha, 128);
        plat::DrawImageStretched(0, 0, kW, kH, s.small2, false);
        plat::gfx::FlushDraws();
        t[5] = now();
        for (int i = 0; i < 5; ++i) sum[i] += t[i + 1] - t[i];
    }
    for (int i = 0; i < 5; ++i) st.counters[kPhases[i]] = sum[i] / double(st.iterations());
    plat::gfx::SetDrawThreads(1);
}
BENCHMARK(Ours_HeavyFrameParts)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A reference for the heavy frame's threads: a frame of the same shape with nothing to draw, three
// rounds of arithmetic each shared out in 32 parts among the drawing threads (RunParts) and waited
// for to its last part, as the heavy frame waits for the last rows of its three queues. It reads no
// memory, so beside other programs it shows what threads that wait for one another are given,
// apart from how the drawing shares its rows. Argument: the threads.
void Ref_WaitingParts(benchmark::State& st) {
    constexpr int kRounds = 3, kParts = 32, kStepsPerPart = 62'500;
    plat::gfx::SetDrawThreads(int(st.range(0)));
    uint64_t sums[kParts] = {};
    for (auto _ : st) {
        for (int r = 0; r < kRounds; ++r) {
            plat::gfx::RunParts(kParts, [&sums, r](int i) {
                uint64_t x = uint64_t(r * kParts + i);
                for (int k = 0; k < kStepsPerPart; ++k) x = x * 6364136223846793005u + uint64_t(k);
                sums[i] = x;
            });
        }
        benchmark::DoNotOptimize(sums);
    }
    plat::gfx::SetDrawThreads(1);
}
BENCHMARK(Ref_WaitingParts)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

#if defined(VG_HAVE_PIXMAN)
struct PixScene {
    // Cache-line aligned like the renderer's own pictures, so both sides get the same memory.
    using Pixels = plat::gfx::PixelBuffer;
    Pixels dstPx, layerPx, spritePx;
    Pixels glowPx;
    pixman_image_t *dst, *layer, *half, *sprite, *glow;
    static Pixels Premul(const std::vector<uint32_t>& in) {
        Pixels out(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            uint32_t p = in[i], a = p >> 24;
            auto m = [&](int sh) { return ((((p >> sh) & 255) * a + 127) / 255) << sh; };
            out[i] = a << 24 | m(16) | m(8) | m(0);
        }
        return out;
    }
    PixScene() {
        dstPx.assign(size_t(kW) * kH, 0xFF000000);
        layerPx = Premul(S().layerPx);
        spritePx = Premul(S().spritePx);
        glowPx = Premul(S().glowPx);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dstPx.data(), kW * 4);
        layer = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, layerPx.data(), kW * 4);
        half = pixman_image_create_bits(PIXMAN_a8r8g8b8, 853, 480, layerPx.data(), kW * 4);
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, spritePx.data(), 256 * 4);
        glow = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, glowPx.data(), kW * 4);
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(853.0 / kW),
                                    pixman_double_to_fixed(480.0 / kH));
        pixman_image_set_transform(half, &t);
        pixman_image_set_filter(half, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_f_transform ft;
        pixman_f_transform_init_identity(&ft);
        pixman_f_transform_translate(&ft, nullptr, -181.0, -181.0);  // dest box origin to centre
        pixman_f_transform_rotate(&ft, nullptr, std::cos(-0.5236), std::sin(-0.5236));
        pixman_f_transform_translate(&ft, nullptr, 128, 128);
        pixman_transform_t rt;
        pixman_transform_from_pixman_f_transform(&rt, &ft);
        pixman_image_set_transform(sprite, &rt);
        pixman_image_set_filter(sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
};
PixScene& P() {
    static PixScene p;
    return p;
}
void Pixman_AlphaBlit(benchmark::State& st) {
    PixScene& p = P();
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_OVER, p.layer, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Pixman_AddBlit(benchmark::State& st) {
    PixScene& p = P();
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_ADD, p.layer, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Pixman_AddBlitTranslucent(benchmark::State& st) {
    PixScene& p = P();
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_ADD, p.glow, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Pixman_Stretch15(benchmark::State& st) {
    PixScene& p = P();
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_OVER, p.half, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Pixman_Rotated(benchmark::State& st) {
    PixScene& p = P();
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_OVER, p.sprite, nullptr, p.dst, 0, 0, 0, 0, 640 - 181, 360 - 181,
                                 362, 362);
    st.SetItemsProcessed(st.iterations() * 256 * 256);
}
BENCHMARK(Pixman_AlphaBlit);
BENCHMARK(Pixman_AddBlit);
BENCHMARK(Pixman_AddBlitTranslucent);
BENCHMARK(Pixman_Stretch15);
BENCHMARK(Pixman_Rotated);
#endif

struct SdlScene {
    SDL_Surface *dst, *src;
    SdlScene() {
        dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
        src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        const auto& px = S().layerPx;
        for (int y = 0; y < kH; ++y)
            std::copy_n(px.data() + size_t(y) * kW, kW,
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch));
    }
};
SdlScene& D() {
    static SdlScene d;
    return d;
}
void Sdl_AlphaBlit(benchmark::State& st) {
    SdlScene& d = D();
    SDL_SetSurfaceBlendMode(d.src, SDL_BLENDMODE_BLEND);
    for (auto _ : st) SDL_BlitSurface(d.src, nullptr, d.dst, nullptr);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}
void Sdl_AddBlit(benchmark::State& st) {
    SdlScene& d = D();
    SDL_SetSurfaceBlendMode(d.src, SDL_BLENDMODE_ADD);
    for (auto _ : st) SDL_BlitSurface(d.src, nullptr, d.dst, nullptr);
    st.SetItemsProcessed(st.iterations() * kW * kH);
}

BENCHMARK(Ours_AlphaBlit);
BENCHMARK(Ours_TintedAlphaBlit);
BENCHMARK(Ours_AddBlit);
BENCHMARK(Ours_AddBlitTranslucent);
BENCHMARK(Ours_Stretch15);
BENCHMARK(Ours_Rotated);
BENCHMARK(Ours_MulAlphaBlit)->ArgName("vector")->Arg(0)->Arg(1);
BENCHMARK(Ours_AlphaTargetBlit)->ArgName("vector")->Arg(0)->Arg(1);
BENCHMARK(Ours_Sprites2000)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StretchBack8)->ArgName("threads")->Arg(1)->Arg(4);
BENCHMARK(Ours_HeavyFrame)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Sdl_AlphaBlit);
BENCHMARK(Sdl_AddBlit);

// Console output plus a summary of megapixels per second and ratios.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the median stands for the operation.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const std::string name = r.run_name.function_name;
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rates[name] = it->second.value / 1e6;
            if (name == "Ours_HeavyFrame") heavyMs[r.run_name.args] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> heavyMs;  // by "threads:N"
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%-18s %12s %12s %12s %10s %10s\n", "operation", "ours MP/s", "pixman MP/s", "SDL MP/s",
                "vs pixman", "vs SDL");
    for (const char* op : {"AlphaBlit", "AddBlit", "AddBlitTranslucent", "Stretch15", "Rotated"}) {
        double o = rep.rates["Ours_" + std::string(op)], p = rep.rates["Pixman_" + std::string(op)],
               d = rep.rates["Sdl_" + std::string(op)];
        std::printf("%-18s %12.0f %12.0f %12.0f %9.2fx %9.2fx\n", op, o, p, d, p > 0 ? o / p : 0.0,
                    d > 0 ? o / d : 0.0);
    }
    const double one = rep.heavyMs["threads:1"], four = rep.heavyMs["threads:4"],
                 eight = rep.heavyMs["threads:8"];
    std::printf(
        "heavy frame: %.2f ms on one thread (goal under 6 ms), %.2f ms on four (goal under 2.5 ms and at "
        "least 3x faster): %.2fx, %.2f ms on eight (goal at least 4.5x faster): %.2fx\n",
        one, four, four > 0 ? one / four : 0.0, eight, eight > 0 ? one / eight : 0.0);
    benchmark::Shutdown();
    return 0;
}
