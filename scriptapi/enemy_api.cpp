// StgEnemy_: enemy creation, clearing and pushing, and the properties of the current enemy (the
// enemy whose coroutine runs). Without a current enemy, or once it is gone, the setters do
// nothing and the getters answer 0 or false.
#include <lua.hpp>

#include <cmath>
#include <numbers>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/script_context.h"
#include "shooting/world.h"

namespace {

using tolvimar::CEnemy;
using tolvimar::EnemyKind;

// Depth given to enemies made by the 2D creators and the 2D boss creator; the 3D variants take z
// from the script instead.
constexpr float kGamePlane = 1024.0f;
// The task kind of the enemies' corpse animations, cleared with the enemies.
constexpr int32_t kEnemyDeathTaskKind = 23;

// Null when there is no current enemy. Every setter and getter below checks for null and treats it
// as nothing to act on.
CEnemy* Current() {
    return g_CurrentEnemy.As<CEnemy>();
}

// ---- creation ----

bool HasBody(EnemyKind kind) {
    // These four kinds also count against the bodies cap, in addition to the enemies cap.
    return kind == EnemyKind::kCircleBody || kind == EnemyKind::kDynamicBody ||
           kind == EnemyKind::kDynamicBigBody || kind == EnemyKind::kStaticBigBody;
}

// Creation order: every argument is read first, then the caps are asked, the task is made (with its
// body), and its coroutine set last (it first runs in the enemy's next update).
int Create(lua_State* L, EnemyKind kind, const char* function, int32_t motion, float x, float y, float z,
           float parameter) {
    using tolvimar::ScriptActor;
    // The bodies cap is asked before the enemies cap. When it refuses, the enemies cap is never
    // consulted and nothing is made.
    if (HasBody(kind) && !MayMake(L, ScriptActor::kBodies)) return 0;
    if (!MayMake(L, ScriptActor::kEnemies)) return 0;
    // g_CurrentEnemy is handed to MakeEnemy along with the position. An enemy made from another
    // enemy's coroutine receives that enemy's handle, and the boss and plain creators pass the
    // same value.
    CEnemy* e = tolvimar::MakeEnemy(kind, motion, x, y, z, parameter, g_CurrentEnemy);
    // Both counts are made with the returned pointer before it is checked. SetScript runs only on
    // a non-null enemy.
    CountMade(ScriptActor::kEnemies, e);
    if (HasBody(kind)) CountMade(ScriptActor::kBodies, e);
    if (e) e->SetScript(function);
    return 0;
}

// (function, motion, x, y, parameter) on the game plane.
int Create2D(lua_State* L, EnemyKind kind) {
    // Every argument is read before Create asks the caps, so a refused call still reads its
    // arguments. For example, StgEnemy_Create("f", 2, 100, 50, 0.5) makes a plain enemy at (100,
    // 50, 1024) with motion 2 and parameter 0.5.
    ScriptArgs a{L};
    const char* function = a.Str(1);
    const int32_t motion = a.Int(2);
    const float x = a.Float(3), y = a.Float(4), parameter = a.Float(5);
    return Create(L, kind, function, motion, x, y, kGamePlane, parameter);
}

// (function, motion, x, y, z, parameter).
int Create3D(lua_State* L, EnemyKind kind) {
    // The same as Create2D, but with z as the fifth argument, so the parameter moves to the sixth.
    ScriptArgs a{L};
    const char* function = a.Str(1);
    const int32_t motion = a.Int(2);
    const float x = a.Float(3), y = a.Float(4), z = a.Float(5), parameter = a.Float(6);
    return Create(L, kind, function, motion, x, y, z, parameter);
}

// Each creator below only picks an EnemyKind and whether z comes from the arguments. The four body
// kinds exist only in 2D form.
int StgEnemy_Create(lua_State* L) {
    return Create2D(L, EnemyKind::kPlain);
}
int StgEnemy_Create3D(lua_State* L) {
    return Create3D(L, EnemyKind::kPlain);
}
int StgEnemy_CreateChild(lua_State* L) {
    return Create2D(L, EnemyKind::kChild);
}
int StgEnemy_CreateChild3D(lua_State* L) {
    return Create3D(L, EnemyKind::kChild);
}
int StgEnemy_CreateWorker(lua_State* L) {
    return Create2D(L, EnemyKind::kWorker);
}
int StgEnemy_CreateWorker3D(lua_State* L) {
    return Create3D(L, EnemyKind::kWorker);
}
int StgEnemy_CreateSnake(lua_State* L) {
    return Create2D(L, EnemyKind::kSnake);
}
int StgEnemy_CreateSnake3D(lua_State* L) {
    return Create3D(L, EnemyKind::kSnake);
}
int StgEnemy_CreateLarge(lua_State* L) {
    return Create2D(L, EnemyKind::kLarge);
}
int StgEnemy_CreateLarge3D(lua_State* L) {
    return Create3D(L, EnemyKind::kLarge);
}
int StgEnemy_CreateDynamicCircleBody(lua_State* L) {
    return Create2D(L, EnemyKind::kCircleBody);
}
int StgEnemy_CreateDynamicBody(lua_State* L) {
    return Create2D(L, EnemyKind::kDynamicBody);
}
int StgEnemy_CreateDynamicBigBody(lua_State* L) {
    return Create2D(L, EnemyKind::kDynamicBigBody);
}
int StgEnemy_CreateStaticBigBody(lua_State* L) {
    return Create2D(L, EnemyKind::kStaticBigBody);
}

// A boss has no motion or parameter argument.
int StgEnemy_CreateBoss(lua_State* L) {
    // The motion and parameter are passed as 0 and 0.0.
    ScriptArgs a{L};
    const char* function = a.Str(1);
    const float x = a.Float(2), y = a.Float(3);
    return Create(L, EnemyKind::kBoss, function, 0, x, y, kGamePlane, 0.0f);
}

int StgEnemy_CreateBoss3D(lua_State* L) {
    ScriptArgs a{L};
    const char* function = a.Str(1);
    const float x = a.Float(2), y = a.Float(3), z = a.Float(4);
    return Create(L, EnemyKind::kBoss, function, 0, x, y, z, 0.0f);
}

// Collidable plain enemies vanish (bosses and untouchable enemies stay), then every corpse goes.
int StgEnemy_AllClear(lua_State*) {
    // dynamic_cast skips tasks of this kind that are not CEnemy. Enemies with collidable cleared
    // stay alive.
    ForEachTaskOfKind(CEnemy::kTaskKind, [](Task* t) {
        auto* e = dynamic_cast<CEnemy*>(t);
        if (e && e->collidable) e->Vanish();
    });
    // Corpse tasks are killed whatever their state, after the vanishing pass.
    KillTasksOfKind(kEnemyDeathTaskKind);
    return 0;
}

// ---- forces: only on an awake dynamic body, which is never woken ----

b2Body* PushableBody() {
    // A body that is static, kinematic, asleep or absent gives null, so the three push calls do
    // nothing.
    CEnemy* e = Current();
    b2Body* body = e ? e->body : nullptr;
    // Because the wake flag passed below is false, a sleeping body would not be woken. This check
    // already excludes such bodies.
    return body && body->GetType() == b2_dynamicBody && body->IsAwake() ? body : nullptr;
}

// PushUsable is asked before any argument is read. When it refuses, the arguments are left unread.
int StgEnemy_AddForce(lua_State* L) {
    if (!PushUsable(L, "StgEnemy_AddForce")) return 0;
    ScriptArgs a{L};
    const float fx = a.Float(1), fy = a.Float(2);
    // Both components are divided by 32 before reaching the physics body. For example, (64, -32)
    // is applied as (2, -1) at the centre of mass.
    if (b2Body* b = PushableBody()) b->ApplyForceToCenter(b2Vec2(fx / 32.0f, fy / 32.0f), false);
    return 0;
}

int StgEnemy_AddImpact(lua_State* L) {
    if (!PushUsable(L, "StgEnemy_AddImpact")) return 0;
    ScriptArgs a{L};
    const float ix = a.Float(1), iy = a.Float(2);
    // The impulse is scaled by 1/32 in the same way as AddForce. An impulse changes velocity at
    // once, while a force acts over the physics step.
    if (b2Body* b = PushableBody()) b->ApplyLinearImpulseToCenter(b2Vec2(ix / 32.0f, iy / 32.0f), false);
    return 0;
}

int StgEnemy_AddTorque(lua_State* L) {
    if (!PushUsable(L, "StgEnemy_AddTorque")) return 0;
    ScriptArgs a{L};
    const float torque = a.Float(1);
    // Torque is passed through unscaled, unlike the force and impulse.
    if (b2Body* b = PushableBody()) b->ApplyTorque(torque, false);
    return 0;
}

// ---- properties ----

// A setter of one value read with `read` and stored by `store` into the current enemy.
template <typename Read, typename Store>
int Set(lua_State* L, Read read, Store store) {
    // The value is read from argument 1 even when there is no current enemy. `store` runs only on
    // a live enemy.
    ScriptArgs a{L};
    const auto value = read(a, 1);
    if (CEnemy* e = Current()) store(*e, value);
    return 0;
}

// These readers are passed to Set. kFlag turns any Lua truth value into 0 or 1.
constexpr auto kInt = [](const ScriptArgs& a, int i) { return a.Int(i); };
constexpr auto kFloat = [](const ScriptArgs& a, int i) { return a.Float(i); };
constexpr auto kFlag = [](const ScriptArgs& a, int i) { return static_cast<uint8_t>(a.Bool(i) ? 1 : 0); };

// Pushes 0.0 when there is no current enemy, so scripts cannot tell "no enemy" from a real zero.
int NumberOf(lua_State* L, double (*get)(CEnemy&)) {
    CEnemy* e = Current();
    return ReturnNumber(L, e ? get(*e) : 0.0);
}

// Pushes false when there is no current enemy.
int BoolOf(lua_State* L, bool (*get)(CEnemy&)) {
    CEnemy* e = Current();
    return ReturnBool(L, e ? get(*e) : false);
}

int StgEnemy_SetNextFunction(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.Str(1);
    const bool flag = a.Bool(2);
    // Both the name and the flag are stored together. The flag is kept as 0 or 1.
    if (CEnemy* e = Current()) {
        e->nextFunction = name;
        e->nextFunctionFlag = flag ? 1 : 0;
    }
    return 0;
}

int StgEnemy_SetTimeOverFunction(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.Str(1);
    if (CEnemy* e = Current()) e->timeOverFunction = name;
    return 0;
}

// All three arguments are read before the picture name is checked. A null name from DataFileName
// ends the call without touching the enemy.
int StgEnemy_LoadLifeGauge(lua_State* L) {
    ScriptArgs a{L};
    const char* picture = a.DataFileName(1, "StgEnemy_LoadLifeGauge");
    const int32_t first = a.Int(2), second = a.Int(3);
    if (!picture) return 0;
    if (CEnemy* e = Current()) e->LoadLifeGauge(picture, first, second);
    return 0;
}

// The row is set only when the enemy's lifeGauge handle resolves to an ILifeGauge; otherwise the
// value is dropped.
int StgEnemy_SetLifeGaugeNo(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t row) {
        if (auto* g = e.lifeGauge.As<tolvimar::ILifeGauge>()) g->SetCurrentRow(row);
    });
}

