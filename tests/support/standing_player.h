// A stand-in player task of the shooting game standing at a fixed drawn position.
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
    int32_t Bombs() const override { return 0; }
    void SetBombs(int32_t) override {}
    void AddOption() override {}

private:
    float x_, y_;
};

}  // namespace vgtest
