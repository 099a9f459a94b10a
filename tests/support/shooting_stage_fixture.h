// A headless application with the generated sample data and a shooting world whose preload lists
// have run, for the tests of the stage's displays, effects, items and their script functions
// (programs that link the sample-data writer).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"
#include "tests/support/task_scan.h"

namespace stagetest {

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteSampleData(h);
        InitTaskSystem();
        world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
        world->PreloadResources();
        world->PreloadResources2();
        world->LoadPlayerResources();
        plat::SetRenderTarget(h.main().mainSurface);
    }
    void TearDown() override {
        world.reset();
        ShutdownTaskSystem();
        h.main().timeStop = 0;
        h.main().modal = 0;
    }

    template <typename T>
    static int Count() {
        return vgtest::CountTasks<T>();
    }
    template <typename T>
    static std::vector<T*> All() {
        return vgtest::AllTasks<T>();
    }
    static void Updates(int n) {
        for (int i = 0; i < n; ++i) UpdateAllTasks();
    }
    // The main surface, cleared to black.
    void ClearScreen() {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) s->pixels[y * s->stride + x] = 0xFF000000u;
    }
    uint32_t Pixel(int x, int y) const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
        return s->pixels[y * s->stride + x] & 0xFFFFFFu;
    }
    CMain& Main() { return h.main(); }

    vgtest::AdvHarness h{1024, 576};
    std::unique_ptr<CShootingWorld> world;
};

}  // namespace stagetest
