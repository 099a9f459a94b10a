// The shooting world's life: construction, restart, the run reset, the episode's three ends and
// the seams through which the application and the scenario engine reach the world.
#include "shooting/world.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

#include "adv/script/screen_seams.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "platform/plat.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/actors/bombs.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/volleys.h"
#include "shooting/bulletml_document.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/score.h"
#include "shooting/scenery/handovers.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage_seams.h"
#include "shooting/world_seams.h"

ShootingSeams g_ShootingSeams;

// Stores itself in g_ShootingWorld first, because the script API registration and the episode or
// front-end start below reach the world through that global.
CShootingWorld::CShootingWorld(int target, ShootingWorldOptions options) : options_(options) {
    g_ShootingWorld = this;
    if (g_GameData) g_GameData->SetExMode(0);
    screenRect = {-512, -352, 512, 352};
    cachedPlayerType = -1;
    messageX = 0;
    messageY = 420;
    lua_ = std::make_unique<CLua>();
    lua_->SetDataFolder(g_DataFolder);
    if (g_ShootingSeams.registerScriptApi) g_ShootingSeams.registerScriptApi(*this, *lua_);
    // Test worlds mark both preload lists and the scripts as already run, so the stage's preload
    // calls load nothing.
    if (options_.skipPreload) {
        preloaded = preloaded2 = 1;
        scriptsLoaded = 1;
    }
    // The front-end returns before any episode starts, so mode stays kModeFrontEnd.
    if (options_.frontEnd) {
        StartFrontEnd();
        return;
    }
    StartEpisode(target);
}

CShootingWorld::~CShootingWorld() {
    // Clears the global only while it still points at this world, so deleting another world leaves
    // the current one reachable.
    if (g_ShootingWorld == this) g_ShootingWorld = nullptr;
}

void CShootingWorld::Restart(int target) {
    StartEpisode(target);
}

// Shared by the constructor and Restart: the scenario interpreter pauses while the episode runs.
void CShootingWorld::StartEpisode(int target) {
    if (g_Main) g_Main->interpreterEnabled = 0;
    mode = kModeRunning;
    stageResult = 0;
    if (g_GameData) g_GameData->SetExMode(0);
    active = 1;
    targetStage = target;
    ResetRun();
    if (!options_.startStage) return;
    // Stage 1 starts under its normal (not EX) name. A missing seam or a refused start reports a
    // fatal error and quits the episode; the quit takes effect because mode was just set to
    // running, so the scenario resumes.
    if (!g_ShootingSeams.createStage || !g_ShootingSeams.createStage(1, false)) {
        ShowFatalError("%s", "シューティングステージを開始できません");
        EndEpisodeQuit();
    }
}

// The front-end: the scenario stays stopped and the notice leads through the opening to the title.
void CShootingWorld::StartFrontEnd() {
    if (g_Main) g_Main->interpreterEnabled = 0;
    mode = kModeFrontEnd;
    stageResult = 0;
    active = 1;
    targetStage = 0;
    ResetRun();
    new tolvimar::CNotice();
}

void CShootingWorld::ResetRun() {
    playerType = 0;
    SetPlayerTypeName(playerType);
    if (g_GameData) {
        CGameData& d = *g_GameData;
        d.SetLives(3);
        d.SetBombs(3);
        d.SetScore(0);
        d.SetOptionLevel(0);
        d.SetInt(gameblock::kBombPicture, 0);
        d.SetDifficulty(3);
        d.speedFactor = 1.0f;
        d.SetPlayerName("");
        d.SetStage(1);
        d.SetInt(gameblock::kBonusValue, 100);
        for (size_t counter : {gameblock::kGameOvers, gameblock::kBombsUsed, gameblock::kOptionsTaken,
                               gameblock::kContinues, gameblock::kMisses, gameblock::kGrazes,
                               gameblock::kHiddenSequenceUses})
            d.SetInt(counter, 0);
        d.SetInt(gameblock::kFurthestStage, 1);
        d.SetExMode(0);
    }
    // The system record's furthest stage is only ever raised, so a stage reached in an earlier run
    // is kept.
    if (g_GlobalFlag && g_GlobalFlag->GetFurthestStage() < 1) g_GlobalFlag->SetFurthestStage(1);
    bombRunning = 0;
    warningShown = 0;
    // The run starts with the same scroll velocity the field is initialized with: -3 on x.
    scrollVelocity[0] = -3.0f;
    scrollVelocity[1] = 0.0f;
    scrollVelocity[2] = 0.0f;
    adventureRunning = 0;
    invincible = 0;
    stageSelectRun = 0;
    if (g_Main) g_Main->input.ResetReplays();
}

