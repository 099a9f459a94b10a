// 2,000 BulletML bullets advanced one frame: the game's runner bullets (what a fire command with
// actions makes), walked by the task list, against a bare loop of library runners on the same
// document that only keep a position.
// The ratio of the two is the cost the game adds around the library (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <bulletml/bulletmlrunner.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/circling_bullets.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "core/util/fastmath.h"
#include "shooting/actors/bullet_runner.h"
#include "shooting/actors/enemy.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"

namespace {

constexpr int kBullets = 2000;

// Each bullet of the circling document runs for ever, firing nothing: the runner's own cost.
using shootingbench::CirclingDocument;

// The bare reference: a runner with a position, speed and heading, nothing else. It moves the way
// the game moves a bullet (the velocity worked out when the document changes the speed or the
// heading, the heading's sine and cosine from the same table and kept until the heading changes,
// then added once a frame), so the two differ only in what the game does around the library.
class BareRunner : public BulletMLRunner {
public:
    explicit BareRunner(BulletMLParser* p) : BulletMLRunner(p) {}
    double getBulletDirection() override { return heading; }
    double getAimDirection() override { return std::atan2(-y, -x) * 57.29577951308232; }
    double getBulletSpeed() override { return speed; }
    double getDefaultSpeed() override { return 128.0; }
    double getRank() override { return 0.5; }
    void createSimpleBullet(double, double) override {}
    void createBullet(BulletMLState* state, double, double) override { delete state; }
    int getTurn() override { return turn; }
    void doVanish() override {}
    void doChangeDirection(double d) override {
        heading = d;
        const SinCos u = FastSinCos(static_cast<float>(d * 0.017453292519943295));
        unitX = u.cos;
        unitY = u.sin;
        Velocity();
    }
    void doChangeSpeed(double s) override {
        speed = s;
        Velocity();
    }
    double getRand() override { return 0.5; }
    void Step() {
        ++turn;
        run();
        x += vx;
        y += vy;
    }
    double heading = 0, speed = 0;
    float x = 0, y = 0, vx = 0, vy = 0, unitX = 1, unitY = 0;
    int turn = 0;

private:
    void Velocity() {
        vx = static_cast<float>(speed) * unitX;
        vy = static_cast<float>(speed) * unitY;
    }
};

void BM_BareLibraryRunners(benchmark::State& state) {
    auto document = CirclingDocument();
    std::vector<std::unique_ptr<BareRunner>> runners;
    for (int i = 0; i < kBullets; ++i) runners.push_back(std::make_unique<BareRunner>(document.get()));
    for (auto _ : state)
        for (auto& r : runners) r->Step();
    state.counters["bullets"] = kBullets;
}
BENCHMARK(BM_BareLibraryRunners)->Unit(benchmark::kMillisecond);

void BM_EnemyRunners(benchmark::State& state) {
    InitTaskSystem();
    {
        CGameData data;
        g_GameData = &data;
        CShootingWorld world(1, ShootingWorldOptions{true, false});
        auto document = CirclingDocument();
        for (int i = 0; i < kBullets; ++i) {
            auto* e = new tolvimar::CRunnerBullet(nullptr, 0, 0, 1024, 0);
            e->checkOutside = false;
            e->AdoptRunner(new tolvimar::CBulletRunner(document.get(), e));
        }
        for (auto _ : state) {
            FreeDeferredTasks();
            UpdateAllTasks();
        }
        state.counters["bullets"] = g_TaskCount;
        ShutdownTaskSystem();
        g_GameData = nullptr;
    }
}
BENCHMARK(BM_EnemyRunners)->Unit(benchmark::kMillisecond);

// The same enemies' runners stepped by a bare loop (frame count, run, move) instead of the task
// walk and the enemies' updates: the share of the runner itself in the ratio above.
void BM_EnemyRunnersWithoutUpdates(benchmark::State& state) {
    InitTaskSystem();
    {
        CGameData data;
        g_GameData = &data;
        CShootingWorld world(1, ShootingWorldOptions{true, false});
        auto document = CirclingDocument();
        std::vector<std::pair<tolvimar::CEnemy*, tolvimar::CBulletRunner*>> bullets;
        for (int i = 0; i < kBullets; ++i) {
            auto* e = new tolvimar::CRunnerBullet(nullptr, 0, 0, 1024, 0);
            auto* r = new tolvimar::CBulletRunner(document.get(), e);
            e->AdoptRunner(r);
            bullets.emplace_back(e, r);
        }
        for (auto _ : state) {
            for (auto [e, r] : bullets) {
                ++e->frame;
                r->Run();
                e->x += r->VX();
                e->y += r->VY();
            }
        }
        state.counters["bullets"] = kBullets;
        ShutdownTaskSystem();
        g_GameData = nullptr;
    }
}
BENCHMARK(BM_EnemyRunnersWithoutUpdates)->Unit(benchmark::kMillisecond);

}  // namespace
