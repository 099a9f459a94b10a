/*
 * Runs the end of a stage and the boss life gauge as tasks. The stage-clear tally reads the
 * player's stock when it is made and counts its bonus figures in by frame. At frame 600 it pays
 * the total into the world's score. When the screen reaches full black, Leave() picks the next
 * screen, releases the stage and deletes the tally. The boss gauge keeps a value and a maximum for
 * each of three segments. Its owner picks one with SetCurrentRow, then fills it or hits it, and
 * Update turns a hit into one shaken frame.
 */
#include "shooting/hud/stage_clear.h"

#include <algorithm>
#include <string>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/file/file_preload.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/sound/sound_objects.h"
#include "media/sprite.h"
#include "shooting/hud/score.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"

namespace tolvimar {

namespace {

// The key that ReleasePreloadedFiles is given when a tally leaves and the stage's resources are
// released.
constexpr int kStagePreloadKey = 99;
constexpr int32_t kFinishedStage = 13;
constexpr int32_t kLastStage = 12;
// Multiplying by this each frame closes the 1024-pixel offset geometrically: about 73 frames bring
// it below one pixel.
constexpr float kSlideIn = 0.9090909f;  // 1 / 1.1

bool Modal() {
    return g_Main && g_Main->modal;
}

bool InputPlaysBack() {
    return g_Main && g_Main->input.CurrentStream().playback;
}

// Null without a world, or when the world's player does not implement IShootingPlayer.
IShootingPlayer* Player() {
    return g_ShootingWorld ? dynamic_cast<IShootingPlayer*>(g_ShootingWorld->player.Get()) : nullptr;
}

void SetUpFigure(CSpriteFigure& f, CSprite* digits) {
    f.sprite = digits;
    f.digitWidth = 24;
}

void DrawPicture(WorldPicture which, float x, float y, float alpha = 1.0f) {
    CSurface& s = g_ShootingWorld->Picture(which);
    if (s.loaded) s.Draw(x, y, alpha, 0);
}

void DrawSign(WorldPicture which, float x, float y) {
    CSurface& s = g_ShootingWorld->Picture(which);
    if (s.loaded) s.DrawCentered(x, y, 1.0f, 0);
}

void DrawIcon(CSprite* sprite, int t, float x, float y) {
    if (sprite) sprite->DrawAt(t, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// The kinds a leaving tally deletes, in this order.
constexpr int32_t kStageKinds[] = {3,  4,  6,  7,  10, 11, 22, 23, 24, 25, 26, 8,  12, 13,
                                   14, 15, 9,  16, 17, 18, 19, 20, 21, 27, 28, 29, 30, 44,
                                   32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};

}  // namespace

// Example: 3 bombs on hard (4) give 15000 x 2 = 30000, and on easy (2) 7500; any other difficulty
// keeps the factor 1.
int32_t StageBonus(int32_t count, int32_t difficulty) {
    const float f = difficulty == 2 ? 0.5f : difficulty == 4 ? 2.0f : 1.0f;
    return static_cast<int32_t>(static_cast<float>(count * 5000) * f);
}

int32_t NextStageAfter(int32_t stage, int32_t difficulty, bool ownsMedals12To15) {
    switch (stage) {
        case 7:
            return difficulty == 3 || difficulty == 4 ? 8 : 10;
        case 8:
            return difficulty == 4 ? 9 : 10;
        case 9:
            return 10;
        case 10:
            return 11;
        case 11:
            return ownsMedals12To15 ? 12 : 0;
        case 12:
            return 0;
        default:
            // Stages 1 to 6, and any value outside the listed cases, simply go up by one.
            return stage + 1;
    }
}

int32_t NextScriptedStageAfter(int32_t stage, int32_t difficulty, bool ownsMedals12To15, bool ex) {
    // The result is always `next` itself, never a later stage: the loop only checks that some
    // stage on the way from it is scripted. When `next` is 0 the loop does not run and 0 is
    // returned.
    const int32_t next = NextStageAfter(stage, difficulty, ownsMedals12To15);
    // The way forward holds at most the twelve stages; each step goes up, so it ends.
    for (int32_t s = next; s >= 1 && s <= kLastStage; s = NextStageAfter(s, difficulty, ownsMedals12To15))
        if (!StageScriptMissing(s, ex)) return next;
    return 0;
}

void EndCompletedRun() {
    CShootingWorld* w = g_ShootingWorld;
    // The slot's stage is set to 13, one past the last stage.
    if (g_GameData) g_GameData->SetStage(kFinishedStage);
    if (g_GameData && g_GlobalConfig && w && w->mode != CShootingWorld::kModeRunning)
        g_GameData->SaveSlot(g_GlobalConfig->saveSlot);
    if (g_GlobalFlag) g_GlobalFlag->Save();
    if (g_StageSeams.createThankYou) g_StageSeams.createThankYou();
}

bool NoStageScriptedFrom(int32_t stage, bool ex) {
    // Stages below 1 are checked from stage 1, and a stage above 12 leaves the loop empty, so the
    // result is true.
    for (int32_t s = std::max(stage, 1); s <= kLastStage; ++s)
        if (!StageScriptMissing(s, ex)) return false;
    return true;
}

void DeleteStageTasks(Task& keep) {
    // KillOthersOfKind spares `keep` itself, so the caller survives even if its kind were in the
    // list.
    for (int32_t kind : kStageKinds) keep.KillOthersOfKind(kind);
}

// ---- the tally ----

CStageClear::CStageClear(bool showTally) : show(showTally ? 1 : 0) {
    // A fever still running is deleted at once, so it cannot outlast the stage that started it.
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    if (!g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    if (Task* fever = w.fever.Get()) delete fever;
    if (show) {
        if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusicFile, false, 0);
    }
    CSprite& picture = w.Sprite(WorldSprite::kStageClear);
    // The stage-clear picture plays the motion that matches the player's type.
    if (show) picture.SetMotion(w.playerType);
    if (show) {
        CSprite* digits = &w.Sprite(WorldSprite::kTallyDigits);
        for (CSpriteFigure* f : {&bombsBonusFigure, &bombsLeftFigure, &livesBonusFigure, &livesLeftFigure,
                                 &optionsBonusFigure, &optionsHeldFigure, &totalFigure})
            SetUpFigure(*f, digits);
        // Without game data the bonus is reckoned at difficulty 3, with the factor 1. Without a
        // player every count and bonus stays 0.
        const int32_t difficulty = g_GameData ? g_GameData->GetDifficulty() : 3;
        if (IShootingPlayer* player = Player()) {
            bombsLeft = player->Bombs();
            livesLeft = g_GameData ? g_GameData->GetLives() : 0;
            optionsHeld = player->OptionLevel();
            bombsBonus = StageBonus(bombsLeft, difficulty);
            livesBonus = StageBonus(livesLeft, difficulty);
            optionsBonus = StageBonus(optionsHeld, difficulty);
        }
        total = bombsBonus + livesBonus + optionsBonus;
        bombsBonusFigure.SetValue(bombsBonus);
        bombsLeftFigure.SetValue(bombsLeft);
        livesBonusFigure.SetValue(livesBonus);
        livesLeftFigure.SetValue(livesLeft);
        optionsBonusFigure.SetValue(optionsBonus);
        optionsHeldFigure.SetValue(optionsHeld);
        totalFigure.SetValue(total);
        // Only the total is drawn grouped in threes, with an 8-pixel gap between groups, and at
        // 1.3 times the size.
        totalFigure.groupSize = 3;
        totalFigure.groupGap = 8;
        totalFigure.scale = 1.3f;
    }
    if (!InputPlaysBack() && g_GameData) {
        const int32_t stage = g_GameData->GetStage();
        // Stages 1 to 9 award medals 3 to 11. A replay awards none.
        if (stage >= 1 && stage <= 9) AwardMedal(stage + 2);  // nothing when already owned
    }
    // Raised for as long as the tally exists; the destructor clears it again.
    w.stageClearRunning = 1;
}

CStageClear::~CStageClear() {
    if (g_ShootingWorld) g_ShootingWorld->stageClearRunning = 0;
}

void CStageClear::Update() {
    // Nothing of the tally moves while the game is paused, its counting figures neither.
    if (Modal()) return;
    // The figures count in the update, as far as the last frame showed them.
    if (show && frame > 300) {
        // The six row figures start counting only after frame 300, when their rows are drawn, and
        // the total only after frame 400.
        for (CSpriteFigure* f : {&bombsBonusFigure, &bombsLeftFigure, &livesBonusFigure, &livesLeftFigure,
                                 &optionsBonusFigure, &optionsHeldFigure})
            f->Advance();
    }
    if (show && frame > 400) totalFigure.Advance();
    const uint32_t n = ++frame;
    if (show) {
        CSprite* picture = g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kStageClear) : nullptr;
        // A skeleton picture advances every frame. Any other kind of picture stops on the last
        // frame of its motion.
        if (picture && (picture->kind == CSprite::kSkeleton || !picture->IsPastMotionEnd(pictureFrame + 1)))
            ++pictureFrame;
        if (n < kScoreFrame) {
            if (n > 300) x1 *= kSlideIn;
            if (n > 400) x2 *= kSlideIn;
        } else if (n == kScoreFrame) {
            AddWorldScore(total);
            totalFigure.SetValue(0);  // counts down while the score counts up
            x1 = 1.0f;
            x2 = -1.0f;
        } else if (n >= 800 && n < 1200) {
            // From frame 800 to 1199 the rows move 4 pixels a frame, 1600 in all, which takes them
            // off screen. The picture loses 0.005 alpha a frame and reaches zero at frame 1000.
            x1 += 4.0f;
            x2 -= 4.0f;
            pictureAlpha = static_cast<float>(static_cast<double>(pictureAlpha) - 0.005);
        }
    }
    if (!g_Main) return;
    // A script that never fades out would leave the tally waiting for ever.
    if (n == kFadeTimeout && g_Main->fadeValue != -1.0f && g_Main->fadeTimedCount == 0 &&
        !(g_Main->fadeTarget == -1.0f && g_Main->fadeSpeed > 0.0f))
        g_Main->StartTimedFade(kTimeoutFadeFrames, -1.0f);
    // Leave() deletes the tally, so nothing may follow this call.
    if (g_Main->fadeValue == -1.0f) Leave();
}

void CStageClear::Leave() {
    if (!g_ShootingWorld) {
        delete this;
        return;
    }
    CShootingWorld& w = *g_ShootingWorld;
    const int32_t stage = g_GameData ? g_GameData->GetStage() : 0;
    const CScore* display = w.score.As<CScore>();
    // Tasks are deleted before the stage sprites and preloaded files are released, so no leftover
    // task draws with a released sprite.
    auto releaseStage = [this, &w] {
        DeleteStageTasks(*this);
        w.ReleaseStageSprites();
        ReleasePreloadedFiles(kStagePreloadKey);
    };

    // A scenario run that has reached its target stage goes back to the scenario. The next three
    // branches are checked in order: a single-stage run, a replay, and otherwise the run goes on.
    if (w.mode == CShootingWorld::kModeRunning && stage == w.targetStage) {
        // Back to the scenario: the run's score and the high score go with it.
        if (display && g_GameData) g_GameData->SetScore(display->Score());
        w.EndEpisodeCleared(stage);
        releaseStage();
    } else if (w.stageSelectRun) {
        releaseStage();
        if (g_StageSeams.createTitleSave) g_StageSeams.createTitleSave(false);
    } else if (InputPlaysBack()) {
        releaseStage();
        if (g_StageSeams.createRanking) g_StageSeams.createRanking();
    } else {
        const int32_t difficulty = g_GameData ? g_GameData->GetDifficulty() : 3;
        const bool medals = g_GlobalFlag && g_GlobalFlag->HasMedal(12) && g_GlobalFlag->HasMedal(13) &&
                            g_GlobalFlag->HasMedal(14) && g_GlobalFlag->HasMedal(15);
        // A scenario's episode names its own last stage: a missing one before it is a fault of the
        // episode, reported when the run reaches it.
        const bool ex = g_GameData && g_GameData->GetExMode();
        const int32_t next = w.mode == CShootingWorld::kModeRunning
                                 ? NextStageAfter(stage, difficulty, medals)
                                 : NextScriptedStageAfter(stage, difficulty, medals, ex);
        if (g_GameData) {
            if (next) g_GameData->SetStage(next);
            if (display) g_GameData->SetScore(display->Score());
            const IShootingPlayer* player = Player();
            // Bombs and option level carry into the next stage. Without a player 3 bombs and
            // option level 0 are carried.
            g_GameData->SetInt(gameblock::kCarriedBombs, player ? player->Bombs() : 3);
            g_GameData->SetInt(gameblock::kCarriedOptionLevel, player ? player->OptionLevel() : 0);
        }
        if (display && g_GlobalFlag) g_GlobalFlag->SetHighScore(display->HighScore());
        // With no stage left the score is stored now, before EndCompletedRun, which expects it
        // already stored.
        if (!next) w.StoreScore();
        releaseStage();
        if (!next) {
            EndCompletedRun();
            delete this;
            return;
        }
        // Inside a scenario episode the game record is the scenario's: it is not written over the
        // shooting game's own save slot.
        if (g_GameData && g_GlobalConfig && w.mode != CShootingWorld::kModeRunning)
            g_GameData->SaveSlot(g_GlobalConfig->saveSlot);
        if (g_GlobalFlag) g_GlobalFlag->Save();
        // Stages below 10 go through the world map first; stages 10 and above start straight away.
        if (next < 10) {
            if (g_StageSeams.createFullmap) g_StageSeams.createFullmap(next);
        } else if (g_ShootingSeams.createStage) {
            g_ShootingSeams.createStage(next, false);
        }
    }
    delete this;
}

void CStageClear::Draw() {
    if (!show || !g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    w.Sprite(WorldSprite::kStageClear).Draw(pictureFrame - 1, 0, 0, pictureAlpha, 1.0f, 1.0f, 0.0f, 0);
    if (frame > 300) {
        DrawPicture(WorldPicture::kTallyTitle, x1 + 400, 50);
        // Rows 1 and 3 come from the right and leave to the left, row 2 the other way.
        const float r1 = -x1, r2 = x1;
        DrawPicture(WorldPicture::kTallyLifeBonus, 400 + r1, 150);
        DrawIcon(w.LifeIcon(), 0, 450 + r1, 210);
        DrawSign(WorldPicture::kTallyMul, 500 + r1, 210);
        livesLeftFigure.DrawStill(static_cast<int>(550 + r1), 210);
        DrawSign(WorldPicture::kTallyEqual, 600 + r1, 210);
        livesBonusFigure.DrawStill(static_cast<int>(850 + r1), 210);

        DrawPicture(WorldPicture::kTallyBombBonus, 400 + r2, 250);
        DrawIcon(w.BombIcon(), 0, 450 + r2, 310);
        DrawSign(WorldPicture::kTallyMul, 500 + r2, 310);
        bombsLeftFigure.DrawStill(static_cast<int>(550 + r2), 310);
        DrawSign(WorldPicture::kTallyEqual, 600 + r2, 310);
        bombsBonusFigure.DrawStill(static_cast<int>(850 + r2), 310);

        DrawPicture(WorldPicture::kTallyOptionBonus, 400 + r1, 350);
        DrawIcon(w.OptionSprite(), static_cast<int>(frame), 450 + r1, 410);
        DrawSign(WorldPicture::kTallyMul, 500 + r1, 410);
        optionsHeldFigure.DrawStill(static_cast<int>(550 + r1), 410);
        DrawSign(WorldPicture::kTallyEqual, 600 + r1, 410);
        optionsBonusFigure.DrawStill(static_cast<int>(850 + r1), 410);
    }
    if (frame > 400) {
        DrawPicture(WorldPicture::kTallyTotal, x2 + 400, 450);
        totalFigure.DrawStill(static_cast<int>(x2 + 850), 480);
    }
}

// ---- the boss gauge ----

CBossLife::CBossLife(const char* picture, float px, float py) : x(px), y(py) {
    // The frame picture path may be null, and an empty path is loaded in its place.
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    framePicture.Load(false, false, true, picture ? picture : "");
    gauge.Load(false, false, true, "boss\\lifebar\\bosslifebar_gauge.png");
    gauge02.Load(false, false, true, "boss\\lifebar\\bosslifebar_gauge02.png");
}

void CBossLife::Update() {
    if (Modal()) return;  // the gauge holds under the pause menu, its shake too
    ++frame;
    // A hit shows on the frame worked out next, with its shake drawn from the visual generator
    // here, so skipped draws neither keep a hit for later nor move the generator.
    shownHit = hit;
    hit = 0;
    shakeX = shakeY = 0;
    if (shownHit && g_Main) {
        // Each offset is taken from the low four bits, which gives a shake of -8 to +7 pixels on
        // each axis.
        shakeX = static_cast<int>(g_Main->random.Next() & 15) - 8;
        shakeY = static_cast<int>(g_Main->random.Next() & 15) - 8;
    }
    // Grows by 0.01 an update, so the bars fill in over about 100 frames.
    if (appearance < 1.0f) appearance += 0.01f;
    if (closing) {
        y += 1.0f;
        // Sinks one pixel a frame once closed, and deletes itself when it falls below y 1024.
        // Nothing runs after this.
        if (y > 1024.0f) delete this;
    }
}

void CBossLife::SetCurrentRow(int32_t row) {
    // Example: a row of 5 selects segment 2 and a row of -1 selects segment 0.
    segment = std::clamp(row, 0, kSegments - 1);
}

void CBossLife::SetCurrentRowLevel(float level, float max) {
    value[segment] = level;
    maximum[segment] = max;
}

void CBossLife::TakeHit(float damage) {
    hit = 1;
    // Damage goes to the current segment only and never takes its value below zero.
    value[segment] = std::max(0.0f, value[segment] - damage);
}

int32_t CBossLife::SegmentWidth(int s) const {
    const CSurface& picture = s == 2 ? gauge : gauge02;
    // An unloaded picture or a maximum of zero or less gives width 0, and Draw skips that bar.
    // Example: value 500 of 1000, picture 200 wide, appearance 0.5 gives 0.5 x 200 x 0.5 = 50.
    if (!picture.loaded || maximum[s] <= 0.0f) return 0;
    const float share = std::clamp(value[s] / maximum[s], 0.0f, 1.0f);
    const float ratio = std::clamp(appearance, 0.0f, 1.0f);
    return static_cast<int32_t>(share * static_cast<float>(picture.width) * ratio);
}

void CBossLife::Draw() {
    const int dx = shakeX, dy = shakeY;
    if (framePicture.loaded) framePicture.Draw(x + dx, y + dy, 1.0f, 0);
    const struct {
        int segment;
        CSurface* picture;
        float ox, oy;
    } bars[] = {{2, &gauge, 54, 41}, {1, &gauge02, 145, 64}, {0, &gauge02, 145, 78}};
    for (const auto& b : bars) {
        const int32_t width = SegmentWidth(b.segment);
        if (width == 0) continue;
        const float bx = x + b.ox + dx, by = y + b.oy + dy;
        // The source is cut from the picture's left edge, so a falling value shortens the bar from
        // its right end.
        const plat::Rect src{0, 0, width, b.picture->height};
        const plat::Rect dst{static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bx) + width,
                             static_cast<int>(by) + b.picture->height};
        b.picture->DrawRect(1.0f, dst, src, 0);
        // A hit frame draws the same bar a second time with draw mode 1.
        if (shownHit) b.picture->DrawRect(1.0f, dst, src, 1);
    }
}

}  // namespace tolvimar