void CShootingWorld::SetPlayerTypeName(int type) {
    // Type 0 and any value outside 1..3 get the default name.
    const char* name = type == 1   ? "PELZORIN-MAN"
                       : type == 2 ? "QUESSRA-MAN"
                       : type == 3 ? "DARKTOLVIMAR-MAN"
                                   : "TOLVIMAR-MAN";
    if (g_GameData) g_GameData->SetPlayerTypeName(name);
}

// ---- the ends of an episode ----

bool CShootingWorld::EndEpisodeCleared(int stage) {
    // Only the first end of a running episode counts: once mode is kModeEnded, every end returns
    // false and changes nothing until the episode restarts, and getState reports 2.
    if (mode != kModeRunning) return false;
    mode = kModeEnded;
    // The cleared stage becomes the clear value the scenario reads. Only this end stores the high
    // score.
    stageResult = stage;
    StoreScore();
    if (g_Main) g_Main->interpreterEnabled = 1;
    return true;
}

bool CShootingWorld::EndEpisodeQuit() {
    if (mode != kModeRunning) return false;
    mode = kModeEnded;
    if (g_Main) g_Main->interpreterEnabled = 1;
    return true;
}

bool CShootingWorld::EndEpisodeGameOver(int stage) {
    if (mode != kModeRunning) return false;
    mode = kModeEnded;
    // The result is the last stage passed: a game over on stage 4 gives 3, and on stage 1 it gives
    // 0.
    stageResult = stage - 1;
    if (g_Main) g_Main->interpreterEnabled = 1;
    return true;
}

void CShootingWorld::StoreScore() {
    if (!g_GlobalFlag) return;
    // The score display's high score while a stage shows one, else the run's score.
    if (const auto* display = score.As<tolvimar::CScore>())
        g_GlobalFlag->SetHighScore(display->HighScore());
    else if (g_GameData)
        g_GlobalFlag->SetHighScore(g_GameData->GetScore());
}

const IShootingPlayer* CShootingWorld::AimedPlayer() {
    // The cast yields null when the handle holds no task implementing IShootingPlayer. The flag
    // then stays set until the stage clears it.
    const auto* p = dynamic_cast<const IShootingPlayer*>(player.Get());
    if (!p) playerSought = 1;
    return p;
}

float CShootingWorld::GetPlayerDirection(float x, float y) {
    const IShootingPlayer* p = AimedPlayer();
    if (!p) return 0.0f;
    // atan2 gives radians from the point to the drawn position, and dividing by 2π turns them into
    // turns within [-0.5, 0.5]: a player at (x + 10, y) gives 0, and one at (x, y + 10) gives
    // 0.25.
    return static_cast<float>(std::atan2(double(p->DrawnY()) - y, double(p->DrawnX()) - x) /
                              (2.0 * std::numbers::pi));
}

// ---- the generator ----

void CShootingWorld::SetSeed(const std::string& text) {
    seed = text;
    Reseed();
}

void CShootingWorld::Reseed() {
    // The text and its terminating zero, read as little-endian words; a partial last word is not
    // used. A text without a whole word seeds from the empty key.
    const size_t words = (seed.size() + 1) / 4;
    std::vector<uint32_t> key(words);
    for (size_t i = 0; i < words; ++i) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4; ++b) {
            const size_t at = i * 4 + b;
            // Only the terminating zero can lie past the text's characters, and it reads as 0.
            const uint8_t byte = at < seed.size() ? static_cast<uint8_t>(seed[at]) : 0;
            // Byte b of a word lands at bits 8b, so the first character of each group is the low
            // byte.
            w |= uint32_t(byte) << (8 * b);
        }
        key[i] = w;
    }
    random.SeedByArray(key.data(), key.size());
}

uint32_t CShootingWorld::NextRandom() {
    assert(g_TaskDrawDepth == 0 && "play draws from the world's generator only while updating");
    return random.Next();
}

double CShootingWorld::RandomUnit() {
    // The shift keeps 31 bits (0 to 2147483647), and dividing by that maximum makes both 0 and 1
    // reachable.
    return static_cast<double>(NextRandom() >> 1) / 2147483647.0;
}

// ---- stage objects ----

void CShootingWorld::ReleaseStageSprites() {
    // The slots are emptied only when the application has media; the handles and flags below are
    // reset in every case.
    if (g_Main && g_Main->media) {
        g_Main->media->spriteHandler.ReleaseAll();
        g_Main->media->sounds.seHandler.ReleaseAll();
        g_Main->media->sounds.voiceHandler.ReleaseAll();
        g_Main->media->layerHandler.Clear();
    }
    // Forgetting the handles does not delete those tasks. Invincibility and a running bomb end
    // with the stage.
    messageWindow = {};
    messageText = {};
    player = {};
    score = {};
    invincible = 0;
    bombRunning = 0;
}

