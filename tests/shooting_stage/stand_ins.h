// Stand-ins of the stage tests: a player task that moves right or left with the input word and
// draws from the world's generator on decide, stands still while the game is paused and counts
// its draws; and a screen of one colour below everything of the stage.
#pragma once

#include "core/app/cmain.h"
#include "core/task/task.h"
#include "platform/gfx/raster.h"
#include "shooting/world.h"

namespace stagetest {

class StandInPlayer : public Task, public IShootingPlayer {
public:
    StandInPlayer() {
        kind = 3;
        SetPriority(1000.0f);
    }
    void Update() override {
        if (g_Main->modal || g_Main->timeStop > 0) return;
        const uint32_t w = g_Main->input.inputWord;
        if (w & inputbit::kRight) x += 2;
        if (w & inputbit::kLeft) x -= 2;
        if (w & inputbit::kDecide) x += static_cast<int>(g_ShootingWorld->NextRandom() % 3);
    }
    void Draw() override { ++draws; }
    float DrawnX() const override { return static_cast<float>(x); }
    float DrawnY() const override { return 0.0f; }
    int32_t Bombs() const override { return bombs; }
    void SetBombs(int32_t n) override { bombs = n; }
    void AddOption() override {}
    int32_t OptionLevel() const override { return 0; }

    int x = 0;
    int bombs = 0;
    int draws = 0;
};

class Backdrop : public Task {
public:
    explicit Backdrop(uint32_t c) : color(c) { SetPriority(10.0f); }
    void Update() override {}
    void Draw() override { plat::FillRect(0, 0, g_Main->screenWidth, g_Main->screenHeight, color); }
    uint32_t color;
};

}  // namespace stagetest
