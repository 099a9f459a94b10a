// The P key's presses, counted by every input update whether or not the screens update in that
// frame: the shooting game pauses on a press made while its updates were skipped (a hit stop).
#pragma once

#include <cstdint>

// How many times the P key has gone down since the program started.
uint32_t PKeyPresses();
