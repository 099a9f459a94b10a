// Skeletal animation: 50 skeletons of 30 bones and 300 weighted mesh vertices each, animated,
// posed and drawn at 1280 x 720 per frame (the aim is under 4 ms a frame, bilinear), at one, four and
// eight drawing threads, sampled nearest and bilinear; the posing alone; and, as the reference of the same
// run, the same frame's triangles drawn from ready lists, white and with every slot coloured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/draw_threads.h"
#include "platform/plat.h"
#include "platform/skel/skel.h"

namespace {

constexpr int kW = 1280, kH = 720, kSkeletons = 50, kBones = 30, kMeshes = 10;

// 30 bones as a binary tree; 10 slots with a 6 x 5 vertex mesh each (300 vertices), every vertex
// weighted to two bones; one looping animation turning every bone.
std::string BenchJson() {
    std::string j = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < kBones; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 14, \"rotation\": " + std::to_string((i % 5) * 30 - 60) + "}";
    j += "], \"slots\": [";
    for (int m = 0; m < kMeshes; ++m)
        j += std::string(m ? ", " : "") + "{\"name\": \"s" + std::to_string(m) + "\", \"bone\": \"b" +
             std::to_string(m * 3) + "\", \"attachment\": \"m\"}";
    j += "], \"skins\": {\"default\": {";
    for (int m = 0; m < kMeshes; ++m) {
        std::string uvs, tris, verts;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                uvs += (uvs.empty() ? "" : ",") + std::to_string(x / 5.0) + "," + std::to_string(y / 4.0);
                int b1 = m * 3, b2 = std::min(kBones - 1, m * 3 + 1);
                double px = x * 8 - 20, py = y * 8 - 16;
                verts += (verts.empty() ? "" : ",") + std::string("2,") + std::to_string(b1) + "," +
                         std::to_string(px) + "," + std::to_string(py) + ",0.6," + std::to_string(b2) + "," +
                         std::to_string(px - 14) + "," + std::to_string(py) + ",0.4";
            }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                int a = y * 6 + x;
                tris += (tris.empty() ? "" : ",") + std::to_string(a) + "," + std::to_string(a + 1) + "," +
                        std::to_string(a + 6) + "," + std::to_string(a + 1) + "," + std::to_string(a + 7) +
                        "," + std::to_string(a + 6);
            }
        j += std::string(m ? ", " : "") + "\"s" + std::to_string(m) +
             "\": {\"m\": {\"type\": \"mesh\", \"path\": \"r" + std::to_string(m % 4) + "\", \"uvs\": [" +
             uvs + "], \"triangles\": [" + tris + "], \"vertices\": [" + verts + "]}}";
    }
    j += "}}, \"animations\": {\"move\": {\"bones\": {";
    for (int i = 0; i < kBones; ++i)
        j += std::string(i ? ", " : "") + "\"b" + std::to_string(i) +
             "\": {\"rotate\": [{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 0.5, "
             "\"angle\": " +
             std::to_string(10 + i % 7 * 5) + "}, {\"time\": 1, \"angle\": 0}]}";
    j += "}}}}";
    return j;
}

struct Scene {
    int screen = -1;
    std::unique_ptr<plat::skel::Atlas> atlas;
    std::vector<std::unique_ptr<plat::skel::SkeletonData>> data;
    std::vector<std::unique_ptr<plat::skel::Skeleton>> skeletons;
    plat::skel::MixTable mixes;
    std::vector<std::unique_ptr<plat::skel::AnimationState>> states;

