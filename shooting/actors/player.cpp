/*
 * Plays the player ship as a chain of state tasks. The entering ship slides in and becomes the
 * normal ship. The normal ship reads input, moves, shoots, bombs and tests contacts until its hit
 * points run out. It then becomes the falling ship, which ends in a returning ship, a game over or
 * a stage end, and the returning ship becomes normal again. Each state passes its carried values
 * on through Fields, points the world's player handle at its successor, and deletes itself. Shots,
 * bombs and option formation go through the g_PlayerSeams hooks, which are skipped when unset.
 * Each state has an EX twin with faster speeds and an aura.
 */
#include "shooting/actors/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task_cast.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/plat.h"
#include "shooting/actors/bullet_contact.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/actors/game_over.h"
#include "shooting/effects/player_effects.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/items/items.h"
#include "shooting/stage_seams.h"
#include "shooting/world_resources.h"

namespace tolvimar {

// Hooks that other parts fill in. An unset hook turns its action into nothing, and for a bomb it
// also keeps the bomb from being spent.
PlayerSeams g_PlayerSeams;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDiagonal = 0.70710678118654752f;  // 1 / sqrt(2)
constexpr float kPlaneZ = 1024.0f;

// Speeds by type: normal and EX.
constexpr float kSpeeds[2][4] = {{4.0f, 6.0f, 5.0f, 3.0f}, {6.0f, 8.0f, 6.0f, 5.0f}};

// Glow and flash of the charge.
constexpr float kHalfFlashX = 32.0f, kHalfFlashY = 10.0f, kHalfFlashScale = 3.0f;
constexpr float kGlowX = 48.0f, kGlowY = 10.0f, kGlowPriority = 999.0f;
constexpr float kGlowScale = 2.0f, kGlowScaleStep = 0.1f;

constexpr int32_t kBombVoice = 25;
constexpr int32_t kBombMedal = 25;
constexpr int32_t kGrazeMedal = 29;
constexpr int32_t kGrazeMedalCount = 10000;
constexpr int32_t kContactDamage = 10;
constexpr int32_t kDeathHitStop = 60;
constexpr int32_t kOptionMedal = 1;
constexpr int32_t kOptionVoice = 34;
constexpr int32_t kDeathVoices = 3;
constexpr int32_t kReturnVoice = 3;
constexpr uint32_t kDeathVoiceFrame = 2;
constexpr float kDeathStep = 4.0f;
constexpr float kDeathGrowth = 0.02f;
constexpr float kDeathTurnDegrees = 0.1f;
constexpr float kStageFadeSpeed = 0.02f;
constexpr int32_t kCurseMotion = 27;
constexpr int32_t kHardDifficulty = 4;
constexpr int32_t kEasyDifficulty = 2;

bool ReplayPlays() {
    return g_Main && g_Main->input.CurrentStream().playback;
}

int32_t Difficulty() {
    return g_GameData ? g_GameData->GetDifficulty() : 3;
}

bool Modal() {
    return g_Main && g_Main->modal;
}

void PlayVoice(int32_t slot) {
    if (!g_ShootingWorld) return;
    if (CSound* v = g_ShootingWorld->Voice(slot)) v->Play(false, 0);
}

void PlayWorldSound(WorldSound sound) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(sound).Play(false, 0);
}

// Adds to a per-run counter stored in the game data.
void AddRunCount(size_t counter, int32_t amount) {
    if (g_GameData) g_GameData->SetInt(counter, g_GameData->GetInt(counter) + amount);
}

// Deleting the task and then clearing the handle means a second call does nothing.
void DeleteTask(TaskHandle& handle) {
    if (Task* t = handle.Get()) delete t;
    handle = {};
}

// The EX chain's twin of each state.
CPlayer* MakeNormal(float x, float y, float z, const PlayerFields& f, bool ex) {
    return ex ? new CNormalPlayerEx(x, y, z, f) : new CNormalPlayer(x, y, z, f);
}

}  // namespace

std::string BombPictureName(int32_t type, int32_t picture) {
    const shooting_data::Character* c = shooting_data::CharacterOf(type);
    // Pictures outside 0 to kLastBombPicture, and unknown characters, give an empty name. The
    // format receives picture+1, so picture 0 is numbered 1.
    if (!c || picture < 0 || picture > CPlayer::kLastBombPicture) return {};
    char name[256];
    std::snprintf(name, sizeof name, c->bombPictureFormat, picture + 1);
    return name;
}

