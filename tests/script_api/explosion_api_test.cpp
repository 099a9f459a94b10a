// StgExplosion_: each function's task, place, scale, priority and drop.
#include <lua.hpp>

#include <string>
#include <typeinfo>

#include "core/lua/lua_host.h"
#include "shooting/effects/effects.h"
#include "shooting/items/items.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace tolvimar;

// Run executes Lua code as a chunk named "test" and returns DoBuffer's result.
class ExplosionApi : public stagetest::StageTest {
protected:
    bool Run(const std::string& code) { return world->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    // The one effect task the call made besides sparks.
    CEffectTask* Made() {
        CEffectTask* made = nullptr;
        int count = 0;
        ForEachTask([&](Task* t) {
            auto* e = dynamic_cast<CEffectTask*>(t);
            if (!e || dynamic_cast<CSparkEffect*>(t)) return;
            made = e;
            ++count;
        });
        EXPECT_EQ(count, 1);
        return made;
    }
};

// The 2D creators put z at 1024, while the 3D ones take z from their third argument. Some scales
// change on the way: CreateLarge3D's 9 becomes 3, and CreateHuge's 1 becomes 1.5. Debris sits at z
// 0 with scale 1. Bonus items come only from the rows whose count is nonzero.
TEST_F(ExplosionApi, EachFunctionMakesItsTask) {
    const struct {
        const char* call;
        const std::type_info& type;
        float x, y, z, scale, priority;
        int bonusItems;
    } cases[] = {
        {"StgExplosion_Create(10, 20, 2, 4)", typeid(CEnemyCrash), 10, 20, 1024, 2, 530, 10},
        {"StgExplosion_Create3D(10, 20, 900, 2, 1)", typeid(CEnemyCrash), 10, 20, 900, 2, 530, 1},
        {"StgExplosion_CreateEffect(10, 20, 0.5, 0)", typeid(CEnemyCrash), 10, 20, 1024, 0.5f, 1100, 0},
        {"StgExplosion_CreateEffect3D(1, 2, 3, 1.5, 0)", typeid(CEnemyCrash), 1, 2, 3, 1.5f, 1100, 0},
        {"StgExplosion_CreateLarge(10, 20, 1.7, 1)", typeid(CBigEnemyCrash), 10, 20, 1024, 1.7f, 550, 50},
        {"StgExplosion_CreateLarge3D(10, 20, 800, 9, 0)", typeid(CBigEnemyCrash), 10, 20, 800, 3, 550, 0},
        {"StgExplosion_CreateHuge(10, 20, 1, 0)", typeid(CHugeEnemyCrash), 10, 20, 1024, 1.5f, 1100, 0},
        {"StgExplosion_CreateHuge3D(10, 20, 700, 2, 0)", typeid(CHugeEnemyCrash), 10, 20, 700, 2, 1100, 0},
        {"StgExplosion_CreateLargeEffect(10, 20, 2, 0)", typeid(CBigEnemyCrash), 10, 20, 1024, 2, 1100, 0},
        {"StgExplosion_CreateLargeEffect3D(10, 20, 5, 2, 0)", typeid(CBigEnemyCrash), 10, 20, 5, 2, 1100, 0},
        {"StgExplosion_CreateSmoke(10, 20, 1, 2, 0.75)", typeid(CNormalMoveEffect), 10, 20, 1024, 0.75f, 550,
         0},
        {"StgExplosion_CreateSmoke3D(10, 20, 30, 1, 2, 3, 0.75)", typeid(CNormalMoveEffect), 10, 20, 30,
         0.75f, 550, 0},
        {"StgExplosion_CreateDebiris(2.9, 10, 20, 1, 2)", typeid(CDebiriEffect), 10, 20, 0, 1, 1160, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        CEffectTask* made = Made();
        ASSERT_NE(made, nullptr) << c.call;
        EXPECT_EQ(typeid(*made), c.type) << c.call;
        EXPECT_EQ(made->x, c.x) << c.call;
        EXPECT_EQ(made->y, c.y) << c.call;
        EXPECT_EQ(made->z, c.z) << c.call;
        EXPECT_FLOAT_EQ(made->scaleX, c.scale) << c.call;
        EXPECT_FLOAT_EQ(made->scaleY, c.scale) << c.call;
        EXPECT_EQ(made->GetPriority(), c.priority) << c.call;
        // Bonus items are counted right after each call; only the listed creators drop any.
        EXPECT_EQ(Count<CBonusItem>(), c.bonusItems) << c.call;
        // Effects and items are killed so that the next case's Made and Count see only what its
        // own call made.
        KillTasksOfKind(CEffectTask::kTaskKind);
        KillTasksOfKind(CItem::kTaskKind);
    }
}

// Smoke moves by its velocity and sits behind enemies; debris takes its motion truncated and
// ends when it leaves the screen, at x = -1 on its first update.
TEST_F(ExplosionApi, SmokeMovesAndDebrisEndsOffScreen) {
    // Position (10, 20, 30), velocity (1, 2, 3), scale 1; one update moves the smoke by exactly
    // its velocity.
    ASSERT_TRUE(Run("StgExplosion_CreateSmoke3D(10, 20, 30, 1, 2, 3, 1)"));
    auto* smoke = static_cast<CNormalMoveEffect*>(Made());
    EXPECT_EQ(smoke->motion, 3);
    EXPECT_EQ(smoke->sprite, &world->Sprite(WorldSprite::kSmoke));
    UpdateAllTasks();
    EXPECT_EQ(smoke->x, 11.0f);
    EXPECT_EQ(smoke->y, 22.0f);
    EXPECT_EQ(smoke->z, 33.0f);
    KillTasksOfKind(CEffectTask::kTaskKind);

    ASSERT_TRUE(Run("StgExplosion_CreateDebiris(2.9, -1, 100, 0, 0)"));
    // The 2.9 passed as motion is truncated to 2.
    EXPECT_EQ(Made()->motion, 2);
    UpdateAllTasks();
    EXPECT_EQ(Count<CDebiriEffect>(), 0);
    ASSERT_TRUE(Run("StgExplosion_CreateDebiris(0, 1000, 100, 30, 0)"));
    UpdateAllTasks();
    EXPECT_EQ(Count<CDebiriEffect>(), 0);  // past the right edge of the 1024-wide screen
    // Debris that stays on screen still ends: it is present after 100 updates and gone after the
    // 101st.
    ASSERT_TRUE(Run("StgExplosion_CreateDebiris(0, 500, 100, 0, -1)"));
    Updates(100);
    EXPECT_EQ(Count<CDebiriEffect>(), 1);
    Updates(1);
    EXPECT_EQ(Count<CDebiriEffect>(), 0);
}

// A wrong argument shows the argument box and counts as 0; nothing throws into Lua.
TEST_F(ExplosionApi, BadArgumentsCountAsZero) {
    // The string for x counts as 0, and the call still makes its crash and drops one bonus item.
    ASSERT_TRUE(Run("StgExplosion_Create('x', 20, 1, 1)"));
    EXPECT_EQ(Made()->x, 0.0f);
    EXPECT_EQ(Count<CBonusItem>(), 1);
}

}  // namespace