// The frame is reset to 0 so the new motion starts from its first frame, even when the same motion
// is set again.
int StgEnemy_SetMotion(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) {
        e.motion = v;
        e.frame = 0;
    });
}

// The setters below store the flag or number as given; only the fields named in each lambda
// change.
int StgEnemy_SetOutFlag(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.checkOutside = v != 0; });
}
int StgEnemy_SetOutSize(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.margin = v; });
}
int StgEnemy_SetHitFlag(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.collidable = v != 0; });
}

// With a gauge, its current row takes the value as level and maximum (a maximum of 0 would
// divide by zero: 1000 instead).
int StgEnemy_SetHitPoint(lua_State* L) {
    // For example, 500 sets hit points to 500 and the gauge row to level 500 of 500, while 0 gives
    // level 0 of 1000.
    return Set(L, kInt, [](CEnemy& e, int32_t v) {
        e.hitPoints = v;
        if (auto* g = e.lifeGauge.As<tolvimar::ILifeGauge>())
            g->SetCurrentRowLevel(static_cast<float>(v), v == 0 ? 1000.0f : static_cast<float>(v));
    });
}

int StgEnemy_SetGlowFlag(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.glow = v; });
}
// Answers true for any nonzero stored glow value.
int StgEnemy_GetGlowFlag(lua_State* L) {
    return BoolOf(L, [](CEnemy& e) { return e.glow != 0; });
}

