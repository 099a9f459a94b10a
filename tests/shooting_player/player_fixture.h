// A shooting world for the player's tests (no preload, no stage) on a headless application, the
// player's seams recording what the player asks of the volleys and bombs, a stand-in enemy bullet
// and helpers that feed input words to the task updates.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "shooting/actors/bullet_contact.h"
#include "shooting/actors/player.h"
#include "shooting/stage_seams.h"
#include "tests/script_api/script_world.h"
#include "tests/support/task_scan.h"

namespace playertest {

using namespace tolvimar;

// What the player asked of the parts beside it.
struct Calls {
    int shots = 0, shotsWithOptions = 0, volleys = 0, bursts = 0, formations = 0, chargedFormations = 0;
    int bombs = 0;
    bool bombSetsRunning = true;
    std::vector<CSprite*> bombPictures;
    std::vector<std::string> scriptBombs;
    int rankings = 0, titles = 0;
};
inline Calls* g_Calls = nullptr;

// An enemy bullet: a 8 x 8 box that counts its grazes and ends when destroyed.
class TestBullet : public CCollision, public IGrazableBullet {
public:
    TestBullet(float x, float y) : CCollision(x, y, nullptr, kGamePlaneZ) {
        kind = kEnemyBulletKind;
        hitRects[0] = {-4, -4, 4, 4};
    }
    bool Graze() override {
        ++grazes;
        const bool first = !grazed;
        grazed = true;
        return first;
    }
    void Destroy() override {
        ++g_destroyed;
        delete this;
    }
    int grazes = 0;
    bool grazed = false;
    static inline int g_destroyed = 0;
};

class PlayerTest : public scriptworld::ScriptWorld {
protected:
    PlayerTest() {
        g_Calls = &calls;
        savedSeams_ = g_PlayerSeams;
        savedStage_ = g_StageSeams;
        TestBullet::g_destroyed = 0;
        auto& s = g_PlayerSeams;
        s.fireShot = [](CPlayer&, bool withOptions) {
            ++g_Calls->shots;
            if (withOptions) ++g_Calls->shotsWithOptions;
        };
        s.fireChargedVolley = [](CPlayer&, bool) { ++g_Calls->volleys; };
        s.burstChargedBeams = [] { ++g_Calls->bursts; };
        s.formOptions = [](CPlayer&, bool charged) {
            ++g_Calls->formations;
            if (charged) ++g_Calls->chargedFormations;
        };
        s.startBomb = [](CSprite* picture) {
            ++g_Calls->bombs;
            g_Calls->bombPictures.push_back(picture);
            if (g_Calls->bombSetsRunning) g_ShootingWorld->bombRunning = 1;
        };
        s.startScriptBomb = [](const std::string& name) {
            g_Calls->scriptBombs.push_back(name);
            g_ShootingWorld->bombRunning = 1;
        };
        g_StageSeams.createRanking = [] { ++g_Calls->rankings; };
        g_StageSeams.createTitleSave = [](bool) { ++g_Calls->titles; };
        M().input.inputWord = M().input.prevInputWord = 0;
        M().input.lockCounter = 0;
        M().hitStop = 0;
        M().interpreterEnabled = 0;
    }
    ~PlayerTest() override {
        g_PlayerSeams = savedSeams_;
        g_StageSeams = savedStage_;
        g_Calls = nullptr;
        M().input.CurrentStream().playback = false;
        M().modal = 0;
        M().hitStop = 0;
        M().interpreterEnabled = 1;
    }

    CGameData& Data() { return *g_GameData; }
    PlayerFields Fields(int32_t options = 0, int32_t bombs = 3) {
        return PlayerFields{&M().input, nullptr, options, bombs, true, 0};
    }
    // A normal player at (x, y) on the playing plane that is the world's player.
    CNormalPlayer* Normal(float x = 0, float y = 0, bool ex = false, int32_t bombs = 3) {
        CNormalPlayer* p = ex ? new CNormalPlayerEx(x, y, CCollision::kGamePlaneZ, Fields(0, bombs))
                              : new CNormalPlayer(x, y, CCollision::kGamePlaneZ, Fields(0, bombs));
        world_->player = p->Handle();
        return p;
    }
    // One update of every task with this input word held (the previous word is the last one).
    void Step(uint32_t word = 0) {
        CInput& in = M().input;
        in.prevInputWord = in.inputWord;
        in.inputWord = word;
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    void Steps(int n, uint32_t word = 0) {
        for (int i = 0; i < n; ++i) Step(word);
    }
    CPlayer* Current() const { return world_->player.As<CPlayer>(); }
    // The current player dies on a bullet placed on it; this frame's update makes the dying state.
    void KillCurrent() {
        CPlayer* p = Current();
        ASSERT_NE(p, nullptr);
        new TestBullet(p->x, p->y);
        Step();
    }
    template <typename T>
    static int Count() {
        return vgtest::CountTasks<T>();
    }
    template <typename T>
    static T* First() {
        return vgtest::FirstTask<T>();
    }

    Calls calls;

private:
    PlayerSeams savedSeams_;
    StageSeams savedStage_;
};

}  // namespace playertest