    Scene() {
        screen = plat::CreateTarget(kW, kH, false);
        std::string atlasText =
            "page.png\nr0\n  xy: 0, 0\n  size: 64, 64\nr1\n  xy: 64, 0\n  size: 64, 64\n"
            "r2\n  xy: 0, 64\n  size: 64, 64\nr3\n  xy: 64, 64\n  size: 64, 64\n";
        plat::skel::AtlasHooks hooks;
        hooks.loadPage = [](plat::skel::AtlasPage& p) {
            p.image = plat::CreateTarget(128, 128, true);
            const plat::gfx::Surface* s = plat::gfx::LookupSurface(p.image);
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    s->pixels[y * s->stride + x] =
                        0xE0000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x60;
            p.width = p.height = 128;
            p.loaded = true;
        };
        atlas = std::move(plat::skel::ParseAtlas(reinterpret_cast<const uint8_t*>(atlasText.data()),
                                                 atlasText.size(), "", hooks)
                              .value);
        std::string json = BenchJson();
        for (int i = 0; i < kSkeletons; ++i) {
            auto r = plat::skel::ParseSkeletonJson(reinterpret_cast<const uint8_t*>(json.data()), json.size(),
                                                   *atlas);
            if (!r.ok()) std::abort();
            data.push_back(std::move(r.value));
            auto sk = std::make_unique<plat::skel::Skeleton>(*data.back());
            sk->x = float(80 + (i % 10) * 120);
            sk->y = float(120 + (i / 10) * 130);
            skeletons.push_back(std::move(sk));
            states.push_back(std::make_unique<plat::skel::AnimationState>(mixes));
            states.back()->SetAnimation(0, data.back()->FindAnimation("move"), true);
            states.back()->Update(float(i) * 0.037f);
        }
    }
    void Pose() {
        for (size_t i = 0; i < skeletons.size(); ++i) {
            states[i]->Update(1 / 60.0f);
            skeletons[i]->SetBonesToSetupPose();
            states[i]->Apply(*skeletons[i]);
            skeletons[i]->UpdateWorldTransform();
        }
    }
    // Bilinear is how the game draws its skeletons; nearest is the older, cheaper form.
    void Draw(plat::Sampling sampling) {
        plat::SetRenderTarget(screen);
        plat::SetSampling(sampling);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        for (auto& sk : skeletons) plat::skel::DrawSkeleton(*sk, *atlas);
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

plat::Sampling SamplingArg(const benchmark::State& st) {
    return st.range(1) ? plat::Sampling::Bilinear : plat::Sampling::Nearest;
}
// Arguments: the threads that draw, and whether the skeletons are sampled bilinear (1) or
// nearest (0).
void ThreadsAndSampling(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "bilinear"});
    for (int threads : {1, 4, 8})
        for (int bilinear : {0, 1}) b->Args({threads, bilinear});
}

void BM_SkeletonsPoseAndDraw(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Scene& s = TheScene();
    for (auto _ : st) {
        s.Pose();
        s.Draw(SamplingArg(st));
        vgbench::EndFrame();
    }
    st.counters["ms_per_frame"] = benchmark::Counter(
        double(st.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkeletonsPoseAndDraw)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

void BM_SkeletonsPoseOnly(benchmark::State& st) {
    Scene& s = TheScene();
    for (auto _ : st) s.Pose();
}
BENCHMARK(BM_SkeletonsPoseOnly)->Unit(benchmark::kMicrosecond);

// The same frame's triangles, built once; with `tint`, every corner in that one opaque colour (a
// slot coloured by its animation).
std::vector<std::vector<plat::Vertex>> FrameTriangles(Scene& s, const uint8_t* tint = nullptr) {
    s.Pose();
    std::vector<std::vector<plat::Vertex>> lists;
    plat::skel::TriangleBuilder builder;
    for (auto& sk : s.skeletons)
        builder.ForEachSlot(*sk, *s.atlas, [&](const plat::skel::SlotTriangles& t) {
            lists.emplace_back(t.vertices, t.vertices + t.count);
        });
    if (tint)
        for (auto& l : lists)
            for (plat::Vertex& v : l) {
                v.r = tint[0];
                v.g = tint[1];
                v.b = tint[2];
                v.a = 255;
            }
    return lists;
}

// Clears and draws ready triangle lists as the game draws its skeletons.
void DrawLists(benchmark::State& st, Scene& s, const std::vector<std::vector<plat::Vertex>>& lists) {
    vgbench::DrawThreads threads(st);
    int page = s.atlas->pages[0].image;
    for (auto _ : st) {
        plat::SetRenderTarget(s.screen);
        plat::SetSampling(SamplingArg(st));
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        plat::SetBlendMode(plat::BlendMode::Alpha, 255);
        for (const auto& l : lists) plat::DrawTriangles(l.data(), int(l.size()), page, true);
        vgbench::EndFrame();
    }
}

// Reference: the same frame's triangles, built once, only cleared and drawn.
void BM_SameTrianglesDrawnOnly(benchmark::State& st) {
    Scene& s = TheScene();
    DrawLists(st, s, FrameTriangles(s));
}
BENCHMARK(BM_SameTrianglesDrawnOnly)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

// The same, every slot coloured light red.
void BM_SameTrianglesColouredDrawnOnly(benchmark::State& st) {
    Scene& s = TheScene();
    const uint8_t red[3] = {255, 150, 150};
    DrawLists(st, s, FrameTriangles(s, red));
}
BENCHMARK(BM_SameTrianglesColouredDrawnOnly)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

// The clear every frame above starts with, to subtract.
void BM_ClearOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Scene& s = TheScene();
    for (auto _ : st) {
        plat::SetRenderTarget(s.screen);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_ClearOnly)->Apply(vgbench::OneFourAndEightThreads)->Unit(benchmark::kMicrosecond);

}  // namespace
