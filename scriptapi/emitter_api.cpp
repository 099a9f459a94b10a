// Bullet_ emitters: stars of placed bullets, character grids, a delayed aimed shot, two-way
// spirals and overtaking fans, each tied to the current enemy. None returns a result; without
// any enemy ever current nothing is made.
#include "scriptapi/emitter_api.h"

#include <lua.hpp>

#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "shooting/actors/emitters.h"

namespace emitterapi {

using namespace tolvimar;

namespace {

// The emitters count themselves; a call that makes several counts once toward the frame's.
bool MayMakeEmitter(lua_State* L) {
    return MayMake(L, ScriptActor::kEmitters, CBulletEmitter::Alive());
}

using StarSpawn = void (*)(int32_t type, float x, float y, float size, float speed);

int Star(lua_State* L, StarSpawn spawn) {
    ScriptArgs a{L};
    const int32_t type = a.Int(1);
    const float x = a.Float(2), y = a.Float(3), size = a.Float(4), speed = a.Float(5);
    if (!MayMakeEmitter(L)) return 0;
    spawn(type, x, y, size, speed);
    return 0;
}

// Rows every 5 frames at speed 4 for grid 1; rows or columns every 10 frames at speed 2 for the
// others.
int Pattern(lua_State* L, int32_t number) {
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2), centre = a.Float(3), spread = a.Float(4);
    if (!MayMakeEmitter(L)) return 0;
    const PatternGrid grid = GetPatternGrid(number);
    if (number == 1)
        CPatternShooter::Create(grid, x, y, centre, spread, 4.0f, 5);
    else if (number == 2)
        CPatternShooter::Create(grid, x, y, centre, spread, 2.0f, 10);
    else
        CPatternShooterVertical::Create(grid, x, y, centre, spread, 2.0f, 10);
    return 0;
}

int Spiral(lua_State* L, float speed, float step1, float step2) {
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2);
    if (!MayMakeEmitter(L)) return 0;
    CBiDirectionalSpiralShooter::Create(x, y, speed, step1, step2);
    return 0;
}

// The first argument is read and not used: the emitters spread themselves around the enemy.
int Overtaking(lua_State* L, int32_t count) {
    ScriptArgs a{L};
    (void)a.Float(1);
    const float y = a.Float(2);
    if (!MayMakeEmitter(L)) return 0;
    COvertakingShooter::Spawn(count, y);
    return 0;
}

}  // namespace

int Bullet_StarPlaced(lua_State* L) {
    return Star(L, CStarPlacedShooter::Spawn);
}
int Bullet_StarPlaced2(lua_State* L) {
    return Star(L, CStarPlacedShooter::SpawnPair);
}
int Bullet_StarPlacedTwice(lua_State* L) {
    return Star(L, CStarPlacedShooter::SpawnTwice);
}
int Bullet_StarPlacedTwice2(lua_State* L) {
    return Star(L, CStarPlacedShooter::SpawnTwicePair);
}
int Bullet_Pattern1(lua_State* L) {
    return Pattern(L, 1);
}
int Bullet_Pattern2(lua_State* L) {
    return Pattern(L, 2);
}
int Bullet_Pattern3(lua_State* L) {
    return Pattern(L, 3);
}
int Bullet_Pattern4(lua_State* L) {
    return Pattern(L, 4);
}
int Bullet_Pattern5(lua_State* L) {
    return Pattern(L, 5);
}
int Bullet_Pattern6(lua_State* L) {
    return Pattern(L, 6);
}

int Bullet_Placed(lua_State* L) {
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2);
    if (!MayMakeEmitter(L)) return 0;
    CAnyShooter::Create(FireAimedPlacedBullet, x, y);
    return 0;
}

int Bullet_BiDirectionalSpiral(lua_State* L) {
    return Spiral(L, 3.0f, 0.02f, -0.02f);
}
int Bullet_BiDirectionalSpiral2(lua_State* L) {
    return Spiral(L, 4.0f, 0.03f, -0.02f);
}
int Bullet_BiDirectionalSpiral3(lua_State* L) {
    return Spiral(L, 5.0f, 0.03f, -0.02f);
}
int Bullet_BiDirectionalSpiral4(lua_State* L) {
    return Spiral(L, 6.0f, 0.015f, -0.01f);
}

int Bullet_EvenOvertaking(lua_State* L) {
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2);
    if (!MayMakeEmitter(L)) return 0;
    COvertakingShooter::SpawnOne(x, y);
    return 0;
}

int Bullet_EvenOvertaking2(lua_State* L) {
    return Overtaking(L, 2);
}
int Bullet_EvenOvertaking3(lua_State* L) {
    return Overtaking(L, 4);
}
int Bullet_EvenOvertaking4(lua_State* L) {
    return Overtaking(L, 8);
}

}  // namespace emitterapi