// Points x (difficulty - 1): x 1 easy, x 2 normal, x 3 hard.
int StgEnemy_SetScore(lua_State* L) {
    // Without game data the difficulty is taken as 3, a multiplier of 2. For example, 150 points
    // at difficulty 4 stores 450. The product is formed in 64 bits before ToInt.
    return Set(L, kInt, [](CEnemy& e, int32_t points) {
        const int64_t difficulty = g_GameData ? g_GameData->GetDifficulty() : 3;
        e.scoreValue = ToInt(static_cast<double>((difficulty - 1) * static_cast<int64_t>(points)));
    });
}

// The depth stays: it already rides on the parent's through the draw offset.
int StgEnemy_SetPosition(lua_State* L) {
    // Only x and y change. Setting them does not move any physics body here.
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2);
    if (CEnemy* e = Current()) {
        e->x = x;
        e->y = y;
    }
    return 0;
}

// Unlike SetPosition, z is also overwritten.
int StgEnemy_SetPosition3D(lua_State* L) {
    ScriptArgs a{L};
    const float x = a.Float(1), y = a.Float(2), z = a.Float(3);
    if (CEnemy* e = Current()) {
        e->x = x;
        e->y = y;
        e->z = z;
    }
    return 0;
}

// GetX and GetY answer the drawn position, not the stored x and y, so a value given to SetPosition
// need not read back unchanged.
int StgEnemy_GetX(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.DrawnX()); });
}
int StgEnemy_GetY(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.DrawnY()); });
}
// Answers the stored angle, which SetAngle overwrites directly.
int StgEnemy_GetAngle(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.angle); });
}
int StgEnemy_SetAngle(lua_State* L) {
    return Set(L, kFloat, [](CEnemy& e, float v) { e.angle = v; });
}

