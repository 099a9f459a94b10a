/*
 * Builds the player's shot volleys and charged volleys from its type (0 to 3), its powered state
 * and EX mode, plus the single shot each option unit fires. Every pattern spawns shots at offsets
 * from the shooter's position, using the world's bullet sprite. FirePlayerShot and
 * FirePlayerChargedVolley pick a pattern, play a sound, and then may let the option units fire
 * through UnitsFire, which calls OptionUnit::Fire. The type is read from the world on every call.
 * InstallPlayerVolleys stores these functions in g_PlayerSeams, so it must run before the player
 * fires through those seams.
 */
#include "shooting/actors/volleys.h"

#include <initializer_list>

#include "shooting/actors/options.h"
#include "shooting/actors/player.h"
#include "shooting/actors/shots.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

// Motions for CBeam6. The second is used only in EX mode when fever powers a type 2 volley without
// a graze; the first is used for every other powered type 2 volley.
constexpr int32_t kLaserMotion = 38;
constexpr int32_t kFeverLaserMotion = 32;

// Null when no world exists; callers pass it on as they get it.
CSprite* ShotSprite() {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kBullet) : nullptr;
}

// Without a world the type is 0, so the first pattern is chosen.
int32_t Type() {
    return g_ShootingWorld ? g_ShootingWorld->playerType : 0;
}

// Plays once without looping, and does nothing without a world.
void PlaySound(WorldSound sound) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(sound).Play(false, 0);
}

// A fan of straight shots from one point.
void Fan(const CPlayer& p, int32_t motion, std::initializer_list<float> directions) {
    for (float d : directions) CShot1::Create(ShotSprite(), motion, p.x, p.y, p.z, d);
}

// A column of straight shots flying ahead, 16 in front of the player, at the given heights.
void Row(const CPlayer& p, int32_t motion, std::initializer_list<float> offsets) {
    for (float dy : offsets) CShot1::Create(ShotSprite(), motion, p.x + 16, p.y + dy, p.z, 3.0f);
}

// The piercing shot starts 96 along x from the player.
void Piercing(const CPlayer& p) {
    CShot5::Create(ShotSprite(), p.x + 96, p.y, p.z);
}

// The laser starts 64 back along x, on the opposite side of the player from the piercing shot.
void LockOnLaser(const CPlayer& p, int32_t motion) {
    CBeam6::Create(ShotSprite(), motion, p.x - 64, p.y, p.z);
}

void UnitsFire(const CPlayer& p) {
    // Bounded by both the count in use and the array size, so an optionCount above kMaxOptions
    // never indexes past options.
    for (int32_t i = 0; i < p.optionCount && i < CPlayer::kMaxOptions; ++i) p.options[i].Fire();
}

}  // namespace

bool VolleyPowered(const CPlayer& player) {
    return player.grazeTimer > 0 || (g_ShootingWorld && g_ShootingWorld->feverRunning);
}

