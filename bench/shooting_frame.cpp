// A whole shooting frame at 1024 x 576 on the sample data's own pictures (tests/support/
// shooting_scene.h): the player, the HUD, two background layers, 200 scenery sprites, 200 scripted
// enemies each resuming its Lua coroutine, and BulletML bullets turned to their heading and added
// onto the frame, sampled bilinear as the game draws, updated and drawn at one, four and eight
// drawing threads (each frame finished). Goals: 2,000 bullets under 4 ms a frame on one thread and
// under 1.5 ms on four, 10,000 under 8 ms on one. The world is the real one on the generated sample
// data (both preload lists, the player's files, the stage script), so sprites, documents and script
// functions are the game's own; the shared materials (digits, star, flash, the wait skeleton) come
// from the demo's data, as the game loads them before any world. Update alone and draw alone are
// measured beside the whole frame, and the whole frame reports the shares of it the game thread
// spends updating and recording the draws (the drawing threads idle through the update, and the rest
// of the frame after the recording is the queue being finished); a missing file stops the run.
// The whole frame is timed in the game's order, each frame shown after the next one's update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/circling_bullets.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/app/screen_draw.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "shooting/actors/enemy.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"
#include "tests/support/headless.h"
#include "tests/support/shooting_scene.h"
#include "tools/democommon/demo_files.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace {

constexpr int kW = 1024, kH = 576;
constexpr int kEnemies = 200, kSprites = 200;

// The sample data in a folder of its own, kept for the process (a benchmark makes fields often).
const std::string& DataFolder() {
    static const std::string folder = [] {
        const auto dir =
            std::filesystem::temp_directory_path() / ("vg-bench-data-" + std::to_string(::getpid()));
        const std::string disk = dir.string() + "/";
        const bool ok =
            vgshooting::WriteSampleData([&disk](const std::string& name, const std::vector<uint8_t>& bytes) {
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

// Makes `folder` the data folder; first among a frame's members, so the application's materials
// are loaded from the demo's data.
struct DataFrom {
    explicit DataFrom(const std::string& folder) {
        g_DataFolder = folder;
        plat::InvalidatePathCache();
    }
};

class Frame {
public:
    explicit Frame(int bullets) : materials_(std::string(VG_SOURCE_DIR) + "/demo/data/"), app_(kW, kH) {
        setenv("VG_DRAW_THREADS", "1", 1);
        g_DataFolder = DataFolder();
        plat::InvalidatePathCache();
        plat::SetSampling(plat::Sampling::Bilinear);  // as the game starts
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
        world_->PreloadResources();
        world_->PreloadResources2();
        document_ = shootingbench::CirclingDocument();
        if (!vgtest::MakeShootingScene(*world_, *document_, bullets, kEnemies, kSprites)) std::abort();
        plat::SetRenderTarget(app_.main().mainSurface);
        for (int i = 0; i < 2; ++i) Update();  // coroutines started, sprites on their first frame
        if (!plat::test::MessageBoxes().empty()) {
            for (const auto& box : plat::test::MessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
            std::abort();  // a missing file: the frame would not be the game's
        }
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
        Record();
        vgbench::EndFrame();
    }
    // The frame's draws queued (with several drawing threads, the workers may be replaying them).
    void Record() {
        plat::ClearTarget();
        DrawAllTasks();
    }
    // The frame shown as the game shows it: at once, or once its draws are done.
    void Present() { SeamPresentMainScreen(app_.main()); }
    void PresentWhenDrawn() { SeamPresentMainScreenWhenDrawn(app_.main()); }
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
    DataFrom materials_;
    vgbench::HeadlessApp app_;
    std::unique_ptr<CShootingWorld> world_;
    std::unique_ptr<CBulletDocument> document_;
};

void Report(benchmark::State& st) {
    st.counters["enemies_and_bullets"] = Frame::Enemies();
    st.counters["tasks"] = Frame::Tasks();
}

// A monotonic clock in seconds.
double Seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Arguments: the bullets, and the threads that draw.
void BulletsAndThreads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bullets", "threads"});
    for (int bullets : {2000, 10000})
        for (int threads : {1, 4, 8}) b->Args({bullets, threads});
}

// The whole frame in the game's order (CMain::Frame): the frame is updated while the drawing threads
// finish the one drawn before, which is then shown (plat::FinishPresent), and the frame's draws are
// recorded and left to them. The shares of the frame the game thread spends updating, waiting for
// the last frame to be finished and recording are reported beside its time.
void BM_ShootingFrame(benchmark::State& st) {
    vgbench::DrawThreads threads(st, 1);
    Frame f(static_cast<int>(st.range(0)));
    double updating = 0, finishing = 0, recording = 0, whole = 0;
    for (auto _ : st) {
        const double start = Seconds();
        f.Update();
        const double updated = Seconds();
        plat::FinishPresent();
        const double finished = Seconds();
        f.Record();
        f.PresentWhenDrawn();
        updating += updated - start;
        finishing += finished - updated;
        recording += Seconds() - finished;
    }
    plat::FinishPresent();
    whole = updating + finishing + recording;
    st.SetLabel("shown after the next update");
    Report(st);
    if (whole > 0) {
        st.counters["updating"] = updating / whole;
        st.counters["finishing"] = finishing / whole;
        st.counters["recording"] = recording / whole;
    }
}
BENCHMARK(BM_ShootingFrame)->Apply(BulletsAndThreads)->Unit(benchmark::kMillisecond);

// The same frames each finished and shown before the next frame's update, as the game drew them
// before it showed each frame one update later: the drawing threads idle through the update.
void BM_ShootingFrameShownBeforeTheNextUpdate(benchmark::State& st) {
    vgbench::DrawThreads threads(st, 1);
    Frame f(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        f.Update();
        f.Record();
        f.Present();
    }
    Report(st);
}
BENCHMARK(BM_ShootingFrameShownBeforeTheNextUpdate)
    ->Apply(BulletsAndThreads)
    ->Unit(benchmark::kMillisecond);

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