// Both axes are set together; there is no single-value form.
int StgEnemy_SetScale(lua_State* L) {
    ScriptArgs a{L};
    const float sx = a.Float(1), sy = a.Float(2);
    if (CEnemy* e = Current()) {
        e->scaleX = sx;
        e->scaleY = sy;
    }
    return 0;
}

// The remaining setters are one-field stores through Set. SetPriority goes through the enemy's own
// method, not a field write.
int StgEnemy_SetAlpha(lua_State* L) {
    return Set(L, kFloat, [](CEnemy& e, float v) { e.alpha = v; });
}
int StgEnemy_SetPriority(lua_State* L) {
    return Set(L, kFloat, [](CEnemy& e, float v) { e.SetPriority(v); });
}
int StgEnemy_SetDamageMotion(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.damageMotion = v; });
}
int StgEnemy_GetDamageMotion(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.damageMotion); });
}
int StgEnemy_SetDeathMotion(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.deathMotion = v; });
}
int StgEnemy_GetDeathMotion(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.deathMotion); });
}
int StgEnemy_SetDeathVoice(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.deathVoice = v; });
}
int StgEnemy_SetDeathSE(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.deathSound = v; });
}
// Stored as 0 or 1 from the script's truth value.
int StgEnemy_SetMoveAngle(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.moveAngle = v; });
}

// Both knock-back components are replaced; neither is added to the old value.
int StgEnemy_SetHitBack(lua_State* L) {
    ScriptArgs a{L};
    const float kx = a.Float(1), ky = a.Float(2);
    if (CEnemy* e = Current()) {
        e->knockBackX = kx;
        e->knockBackY = ky;
    }
    return 0;
}

// Answers the hit flag and clears it.
int StgEnemy_GetHit(lua_State* L) {
    // Because the flag is cleared on read, a second call answers false until the enemy is hit
    // again.
    return BoolOf(L, [](CEnemy& e) {
        const bool hit = e.hitFlag != 0;
        e.hitFlag = 0;
        return hit;
    });
}

