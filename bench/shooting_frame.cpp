// A whole shooting frame at 1024 x 576: BulletML bullets (enemies of the bullet sprite, each
// carrying the game's runner), 200 scripted enemies each resuming its Lua coroutine, and 200 scenery
// sprites, updated and drawn, at one and four drawing threads (each frame finished). Goals: 2,000
// bullets under 4 ms a frame on one thread and under 1.5 ms on four, 10,000 under 8 ms on one.
// The world is the real one on the generated sample data (both preload lists, the stage script),
// so sprites, documents and script functions are the game's own. Update alone and draw alone are
// measured beside the whole frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/circling_bullets.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/base/folders.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "shooting/actors/bullet_runner.h"
#include "shooting/actors/enemy.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"
#include "tools/democommon/demo_files.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace {

constexpr int kW = 1024, kH = 576;
constexpr int kEnemies = 200, kSprites = 200;

// Enemies weave round their start with a coroutine each; the scenery drifts and wraps.
const char* const kScript = R"(
function BenchWalker(motion, x, y, z, param)
  StgEnemy_SetSprite(bench_enemy)
  StgEnemy_SetHitPoint(1000000)
  local t = param
  while true do
    t = t + 1
    StgEnemy_SetPosition(x + 40 * math.cos(t / 30), y + 30 * math.sin(t / 20))
    coroutine.yield()
  end
end
bench_enemy = Sprite_Load("enemy\\zako\\zako.ssf")
for i = 0, BENCH_ENEMIES - 1 do
  StgEnemy_Create("BenchWalker", 0, -440 + (i % 20) * 46, -240 + math.floor(i / 20) * 50, i)
end
BackGround_SetSprite(Sprite_Load("effects\\bullet\\fire.ssf"))
BackGround_SetAreaWidth(1100)
BackGround_SetMoveVector(-1, 0, 0)
for i = 0, BENCH_SPRITES - 1 do
  BackGround_Create3D(0, -520 + (i % 25) * 43, -270 + math.floor(i / 25) * 70, 1024, 1, 1)
end
)";

// The sample data in a folder of its own, kept for the process (a benchmark makes fields often).
const std::string& DataFolder() {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("vg-bench-data-" + std::to_string(::getpid()));
        const std::string disk = dir.string() + "/";
        const bool ok = vgshooting::WriteSampleData([&disk](const std::string& name, const std::vector<uint8_t>& bytes) {
            std::string path = disk + name;
            for (char& c : path)
                if (c == '\\') c = '/';
            return vgdemo::Save(path, bytes);
        });
        if (!ok) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("vg-bench-data-" + std::to_string(::getpid())), ec);
        });
        return disk;
    }();
    return folder;
}

class Frame {
public:
    explicit Frame(int bullets) : data_(DataFolder()), app_(kW, kH) {
        setenv("VG_DRAW_THREADS", "1", 1);
        g_DataFolder = data_;
        plat::InvalidatePathCache();
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
        world_->PreloadResources();
        world_->PreloadResources2();
        g_GameData->SetDifficulty(3);
        document_ = shootingbench::CirclingDocument();
        const std::string script = "BENCH_ENEMIES = " + std::to_string(kEnemies) +
                                   " BENCH_SPRITES = " + std::to_string(kSprites) + "\n" + kScript;
        if (!world_->Lua()->DoBuffer(script.data(), script.size(), "bench")) std::abort();
        // Bullets as BulletML fires them: the bullet sprite's motion 3, a runner each.
        CSprite* sprite = &world_->Sprite(WorldSprite::kBullet);
        uint32_t r = 12345;
        for (int i = 0; i < bullets; ++i) {
            r = r * 1103515245u + 12345u;
            const float x = static_cast<float>(static_cast<int>(r >> 8) % 900 - 450);
            r = r * 1103515245u + 12345u;
            const float y = static_cast<float>(static_cast<int>(r >> 8) % 480 - 240);
            auto* e = new tolvimar::CEnemy(sprite, 3, x, y, tolvimar::CCollision::kGamePlaneZ, 0);
            e->checkOutside = false;
            e->AdoptRunner(new tolvimar::CBulletRunner(document_.get(), e));
        }
        plat::SetRenderTarget(app_.main().mainSurface);
        for (int i = 0; i < 2; ++i) Update();  // coroutines started, sprites on their first frame
    }
    ~Frame() {
        ShutdownTaskSystem();
        world_.reset();
    }
    void Update() {
        ++app_.main().frameCount;
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    void Draw() {
        plat::ClearTarget();
        DrawAllTasks();
        vgbench::EndFrame();
    }
    static int Enemies() {
        int n = 0;
        ForEachTaskOfKind(tolvimar::CEnemy::kTaskKind, [&n](Task*) { ++n; });
        return n;
    }
    static int Tasks() { return g_TaskCount; }
    // Pixels the frame drew (the screen is cleared to black first).
    int LitPixels() const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(app_.surface());
        int n = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) n += (s->pixels[y * s->stride + x] & 0xFFFFFFu) != 0;
        return n;
    }

private:
    std::string data_;
    vgbench::HeadlessApp app_;
    std::unique_ptr<CShootingWorld> world_;
    std::unique_ptr<CBulletDocument> document_;
};

void Report(benchmark::State& st) {
    st.counters["enemies_and_bullets"] = Frame::Enemies();
    st.counters["tasks"] = Frame::Tasks();
}

// Arguments: the bullets, and the threads that draw.
void BulletsAndThreads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bullets", "threads"})->Args({2000, 1})->Args({2000, 4})->Args({10000, 1})->Args({10000, 4});
}

void BM_ShootingFrame(benchmark::State& st) {
    vgbench::DrawThreads threads(st, 1);
    Frame f(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        f.Update();
        f.Draw();
    }
    Report(st);
}
BENCHMARK(BM_ShootingFrame)->Apply(BulletsAndThreads)->Unit(benchmark::kMillisecond);

void BM_ShootingFrameUpdateOnly(benchmark::State& st) {
    Frame f(static_cast<int>(st.range(0)));
    for (auto _ : st) f.Update();
    Report(st);
}
BENCHMARK(BM_ShootingFrameUpdateOnly)
    ->ArgName("bullets")
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_ShootingFrameDrawOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st, 1);
    Frame f(static_cast<int>(st.range(0)));
    for (auto _ : st) f.Draw();
    Report(st);
    st.counters["lit_pixels"] = f.LitPixels();
}
BENCHMARK(BM_ShootingFrameDrawOnly)->Apply(BulletsAndThreads)->Unit(benchmark::kMillisecond);

}  // namespace
