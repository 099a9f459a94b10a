// A headless application with a shooting world built for unit tests (no preload, no stage) and
// the generated sample data, for tests that call script functions and run frames.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>

#include "core/lua/lua_host.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"
#include "tests/support/task_scan.h"

namespace scriptworld {

class ScriptWorld : public ::testing::Test {
protected:
    explicit ScriptWorld(int width = 1024, int height = 576) : h(width, height) {
        vgtest::WriteSampleData(h);
        InitTaskSystem();
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
    }
    ~ScriptWorld() override {
        ShutdownTaskSystem();
        world_.reset();
    }
    bool Run(const std::string& code) { return world_->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    // The value of a Lua expression (numbers; booleans as 1 and 0).
    double Value(const std::string& expression) {
        EXPECT_TRUE(Run("probe = " + expression)) << expression;
        lua_State* L = world_->Lua()->State();
        lua_getglobal(L, "probe");
        const double v = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1.0 : 0.0) : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    static int CountKind(int32_t kind) {
        int n = 0;
        ForEachTaskOfKind(kind, [&n](Task*) { ++n; });
        return n;
    }
    CMain& M() { return h.main(); }
    // The first task of that class, or null.
    template <typename T>
    static T* First() {
        return vgtest::FirstTask<T>();
    }
    // One frame with the key down (a press), then one with it up.
    void Tap(int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    }

    vgtest::AdvHarness h;
    std::unique_ptr<CShootingWorld> world_;
};

}  // namespace scriptworld