// The setters down to SetExplosionSize store their value unchanged into the named field.
int StgEnemy_SetAutoLR(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.autoLeftRight = v; });
}
int StgEnemy_SetItemType(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.dropType = v; });
}
int StgEnemy_GetItemType(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.dropType); });
}
int StgEnemy_SetExplosionSize(lua_State* L) {
    return Set(L, kFloat, [](CEnemy& e, float v) { e.explosionSize = v; });
}

// The motion and spacing are passed straight to AddTale; nothing is checked here.
int StgEnemy_AddTale(lua_State* L) {
    ScriptArgs a{L};
    const int32_t motion = a.Int(1), spacing = a.Int(2);
    if (CEnemy* e = Current()) e->AddTale(motion, spacing);
    return 0;
}

// In the drawn angle's convention: atan2(dx, dy) / 2 pi + 0.25 (0.5 with the player to the
// right, 0.25 below, 0 to the left, 0.75 above); 0 without a player.
int StgEnemy_GetPlayerDirection(lua_State* L) {
    // The result is narrowed to float before being returned. For example, with the player straight
    // above, dx = 0 and dy < 0 give atan2 = pi, so 0.5 + 0.25 = 0.75.
    return NumberOf(L, [](CEnemy& e) {
        // With no world or no aimed player the answer is 0, the same as "to the left", so scripts
        // cannot tell the two apart.
        const IShootingPlayer* p = g_ShootingWorld ? g_ShootingWorld->AimedPlayer() : nullptr;
        if (!p) return 0.0;
        const double dx = double(p->DrawnX()) - e.DrawnX(), dy = double(p->DrawnY()) - e.DrawnY();
        return static_cast<double>(static_cast<float>(std::atan2(dx, dy) / (2.0 * std::numbers::pi) + 0.25));
    });
}

int StgEnemy_SetAttachStage(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.attachToStage = v; });
}
// The status is a plain integer that scripts set and read. GetParentStatus asks the enemy itself
// through GetParentStatus.
int StgEnemy_GetStatus(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.status); });
}
int StgEnemy_SetStatus(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t v) { e.status = v; });
}
int StgEnemy_GetParentStatus(lua_State* L) {
    return NumberOf(L, [](CEnemy& e) { return static_cast<double>(e.GetParentStatus()); });
}
int StgEnemy_SetVisible(lua_State* L) {
    return Set(L, kFlag, [](CEnemy& e, uint8_t v) { e.visible = v; });
}
int StgEnemy_GetVisible(lua_State* L) {
    return BoolOf(L, [](CEnemy& e) { return e.visible != 0; });
}
// The slot is handed to SetSpriteFromSlot; its meaning is decided there.
int StgEnemy_SetSprite(lua_State* L) {
    return Set(L, kInt, [](CEnemy& e, int32_t slot) { e.SetSpriteFromSlot(slot); });
}
// Takes no arguments and does nothing without a current enemy.
int StgEnemy_CloseLifeBar(lua_State*) {
    if (CEnemy* e = Current()) e->CloseLifeBar();
    return 0;
}

}  // namespace

