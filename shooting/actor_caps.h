// How many actors game data may make: for each kind a script function or a BulletML document can
// make in numbers, how many may live at once and how many may be made in one frame. A loop that
// makes them without bound (or a bullet that fires its like in the frame it is made) would
// otherwise take memory until the game aborts. Past either figure the maker is refused (the
// script function makes nothing and returns what it returns for a failure) and told once. The
// figures stand far above what the demo and the sample stages make at their peak.
#pragma once

#include <cstdint>

namespace tolvimar {

struct ActorCap {
    const char* what;     // the kind, as a report names it ("enemies")
    int32_t maxAlive;     // alive at once
    int32_t maxPerFrame;  // made in one frame
};

// Bullets with actions of their own, fired by BulletML documents.
inline constexpr ActorCap kRunnerBulletCap{"bullets with actions", 10000, 2000};

// What the script functions make, by kind.
enum class ScriptActor : int {
    kEnemies,      // StgEnemy_Create and every other enemy and boss creator
    kBodies,       // the enemies that carry a physics body (counted as enemies as well)
    kEffects,      // Effect_Create and the StgExplosion_ explosions
    kEmitters,     // the Bullet_ emitters tied to an enemy (stars, grids, spirals, fans)
    kThreads,      // System_CreateThread, Adventure_CreateThread and the story runners
    kBackgrounds,  // the BackGround_ layers and scenery elements
    kMenus,        // Button_Create
    kPlayers,      // StgPlayer_Create and StgPlayer_CreateStaffRoll (each makes one more player)
    kBanners,      // Shooting_StageClear, _StageNext, _ReadyGo, _Warning and System_CreateInfo
    kCount
};

// clang-format off
inline constexpr ActorCap kScriptActorCaps[static_cast<int>(ScriptActor::kCount)] = {
    {"enemies", 5000, 1000},
    {"enemies with physics bodies", 1000, 100},
    {"effects", 10000, 2000},
    {"bullet emitters", 5000, 1000},
    {"threads", 3000, 500},
    {"backgrounds", 1000, 500},
    {"button menus", 100, 10},
    {"players", 16, 4},
    {"banners", 100, 10},
};
// clang-format on

constexpr const ActorCap& CapOf(ScriptActor kind) {
    return kScriptActorCaps[static_cast<int>(kind)];
}

}  // namespace tolvimar
