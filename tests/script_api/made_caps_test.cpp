// The caps on what the script functions make: each creator makes no more of its kind than the
// kind's cap in one frame and alive at once, refuses the rest without a Lua error and tells the
// refusal once, naming the script's function and the creator; once what it made is gone it makes
// again.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "scriptapi/made_caps.h"
#include "shooting/actors/emitters.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/script_context.h"
#include "tests/script_api/script_world.h"

namespace {

using tolvimar::ActorCap;
using tolvimar::CapOf;
using tolvimar::ScriptActor;

class MadeCaps : public scriptworld::ScriptWorld {
protected:
    MadeCaps() {
        M().physicsWorld = new b2World(b2Vec2(0.0f, 10.0f));
        ResetMadeCaps();
        // Past 3000 coroutines the enemies and threads get none, each with a message of the host:
        // they are not what is looked at here.
        SetLuaMessageSink([](const char*) {});
    }
    ~MadeCaps() override {
        g_CurrentEnemy = TaskHandle();
        ShutdownTaskSystem();
        delete M().physicsWorld;
        M().physicsWorld = nullptr;
        ResetMadeCaps();
        SetLuaMessageSink(nullptr);
    }
    // Every task alive now.
    static std::set<const Task*> Tasks() {
        std::set<const Task*> tasks;
        ForEachTask([&](Task* t) { tasks.insert(t); });
        return tasks;
    }
    // Deletes every task not in `kept` (by handle: a task's end may end others).
    static void DeleteAllBut(const std::set<const Task*>& kept) {
        std::vector<TaskHandle> made;
        ForEachTask([&](Task* t) {
            if (!kept.contains(t)) made.push_back(t->Handle());
        });
        for (const TaskHandle& handle : made)
            if (Task* t = handle.Get()) delete t;
    }
    // The boxes that tell a refusal of the kind.
    std::vector<std::string> Refusals(const ActorCap& cap) const {
        std::vector<std::string> found;
        for (const std::string& box : h.Boxes())
            if (box.find(std::string("made more ") + cap.what + " than") != std::string::npos)
                found.push_back(box);
        return found;
    }
};

TEST_F(MadeCaps, EveryCreatorStopsAtItsKindsCapsAndTellsItOnce) {
    const struct {
        const char* call;
        ScriptActor kind;
    } rows[] = {
        {"StgEnemy_Create('Idle', 0, 0, 0, 0)", ScriptActor::kEnemies},
        {"StgEnemy_CreateBoss3D('Idle', 0, 0, 1024)", ScriptActor::kEnemies},
        {"StgEnemy_CreateDynamicCircleBody('Idle', 0, 0, 0, 0)", ScriptActor::kBodies},
        {"Effect_Create(0, 0, 1100, 0, 0)", ScriptActor::kEffects},
        {"StgExplosion_CreateSmoke(0, 0, 1, 1, 1)", ScriptActor::kEffects},
        {"Bullet_Placed(0, 0)", ScriptActor::kEmitters},
        {"System_CreateThread('Idle')", ScriptActor::kThreads},
        {"BackGround_Create(0, 0, 0)", ScriptActor::kBackgrounds},
        {"Button_Create()", ScriptActor::kMenus},
        {"StgPlayer_Create()", ScriptActor::kPlayers},
        {"Shooting_Warning()", ScriptActor::kBanners},
    };
    ASSERT_TRUE(Run("function Idle() while true do coroutine.yield() end end"));
    // The emitters tie to the current enemy.
    auto* owner = new tolvimar::CEnemy(nullptr, 0, 0, 0, 1024, 0);
    g_CurrentEnemy = owner->Handle();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        ResetMadeCaps();
        plat::test::ClearMessageBoxes();
        const ActorCap& cap = CapOf(row.kind);
        const std::set<const Task*> before = Tasks();
        auto alive = [&] {
            if (row.kind == ScriptActor::kEmitters) return tolvimar::CBulletEmitter::Alive();
            if (row.kind == ScriptActor::kPlayers) return tolvimar::CPlayer::Alive();
            return MadeAlive(row.kind);
        };
        // No update runs, so whatever is made stays alive from frame to frame.
        const std::string make =
            std::string("function Make(n) for i = 1, n do made = ") + row.call + " end end";
        ASSERT_TRUE(Run(make));
        M().frameCount = 1;
        ASSERT_TRUE(Run("Make(" + std::to_string(cap.maxPerFrame + 5) + ")"));
        EXPECT_EQ(alive(), cap.maxPerFrame) << "made in one frame";
        EXPECT_EQ(Value("made"), 0) << "a refused call returns nothing";
        for (int frame = 2; alive() < cap.maxAlive && frame < 1000; ++frame) {
            M().frameCount = frame;
            ASSERT_TRUE(Run("Make(" + std::to_string(cap.maxPerFrame) + ")"));
        }
        ++M().frameCount;
        ASSERT_TRUE(Run("Make(5)"));
        EXPECT_EQ(alive(), cap.maxAlive) << "alive at once";
        const std::vector<std::string> told = Refusals(cap);
        ASSERT_EQ(told.size(), 1u);
        const std::string calledAs = std::string(row.call).substr(0, std::string(row.call).find('('));
        EXPECT_NE(told[0].find("[string \"test\"]:1: function 'Make' made more " + std::string(cap.what) +
                               " than " + std::to_string(cap.maxAlive) + " alive or " +
                               std::to_string(cap.maxPerFrame) + " a frame (by " + calledAs + ")"),
                  std::string::npos)
            << told[0];
        // Once what was made is gone, the creator makes again.
        DeleteAllBut(before);
        ++M().frameCount;
        ASSERT_TRUE(Run("Make(1)"));
        EXPECT_EQ(alive(), 1) << "made again";
        DeleteAllBut(before);
    }
}

}  // namespace
