// A stand-in player task of the shooting game standing at a fixed drawn position, with a bomb
// stock and an option level.
#pragma once

#include "core/task/task.h"
#include "shooting/world.h"

namespace vgtest {

class StandingPlayer : public Task, public IShootingPlayer {
public:
    StandingPlayer(float x, float y) : x_(x), y_(y) {}
    void Update() override {}
    void Draw() override {}
    float DrawnX() const override { return x_; }
    float DrawnY() const override { return y_; }
    int32_t Bombs() const override { return bombs; }
    void SetBombs(int32_t b) override { bombs = b; }
    void AddOption() override { ++options; }
    int32_t OptionLevel() const override { return options; }

    int32_t bombs = 0;
    int32_t options = 0;

private:
    float x_, y_;
};

}  // namespace vgtest
