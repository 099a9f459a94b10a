// CMedalSystem (MEDALOPEN / MEDALCLOSE): the medal collection on the thumbnail grid, laid out by
// the layout's `medalmode`. One cell per medal the layout defines, in medal order: an owned medal
// shows its "on" picture with its title and opens its large picture in a CMedalSystemSub; a medal
// not owned shows its "off" picture and cannot be chosen. The screen waits while the viewer holds
// the modal flag.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adv/screens/grid_screen.h"
#include "adv/script/screen_seams.h"

class CMedalSystem : public CGridScreen, public IClosableScreen {
public:
    enum State : int32_t { kBrowsing = 0, kOpening = 1, kViewing = 2 };

    CMedalSystem();
    void Update() override;
    // Deletes the grid with its buttons and the screen at once.
    void Close() override { delete this; }

    // The viewer's picture of each cell (indexed by cell, not by medal); empty: not owned.
    std::array<std::string, 100> viewerPictures{};
};
