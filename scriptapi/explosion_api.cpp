// StgExplosion_: explosions with their drops, smoke and debris, as enemies leave them.
#include <lua.hpp>

#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/effects/effects.h"
#include "shooting/world.h"

namespace {

using namespace tolvimar;

// Depth given to every creator that takes only x and y: OnPlane and StgExplosion_CreateSmoke. It
// is the same value that registration.cpp publishes to scripts as DEFAULT_Z.
constexpr float kPlaneZ = 1024.0f;
// The same value as PRIORITY_EFFECT in registration.cpp. It is applied only when a creator asks
// for the effect priority. Smoke's 550 likewise equals the registered PRIORITY_EXPLOSION.
constexpr float kEffectPriority = 1100.0f;
constexpr float kSmokePriority = 550.0f;
constexpr float kDebrisPriority = 1160.0f;
constexpr int kSmokeMotion = 3;

// Chooses which crash class Explode constructs; the same argument layout feeds all three.
enum class Blast { kSmall, kLarge, kHuge };

// The explosion at (x, y, z) with both scales `size`; moved to the effect priority on request.
// Explosions count as effects.
int Explode(lua_State* L, Blast blast, float x, float y, float z, float size, int32_t drop, bool effect) {
    // Refused: nothing is constructed and the script gets no results. An admission counts toward
    // this frame's effect cap before the object exists.
    if (!MayMake(L, ScriptActor::kEffects)) return 0;
    Task* task = nullptr;
    switch (blast) {
        case Blast::kSmall:
            task = new CEnemyCrash(x, y, z, size, size, drop);
            break;
        case Blast::kLarge:
            // Only the large crash takes the four extra fixed values; the other two get just
            // position, the two scales and the drop.
            task = new CBigEnemyCrash(x, y, z, size, size, drop, -64, -64, 64, 64);
            break;
        case Blast::kHuge:
            task = new CHugeEnemyCrash(x, y, z, size, size, drop);
            break;
    }
    // Recording the handle lets later MayMake calls count this crash as alive until it is deleted.
    CountMade(ScriptActor::kEffects, task);
    // Without the effect flag the crash keeps whatever priority its constructor gave it.
    if (task && effect) task->SetPriority(kEffectPriority);
    return 0;
}

// Arguments (x, y, size, drop) on the playing plane, or (x, y, z, size, drop).
int OnPlane(lua_State* L, Blast blast, bool effect) {
    // Lua arguments map in order. For example, StgExplosion_Create(10, 20, 1.5, 3) becomes
    // Explode(x 10, y 20, z 1024, size 1.5, drop 3).
    ScriptArgs a{L};
    return Explode(L, blast, a.Float(1), a.Float(2), kPlaneZ, a.Float(3), a.Int(4), effect);
}

// Like OnPlane with z read as argument 3, so size and drop move to 4 and 5.
int InSpace(lua_State* L, Blast blast, bool effect) {
    ScriptArgs a{L};
    return Explode(L, blast, a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Int(5), effect);
}

// Each public creator pushes nothing, so a script reads no value from any of them; the huge blast
// has no effect-priority variant.
int StgExplosion_Create(lua_State* L) {
    return OnPlane(L, Blast::kSmall, false);
}
int StgExplosion_Create3D(lua_State* L) {
    return InSpace(L, Blast::kSmall, false);
}
int StgExplosion_CreateEffect(lua_State* L) {
    return OnPlane(L, Blast::kSmall, true);
}
int StgExplosion_CreateEffect3D(lua_State* L) {
    return InSpace(L, Blast::kSmall, true);
}
int StgExplosion_CreateLarge(lua_State* L) {
    return OnPlane(L, Blast::kLarge, false);
}
int StgExplosion_CreateLarge3D(lua_State* L) {
    return InSpace(L, Blast::kLarge, false);
}
int StgExplosion_CreateHuge(lua_State* L) {
    return OnPlane(L, Blast::kHuge, false);
}
int StgExplosion_CreateHuge3D(lua_State* L) {
    return InSpace(L, Blast::kHuge, false);
}
int StgExplosion_CreateLargeEffect(lua_State* L) {
    return OnPlane(L, Blast::kLarge, true);
}
int StgExplosion_CreateLargeEffect3D(lua_State* L) {
    return InSpace(L, Blast::kLarge, true);
}

// The world is checked before MayMake because the smoke sprite is taken from the world; without a
// world nothing is counted against the cap.
int Smoke(lua_State* L, float x, float y, float z, float vx, float vy, float vz, float scale) {
    if (!g_ShootingWorld || !MayMake(L, ScriptActor::kEffects)) return 0;
    auto* smoke = new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kSmoke), kSmokeMotion, x, y, z,
                                        vx, vy, vz, scale, scale);
    CountMade(ScriptActor::kEffects, smoke);
    if (smoke) smoke->SetPriority(kSmokePriority);
    return 0;
}

int StgExplosion_CreateSmoke(lua_State* L) {
    ScriptArgs a{L};
    // Arguments (x, y, vx, vy, scale); the smoke gets the fixed depth and no z velocity.
    return Smoke(L, a.Float(1), a.Float(2), kPlaneZ, a.Float(3), a.Float(4), 0.0f, a.Float(5));
}

int StgExplosion_CreateSmoke3D(lua_State* L) {
    ScriptArgs a{L};
    return Smoke(L, a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6), a.Float(7));
}

int StgExplosion_CreateDebiris(lua_State* L) {
    ScriptArgs a{L};
    // All arguments are read before the world check, so a call with no world still reads the stack
    // but makes nothing. Debris takes no z.
    const int32_t motion = a.Int(1);
    const float x = a.Float(2), y = a.Float(3), vx = a.Float(4), vy = a.Float(5);
    if (!g_ShootingWorld || !MayMake(L, ScriptActor::kEffects)) return 0;
    auto* debris = new CDebiriEffect(&g_ShootingWorld->Sprite(WorldSprite::kDebris), motion, x, y, vx, vy);
    CountMade(ScriptActor::kEffects, debris);
    if (debris) debris->SetPriority(kDebrisPriority);
    return 0;
}

}  // namespace

// The null pair ends the table; RegisterFamilyChecked walks the entries until it meets a null
// name.
const luaL_Reg kExplosionFunctions[] = {
    {"StgExplosion_Create", StgExplosion_Create},
    {"StgExplosion_Create3D", StgExplosion_Create3D},
    {"StgExplosion_CreateEffect", StgExplosion_CreateEffect},
    {"StgExplosion_CreateEffect3D", StgExplosion_CreateEffect3D},
    {"StgExplosion_CreateLarge", StgExplosion_CreateLarge},
    {"StgExplosion_CreateLarge3D", StgExplosion_CreateLarge3D},
    {"StgExplosion_CreateHuge", StgExplosion_CreateHuge},
    {"StgExplosion_CreateHuge3D", StgExplosion_CreateHuge3D},
    {"StgExplosion_CreateLargeEffect", StgExplosion_CreateLargeEffect},
    {"StgExplosion_CreateLargeEffect3D", StgExplosion_CreateLargeEffect3D},
    {"StgExplosion_CreateSmoke", StgExplosion_CreateSmoke},
    {"StgExplosion_CreateSmoke3D", StgExplosion_CreateSmoke3D},
    {"StgExplosion_CreateDebiris", StgExplosion_CreateDebiris},
    {nullptr, nullptr},
};
