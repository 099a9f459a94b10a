// What the adventure engine's fuzz targets share: a headless platform (error boxes are recorded,
// not shown) and a game record whose symbol table the engine uses.
#pragma once

#include "core/save/game_data.h"
#include "tests/support/headless.h"

struct AdvFuzzSetup {
    AdvFuzzSetup() {
        vgtest::InitHeadlessPlatform();
        g_GameData = &record;
    }
    CGameData record;
};
