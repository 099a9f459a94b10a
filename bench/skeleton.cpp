// Skeletal animation through the game's own skeleton sprites (CSpine: advanced as a sprite's step
// advances it, drawn as its draw does), at 1280 x 720, at one, four and eight drawing threads,
// sampled nearest and bilinear, each frame finished. Two crowds: the demo's own skeletons (the
// mascot and the loading wait, on their own pictures), and 50 skeletons of 30 bones and 300 weighted
// mesh vertices each (the aim is under 4 ms a frame, bilinear). Beside them, as the references of
// the same run: the posing alone, the same frame's triangles drawn from ready lists, white and with
// every slot coloured, and the clear every frame starts with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/base/folders.h"
#include "media/spine/spine.h"
#include "media/surface.h"
#include "platform/display/frame_dump.h"
#include "platform/plat.h"
#include "platform/skel/skel.h"
#include "tests/support/headless.h"

namespace {

constexpr int kW = 1280, kH = 720, kSkeletons = 50, kBones = 30, kMeshes = 10;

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

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

// The 50-skeleton crowd's files (the skeleton, its atlas and its 128 x 128 page) in the folder.
void WriteMeshSkeleton(const std::filesystem::path& folder) {
    WriteFile(folder / "mesh.json", BenchJson());
    WriteFile(folder / "mesh.atlas",
              "mesh.png\nsize: 128, 128\nr0\n  xy: 0, 0\n  size: 64, 64\nr1\n  xy: 64, 0\n  size: 64, 64\n"
              "r2\n  xy: 0, 64\n  size: 64, 64\nr3\n  xy: 64, 64\n  size: 64, 64\n");
    std::vector<uint32_t> px(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            px[size_t(y * 128 + x)] = 0xE0000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x60;
    const std::vector<uint8_t> png =
        plat::detail::EncodePng(plat::gfx::Surface{px.data(), 128, 128, 128, true});
    WriteFile(folder / "mesh.png", std::string(png.begin(), png.end()));
}

// Makes the demo's data the data folder; first among the application's members, so its materials
// are loaded from there as the game loads them.
struct DemoData {
    DemoData() {
        g_DataFolder = std::string(VG_SOURCE_DIR) + "/demo/data/";
        plat::InvalidatePathCache();
    }
};

// The process's application and screen, the crowds' files written once into its user folder.
struct App {
    DemoData data;
    vgbench::HeadlessApp app{kW, kH};
    int screen = plat::CreateTarget(kW, kH, false);
    std::string meshAtlas, mascotAtlas, waitAtlas;

    App() {
        const std::filesystem::path folder = app.folder() / "skeletons";
        std::filesystem::create_directories(folder);
        WriteMeshSkeleton(folder);
        meshAtlas = (folder / "mesh.atlas").string();
        for (char& c : meshAtlas)
            if (c == '/') c = '\\';
        mascotAtlas = g_DataFolder + "demo\\skeleton\\mascot.atlas";
        waitAtlas = g_DataFolder + "System\\systemParts\\wait.atlas";
    }
};

App& TheApp() {
    static App a;
    return a;
}

// Skeleton sprites, stepped and drawn as the game steps and draws them.
struct Crowd {
    std::vector<std::unique_ptr<CSpine>> spines;

    CSpine& Add(const std::string& atlas, float scale, int x, int y) {
        auto s = std::make_unique<CSpine>();
        s->Load(atlas, 1.0f);
        if (!s->IsLoaded() || !plat::test::MessageBoxes().empty()) {
            for (const auto& box : plat::test::MessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
            std::abort();  // a missing or damaged file: the frame would not be the game's
        }
        s->positionX = x;
        s->positionY = y;
        s->scaleX = s->scaleY = scale;
        spines.push_back(std::move(s));
        return *spines.back();
    }
    // A frame's step of every skeleton.
    void Pose() {
        for (auto& s : spines) s->Advance(1.0f);
    }
    // The frame: cleared, then every skeleton drawn as a sprite of the normal kind at full alpha.
    void Draw(plat::Sampling sampling) {
        plat::SetRenderTarget(TheApp().screen);
        plat::SetSampling(sampling);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        ResetBlend();
        for (auto& s : spines) s->Draw(1.0f, kBlendNormal);
    }
};

// 50 skeletons of ten weighted meshes, 400 triangles each, ten to a row, each at its own point of
// a one-second loop of every bone turning, stepped 1/60 s a frame.
Crowd& MeshCrowd() {
    static Crowd c = [] {
        Crowd crowd;
        for (int i = 0; i < kSkeletons; ++i) {
            CSpine& s = crowd.Add(TheApp().meshAtlas, 1.0f, 80 + (i % 10) * 120, 120 + (i / 10) * 130);
            s.stateStep = 1 / 60.0f;
            s.SetAnimation("move", 0, true);
            s.Advance(float(i) * 0.037f * 60);
        }
        // Every skeleton loaded its own page; all draw from the first one's, so the frame reads one
        // 64 KB picture as it always has (a crowd of one sprite's copies would read one page each:
        // the demo's crowd below does).
        for (auto& s : crowd.spines) s->atlas->pages[0].image = crowd.spines[0]->atlas->pages[0].image;
        return crowd;
    }();
    return c;
}

// The demo's own skeletons: mascots waving and jumping, 12 to a row on 5 rows, every fifth one
// jumping, each a few steps further on than the last; between the rows, loading wait rings
// turning. Stepped as the game steps a skeleton sprite.
Crowd& DemoCrowd() {
    static Crowd c = [] {
        Crowd crowd;
        int n = 0;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 12; ++col, ++n) {
                CSpine& s =
                    crowd.Add(TheApp().mascotAtlas, 1.0f, 60 + col * 105 + row % 2 * 40, 150 + row * 140);
                s.SetAnimation(n % 5 == 4 ? "jump" : "idle", 0, true);
                s.Advance(float(n * 7 % 120));
            }
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col, ++n) {
                CSpine& s =
                    crowd.Add(TheApp().waitAtlas, 1.0f, 150 + col * 240 + row % 2 * 100, 190 + row * 140);
                s.SetAnimation("wait", 0, true);
                s.Advance(float(n * 13 % 100));
            }
        return crowd;
    }();
    return c;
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

// Each frame: every skeleton stepped, then drawn.
void PoseAndDraw(benchmark::State& st, Crowd& crowd) {
    vgbench::DrawThreads threads(st);
    for (auto _ : st) {
        crowd.Pose();
        crowd.Draw(SamplingArg(st));
        vgbench::EndFrame();
    }
    st.counters["ms_per_frame"] = benchmark::Counter(
        double(st.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SkeletonsPoseAndDraw(benchmark::State& st) {
    PoseAndDraw(st, MeshCrowd());
}
BENCHMARK(BM_SkeletonsPoseAndDraw)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

void BM_DemoSkeletonsPoseAndDraw(benchmark::State& st) {
    PoseAndDraw(st, DemoCrowd());
}
BENCHMARK(BM_DemoSkeletonsPoseAndDraw)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

// The demo's skeletons drawn as they stand, not stepped: the game's draw alone.
void BM_DemoSkeletonsDrawnOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Crowd& crowd = DemoCrowd();
    for (auto _ : st) {
        crowd.Draw(SamplingArg(st));
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_DemoSkeletonsDrawnOnly)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

void BM_SkeletonsPoseOnly(benchmark::State& st) {
    Crowd& crowd = MeshCrowd();
    for (auto _ : st) crowd.Pose();
}
BENCHMARK(BM_SkeletonsPoseOnly)->Unit(benchmark::kMicrosecond);

// The 50-skeleton frame's triangles, built once from the skeletons as they stand; with `tint`,
// every corner in that one opaque colour (a slot coloured by its animation).
std::vector<std::vector<plat::Vertex>> FrameTriangles(const uint8_t* tint = nullptr) {
    std::vector<std::vector<plat::Vertex>> lists;
    plat::skel::TriangleBuilder builder;
    for (auto& s : MeshCrowd().spines)
        builder.ForEachSlot(*s->skeleton, *s->atlas, [&](const plat::skel::SlotTriangles& t) {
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

// Clears and draws ready triangle lists, one a slot, through the renderer's call the skeletons'
// draw makes.
void DrawLists(benchmark::State& st, const std::vector<std::vector<plat::Vertex>>& lists) {
    vgbench::DrawThreads threads(st);
    int page = MeshCrowd().spines[0]->atlas->pages[0].image;
    for (auto _ : st) {
        plat::SetRenderTarget(TheApp().screen);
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
    DrawLists(st, FrameTriangles());
}
BENCHMARK(BM_SameTrianglesDrawnOnly)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

// The same, every slot coloured light red.
void BM_SameTrianglesColouredDrawnOnly(benchmark::State& st) {
    const uint8_t red[3] = {255, 150, 150};
    DrawLists(st, FrameTriangles(red));
}
BENCHMARK(BM_SameTrianglesColouredDrawnOnly)->Apply(ThreadsAndSampling)->Unit(benchmark::kMillisecond);

// The clear every frame above starts with, to subtract.
void BM_ClearOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    for (auto _ : st) {
        plat::SetRenderTarget(TheApp().screen);
        plat::SetClearColor(20, 30, 40);
        plat::ClearTarget();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_ClearOnly)->Apply(vgbench::OneFourAndEightThreads)->Unit(benchmark::kMicrosecond);

}  // namespace
