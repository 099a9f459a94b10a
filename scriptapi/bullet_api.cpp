// Shooting_ and Bullet_: the stage's flow (start banner, boss warning, tally, next stage) and the
// single enemy bullets, lasers and missiles, clearing every bullet and attaching a BulletML
// pattern to the current enemy. None returns a result; a bullet refused by the cap or by the
// near-player rule leaves nothing and reports nothing.
#include <lua.hpp>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "scriptapi/args.h"
#include "scriptapi/emitter_api.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage_flow.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace {

using namespace tolvimar;

constexpr float kPlane = CCollision::kGamePlaneZ;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// ---- Shooting_ ----

int Shooting_StageClear(lua_State* L) {
    if (MayMake(L, ScriptActor::kBanners)) CountMade(ScriptActor::kBanners, new CStageClear(true));
    return 0;
}

int Shooting_StageNext(lua_State* L) {
    if (MayMake(L, ScriptActor::kBanners)) CountMade(ScriptActor::kBanners, new CStageClear(false));
    return 0;
}

int Shooting_ReadyGo(lua_State* L) {
    ScriptArgs a{L};
    const char* picture = a.DataFileName(1, "Shooting_ReadyGo");
    const char* first = a.DataFileName(2, "Shooting_ReadyGo");
    const char* second = a.DataFileName(3, "Shooting_ReadyGo");
    if (!picture || !first || !second || !MayMake(L, ScriptActor::kBanners)) return 0;
    CountMade(ScriptActor::kBanners, new CReadyGo(picture, first, second));
    return 0;
}

int Shooting_Warning(lua_State* L) {
    if (g_StageSeams.createWarning && MayMake(L, ScriptActor::kBanners))
        CountMade(ScriptActor::kBanners, g_StageSeams.createWarning());
    return 0;
}

// Called from a stage's own coroutine this deletes that stage; the coroutine finishes the resume
// it is in and its owner finds itself gone.
int Shooting_NextStage(lua_State*) {
    GoToNextStage();
    return 0;
}

// ---- single bullets ----

int Fire(int32_t type, float x, float y, float z, float direction, float speed, float acceleration = 0,
         float spin = 0, float homingDelay = 0, float aimDelay = 0) {
    BulletParams p = BulletParams::Straight(type, x, y, z, direction, speed);
    p.acceleration = acceleration;
    p.spin = spin;
    p.homingDelay = homingDelay;
    p.aimDelay = aimDelay;
    CBullet::Fire(p);
    return 0;
}

// Turns from (x, y) to the player's drawn position, or to the origin without a player.
float AimFrom(float x, float y) {
    float tx = 0, ty = 0;
    if (const IShootingPlayer* p = g_ShootingWorld ? g_ShootingWorld->AimedPlayer() : nullptr) {
        tx = p->DrawnX();
        ty = p->DrawnY();
    }
    return std::atan2(ty - y, tx - x) / kTwoPi;
}

int Bullet_Directional(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5));
}

int Bullet_Directional3D(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6));
}

// Hard adds two slower bullets beside a slow main bullet (fired first), EX mode two more close
// beside it; a difficulty outside easy to hard fires no main bullet.
int Bullet_Aiming(lua_State* L) {
    ScriptArgs a{L};
    const int32_t type = a.Int(1);
    const float x = a.Float(2), y = a.Float(3), offset = a.Float(4), speed = a.Float(5);
    const float d = AimFrom(x, y) + offset;
    const int32_t difficulty = g_GameData ? g_GameData->GetDifficulty() : 3;
    const bool ex = g_GameData && g_GameData->GetExMode() != 0;
    if (difficulty == 4 && speed < 10.0f) {
        const float side = std::fmax(speed - 0.5f, 2.0f);
        Fire(type, x, y, kPlane, d - 0.02f, side);
        Fire(type, x, y, kPlane, d + 0.02f, side);
    }
    if (difficulty >= 2 && difficulty <= 4) Fire(type, x, y, kPlane, d, speed);
    if (ex && speed < 10.0f) {
        const float side = std::fmax(speed, 2.0f);
        Fire(type, x, y, kPlane, d - 0.01f, side);
        Fire(type, x, y, kPlane, d + 0.01f, side);
    }
    return 0;
}

