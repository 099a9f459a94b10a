// What the player's update asks of an enemy bullet (task kind 24) inside its graze box: the graze
// (its puff, sound and points on the first one) and, on contact, its end. The bullet kinds
// implement it; large explosions and the returning player only destroy them (IClearableBullet).
#pragma once

#include "shooting/effects/effects.h"

namespace tolvimar {

class IGrazableBullet : public IClearableBullet {
public:
    // True for the first graze of this bullet.
    virtual bool Graze() = 0;
};

}  // namespace tolvimar
