// The end of a stage and of a boss fight. The stage-clear tally shows the bonus for the bombs,
// lives and options left, adds it to the score at its 600th frame, awards the stage's medal and,
// once the screen is fully black, hands over: back to the scenario when the episode's last stage
// is cleared, to the title after a single stage, to the ranking board after a replay, else to the
// next stage (through the world map below stage 10) or to the thank-you screen at the game's end.
// The boss life gauge is a framed bar of three segments that fills in, shakes when hit and slides
// away when the boss is done.
#pragma once

#include <array>
#include <cstdint>

#include "core/task/task.h"
#include "media/figure/sprite_figure.h"
#include "media/surface.h"
#include "shooting/actors/life_gauge.h"

namespace tolvimar {

// The bonus of a count left at the end of a stage: count x 5000, halved on easy (2) and doubled on
// hard (4), truncated.
int32_t StageBonus(int32_t count, int32_t difficulty);

// What follows a cleared stage of a full run: the next stage, or 0 when the game is finished.
// Stage 7 leads to 8 on normal and hard (else 10), 8 to 9 on hard only (else 10), 11 to 12 only
// with medals 12 to 15 all owned.
int32_t NextStageAfter(int32_t stage, int32_t difficulty, bool ownsMedals12To15);

// As NextStageAfter, but 0 (the run is complete) also when neither that stage nor any after it on
// the run's way has its function in the loaded scripts: a game whose scripts end early ends there,
// as the full game does after its last stage. A missing stage with a scripted one after it is
// still returned (its start reports it).
int32_t NextScriptedStageAfter(int32_t stage, int32_t difficulty, bool ownsMedals12To15, bool ex);

// The end of a completed run of the shooting game's own front-end (its score and high score already
// stored): the slot is marked as finished and saved (not inside a scenario's episode, whose record
// is the scenario's), the system save written and the thank-you screen follows.
void EndCompletedRun();

// True when no stage from `stage` to the last has its function in the loaded scripts.
bool NoStageScriptedFrom(int32_t stage, bool ex);

class CStageClear : public Task {
public:
    static constexpr int32_t kTaskKind = 31;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr const char* kMusicFile = "bgm\\stageclear.ogg";
    static constexpr uint32_t kScoreFrame = 600;
    // With no fade begun by this frame (600 after the slide-out), the tally fades out itself.
    static constexpr uint32_t kFadeTimeout = 1800;
    static constexpr int32_t kTimeoutFadeFrames = 60;

    explicit CStageClear(bool show);
    ~CStageClear() override;
    void Update() override;
    void Draw() override;

    uint32_t frame = 0;
    int32_t pictureFrame = 0;
    CSpriteFigure bombsBonusFigure, bombsLeftFigure, livesBonusFigure, livesLeftFigure, optionsBonusFigure,
        optionsHeldFigure, totalFigure;
    float x1 = 1024.0f, x2 = 1024.0f;
    int32_t bombsBonus = 0, livesBonus = 0, optionsBonus = 0;
    int32_t bombsLeft = 0, livesLeft = 0, optionsHeld = 0;
    int32_t total = 0;
    float pictureAlpha = 1.0f;
    uint8_t show = 0;

private:
    void Leave();
};

// Deletes every stage task but the survivors (kinds 1, 2, 5, 31, 45 and 47 on), keeping `keep`.
void DeleteStageTasks(Task& keep);

class CBossLife : public Task, public ILifeGauge {
public:
    static constexpr int32_t kTaskKind = 13;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int kSegments = 3;

    CBossLife(const char* framePicture, float x, float y);
    void Update() override;
    void Draw() override;

    // The drawn width of a segment: its share of the gauge picture's width, grown in by the
    // appearance ratio, never below 0 nor wider than the picture.
    int32_t SegmentWidth(int segment) const;

    // The current row is kept within the three segments.
    void SetCurrentRow(int32_t row) override;
    void SetCurrentRowLevel(float level, float maximum) override;
    void TakeHit(float damage) override;
    void Close() override { closing = 1; }

    int32_t frame = 0;
    CSurface framePicture, gauge, gauge02;
    float x, y;
    std::array<float, kSegments> value{1000.0f, 1000.0f, 1000.0f};
    std::array<float, kSegments> maximum{1000.0f, 1000.0f, 1000.0f};
    float appearance = 0.0f;
    uint8_t hit = 0;       // hit since the last update
    uint8_t shownHit = 0;  // the worked-out frame shows a hit, shaken by (shakeX, shakeY)
    int shakeX = 0, shakeY = 0;
    int32_t segment = 0;
    uint8_t closing = 0;
};

}  // namespace tolvimar