int Bullet_Aiming3D(lua_State* L) {
    ScriptArgs a{L};
    const int32_t type = a.Int(1);
    const float x = a.Float(2), y = a.Float(3), z = a.Float(4), offset = a.Float(5), speed = a.Float(6);
    return Fire(type, x, y, z, AimFrom(x, y) + offset, speed);
}

int Bullet_Turn(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5), 0, 0, a.Float(6));
}

int Bullet_Turn3D(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6), 0, 0, a.Float(7));
}

int Bullet_Accel(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5), a.Float(6));
}

int Bullet_Accel2(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5), a.Float(6), 0, 0,
                a.Float(7));
}

int Bullet_Accel3D(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6), a.Float(7));
}

int Bullet_Roll(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5), 0, a.Float(6));
}

int Bullet_Roll3D(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6), 0, a.Float(7));
}

int Bullet_TurnRoll(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), kPlane, a.Float(4), a.Float(5), 0, a.Float(6), a.Float(7));
}

int Bullet_TurnRoll3D(lua_State* L) {
    ScriptArgs a{L};
    return Fire(a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6), 0, a.Float(7),
                a.Float(8));
}

// ---- missiles and lasers ----

CSprite* WorldBulletSprite(WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

int Bullet_Missile(lua_State* L) {
    ScriptArgs a{L};
    CMissileBullet::Create(WorldBulletSprite(WorldSprite::kBullet), a.Int(1), a.Float(2), a.Float(3),
                           a.Float(4), a.Float(5), a.Float(6), a.Float(7), a.Int(8), a.Int(9));
    return 0;
}

// The turn rate is read only when exactly ten arguments are given.
int Bullet_HormingLaser(lua_State* L) {
    ScriptArgs a{L};
    const float rate = a.Count() == 10 ? a.Float(10) : CHormingLaser::kDefaultTurnRate;
    CHormingLaser::Create(WorldBulletSprite(WorldSprite::kBullet), a.Int(1), a.Float(2), a.Float(3),
                          a.Float(4), a.Float(5), a.Float(6), a.Float(7), a.Int(8), a.Int(9), rate);
    return 0;
}

int Bullet_HorizonalLaser1(lua_State* L) {
    ScriptArgs a{L};
    CHorizonalLaser1::Create(WorldBulletSprite(WorldSprite::kLaser), a.Float(1), a.Float(2), a.Float(3));
    return 0;
}

// Lists other than 0 and 1 and empty lists fire nothing.
int Bullet_Font(lua_State* L) {
    ScriptArgs a{L};
    const int32_t list = a.Int(1);
    const float x = a.Float(2), y = a.Float(3);
    if (!g_ShootingWorld || list < 0 || list > 1) return 0;
    const auto& bytes = g_ShootingWorld->glyphLists[static_cast<size_t>(list)];
    FireFontBullets(bytes.data(), bytes.size(), x, y);
    return 0;
}

// A slot that holds no document (the world loads bullet\ml\001.xml to 004.xml into slots 0 to 3;
// a refused document leaves its slot empty): told once for the script's place, and nothing fires
// (as before).
int Bullet_CreateML(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    if (g_ShootingWorld && !g_ShootingWorld->BulletDocument(slot)) {
        static std::set<std::string> told;
        char place[512];
        if (NewReportPlace(L, told, place, sizeof place))
            ShowFatalError(
                "%s: Bullet_CreateML(%d): no BulletML document is loaded in slot %d (slots 0 to 3 hold "
                "bullet\\ml\\001.xml to 004.xml; a refused document leaves its slot empty): nothing is fired",
                place, slot, slot);
        return 0;
    }
    CEnemy::AttachBulletML(slot);
    return 0;
}

// Every enemy bullet goes with its puff and leaves a bonus item where it was; items made during
// the walk are visited too and are no bullets.
int Bullet_AllClear(lua_State*) {
    ForEachTaskOfKind(CBullet::kTaskKind, [](Task* t) { ClearIntoBonusItem(t); });
    return 0;
}

}  // namespace