namespace {
constexpr uint32_t kLoadingSleepMs = 100;
}  // namespace

void SetLoadingFlag(bool on) {
    // Setting the flag to the value it already has returns at once, without the wait.
    if ((g_LoadingFlag != 0) == on) return;
    g_LoadingFlag = on ? 1 : 0;
    plat::SleepMs(kLoadingSleepMs);
}

// ---- the seams ----

namespace {

constexpr int32_t kStageEnded = 2;

CShootingWorld* CreateWorld(int number) {
    return new CShootingWorld(number);
}

void RestartWorld(CShootingWorld* world, int number) {
    world->Restart(number);
}

bool WorldActive(const CShootingWorld* world) {
    return world->active != 0;
}

// Building the constant g_installer fills the engine, scenario, stage and actor seams during
// static initialization.
struct Installer {
    Installer() {
        g_EngineSeams.createShootingWorld = CreateWorld;
        tolvimar::InstallPlayerVolleys();
        tolvimar::InstallPlayerBombs();
        g_EngineSeams.restartShootingWorld = RestartWorld;
        // The front-end world gets episode number 0 and starts no episode; its notice task leads
        // on from there.
        g_EngineSeams.createShootingFrontEnd = [] {
            ShootingWorldOptions options;
            options.frontEnd = true;
            return new CShootingWorld(0, options);
        };
        g_EngineSeams.isShootingWorldActive = WorldActive;
        g_AdvShootingSeams.getState = [](const CShootingWorld* w) {
            // The front-end's 0 and running's 1 pass through unchanged; an ended episode reports
            // kStageEnded.
            return w->mode == CShootingWorld::kModeEnded ? kStageEnded : w->mode;
        };
        g_AdvShootingSeams.getClearValue = [](const CShootingWorld* w) {
            return static_cast<uint32_t>(w->stageResult);
        };
        g_AdvShootingSeams.setActive = [](CShootingWorld* w, bool on) { w->active = on ? 1 : 0; };
        g_StageSeams.createHud = [] {
            if (g_ShootingWorld) tolvimar::CreateStageHud(*g_ShootingWorld);
        };
        g_StageSeams.createTitleSave = [](bool keepMusic) { new tolvimar::CTitleSave(keepMusic); };
        g_StageSeams.createThankYou = [] { new tolvimar::CThankYou(); };
        g_StageSeams.createWarning = []() -> Task* { return new tolvimar::CWarning(); };
        g_StageSeams.createFullmap = [](int stage) { new tolvimar::CFullmap(stage); };
        g_StageSeams.createSpecialInfo = [](int slot, int motion, int x, int y) -> Task* {
            // Without media there is no banner and the result is null. Otherwise the slot's sprite
            // is wrapped and the coordinates become floats.
            if (!g_Main || !g_Main->media) return nullptr;
            return new tolvimar::CSpecialInfo(CSlotSprite(g_Main->media->spriteHandler, slot), motion,
                                              static_cast<float>(x), static_cast<float>(y));
        };
        g_StageSeams.createClickBurst = [](float x, float y, float width, float height) {
            // The burst draws with the world's star sprite; without a world, nothing is made.
            if (g_ShootingWorld)
                new tolvimar::CClickEffect(&g_ShootingWorld->Sprite(WorldSprite::kStar), x, y, width, height);
        };
        tolvimar::g_ShootingActorSeams.addCombo = [](int32_t amount) {
            // Combo points are dropped while no combo display exists.
            if (auto* combo = g_ShootingWorld ? g_ShootingWorld->combo.As<tolvimar::CCombo>() : nullptr)
                combo->AddCombo(amount);
        };
        tolvimar::g_ShootingActorSeams.fireBullet = [](float x, float y, float z, float direction, float speed) {
            tolvimar::CBullet::Fire(tolvimar::BulletParams::Straight(0, x, y, z, direction, speed));
        };
        tolvimar::g_ShootingActorSeams.comboCount = [](int32_t& count) {
            const auto* combo = g_ShootingWorld ? g_ShootingWorld->combo.As<tolvimar::CCombo>() : nullptr;
            // Without a combo display it answers false and leaves count unchanged.
            if (!combo) return false;
            count = static_cast<int32_t>(combo->count.value);
            return true;
        };
    }
};
const Installer g_installer;

}  // namespace

// Referenced by the link option of the layer so every program that links it keeps these seams.
extern "C" const int vg_shooting_installed = 1;
