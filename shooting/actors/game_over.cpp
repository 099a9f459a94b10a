/*
 * Runs the game-over sequence as a task. Construction stops the fever, plays the game-over music
 * and counts the game over, except during replay playback. It then flags the world and removes
 * boss warnings. Each update advances the frame and deepens the darkness. A fade starts at
 * kFadeFrame, and at kEndFrame, End saves the run or stops the replay. End then clears the listed
 * task kinds, picks the next screen and deletes the task. The destructor resets the world's
 * game-over and stage-select flags.
 */
#include "shooting/actors/game_over.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "core/file/file_preload.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/sound/sound_objects.h"
#include "media/sprite.h"
#include "media/sprite/sprite_motion.h"
#include "media/surface.h"
#include "platform/plat.h"
#include "shooting/actors/player.h"
#include "shooting/hud/score.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

// The key whose preloaded files End releases.
constexpr int kPreloadKey = 99;
// The bomb count saved when no player task can be found.
constexpr int32_t kStartBombs = 3;

// True while the current input stream plays a recording back; counts, scores and saves are then
// left untouched.
bool ReplayPlays() {
    return g_Main && g_Main->input.CurrentStream().playback;
}

}  // namespace

// End clears every task of each of these kinds, in this order.
const int32_t kGameOverKills[40] = {3,  4,  6,  7,  10, 11, 22, 23, 24, 25, 26, 8,  12, 13,
                                    14, 15, 9,  16, 17, 18, 19, 20, 21, 27, 28, 29, 31, 44,
                                    32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 46};

CGameOver::CGameOver() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    CShootingWorld* w = g_ShootingWorld;
    if (w) {
        // The fever task is deleted and its handle emptied, so the world keeps no handle to a
        // deleted task.
        if (Task* fever = w->fever.Get()) delete fever;
        w->fever = {};
        w->feverRunning = 0;
    }
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(CGameOver::kMusicFile, false, 0);
    if (w) {
        if (CSpriteMotion* m = w->Sprite(WorldSprite::kGameOver).GetCurrentMotion()) m->SetFrame(0);
    }
    if (!ReplayPlays()) {
        if (g_GameData)
            g_GameData->SetInt(gameblock::kGameOvers, g_GameData->GetInt(gameblock::kGameOvers) + 1);
        // The player type indexes the per-type counts, so only 0..kPlayerTypes-1 is counted.
        if (g_GlobalFlag && w && w->playerType >= 0 && w->playerType < CShootingWorld::kPlayerTypes)
            g_GlobalFlag->SetGameOverCount(w->playerType, g_GlobalFlag->GetGameOverCount(w->playerType) + 1);
    }
    if (w) w->gameOver = 1;
    // The stage's script stops at a game over (the stage no longer resumes it); a boss warning it
    // began goes with it rather than sliding on under GAME OVER.
    ForEachTaskOfKind(CWarning::kTaskKind, [](Task* t) {
        // The cast confirms that a task of this kind really is a warning before deleting it.
        if (dynamic_cast<CWarning*>(t)) delete t;
    });
}

CGameOver::~CGameOver() {
    if (g_ShootingWorld) {
        g_ShootingWorld->gameOver = 0;
        g_ShootingWorld->stageSelectRun = 0;
    }
}

void CGameOver::Update() {
    CShootingWorld* w = g_ShootingWorld;
    // While an adventure or the interpreter runs, the frame does not advance, so the fade and End
    // wait.
    if ((w && w->adventureRunning) || (g_Main && g_Main->interpreterEnabled)) return;
    ++frame;
    // The darkness may step past 1; Draw caps it there.
    if (darkness < kMaxDarkness) darkness += kDarknessStep;
    if (frame == kFadeFrame && g_Main) {
        g_Main->fadeTarget = -1.0f;
        g_Main->fadeSpeed = kFadeSpeed;
    }
    // End deletes this task, so nothing may follow it in Update.
    if (frame == kEndFrame) End();
}

void CGameOver::End() {
    CShootingWorld* w = g_ShootingWorld;
    const bool replay = ReplayPlays();
    // A replay flushes and stops its stream and saves nothing.
    if (replay) {
        CReplay& stream = g_Main->input.CurrentStream();
        stream.FlushRun();
        stream.Stop();
    } else {
        if (auto* display = w ? w->score.As<CScore>() : nullptr) {
            if (g_GameData) g_GameData->SetScore(display->Score());
            if (g_GlobalFlag) g_GlobalFlag->SetHighScore(display->HighScore());
        }
        if (g_GameData) {
            const auto* player = w ? w->player.As<CPlayer>() : nullptr;
            // Without a player, the saved values fall back to 3 bombs, option level 0 and bomb
            // picture 0.
            g_GameData->SetBombs(player ? player->bombs : kStartBombs);
            g_GameData->SetOptionLevel(player ? player->optionCount : 0);
            g_GameData->SetInt(gameblock::kBombPicture, player ? player->bombPicture : 0);
        }
        // Stage-select runs save no score.
        if (w && !w->stageSelectRun) w->StoreScore();
    }
    if (g_Main) g_Main->modal = g_Main->screenHeld = 0;
    for (int32_t k : kGameOverKills) KillOthersOfKind(k);
    ReleasePreloadedFiles(kPreloadKey);
    if (w) w->ReleaseStageSprites();
    if (g_GlobalFlag) g_GlobalFlag->Save();
    // A running episode ends as a game over on the saved stage (1 without game data); otherwise a
    // replay opens the ranking, and a normal run opens the title save screen.
    if (w && w->mode == CShootingWorld::kModeRunning) {
        w->EndEpisodeGameOver(g_GameData ? g_GameData->GetStage() : 1);
    } else if (replay) {
        if (g_StageSeams.createRanking) g_StageSeams.createRanking();
    } else if (g_StageSeams.createTitleSave) {
        g_StageSeams.createTitleSave(false);
    }
    // Deleting this task last lets the destructor clear the world's gameOver and stageSelectRun
    // flags.
    delete this;
}

void CGameOver::Draw() {
    if (darkness > 0.0f) {
        // The darkness is capped at 1 and turned into whole 1/255 steps: 0.5 gives 127, then an
        // alpha of about 0.498.
        const int alpha = std::clamp(static_cast<int>(std::min(1.0f, darkness) * 255.0f), 0, 255);
        FadeScreen(plat::MakeColor(0, 0, 0), static_cast<float>(alpha) / 255.0f);
    }
    CShootingWorld* w = g_ShootingWorld;
    if (!w) return;
    CSprite& s = w->Sprite(WorldSprite::kGameOver);
    // The motion shown is the player type's.
    s.SetMotion(w->playerType);
    int32_t t = frame;
    if (s.kind != CSprite::kSkeleton) {
        // A non-skeleton sprite holds its motion's last frame: frame 300 with an endFrame of 120
        // draws frame 120.
        if (const CSpriteMotion* m = s.GetCurrentMotion()) t = std::min(t, m->endFrame);
    }
    s.Draw(t, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

}  // namespace tolvimar
