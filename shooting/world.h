// The shooting world: the one object the shooting game's tasks share. It holds the episode the
// scenario waits for, the Lua host and its scripts, the BulletML documents, the preloaded pictures,
// sprites and sounds, the character resources of the current player type, the run flags and the
// world's random generator. Built the first time the scenario hands over to the shooting game and
// never deleted; later episodes restart it.
//
// Conventions every shooting task follows:
// - Other tasks are held by TaskHandle only (player, score, combo, fever, message window and text
//   below; parents, targets and owners in the tasks themselves).
// - Play draws from the world's generator (NextRandom, RandomUnit); visual jitter draws from
//   CMain::random. A draw of the world's generator while the task list is drawn is a fault
//   (asserted in debug builds), so skipped frames never change play.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "core/util/random.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

class CLua;
class CBulletDocument;
namespace shooting_data {
struct Entry;
}

// What the world, the HUD and the items read of the player task: the position it was last placed
// at plus its draw offset, and its stock. The player task implements it.
class IShootingPlayer {
public:
    virtual ~IShootingPlayer() = default;
    virtual float DrawnX() const = 0;
    virtual float DrawnY() const = 0;
    // The bomb stock the HUD shows and bomb items raise.
    virtual int32_t Bombs() const = 0;
    virtual void SetBombs(int32_t bombs) = 0;
    // One more option unit: an option item was taken.
    virtual void AddOption() = 0;
    // The option level the stage-clear bonus counts and the next stage carries.
    virtual int32_t OptionLevel() const = 0;
};

// Sprites of the two preload lists (loaded with pre-built frames unless the list says otherwise).
enum class WorldSprite : int {
    kStar,
    kScoreDigits,
    kHiscoreDigits,
    kComboDigits,
    kFeverTitle,
    kPrompt,
    kLight,
    kHalfChargeFlash,
    kBombIcon,
    kLifeIcon0,
    kLifeIcon1,
    kLifeIcon2,
    kLifeIcon3,
    kHitArea,
    kShotCrash,
    kBeamCrash,
    kChargeGlow,
    kItemScoreUp,
    kItemLight,
    kItemTunakan,
    kExplosion,
    kFire9,
    kAura,
    kGlow,
    kDebris,
    kSmoke,
    kSpark0,
    kSpark1,
    kSpark2,
    kSpark3,
    kEnemyFlash,
    kFire,
    kBullet,
    kMuzzleFire,
    kGrazePuff,
    kLaser,
    kGameOver,
    kStageClear,
    kTallyDigits,
    kCount
};

enum class WorldPicture : int {
    kSkipLabel,
    kScoreLabel,
    kHiscoreLabel,
    kMedalBanner,
    kPause1,
    kPause2,
    kLifeBarFrame,
    kLifeBarFill,
    kTallyBombBonus,
    kTallyLifeBonus,
    kTallyOptionBonus,
    kTallyTitle,
    kTallyTotal,
    kTallyMul,
    kTallyEqual,
    kCount
};

enum class WorldSound : int {
    kMedal,
    kClick,
    kOver,
    kCancel,
    kNext,
    kFever,
    kComboJingle,
    kShot,
    kShotCrash,
    kBeam,
    kBeamCrash,
    kHalfCharge,
    kCrash,
    kBigCrash,
    kHugeCrash,
    kScoreUp,
    kScoreUp2,
    kPlayerStart,
    kPlayerCrash,
    kPlayerBomb,
    kPlayerBomb2,
    kPlayerOption,
    kLaser,
    kLockOn,
    kGraze,
    kCount
};

// How the world was built. Unit tests that need no resources skip the preload lists and the
// scripts (the lists then count as run).
struct ShootingWorldOptions {
    bool skipPreload = false;
    bool startStage = true;  // false: no stage task is made (the episode waits for its end)
    // The shooting game's own front-end: no episode; the notice screen leads to the title.
    bool frontEnd = false;
};

class CShootingWorld {
public:
    static constexpr int kModeFrontEnd = 0;
    static constexpr int kModeRunning = 1;
    static constexpr int kModeEnded = 2;
    static constexpr int kComboVoices = 20;
    static constexpr int kBulletSoundSlots = 26;
    static constexpr int kVoiceSlots = 39;
    static constexpr int kBulletDocumentSlots = 10;
    static constexpr int kBombPictures = 6;
    static constexpr int kPlayerTypes = 4;