const luaL_Reg kShootingFunctions[] = {
    {"Shooting_StageClear", Shooting_StageClear}, {"Shooting_StageNext", Shooting_StageNext},
    {"Shooting_ReadyGo", Shooting_ReadyGo},       {"Shooting_Warning", Shooting_Warning},
    {"Shooting_NextStage", Shooting_NextStage},   {nullptr, nullptr},
};

// The emitters (emitter_api.cpp) sit between Bullet_Font and Bullet_HorizonalLaser1.
const luaL_Reg kBulletFunctions[] = {
    {"Bullet_Directional", Bullet_Directional},
    {"Bullet_Directional3D", Bullet_Directional3D},
    {"Bullet_Aiming", Bullet_Aiming},
    {"Bullet_Aiming3D", Bullet_Aiming3D},
    {"Bullet_Turn", Bullet_Turn},
    {"Bullet_Turn3D", Bullet_Turn3D},
    {"Bullet_Accel", Bullet_Accel},
    {"Bullet_Accel2", Bullet_Accel2},
    {"Bullet_Accel3D", Bullet_Accel3D},
    {"Bullet_Roll", Bullet_Roll},
    {"Bullet_Roll3D", Bullet_Roll3D},
    {"Bullet_TurnRoll", Bullet_TurnRoll},
    {"Bullet_TurnRoll3D", Bullet_TurnRoll3D},
    {"Bullet_Missile", Bullet_Missile},
    {"Bullet_HormingLaser", Bullet_HormingLaser},
    {"Bullet_Font", Bullet_Font},
    {"Bullet_StarPlaced", emitterapi::Bullet_StarPlaced},
    {"Bullet_StarPlaced2", emitterapi::Bullet_StarPlaced2},
    {"Bullet_StarPlacedTwice", emitterapi::Bullet_StarPlacedTwice},
    {"Bullet_StarPlacedTwice2", emitterapi::Bullet_StarPlacedTwice2},
    {"Bullet_Pattern1", emitterapi::Bullet_Pattern1},
    {"Bullet_Pattern2", emitterapi::Bullet_Pattern2},
    {"Bullet_Pattern3", emitterapi::Bullet_Pattern3},
    {"Bullet_Pattern4", emitterapi::Bullet_Pattern4},
    {"Bullet_Pattern5", emitterapi::Bullet_Pattern5},
    {"Bullet_Pattern6", emitterapi::Bullet_Pattern6},
    {"Bullet_Placed", emitterapi::Bullet_Placed},
    {"Bullet_BiDirectionalSpiral", emitterapi::Bullet_BiDirectionalSpiral},
    {"Bullet_BiDirectionalSpiral2", emitterapi::Bullet_BiDirectionalSpiral2},
    {"Bullet_BiDirectionalSpiral3", emitterapi::Bullet_BiDirectionalSpiral3},
    {"Bullet_BiDirectionalSpiral4", emitterapi::Bullet_BiDirectionalSpiral4},
    {"Bullet_EvenOvertaking", emitterapi::Bullet_EvenOvertaking},
    {"Bullet_EvenOvertaking2", emitterapi::Bullet_EvenOvertaking2},
    {"Bullet_EvenOvertaking3", emitterapi::Bullet_EvenOvertaking3},
    {"Bullet_EvenOvertaking4", emitterapi::Bullet_EvenOvertaking4},
    {"Bullet_HorizonalLaser1", Bullet_HorizonalLaser1},
    {"Bullet_CreateML", Bullet_CreateML},
    {"Bullet_AllClear", Bullet_AllClear},
    {nullptr, nullptr},
};
