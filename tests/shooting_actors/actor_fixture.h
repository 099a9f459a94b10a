// A shooting world built for tests (no preload) on a headless application with a physics world,
// and stand-ins for the parts enemies hand their results to (score, combo, explosions, bullets)
// that record every call.
#pragma once

#include <gtest/gtest.h>

#include <box2d/box2d.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "core/lua/lua_host.h"
#include "platform/plat.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/actors/enemy.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/banners.h"
#include "shooting/items/items.h"
#include "shooting/hud/score.h"
#include "shooting/script_context.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/standing_player.h"

namespace actortest {

struct Record {
    int combos = 0;
    bool hasCombo = false;
    int32_t comboCount = 0;
    struct Shot {
        int frame;
        float x, y, directionTurns, speed;
    };
    std::vector<Shot> shots;
    int frameNumber = 0;
};

inline Record* g_Record = nullptr;

using vgtest::StandingPlayer;

class ActorWorld : public ::testing::Test {
protected:
    ActorWorld() {
        InitTaskSystem();
        data_ = g_GameData;  // the application's record
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
        h.main().physicsWorld = new b2World(b2Vec2(0.0f, 10.0f));
        auto* score = new tolvimar::CScore(&world_->Sprite(WorldSprite::kScoreDigits),
                                           &world_->Sprite(WorldSprite::kHiscoreDigits));
        world_->score = score->Handle();
        g_Record = &record;
        saved_ = tolvimar::g_ShootingActorSeams;
        auto& s = tolvimar::g_ShootingActorSeams;
        s.comboCount = [](int32_t& c) {
            c = g_Record->comboCount;
            return g_Record->hasCombo;
        };
        s.addCombo = [](int32_t n) { g_Record->combos += n; };
        s.fireBullet = [](float x, float y, float, float d, float v) {
            g_Record->shots.push_back({g_Record->frameNumber, x, y, d, v});
        };
    }
    ~ActorWorld() override {
        tolvimar::g_ShootingActorSeams = saved_;
        g_Record = nullptr;
        g_CurrentEnemy = TaskHandle();
        ShutdownTaskSystem();
        delete h.main().physicsWorld;
        h.main().physicsWorld = nullptr;
        world_.reset();
    }

    bool Run(const std::string& code) { return world_->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    double Global(const char* name) {
        lua_State* L = world_->Lua()->State();
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    bool GlobalBool(const char* name) {
        lua_State* L = world_->Lua()->State();
        lua_getglobal(L, name);
        const bool v = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return v;
    }
    // One frame of play: every task updates (and the frame counter of the recorder advances).
    void Frame() {
        FreeDeferredTasks();
        UpdateAllTasks();
        ++record.frameNumber;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Writes a BulletML document into the data folder and loads it into a world slot.
    bool LoadDocument(int slot, const std::string& body) {
        const std::string name = "bullet\\test" + std::to_string(slot) + ".xml";
        h.WriteDataFile(name, "<?xml version=\"1.0\" ?>\n<bulletml>" + body + "</bulletml>");
        plat::InvalidatePathCache();
        return world_->LoadBulletDocument(slot, name);
    }
    // The run's score as the world's score display holds it.
    int64_t Score() const { return world_->score.As<tolvimar::CScore>()->Score(); }
    static int Count(int32_t kind) {
        int n = 0;
        ForEachTaskOfKind(kind, [&n](Task*) { ++n; });
        return n;
    }
    static int Enemies() { return Count(tolvimar::CEnemy::kTaskKind); }
    // The explosions placed so far, in list order, and the items their drops made.
    static std::vector<tolvimar::CEnemyCrash*> Crashes() {
        std::vector<tolvimar::CEnemyCrash*> found;
        ForEachTask([&](Task* t) {
            if (auto* c = dynamic_cast<tolvimar::CEnemyCrash*>(t)) found.push_back(c);
        });
        return found;
    }
    static int Items() { return Count(tolvimar::CItem::kTaskKind); }
    static int Corpses() { return Count(tolvimar::CEnemyDeath::kTaskKind); }

    vgtest::AdvHarness h;
    CGameData* data_ = nullptr;
    std::unique_ptr<CShootingWorld> world_;
    Record record;

private:
    tolvimar::ShootingActorSeams saved_;
};

}  // namespace actortest