// ---- the player body ----

CPlayer::CPlayer(float x_, float y_, float z_, const PlayerFields& f, bool ex)
    : CCollision(x_, y_, f.sprite, z_),
      normalPlay(f.normalPlay ? 1 : 0),
      bombPicture(f.bombPicture),
      input(f.input),
      bombs(f.bombs),
      optionCount(f.optionCount),
      ex_(ex) {
    ++live_;
    kind = kTaskKind;
    SetPriority(kPriority);
    // The ship is hit only within a 6 by 6 square around its centre.
    hitRects[0] = {-3, -3, 3, 3};
    hitRectCount = 1;
    // Units start on the ship, so they fly out to their places from there.
    for (OptionUnit& unit : options) {
        unit.x = x;
        unit.y = y;
        unit.z = z;
    }
}

// A state deleted from outside (a stage's end) takes its charge effects with it.
CPlayer::~CPlayer() {
    --live_;
    DeleteChargeEffects();
}

PlayerFields CPlayer::Fields() const {
    return {input, sprite, optionCount, bombs, normalPlay != 0, bombPicture};
}

CSprite* CPlayer::WorldSprite(::WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

int32_t CPlayer::PlayerType() {
    return g_ShootingWorld ? g_ShootingWorld->playerType : 0;
}

int32_t CPlayer::GrazeReach(int32_t difficulty, int32_t lives) {
    // The graze reach is 50 at difficulty 2, 40 at 3 or 4, and 35 otherwise. It widens with fewer
    // lives. For example, difficulty 3 with 1 life gives 40*1.5 = 60, and 0 lives gives 80.
    const int32_t b = difficulty == 2 ? 50 : (difficulty == 3 || difficulty == 4) ? 40 : 35;
    if (lives == 0) return b * 2;
    if (lives == 1) return static_cast<int32_t>(static_cast<float>(b) * 1.5f);
    return b;
}

// ---- input ----

namespace {
uint32_t Word(const CInput* in) {
    return in ? in->inputWord : 0u;
}
}  // namespace

bool CPlayer::IsUp() const {
    return (Word(input) & inputbit::kUp) != 0;
}
bool CPlayer::IsDown() const {
    return (Word(input) & inputbit::kDown) != 0;
}
bool CPlayer::IsLeft() const {
    return (Word(input) & inputbit::kLeft) != 0;
}
bool CPlayer::IsRight() const {
    return (Word(input) & inputbit::kRight) != 0;
}
bool CPlayer::IsShot() const {
    return (Word(input) & inputbit::kDecide) != 0;
}
bool CPlayer::IsSecondShot() const {
    const uint32_t w = Word(input);
    // The rapid button counts as a second shot only while the shot button is not held.
    return (w & inputbit::kRapid) && !(w & inputbit::kDecide);
}
bool CPlayer::IsBomb() const {
    // A bomb is refused while the input's lock counter is above 0.
    return (Word(input) & inputbit::kCancel) && !(input && input->lockCounter > 0);
}

// ---- what later parts do ----

void CPlayer::SetSpeedByType() {
    const int32_t type = PlayerType();
    const float speed = type >= 0 && type < 4 ? kSpeeds[ex_ ? 1 : 0][type] : 0.0f;
    // Only the speed's size is set here; Move then gives it a sign from the input or zeroes it.
    vx = vy = speed;
}

void CPlayer::FireShot(bool withOptions) {
    if (g_PlayerSeams.fireShot) g_PlayerSeams.fireShot(*this, withOptions);
}

void CPlayer::FireChargedVolley(bool withOptions) {
    if (g_PlayerSeams.fireChargedVolley) g_PlayerSeams.fireChargedVolley(*this, withOptions);
}

void CPlayer::CancelCharge() {
    DeleteChargeEffects();
    const int32_t type = PlayerType();
    // Only types 0 and 1 release their charged beams when a charge is dropped.
    if ((type == 0 || type == 1) && g_PlayerSeams.burstChargedBeams) g_PlayerSeams.burstChargedBeams();
}

void CPlayer::DeleteChargeEffects() {
    DeleteTask(chargeGlow);
    DeleteTask(chargeFlash);
}

bool CPlayer::Hit() {
    if (hitPoints == 0) return true;
    // Hit points never go below 0.
    --hitPoints;
    return hitPoints > 0;
}

void CPlayer::AddOption() {
    const int32_t type = PlayerType();
    const int32_t maximum = type == 3 ? 1 : kMaxOptions;
    if (optionCount < maximum) {
        // The option medal is awarded once, and never from a replay.
        if (!ReplayPlays() && !(g_GlobalFlag && g_GlobalFlag->HasMedal(kOptionMedal)))
            AwardMedal(kOptionMedal);
        // Each successive option plays the next voice slot: 34, then 35, and so on.
        PlayVoice(kOptionVoice + optionCount);
        AddRunCount(gameblock::kOptionsTaken, 1);
        if (g_GameData) g_GameData->SetOptionLevel(g_GameData->GetOptionLevel() + 1);
        ++optionCount;
        return;
    }
    // At the maximum, an option pickup turns into score instead. Difficulty 3 gives (3-1)*5000 =
    // 10000, and difficulty 1 gives nothing.
    const int32_t bonus = static_cast<int32_t>(static_cast<float>(Difficulty() - 1) * 5000.0f);
    AddWorldScore(bonus);
    ShowScorePopup(bonus, x, y, z);
}

// ---- the update ----

void CPlayer::Update() {
    // Nothing moves under the pause menu, the ship's animation neither.
    if (Modal()) return;
    // Modal was checked first, so frames, charge and animation all freeze under the pause.
    ++frame;
    SetSpeedByType();
    const int32_t type = PlayerType();
    const bool grazing = grazeTimer > 0;
    // Grazing shortens the time between shots. Type 2 fires every 8 frames, or 5 while grazing;
    // type 0 every 5, or 3; the other types every 4, or 3.
    shotInterval = type == 2 ? (grazing ? 5 : 8) : type == 0 ? (grazing ? 3 : 5) : (grazing ? 3 : 4);
    volleyInterval = grazing ? 2 : 4;
    if (curse > 0) {
        --curse;
        // A curse halves the speed set just above, for as long as it lasts.
        vx *= 0.5f;
        vy *= 0.5f;
    }
    if (grazeTimer > 0) --grazeTimer;
    // During an adventure sequence no shots, charge or bombs run, because TryBomb is called from
    // inside ShotLogic.
    if (!(g_ShootingWorld && g_ShootingWorld->adventureRunning)) ShotLogic();
    Move();
    // The second argument tells the formation hook whether the charge is full.
    if (g_PlayerSeams.formOptions) g_PlayerSeams.formOptions(*this, charge >= kChargeFrames);
    // The glow rises one step a frame while grazing, up to kGlowLimit, and falls one step a frame
    // back to 0 afterwards.
    glowLevel = grazeTimer > 0 ? std::min(glowLevel + 1, kGlowLimit) : std::max(glowLevel - 1, 0);
    if (normalPlay) FollowWithCamera();
    ChooseMotion();
}

void CPlayer::ShotLogic() {
    CShootingWorld* w = g_ShootingWorld;
    if (!IsShot() && !IsSecondShot()) {
        // Releasing the buttons drops the charge and its effects. Linger then keeps firing
        // ordinary shots for a few frames after the release.
        if (chargeGlow) CancelCharge();
        DeleteTask(chargeFlash);
        charge = 0;
        if (linger > 0) {
            if (shotPhase == 0) FireShot(true);
            --linger;
        }
    } else {
        // The rapid button never charges, also while the shot button is held with it.
        if (IsSecondShot() || (Word(input) & inputbit::kRapid)) {
            charge = 0;
            DeleteChargeEffects();
        }
        // The charge counts up to kChargeFrames while held. Every held frame refreshes linger and
        // fires on the shot rhythm.
        if (charge < kChargeFrames) {
            ++charge;
            linger = kLingerFrames;
            if (shotPhase == 0) FireShot(true);
            // At the halfway frame, a single half-charge flash and sound mark the progress.
            if (charge == kChargeFrames / 2 && w) {
                DeleteTask(chargeFlash);
                auto* flash = new CPlayerEffect(&w->Sprite(WorldSprite::kHalfChargeFlash), kHalfFlashX,
                                                kHalfFlashY, kHalfFlashScale, kHalfFlashScale, true, false);
                if (flash) chargeFlash = flash->Handle();
                PlayWorldSound(WorldSound::kHalfCharge);
            }
        }
        if (charge == kChargeFrames) {
            // The glow is made once per full charge, centred on the ship for type 3 and offset for
            // the others.
            if (!chargeGlow && w) {
                const bool dark = PlayerType() == 3;
                auto* glow = new CPlayerEffect(&w->Sprite(WorldSprite::kChargeGlow), dark ? 0.0f : kGlowX,
                                               dark ? 0.0f : kGlowY, 1.0f, 1.0f, true, false);
                if (glow) {
                    glow->SetPriority(kGlowPriority);
                    chargeGlow = glow->Handle();
                }
            }
            if (auto* glow = chargeGlow.As<CPlayerEffect>())
                glow->scaleX = glow->scaleY = kGlowScale + kGlowScaleStep * static_cast<float>(glowLevel);
            // Clearing linger means releasing a full charge fires no trailing ordinary shots.
            linger = 0;
            if (volleyPhase == 0) FireChargedVolley(true);
            if (!(w && w->feverRunning)) {
                // A full charge halves the speed again unless a fever runs.
                vx *= 0.5f;
                vy *= 0.5f;
            }
        }
    }
    // A phase of 0 is a firing frame. With an interval of 5, the ship fires on every fifth frame.
    shotPhase = (shotPhase + 1) % shotInterval;
    volleyPhase = (volleyPhase + 1) % volleyInterval;
    TryBomb();
}

// A bomb that cannot start in this build is not spent.
void CPlayer::TryBomb() {
    CShootingWorld* w = g_ShootingWorld;
    // A bomb is refused while another bomb runs, when none are left, during a stage clear, and
    // while a warning is shown.
    if (!w || w->bombRunning || !IsBomb() || bombs <= 0 || w->stageClearRunning || w->warningShown) return;
    if (!g_PlayerSeams.startBomb) return;
    AddRunCount(gameblock::kBombsUsed, 1);
    // The frame counter restarts at the bomb, which also restarts the ship's animation.
    frame = 0;
    g_PlayerSeams.startBomb(w->BombPicture(bombPicture));
    PlayVoice(kBombVoice + bombPicture);
    const int32_t type = PlayerType();
    // Reaching the last bomb picture awards a medal per ship type (25 plus the type), never from a
    // replay.
    if (bombPicture == kLastBombPicture && !ReplayPlays()) AwardMedal(kBombMedal + type);
    if (g_GlobalFlag) {
        const std::string name = BombPictureName(type, bombPicture);
        if (!name.empty()) g_GlobalFlag->RegisterPicture(name);
    }
    --bombs;
    // Later bombs show later pictures, stopping at the last one.
    bombPicture = std::min(bombPicture + 1, kLastBombPicture);
}

void CPlayer::Move() {
    if (IsLeft()) {
        // Left wins over right when both are held. Without a direction, the speed on that axis is
        // 0.
        vx = -vx;
    } else if (!IsRight()) {
        vx = 0.0f;
    }
    if (IsUp()) {
        vy = -vy;
    } else if (!IsDown()) {
        vy = 0.0f;
    }
    if (vx != 0.0f && vy != 0.0f) {
        // Diagonal moves are scaled by 1/sqrt(2). For example, speed 4 becomes about 2.83 on each
        // axis, so the combined speed stays 4.
        vx *= kDiagonal;
        vy *= kDiagonal;
    }
    x += vx;
    y += vy;
    if (g_ShootingWorld) {
        const CShootingWorld::Rect& r = g_ShootingWorld->screenRect;
        // The ship is kept inside the world's screen rectangle.
        x = std::clamp(x, static_cast<float>(r.left), static_cast<float>(r.right));
        y = std::clamp(y, static_cast<float>(r.top), static_cast<float>(r.bottom));
    }
}

void CPlayer::FollowWithCamera() {
    CShootingWorld* w = g_ShootingWorld;
    if (!w) return;
    const int32_t camera = static_cast<int32_t>(w->cameraY);
    // The camera chases a quarter of the ship's height, one unit a frame, compared in whole
    // numbers. For example, y=200 gives a goal of 50, and a camera at 48.5 counts as 48 and rises
    // to 49.5.
    const int32_t goal = static_cast<int32_t>(y * 0.25f);
    if (camera < goal) {
        w->cameraY += 1.0f;
    } else if (camera > goal) {
        w->cameraY -= 1.0f;
    }
    if (g_Main) {
        // The main camera is copied from the world every frame, so both stay the same.
        g_Main->cameraX = w->cameraX;
        g_Main->cameraY = w->cameraY;
    }
}

// Still frames count updates without movement by input; grazing starts them again.
void CPlayer::ChooseMotion() {
    const bool moving = IsUp() || IsDown() || IsLeft() || IsRight();
    stillFrames = moving ? 0 : stillFrames + 1;
    // Motions are chosen by priority: a full charge beats grazing, grazing beats direction, and
    // direction beats idle or still. The sign of vx decides forward or back.
    int32_t m = vx > 0.0f ? kForward : vx < 0.0f ? kBack : (stillFrames > kIdleAfter ? kIdle : kStill);
    if (grazeTimer > 0) {
        m = kGrazing;
        stillFrames = 0;
    }
    if (charge >= kChargeFrames) m = kCharged;
    shownMotion_ = m;
}

// ---- drawing ----

void CPlayer::Draw() {
    CShootingWorld* w = g_ShootingWorld;
    if (!w) return;
    // The options are drawn first, so the ship covers them.
    if (g_PlayerSeams.drawOptions) g_PlayerSeams.drawOptions(*this);
    const float px = DrawnX(), py = DrawnY(), pz = DrawnZ();
    if (curse > 0) {
        CSprite& s = w->Sprite(WorldSprite::kBullet);
        s.SetMotion(kCurseMotion);
        s.Draw3D(px - 16.0f, py - 16.0f, frame, pz, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    if (glowLevel > 0 && Difficulty() < kHardDifficulty) {
        // Below hard difficulty, grazing darkens the screen by 0.025 per glow step, up to 0.5,
        // which is reached at step 20.
        FadeScreen(plat::MakeColor(0, 0, 0), std::min(0.5f, static_cast<float>(glowLevel) * 0.025f));
        CSprite& s = w->Sprite(WorldSprite::kHitArea);
        // The hit-area marker pulses at 0.04 turns a frame, one cycle every 25 frames.
        const float a = static_cast<float>(frame) * 0.04f * kTwoPi;
        s.SetMotion(2);
        s.Draw(frame, 800, 32, static_cast<float>(glowLevel) * 0.05f, 2.0f + 0.5f * std::cos(a),
               2.0f + 0.5f * std::sin(a), 0.0f, 0);
    }
    CSprite& light = w->Sprite(WorldSprite::kLight);
    light.SetMotion(w->bombRunning ? 2 : 0);
    light.Draw3D(px - 16.0f, py - 16.0f, frame, pz, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    if (glowLevel > 0 || w->feverRunning) {
        const float scale = 1.0f + static_cast<float>(glowLevel) * 0.05f;
        light.SetMotion(1);
        // The second light grows with the glow: 1.0 at no glow, 2.0 at 20 steps.
        light.Draw3D(px - 16.0f, py - 16.0f, frame, pz, 1.0f, scale, scale, 0.0f, 0);
    }
    if (sprite) {
        sprite->SetMotion(shownMotion_);
        sprite->Draw3D(px, py, frame, pz, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    if (glowLevel >= 1) {
        CSprite& s = w->Sprite(WorldSprite::kHitArea);
        const float scale = 1.0f + std::sin(static_cast<float>(glowLevel) * 0.05f * kTwoPi);
        s.SetMotion(1);
        // The hit area is drawn over the ship, fading in at 0.05 per glow step.
        s.Draw3D(px, py, frame, pz, static_cast<float>(glowLevel) * 0.05f, scale, scale, 0.0f, 0);
    }
}

// The player sprite, then (EX) the aura over it.
void CPlayer::DrawSpriteAndAura(int32_t motion) {
    // This uses the ship's own position, not the drawn one used by CPlayer::Draw.
    if (sprite) {
        sprite->SetMotion(motion);
        sprite->Draw3D(x, y, frame, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    if (ex_ && g_ShootingWorld) {
        CSprite& aura = g_ShootingWorld->Sprite(WorldSprite::kAura);
        aura.SetMotion(0);
        aura.Draw3D(x, y, frame, z, 1.0f, 2.0f, 2.0f, 0.0f, 0);
    }
}

// ---- helpers of the states ----

void CPlayer::PlayEntrySound() {
    PlayWorldSound(WorldSound::kPlayerStart);
}

void CPlayer::LeaveStar() {
    if (!g_ShootingWorld || !g_Main) return;
    // Each star lands at a random offset of -64 to 63 on both axes.
    const float a = static_cast<float>(static_cast<int32_t>(g_Main->random.Next() & 127) - 64);
    const float b = static_cast<float>(static_cast<int32_t>(g_Main->random.Next() & 127) - 64);
    new CStarEffect3D(&g_ShootingWorld->Sprite(WorldSprite::kStar), x + a, y + b, z);
}

void CPlayer::BecomeNormal() {
    CPlayer* next = MakeNormal(x, y, z, Fields(), ex_);
    // The caller deletes this state after the handover.
    if (next && g_ShootingWorld) g_ShootingWorld->player = next->Handle();
}

// ---- the normal state ----

CNormalPlayer::CNormalPlayer(float x_, float y_, float z_, const PlayerFields& f, bool ex)
    : CPlayer(x_, y_, z_, f, ex) {
    // The normal ship dies at the first hit.
    hitPoints = 1;
}

CNormalPlayerEx::CNormalPlayerEx(float x_, float y_, float z_, const PlayerFields& f)
    : CNormalPlayer(x_, y_, z_, f, true) {}

void CNormalPlayer::Update() {
    CPlayer::Update();
    // CPlayer::Update has returned early under a pause, so this state stops too.
    if (Modal()) return;
    // While a bomb runs, nothing touches the ship and it grazes nothing.
    if (!(g_ShootingWorld && g_ShootingWorld->bombRunning)) TestContacts();
    if (hitPoints <= 0) Die();
}

void CNormalPlayer::TestContacts() {
    CShootingWorld* w = g_ShootingWorld;
    if (!w) return;
    const int32_t difficulty = Difficulty();
    const int32_t reach = GrazeReach(difficulty, g_GameData ? g_GameData->GetLives() : 3);
    const int32_t halfReach = reach / 2;
    // Thousands of bullets of one type are tested each frame: each type is cast once.
    TaskCast<CEnemy> asEnemy;
    TaskCast<IGrazableBullet> asGrazable;
    TaskCast<CCollision> asBody;
    ForEachTask([&](Task* t) {
        if (t->kind == CEnemy::kTaskKind || t->kind == kBossTaskKind) {
            auto* enemy = asEnemy(t);
            if (!enemy || !HitTest(*enemy)) return;
            // Touching an enemy costs a hit point unless the world is unhittable, and the enemy
            // takes 10 damage.
            if (!w->Unhittable() && hitPoints > 0) --hitPoints;
            enemy->Damage(kContactDamage);
            return;
        }
        if (t->kind != kEnemyBulletKind) return;
        auto* bullet = asGrazable(t);
        auto* body = asBody(t);
        // Only bullets within the graze reach around the ship are considered.
        if (!bullet || !body || !HitTestBoxes(*body, -reach, -reach, reach, reach)) return;
        // An EX ship also checks a box of half the reach, which gives a stronger hit stop.
        const bool inner = IsEx() && HitTestBoxes(*body, -halfReach, -halfReach, halfReach, halfReach);
        const bool touches = HitTest(*body);
        // The handle is taken before Graze runs, so a bullet that grazing has ended is not hit or
        // destroyed afterwards.
        TaskHandle alive = t->Handle();
        if (bullet->Graze() && !ReplayPlays()) {
            AddRunCount(gameblock::kGrazes, 1);
            // The graze medal is given exactly at the 10000th counted graze, once.
            if (g_GameData && g_GameData->GetInt(gameblock::kGrazes) == kGrazeMedalCount &&
                !(g_GlobalFlag && g_GlobalFlag->HasMedal(kGrazeMedal)))
                AwardMedal(kGrazeMedal);
            if (IsEx()) ++w->exGrazeCount;
        }
        // The graze timer is refreshed by any bullet in reach, even one that counted no new graze.
        grazeTimer = kGrazeFrames;
        if (difficulty < kHardDifficulty && g_Main) g_Main->hitStop = inner ? 2 : 1;
        if (!touches || !alive) return;
        // A touching bullet is destroyed even while the world is unhittable.
        if (!w->Unhittable()) Hit();
        bullet->Destroy();
    });
}

void CNormalPlayer::Die() {
    // The hit stop freezes play for 60 frames around the death.
    if (g_Main) g_Main->hitStop = kDeathHitStop;
    const PlayerFields f = Fields();
    if (IsEx()) {
        new CDeadPlayerEx(x, y, z, f);
    } else {
        new CDeadPlayer(x, y, z, f);
    }
    CancelCharge();
    if (g_ShootingWorld) g_ShootingWorld->player = {};
    if (g_GameData) g_GameData->SetLives(g_GameData->GetLives() - 1);
    // Deleting itself must be the last step; no members are read after it.
    delete this;
}

// ---- the entering state ----

CAppearingPlayer::CAppearingPlayer(CInput* in, CSprite* s, int32_t optionCount, int32_t bombs,
                                   bool normalPlay, bool ex)
    : CPlayer(kStartX, 0.0f, kPlaneZ, PlayerFields{in, s, optionCount, bombs, normalPlay, 0}, ex) {
    // The entering ship starts at kStartX on the plane z=1024 with the first bomb picture.
    PlayEntrySound();
    if (g_ShootingWorld)
        new CPlayerEffect(&g_ShootingWorld->Sprite(WorldSprite::kHitArea), 0.0f, 0.0f, 1.0f, 1.0f, false,
                          true);
}

CAppearingPlayerEx::CAppearingPlayerEx(CInput* in, CSprite* s, int32_t optionCount, int32_t bombs,
                                       bool normalPlay)
    : CAppearingPlayer(in, s, optionCount, bombs, normalPlay, true) {}

void CAppearingPlayer::Update() {
    if (Modal()) return;
    ++frame;
    // This state skips CPlayer::Update, so it ignores input and cannot shoot until it becomes
    // normal at kEndX.
    if (x >= kEndX) {
        BecomeNormal();
        delete this;
        return;
    }
    x += kStep;
    // A star is left every other frame.
    if (frame % 2 == 0) LeaveStar();
}

void CAppearingPlayer::Draw() {
    if (!IsEx() && g_ShootingWorld) {
        CSprite& light = g_ShootingWorld->Sprite(WorldSprite::kLight);
        light.SetMotion(2);
        // The light fades from 1.0 at frame 0 to 0 at frame 200, by 0.005 a frame.
        light.Draw3D(x - 16.0f, y - 16.0f, frame, z, std::max(0, 200 - frame) * 0.005f, 1.5f, 1.5f, 0.0f, 0);
    }
    DrawSpriteAndAura(kStill);
}

// ---- the dying state ----

CDeadPlayer::CDeadPlayer(float x_, float y_, float z_, const PlayerFields& f, bool ex)
    : CPlayer(x_, y_, z_, PlayerFields{f.input, f.sprite, f.optionCount, f.bombs, f.normalPlay, 0}, ex) {
    SetPriority(kTaskPriority);
    PlayWorldSound(WorldSound::kPlayerCrash);
    frame = 0;
    // On difficulty 2, the death drops an option item.
    if (Difficulty() == kEasyDifficulty) new COptionItem(x, y, z);
    AddRunCount(gameblock::kMisses, 1);
    // The stored option level is reset to 0, while the options carried in the fields keep forming
    // around the fall.
    if (g_GameData) g_GameData->SetOptionLevel(0);
}

CDeadPlayerEx::CDeadPlayerEx(float x_, float y_, float z_, const PlayerFields& f)
    : CDeadPlayer(x_, y_, z_, f, true) {}

void CDeadPlayer::Update() {
    if (Modal()) return;
    ++frame;
    x -= kDeathStep;
    // The ship falls 4 units left and 4 units down a frame.
    y += kDeathStep;
    if (static_cast<uint32_t>(frame) == kDeathVoiceFrame && g_Main)
        PlayVoice(static_cast<int32_t>(g_Main->random.Next() % kDeathVoices));
    if (g_PlayerSeams.formOptions) g_PlayerSeams.formOptions(*this, false);
    if (static_cast<uint32_t>(frame) < kFrames) return;
    CShootingWorld* w = g_ShootingWorld;
    // With lives left, a returning ship follows, with no options and kBombs bombs.
    if (g_GameData && g_GameData->GetLives() > 0) {
        CRevivalPlayer* next = IsEx() ? new CRevivalPlayerEx(input, sprite, normalPlay != 0)
                                      : new CRevivalPlayer(input, sprite, normalPlay != 0);
        if (next && w) w->player = next->Handle();
    } else if (w && w->stageClearRunning) {
        // A ship that fell just before its stage was cleared ends nothing: the tally goes on, and
        // the next stage brings the ship in as every stage does.
    } else if (normalPlay) {
        new CGameOver();
    } else {
        if (g_Main) {
            g_Main->fadeTarget = -1.0f;
            g_Main->fadeSpeed = kStageFadeSpeed;
        }
        new CStageClear(false);
    }
    delete this;
}

void CDeadPlayer::Draw() {
    if (!sprite) return;
    // The ship grows by 0.02 and turns by 0.1 a frame.
    const float scale = 1.0f + static_cast<float>(frame) * kDeathGrowth;
    sprite->SetMotion(kFalling);
    sprite->Draw3D(x, y, frame, z, 1.0f, scale, scale, static_cast<float>(frame) * kDeathTurnDegrees, 0);
}

// ---- the returning state ----

CRevivalPlayer::CRevivalPlayer(CInput* in, CSprite* s, bool normalPlay, bool ex)
    : CPlayer(CAppearingPlayer::kStartX, 0.0f, kPlaneZ, PlayerFields{in, s, 0, kBombs, normalPlay, 0}, ex) {
    PlayEntrySound();
    if (g_ShootingWorld) PlayVoice(kReturnVoice + static_cast<int32_t>(g_ShootingWorld->NextRandom() % 3));
    // Every clearable enemy bullet is removed, so the returning ship starts on a clear screen.
    ForEachTaskOfKind(kEnemyBulletKind, [](Task* t) {
        if (auto* bullet = dynamic_cast<IClearableBullet*>(t)) bullet->Destroy();
    });
}

CRevivalPlayerEx::CRevivalPlayerEx(CInput* in, CSprite* s, bool normalPlay)
    : CRevivalPlayer(in, s, normalPlay, true) {}

void CRevivalPlayer::Update() {
    // The returning ship steers and shoots through CPlayer::Update. It has no contact tests, so
    // nothing hits it.
    CPlayer::Update();
    if (Modal()) return;
    ++revivalFrames;
    // After kFrames frames it becomes normal. It drifts right only for the first kDriftFrames of
    // them.
    if (revivalFrames > kFrames) {
        BecomeNormal();
        DeleteChargeEffects();
        delete this;
        return;
    }
    if (revivalFrames < kDriftFrames) x += CAppearingPlayer::kStep;
    if (frame % 2 == 0) LeaveStar();
}

void CRevivalPlayer::Draw() {
    if (!IsEx() && g_ShootingWorld) {
        CSprite& light = g_ShootingWorld->Sprite(WorldSprite::kLight);
        light.SetMotion(2);
        light.Draw3D(x - 16.0f, y - 16.0f, frame, z, 1.0f, 1.5f, 1.5f, 0.0f, 0);
    }
    DrawSpriteAndAura(kReturning);
}

// ---- creation by the stage script ----

CAppearingPlayer* CreateEnteringPlayer(bool normalPlay) {
    CShootingWorld* w = g_ShootingWorld;
    if (!w || !g_Main) return nullptr;
    int32_t options = g_GameData ? g_GameData->GetOptionLevel() : 0;
    // On difficulty 2, a run with no stored options still starts with one.
    if (options == 0 && Difficulty() == kEasyDifficulty) options = 1;
    const int32_t bombs = g_GameData ? g_GameData->GetBombs() : 0;
    const bool ex = g_GameData && g_GameData->GetExMode();
    CAppearingPlayer* p =
        ex ? new CAppearingPlayerEx(&g_Main->input, w->PlayerSprite(), options, bombs, normalPlay)
           : new CAppearingPlayer(&g_Main->input, w->PlayerSprite(), options, bombs, normalPlay);
    // The world's player handle points at the entering ship from its first frame.
    if (p) w->player = p->Handle();
    return p;
}

}  // namespace tolvimar