    // Stores itself in g_ShootingWorld, creates the Lua host, registers the script API, resets the
    // run and starts stage 1 of an episode whose last stage is targetStage (in front-end mode: no
    // episode, the notice screen instead).
    explicit CShootingWorld(int targetStage, ShootingWorldOptions options = {});
    ~CShootingWorld();
    CShootingWorld(const CShootingWorld&) = delete;
    CShootingWorld& operator=(const CShootingWorld&) = delete;

    // A new episode in the existing world: nothing is registered or preloaded again.
    void Restart(int targetStage);
    void ResetRun();
    void SetPlayerTypeName(int type);

    // The two preload lists; each runs once in the life of the world (the stage task calls both
    // at every stage start). The scripts run at the end of the first.
    void PreloadResources();
    void PreloadResources2();
    // The current player type's character resources, reloaded only when the type changed.
    void LoadPlayerResources();
    void LoadPlayerBombResources();
    void FreeStageObjects();
    // Empties the application's sprite, sound and layer slots and forgets the stage's tasks.
    void ReleaseStageSprites();

    // The ends of an episode. Each hands the episode back to the scenario while one runs (mode
    // 1) and answers whether it did; otherwise the caller goes on to the shooting front-end.
    bool EndEpisodeCleared(int stage);   // the stage-clear tally of the target stage
    bool EndEpisodeQuit();               // the pause menu's quit
    bool EndEpisodeGameOver(int stage);  // the game over on that stage

    // The stage's message box (tolvimar::CMessageWindow and CMessageText): opening creates the box
    // or opens a closing or closed one again; closing starts its closing motion and deletes the
    // text. The prompt text replaces the text (the text task is made when there is none); the
    // name plate is a picture above the text (an empty path removes it). ClosePrompt closes the
    // text's prompt mark and forgets it.
    void OpenMessageWindow();
    void CloseMessageWindow();
    void SetPromptText(const std::string& text);
    void AddPromptText(const std::string& namePlate);
    void ClosePrompt();

    // Copies the high score of the score display (or the run's score) into the system save.
    void StoreScore();
    // Direction in turns from (x, y) to the player's drawn position; 0 without a player.
    float GetPlayerDirection(float x, float y);
    // The player that bullets and scripts aim at or read: none before StgPlayer_Create and between
    // a death and the next state. Asked for while there is none, it notes that the stage sought a
    // player (`playerSought`): a stage that aims at a player it never made forgot StgPlayer_Create.
    const IShootingPlayer* AimedPlayer();

    // The world's generator: seeded from a text (its bytes and the terminating zero as
    // little-endian words, whole words only), again from the stored text by Reseed.
    void SetSeed(const std::string& text);
    void Reseed();
    uint32_t NextRandom();
    // One draw mapped into [0, 1] (the BulletML random value).
    double RandomUnit();

    CLua* Lua() const { return lua_.get(); }
    CSprite& Sprite(WorldSprite which) { return sprites_[static_cast<int>(which)]; }
    CSurface& Picture(WorldPicture which) { return pictures_[static_cast<int>(which)]; }
    CSound& Sound(WorldSound which) { return sounds_[static_cast<int>(which)]; }
    CSound& ComboVoice(int i) { return comboVoices_[i]; }
    // Null for an empty slot or a number outside the table.
    CSound* BulletSound(int slot);
    CSound* Voice(int slot);
    CBulletDocument* BulletDocument(int slot) const;
    // Loads (and parses) a BulletML document of the data folder into a slot; false with a report
    // when it cannot be read or is refused (the slot is then empty).
    bool LoadBulletDocument(int slot, const std::string& name);

    // Character resources of the current type (null until loaded).
    CSprite* PlayerSprite() const { return playerSprite_.get(); }
    CSprite* OptionSprite() const { return optionSprite_.get(); }
    CSprite* BombPicture(int i) const {
        return i >= 0 && i < kBombPictures ? bombPictures_[i].get() : nullptr;
    }
    CSprite* CutInSprite() const { return cutInSprite_.get(); }
    CSprite* ExComboSprite() const { return exComboSprite_.get(); }
    CSprite* LifeIcon() const { return lifeIcon_; }
    CSprite* LightSprite() const { return lightSprite_; }
    CSprite* BombIcon() const { return bombIcon_; }
    // The file the charge glow was last loaded from.
    const std::string& ChargeGlowName() const { return chargeGlowName_; }