// The list ends with the {nullptr, nullptr} entry that Lua's registration functions need. Every
// function above appears once, and order does not affect lookup.
const luaL_Reg kStgEnemyFunctions[] = {
    {"StgEnemy_SetNextFunction", StgEnemy_SetNextFunction},
    {"StgEnemy_SetTimeOverFunction", StgEnemy_SetTimeOverFunction},
    {"StgEnemy_LoadLifeGauge", StgEnemy_LoadLifeGauge},
    {"StgEnemy_SetLifeGaugeNo", StgEnemy_SetLifeGaugeNo},
    {"StgEnemy_SetMotion", StgEnemy_SetMotion},
    {"StgEnemy_SetOutFlag", StgEnemy_SetOutFlag},
    {"StgEnemy_SetOutSize", StgEnemy_SetOutSize},
    {"StgEnemy_SetHitFlag", StgEnemy_SetHitFlag},
    {"StgEnemy_SetHitPoint", StgEnemy_SetHitPoint},
    {"StgEnemy_SetGlowFlag", StgEnemy_SetGlowFlag},
    {"StgEnemy_GetGlowFlag", StgEnemy_GetGlowFlag},
    {"StgEnemy_SetScore", StgEnemy_SetScore},
    {"StgEnemy_SetPosition", StgEnemy_SetPosition},
    {"StgEnemy_SetPosition3D", StgEnemy_SetPosition3D},
    {"StgEnemy_GetX", StgEnemy_GetX},
    {"StgEnemy_GetY", StgEnemy_GetY},
    {"StgEnemy_GetAngle", StgEnemy_GetAngle},
    {"StgEnemy_SetAngle", StgEnemy_SetAngle},
    {"StgEnemy_SetScale", StgEnemy_SetScale},
    {"StgEnemy_SetAlpha", StgEnemy_SetAlpha},
    {"StgEnemy_SetPriority", StgEnemy_SetPriority},
    {"StgEnemy_SetDamageMotion", StgEnemy_SetDamageMotion},
    {"StgEnemy_GetDamageMotion", StgEnemy_GetDamageMotion},
    {"StgEnemy_SetDeathMotion", StgEnemy_SetDeathMotion},
    {"StgEnemy_GetDeathMotion", StgEnemy_GetDeathMotion},
    {"StgEnemy_SetDeathVoice", StgEnemy_SetDeathVoice},
    {"StgEnemy_SetDeathSE", StgEnemy_SetDeathSE},
    {"StgEnemy_SetMoveAngle", StgEnemy_SetMoveAngle},
    {"StgEnemy_SetHitBack", StgEnemy_SetHitBack},
    {"StgEnemy_GetHit", StgEnemy_GetHit},
    {"StgEnemy_SetAutoLR", StgEnemy_SetAutoLR},
    {"StgEnemy_SetItemType", StgEnemy_SetItemType},
    {"StgEnemy_GetItemType", StgEnemy_GetItemType},
    {"StgEnemy_SetExplosionSize", StgEnemy_SetExplosionSize},
    {"StgEnemy_AddTale", StgEnemy_AddTale},
    {"StgEnemy_GetPlayerDirection", StgEnemy_GetPlayerDirection},
    {"StgEnemy_SetAttachStage", StgEnemy_SetAttachStage},
    {"StgEnemy_GetStatus", StgEnemy_GetStatus},
    {"StgEnemy_SetStatus", StgEnemy_SetStatus},
    {"StgEnemy_GetParentStatus", StgEnemy_GetParentStatus},
    {"StgEnemy_SetVisible", StgEnemy_SetVisible},
    {"StgEnemy_GetVisible", StgEnemy_GetVisible},
    {"StgEnemy_SetSprite", StgEnemy_SetSprite},
    {"StgEnemy_Create", StgEnemy_Create},
    {"StgEnemy_Create3D", StgEnemy_Create3D},
    {"StgEnemy_CreateChild", StgEnemy_CreateChild},
    {"StgEnemy_CreateChild3D", StgEnemy_CreateChild3D},
    {"StgEnemy_CreateSnake", StgEnemy_CreateSnake},
    {"StgEnemy_CreateSnake3D", StgEnemy_CreateSnake3D},
    {"StgEnemy_CreateLarge", StgEnemy_CreateLarge},
    {"StgEnemy_CreateLarge3D", StgEnemy_CreateLarge3D},
    {"StgEnemy_CreateBoss", StgEnemy_CreateBoss},
    {"StgEnemy_CreateBoss3D", StgEnemy_CreateBoss3D},
    {"StgEnemy_CreateWorker", StgEnemy_CreateWorker},
    {"StgEnemy_CreateWorker3D", StgEnemy_CreateWorker3D},
    {"StgEnemy_AllClear", StgEnemy_AllClear},
    {"StgEnemy_CreateDynamicCircleBody", StgEnemy_CreateDynamicCircleBody},
    {"StgEnemy_CreateDynamicBody", StgEnemy_CreateDynamicBody},
    {"StgEnemy_CreateDynamicBigBody", StgEnemy_CreateDynamicBigBody},
    {"StgEnemy_CreateStaticBigBody", StgEnemy_CreateStaticBigBody},
    {"StgEnemy_AddForce", StgEnemy_AddForce},
    {"StgEnemy_AddImpact", StgEnemy_AddImpact},
    {"StgEnemy_AddTorque", StgEnemy_AddTorque},
    {"StgEnemy_CloseLifeBar", StgEnemy_CloseLifeBar},
    {nullptr, nullptr},
};
