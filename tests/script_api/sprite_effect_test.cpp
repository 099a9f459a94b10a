// The sprite and effect families against the application's sprite slots and the task list.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "core/app/cmain.h"
#include "core/lua/lua_host.h"
#include "core/task/task.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "platform/plat.h"
#include "shooting/effects/normal_effect.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"

namespace {

class SpriteAndEffect : public ::testing::Test {
protected:
    SpriteAndEffect() {
        vgtest::WriteSampleData(h);
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
    }
    ~SpriteAndEffect() override {
        world_.reset();
        ShutdownTaskSystem();
    }
    bool Run(const std::string& code) { return world_->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    double Number(const std::string& expression) {
        EXPECT_TRUE(Run("probe = " + expression)) << expression;
        lua_State* L = world_->Lua()->State();
        lua_getglobal(L, "probe");
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    CSpriteHandler& Sprites() { return h.main().media->spriteHandler; }
    static int Effects() {
        int n = 0;
        ForEachTaskOfKind(tolvimar::CNormalEffect::kTaskKind, [&n](Task*) { ++n; });
        return n;
    }

    vgtest::AdvHarness h;
    std::unique_ptr<CShootingWorld> world_;
};

// The argument count decides the load options: two arguments set pre-built frames, three set
// two-buffer mode from the second (the third is not read).
TEST_F(SpriteAndEffect, SpriteLoadOptionsFollowTheArgumentCount) {
    const struct {
        const char* call;
        bool bake, twoBuffer;
    } cases[] = {
        {"Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')", true, false},
        {"Sprite_Load('effects\\\\smoke\\\\smoke1.ssf', false)", false, false},
        {"Sprite_Load('effects\\\\smoke\\\\smoke1.ssf', false, true)", true, false},
        {"Sprite_Load('effects\\\\smoke\\\\smoke1.ssf', true, {})", true, true},
    };
    for (const auto& c : cases) {
        const int slot = static_cast<int>(Number(c.call));
        ASSERT_GE(slot, 0) << c.call;
        CSprite* sprite = Sprites().Get(slot);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->motions[0], nullptr) << c.call;
        EXPECT_EQ(sprite->motions[0]->bake != 0, c.bake) << c.call;
        EXPECT_EQ(sprite->twoBuffer != 0, c.twoBuffer) << c.call;
    }
    EXPECT_EQ(Sprites().Name(0), "effects\\smoke\\smoke1.ssf");
    EXPECT_EQ(Number("Sprite_GetNowTime(0)"), 0.0);  // not a movie
    ASSERT_TRUE(Run("Sprite_Release(1) Sprite_Release(-5) Sprite_Release(100)"));
    EXPECT_EQ(Sprites().Get(1), nullptr);
    EXPECT_EQ(Number("Sprite_Load('player\\\\bomb\\\\bomb.png')"), 1.0);  // the freed slot again
    EXPECT_EQ(Number("Sprite_GetNowTime(77)"), 0.0);
    EXPECT_EQ(h.Boxes(), std::vector<std::string>{});
}

TEST_F(SpriteAndEffect, EffectsTakeTheScriptsPriorityAndEndPastTheirMotion) {
    ASSERT_TRUE(Run("s = Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')\n"
                    "Effect_Create(s, 0, PRIORITY_FAREFFECT, 10, 20)\n"
                    "Effect_Create3D(s, 0, 1200, 1, 2, 900)\n"
                    "Effect_Create2D(s, 0, 10, 100, 100)"));
    class Enemy : public Task {
    public:
        Enemy() { SetPriority(1002.0f); }
        void Update() override {}
        void Draw() override {}
    };
    auto* enemy = new Enemy;
    std::vector<float> order;
    ForEachTask([&order](Task* t) { order.push_back(t->GetPriority()); });
    EXPECT_EQ(order, (std::vector<float>{10.0f, 545.0f, 1002.0f, 1200.0f}));
    delete enemy;

    // The generated motion has 8 frames: every effect is gone soon after, drawn or not.
    EXPECT_EQ(Effects(), 3);
    for (int frame = 0; frame < 20; ++frame) UpdateAllTasks();
    EXPECT_EQ(Effects(), 0);
}

// A pause or a bomb's time stop holds every one-shot effect (the fever's flash is one too) where
// it is; it plays on, to its end, once the stop is over.
TEST_F(SpriteAndEffect, EffectsHoldWhilePausedOrInATimeStop) {
    ASSERT_TRUE(Run("s = Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')"));
    CMain& m = h.main();
    for (const bool pause : {true, false}) {
        ASSERT_TRUE(
            Run("Effect_Create(s, 0, 1100, 10, 20)\n"
                "Effect_Create3D(s, 0, 1200, 1, 2, 900)\n"
                "Effect_Create2D(s, 0, 10, 100, 100)"));
        m.modal = pause ? 1 : 0;
        m.timeStop = pause ? 0 : 100;
        for (int frame = 0; frame < 20; ++frame) UpdateAllTasks();
        EXPECT_EQ(Effects(), 3) << (pause ? "pause" : "time stop");
        m.modal = 0;
        m.timeStop = 0;
        for (int frame = 0; frame < 20; ++frame) UpdateAllTasks();
        EXPECT_EQ(Effects(), 0);
    }
}

// An effect of an empty slot, or of a slot released while it shows, ends at its next update.
TEST_F(SpriteAndEffect, EffectsWithoutTheirSpriteEndWithoutTouchingIt) {
    ASSERT_TRUE(Run("Effect_Create(42, 0, 1100, 0, 0)\n"
                    "s = Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')\n"
                    "Effect_Create(s, 0, 1100, 0, 0)\n"
                    "Sprite_Release(s)\n"
                    "Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')"));
    EXPECT_EQ(Effects(), 2);
    DrawAllTasks();
    UpdateAllTasks();
    EXPECT_EQ(Effects(), 0);
}

}  // namespace