    // Episode state read by the scenario.
    int32_t mode = kModeRunning;
    int32_t targetStage = 0;
    int32_t stageResult = 0;
    uint8_t active = 1;

    float scrollVelocity[3] = {-3.0f, 0.0f, 0.0f};
    float cameraX = 0, cameraY = 0;
    struct Rect {
        int32_t left, top, right, bottom;
    } screenRect{-512, -352, 512, 352};
    uint8_t stageSelectRun = 0;
    uint8_t scriptsLoaded = 0;
    std::string stageMusicName;
    std::string GetStageMusicName() const { return stageMusicName; }
    int32_t stageMusicLoop = 0;
    uint8_t adventureRunning = 0;
    uint8_t gameOver = 0;
    // A stage-clear tally runs: the stage is cleared and nothing takes a life or ends the run any
    // more, whatever the stage's script leaves in the field.
    uint8_t stageClearRunning = 0;
    uint8_t bombRunning = 0;
    uint8_t warningShown = 0;
    int32_t messageX = 0, messageY = 420;
    // Tasks of the running stage, by checked handle.
    TaskHandle messageWindow, messageText, score, combo, fever, player;
    // Something aimed at or read the player while there was none (AimedPlayer); the stage clears it.
    uint8_t playerSought = 0;
    int32_t cachedPlayerType = -1;
    uint8_t invincible = 0;
    // Nothing hurts the ship: the hidden sequence or the script made it invincible, or the stage
    // is cleared.
    bool Unhittable() const { return invincible || stageClearRunning; }
    std::string seed;
    CMt19937 random;
    uint8_t preloaded = 0, preloaded2 = 0;
    int32_t exGrazeCount = 0;
    uint8_t feverRunning = 0;
    std::string feverFunction;
    std::string GetFeverFunctionName() const { return feverFunction; }
    int32_t playerType = 0;
    uint8_t playerResourcesLoaded = 0;
    // The two glyph lists of the glyph bullets (format in shooting/actors/bullet.h); nothing in
    // the game loads them, so they stay empty.
    std::array<std::vector<uint8_t>, 2> glyphLists;

    // Whether the world was built for unit tests without its resources.
    bool TestMode() const { return options_.skipPreload; }
    // Times each preload list and the scripts actually ran (for the checks of a restart).
    int preloadRuns = 0, preload2Runs = 0;

private:
    void LoadEntry(const shooting_data::Entry& entry);
    void RunScripts();
    void StartEpisode(int targetStage);
    void StartFrontEnd();
    void ReleaseVoices();

    ShootingWorldOptions options_;
    std::unique_ptr<CLua> lua_;
    std::array<CSprite, static_cast<int>(WorldSprite::kCount)> sprites_;
    std::array<CSurface, static_cast<int>(WorldPicture::kCount)> pictures_;
    std::array<CSound, static_cast<int>(WorldSound::kCount)> sounds_;
    std::array<CSound, kComboVoices> comboVoices_;
    std::array<CSound, kBulletSoundSlots> bulletSounds_;
    std::array<CSound, kVoiceSlots> voices_;
    std::array<std::unique_ptr<CBulletDocument>, kBulletDocumentSlots> bulletDocuments_;
    std::unique_ptr<CSprite> playerSprite_, optionSprite_, cutInSprite_, exComboSprite_;
    std::array<std::unique_ptr<CSprite>, kBombPictures> bombPictures_;
    CSprite* lifeIcon_ = nullptr;
    CSprite* lightSprite_ = nullptr;
    CSprite* bombIcon_ = nullptr;
    std::string chargeGlowName_;
};

// The world once built (null before); defined with the application object.
extern CShootingWorld* g_ShootingWorld;

// Sets or clears g_LoadingFlag (the frame loop stops drawing while it is set); a change waits
// 100 ms so the frame in flight sees it.
void SetLoadingFlag(bool on);
