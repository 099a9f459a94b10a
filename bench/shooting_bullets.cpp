// 10,000 plain enemy bullets of a part-animated 16 x 16 sprite with a hit part, updated (moved,
// culled, hit rectangles worked out) and drawn at 1024 x 576 at one and four drawing threads (each
// frame finished): the goal is under 16 ms a frame on one core. The same frame's update alone and draw
// alone are measured beside it.
// The game caps live bullets at 1,000 at most; the bench lifts the cap while it fills the field.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/circling_bullets.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "shooting/actors/bullet.h"
#include "shooting/world.h"
#include "tests/support/ssad_writer.h"

namespace {

constexpr int kW = 1024, kH = 576, kBullets = 10000;
constexpr int kType = 5;  // no sound or puff

using vgtest::SsadWriter;

// One 16 x 16 picture part and a 12 x 12 hit part, 8 frames, as bullet sprites are made.
std::string BulletMotion() {
    SsadWriter w(SsadWriter::Header{204800, 8, 0, 3u, 30, 1000});
    w.Part(1).Ids(-1, -1).Name("root").Flags("HIDE", {{0, 0}});
    w.Part(0).Ids(0, -1, 0).Name("body").Area(0, 0, 16, 16).Origin(8, 8).Flags("HIDE", {{0, 0}});
    w.Values("PRIO", {{0, 0}});
    w.Part(3).Ids(1, -1, 0).Name("hit").Area(0, 0, 12, 12).Origin(6, 6).Flags("HIDE", {{0, 0}});
    return w.bytes();
}

class Field {
public:
    Field() : app_(kW, kH) {
        setenv("VG_DRAW_THREADS", "1", 1);
        InitTaskSystem();
        g_GameData = &data_;
        data_.SetDifficulty(4);
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
        atlas_ = plat::CreateTarget(16, 16, true);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(atlas_);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int dx = x - 8, dy = y - 8;
                s->pixels[y * s->stride + x] = dx * dx + dy * dy < 49 ? 0xFFFF6040u : 0x00000000u;
            }
        auto* surface = new CSurface();
        surface->images[0] = atlas_;
        surface->width = surface->height = 16;
        surface->loaded = true;
        sprite_.surfaces[0] = surface;
        const std::string bytes = BulletMotion();
        int code = 0;
        auto motionData = ParseMotionData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), code);
        sprite_.motions[kType] = new CSpriteMotion();
        if (!sprite_.motions[kType]->Adopt(true, false, std::move(motionData))) std::abort();
        sprite_.kind = CSprite::kProfile;
        sprite_.loaded = 1;
        // Spread over the field, each flying its own way; every 120 frames they turn back.
        uint32_t r = 12345;
        for (int i = 0; i < kBullets; ++i) {
            const auto [x, y] = shootingbench::NextFieldPoint(r, 960, 520);
            r = r * 1103515245u + 12345u;
            const float direction = static_cast<float>(r >> 8 & 1023) / 1024.0f;
            const int32_t live = tolvimar::g_BulletCount;
            tolvimar::g_BulletCount = 0;
            tolvimar::CBullet::Create(
                &sprite_, tolvimar::BulletParams::Straight(kType, x, y, 1024.0f, direction, 0.5f));
            tolvimar::g_BulletCount = live + 1;
        }
        plat::SetRenderTarget(app_.main().mainSurface);
    }
    ~Field() {
        ShutdownTaskSystem();
        world_.reset();
        g_GameData = nullptr;
        sprite_.surfaces[0]->images[0] = -1;
        plat::DeleteImage(atlas_);
    }
    void Update() {
        if (++frame_ % 120 == 0) {
            ForEachTaskOfKind(tolvimar::CBullet::kTaskKind, [](Task* t) {
                auto* b = static_cast<tolvimar::CBullet*>(t);
                b->vx = -b->vx;
                b->vy = -b->vy;
            });
        }
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    void Draw() {
        plat::ClearTarget();
        DrawAllTasks();
        vgbench::EndFrame();
    }
    static int Live() { return tolvimar::g_BulletCount; }
    // Pixels of the bullets' colour on the screen (the draw really happened).
    int LitPixels() const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(app_.surface());
        int n = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) n += (s->pixels[y * s->stride + x] & 0xFFFFFFu) == 0xFF6040u;
        return n;
    }

private:
    vgbench::HeadlessApp app_;
    CGameData data_;
    std::unique_ptr<CShootingWorld> world_;
    CSprite sprite_;
    int atlas_ = -1;
    int frame_ = 0;
};

void BM_BulletsUpdateAndDraw(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Field f;
    for (auto _ : st) {
        f.Update();
        f.Draw();
    }
    st.counters["bullets"] = Field::Live();
}
BENCHMARK(BM_BulletsUpdateAndDraw)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

void BM_BulletsUpdateOnly(benchmark::State& st) {
    Field f;
    for (auto _ : st) f.Update();
    st.counters["bullets"] = Field::Live();
}
BENCHMARK(BM_BulletsUpdateOnly)->Unit(benchmark::kMillisecond);

void BM_BulletsDrawOnly(benchmark::State& st) {
    vgbench::DrawThreads threads(st);
    Field f;
    f.Update();
    for (auto _ : st) f.Draw();
    st.counters["bullets"] = Field::Live();
    st.counters["lit_pixels"] = f.LitPixels();
}
BENCHMARK(BM_BulletsDrawOnly)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

}  // namespace
