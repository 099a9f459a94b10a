// The bomb's damage stage and the bullet emitters on a full field. The damage stage walks the
// whole task list every frame (200 enemies on the plane take damage, every enemy bullet would be
// converted): measured over 2,000 bullet stand-ins, which are of the bullet kind but no bullets,
// so each frame pays the walk and the casts without the one-time conversion; against a bare walk
// of the same list. The emitters: 20 spirals firing a volley each (160 bullets made and removed
// again), against making and removing the same 160 bullets directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "shooting/actors/bombs.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/emitters.h"
#include "shooting/actors/enemy.h"
#include "shooting/script_context.h"
#include "shooting/world.h"

namespace {

constexpr int kBullets = 2000;
constexpr int kEnemies = 200;
constexpr int kSpirals = 20;

class StandIn : public tolvimar::CCollision {
public:
    StandIn(float x, float y) : CCollision(x, y, nullptr, kGamePlaneZ) { kind = tolvimar::kEnemyBulletKind; }
};

struct Field {
    explicit Field(int bullets) {
        InitTaskSystem();
        static CGameData data;
        g_GameData = &data;
        data.SetDifficulty(3);
        data.SetExMode(1);
        world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
        uint32_t r = 12345;
        auto next = [&r] {
            r = r * 1103515245u + 12345u;
            return static_cast<float>((r >> 8) % 1000) / 1000.0f;
        };
        for (int i = 0; i < bullets; ++i) new StandIn(next() * 1024.0f - 512.0f, next() * 576.0f - 288.0f);
        for (int i = 0; i < kEnemies; ++i) {
            auto* e = new tolvimar::CEnemy(nullptr, 0, next() * 1024.0f - 512.0f, next() * 576.0f - 288.0f,
                                           tolvimar::CCollision::kGamePlaneZ, 0);
            e->hitPoints = 1 << 30;
            g_CurrentEnemy = e->Handle();
        }
    }
    ~Field() {
        g_CurrentEnemy = TaskHandle();
        ShutdownTaskSystem();
        world.reset();
    }
    std::unique_ptr<CShootingWorld> world;
};

void BM_BombDamageFrame(benchmark::State& state) {
    Field field(kBullets);
    auto* bomb = new tolvimar::CBomb1B(nullptr);
    for (auto _ : state) {
        bomb->frame = 100;  // the middle of the stage: no ring, no explosion
        bomb->Update();
    }
}
BENCHMARK(BM_BombDamageFrame)->Unit(benchmark::kMicrosecond);

void BM_BareWalk(benchmark::State& state) {
    Field field(kBullets);
    for (auto _ : state) {
        int32_t sum = 0;
        ForEachTask([&sum](Task* t) { sum += t->kind; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMicrosecond);

void BM_SpiralVolleys(benchmark::State& state) {
    Field field(0);
    std::vector<tolvimar::CBiDirectionalSpiralShooter*> spirals;
    for (int i = 0; i < kSpirals; ++i)
        spirals.push_back(tolvimar::CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f));
    for (auto _ : state) {
        for (auto* s : spirals) {
            s->intervalCounter = 0;
            s->volleys = 0;
            s->Update();
        }
        KillTasksOfKind(tolvimar::kEnemyBulletKind);
        FreeDeferredTasks();
    }
}
BENCHMARK(BM_SpiralVolleys)->Unit(benchmark::kMicrosecond);

void BM_SameBulletsDirectly(benchmark::State& state) {
    Field field(0);
    for (auto _ : state) {
        for (int i = 0; i < kSpirals * 8; ++i) tolvimar::CBullet2::Create(3, 0, 0, 1024, i / 8.0f, 3);
        KillTasksOfKind(tolvimar::kEnemyBulletKind);
        FreeDeferredTasks();
    }
}
BENCHMARK(BM_SameBulletsDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
