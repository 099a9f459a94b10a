// The player's contact walk over a full field: 2,000 enemy bullets and 200 enemies spread over
// the screen, one update of the normal player (movement, graze and hit tests), against a bare walk
// of the same task list that only reads each task's kind.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "shooting/actors/bullet_contact.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/world.h"

namespace {

constexpr int kBullets = 2000;
constexpr int kEnemies = 200;

class Bullet : public tolvimar::CCollision, public tolvimar::IGrazableBullet {
public:
    Bullet(float x, float y) : CCollision(x, y, nullptr, kGamePlaneZ) {
        kind = tolvimar::kEnemyBulletKind;
        hitRects[0] = {-4, -4, 4, 4};
    }
    bool Graze() override { return false; }
    void Destroy() override {}
};

struct Field {
    Field() {
        InitTaskSystem();
        static CGameData data;
        g_GameData = &data;
        world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
        data.SetDifficulty(4);  // no hit stop
        data.SetLives(3);
        world->invincible = 1;
        uint32_t r = 12345;
        auto next = [&r] {
            r = r * 1103515245u + 12345u;
            return static_cast<float>((r >> 8) % 1000) / 1000.0f;
        };
        for (int i = 0; i < kBullets; ++i) new Bullet(next() * 1024.0f - 512.0f, next() * 576.0f - 288.0f);
        for (int i = 0; i < kEnemies; ++i) {
            // Away from the player, so none is worn down by contact between iterations.
            new tolvimar::CEnemy(nullptr, 0, 100.0f + next() * 400.0f, next() * 576.0f - 288.0f,
                                 tolvimar::CCollision::kGamePlaneZ, 0);
        }
        player = new tolvimar::CNormalPlayer(0, 0, tolvimar::CCollision::kGamePlaneZ,
                                             tolvimar::PlayerFields{nullptr, nullptr, 0, 3, true, 0});
        world->player = player->Handle();
    }
    ~Field() {
        ShutdownTaskSystem();
        world.reset();
    }
    std::unique_ptr<CShootingWorld> world;
    tolvimar::CNormalPlayer* player;
};

void BM_PlayerUpdate(benchmark::State& state) {
    Field field;
    for (auto _ : state) {
        field.player->x = 0;  // back to the middle of the field, among bullets
        field.player->Update();
        benchmark::DoNotOptimize(field.player->grazeTimer);
    }
}
BENCHMARK(BM_PlayerUpdate)->Unit(benchmark::kMicrosecond);

void BM_BareWalk(benchmark::State& state) {
    Field field;
    for (auto _ : state) {
        int32_t sum = 0;
        ForEachTask([&sum](Task* t) { sum += t->kind; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
