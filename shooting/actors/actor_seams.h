// What enemies and runners hand to the parts of the shooting game built beside them: the combo
// count and plain bullets. An empty entry means that part is not in this
// build: the call does nothing.
#pragma once

#include <cstdint>

namespace tolvimar {

struct ShootingActorSeams {
    // The combo display's count; false when the world has no combo display.
    bool (*comboCount)(int32_t& count) = nullptr;
    // Adds to the combo display's count.
    void (*addCombo)(int32_t amount) = nullptr;
    // A plain bullet of the world's bullet sprite (type 0) at (x, y, z), flying in the direction
    // (turns) at the speed (pixels a frame before the difficulty's speed scale).
    void (*fireBullet)(float x, float y, float z, float directionTurns, float speed) = nullptr;
};

extern ShootingActorSeams g_ShootingActorSeams;

}  // namespace tolvimar