void FirePlayerShot(CPlayer& p, bool withOptions) {
    const int32_t type = Type();
    const bool powered = VolleyPowered(p);
    switch (type) {
    case 0:
        // Powered widens the three-way fan (2.98 to 3.02, step 0.02) into five ways at step 0.03
        // (2.94 to 3.06), and the motion rises from 20 to 21.
        if (powered)
            Fan(p, 21, {2.97f, 3.0f, 3.03f, 2.94f, 3.06f});
        else
            Fan(p, 20, {2.98f, 3.0f, 3.02f});
        break;
    case 1:
        // EX is tested first because it also needs power. EX powered fires seven shots out to 2.6
        // and 3.4, powered alone fires five, and unpowered fires three spaced 0.1 apart.
        if (powered && p.IsEx())
            Fan(p, 29, {2.8f, 2.9f, 3.0f, 3.1f, 3.2f, 2.6f, 3.4f});
        else if (powered)
            Fan(p, 29, {2.8f, 3.0f, 3.2f, 2.6f, 3.4f});
        else
            Fan(p, 28, {2.9f, 3.0f, 3.1f});
        break;
    case 2:
        // The lock-on laser joins the piercing shot when powered; in EX mode a graze fires it
        // first, fever after the shot and with another look.
        if (p.IsEx() && p.grazeTimer <= 0 && powered) {
            Piercing(p);
            LockOnLaser(p, kFeverLaserMotion);
        } else if (powered) {
            LockOnLaser(p, kLaserMotion);
            Piercing(p);
        } else {
            Piercing(p);
        }
        break;
    case 3:
        // Powered fires seven shots 30 apart from -90 to 90 instead of three from -30 to 30.
        if (powered)
            Row(p, 31, {90, 60, 30, 0, -30, -60, -90});
        else
            Row(p, 30, {30, 0, -30});
        break;
    default:
        break;
    }
    PlaySound(WorldSound::kShot);
    if (!withOptions) return;
    // Types 0, 1 and 3 fire the units on every call. Type 2 fires them only when the player's
    // frame is a multiple of 3 (0, 3, 6 and so on), and other types never do.
    if (type == 0 || type == 1 || type == 3)
        UnitsFire(p);
    else if (type == 2 && p.frame % 3 == 0)
        UnitsFire(p);
}

void FirePlayerChargedVolley(CPlayer& p, bool withOptions) {
    const int32_t type = Type();
    // A negative type fires nothing and plays no sound.
    if (type < 0) return;
    const bool powered = VolleyPowered(p);
    if (type <= 2) {
        // The three beams at -38, -6 and 26 are 32 apart. Powered adds beams at -70 and 58, giving
        // five beams evenly spaced from -70 to 58, all starting 72 ahead.
        const int32_t motion = powered ? 23 : 22;
        for (float dy : {-38.0f, -6.0f, 26.0f}) CBeam1::Create(ShotSprite(), motion, p.x + 72, p.y + dy, p.z);
        if (powered)
            for (float dy : {-70.0f, 58.0f}) CBeam1::Create(ShotSprite(), motion, p.x + 72, p.y + dy, p.z);
        PlaySound(WorldSound::kBeam);
    } else if (type == 3) {
        if (powered)
            Row(p, 31, {60, 30, 0, -30, -60});
        else
            Row(p, 30, {0});
        PlaySound(WorldSound::kShot);
    } else {
        // Types above 3 return here, so their units do not fire either.
        return;
    }
    if (withOptions) UnitsFire(p);
}

void OptionUnit::Fire() const {
    // Units fire only while the world holds a player.
    if (!g_ShootingWorld || !g_ShootingWorld->player.Get()) return;
    const OptionUnit& u = *this;
    switch (Type()) {
    case 0:
    case 1:
        COptionShot1::Create(ShotSprite(), u.x + 32, u.y, u.z);
        break;
    case 2:
        CShot5option::Create(ShotSprite(), u.x + 64, u.y, u.z);
        break;
    case 3:
        // Type 3 units fire a pair of shots, one 16 above the unit and one 16 below.
        COptionShot1::Create(ShotSprite(), u.x + 32, u.y - 16, u.z);
        COptionShot1::Create(ShotSprite(), u.x + 32, u.y + 16, u.z);
        break;
    default:
        break;
    }
}

void InstallPlayerVolleys() {
    g_PlayerSeams.fireShot = FirePlayerShot;
    g_PlayerSeams.fireChargedVolley = FirePlayerChargedVolley;
    g_PlayerSeams.burstChargedBeams = CBeam1::BurstAll;
    // Adapts the flag-taking seam to the two separate forming functions.
    g_PlayerSeams.formOptions = [](CPlayer& player, bool charged) {
        if (charged)
            FormOptionsCharged(player);
        else
            FormOptions(player);
    };
    g_PlayerSeams.drawOptions = DrawOptions;
}

}  // namespace tolvimar
