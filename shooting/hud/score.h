// The stage's heads-up display: the score and high score at the top, the spare lives and the
// bomb stock at the left, and the combo counter that slides in at the right. The score display
// also owns the running score of a stage: every score change goes through CScore::AddScore.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "media/figure/sprite_figure.h"
#include "media/sprite.h"

class CShootingWorld;

namespace tolvimar {

class CScore : public Task {
public:
    static constexpr int32_t kTaskKind = 14;
    static constexpr float kTaskPriority = 800.0f;
    static constexpr int64_t kMaxScore = 9999999999LL;

    // Starts at the run's score and the saved high score, shown without counting.
    CScore(CSprite* scoreDigits, CSprite* hiscoreDigits);
    void Update() override;
    void Draw() override;

    // Adds points (negative amounts lower the score); caps the score, raises the high score and
    // awards the score medals unless a recording plays back.
    void AddScore(int32_t amount);

    int64_t Score() const { return score_.value; }
    int64_t HighScore() const { return hiscore_.value; }
    const CSpriteFigure& ScoreFigure() const { return score_; }
    const CSpriteFigure& HighScoreFigure() const { return hiscore_; }

    uint8_t visible = 1;

private:
    CSpriteFigure score_, hiscore_;
};

// The medal of the highest score bracket reached (39 to 42), or -1 below the lowest.
int ScoreMedalOf(int64_t score);

// Adds points through the world's score display; nothing without one.
void AddWorldScore(int32_t amount);

// A row of icons (kind 13, priority 800): the spare lives (the run's lives - 1, 48 pixels apart)
// and the current player's bomb stock (32 apart; none without a player).
class CIconRow : public Task {
public:
    static constexpr int32_t kTaskKind = 13;
    static constexpr float kTaskPriority = 800.0f;
    CIconRow(CSprite* icon, int32_t x, int32_t y, int32_t step);
    void Update() override {}
    void Draw() override;
    virtual int32_t Count() const = 0;
    // The icons drawn: Count(), held to those that start inside the screen.
    int32_t Shown() const;
    static constexpr int64_t kFallbackScreenWidth = 1024;  // without a configuration (tests)

    CSprite* sprite;
    int32_t x, y;

private:
    int32_t step_;
};

class CPlayerLife : public CIconRow {
public:
    CPlayerLife(CSprite* icon, int32_t x, int32_t y) : CIconRow(icon, x, y, 48) {}
    int32_t Count() const override;
};

class CPlayerBomb : public CIconRow {
public:
    // Where a stage's HUD puts the row, and the step from one icon to the next.
    static constexpr int32_t kStageX = 32, kStageY = 520, kStep = 32;
    CPlayerBomb(CSprite* icon, int32_t x, int32_t y) : CIconRow(icon, x, y, kStep) {}
    int32_t Count() const override;
};

// What the combo display reaches of a running fever: its slide-out ends the fever by setting
// the fever's frame counter and length.
class IComboFever {
public:
    virtual ~IComboFever() = default;
    virtual void SetFrameAndLength(int32_t frame, int32_t length) = 0;
};

class CCombo : public Task {
public:
    static constexpr int32_t kTaskKind = 14;
    static constexpr float kTaskPriority = 800.0f;
    static constexpr int32_t kSlideFrames = 30;
    static constexpr int32_t kHoldFrames = 120;
    enum State : int32_t { kHidden = 0, kHolding = 1, kSlidingIn = 2, kSlidingOut = 3 };

    explicit CCombo(CSprite* countDigits);
    void Update() override;
    void Draw() override;

    // A count was made: a hidden or sliding-out display starts sliding in; the hold starts over.
    void Show();
    // Adds n kills to the count (capped, counting up) and shows the display; 0 only shows it
    // again. A count before the addition that is a milestone plays the jingle and its voice and,
    // from 100 on, awards its medal, shows the character's cut-in and starts or extends fever.
    void AddCombo(int32_t n);
    // Extends the running fever by 3600 frames, or starts one.
    static void StartFever();

    CSpriteFigure count;
    int32_t frame = 0;
    int32_t slideIn = kSlideFrames;
    int32_t slideOut = kSlideFrames;
    uint8_t visible = 1;
    CSprite label;
    int32_t baseX = 800, baseY = 80;
    int32_t offsetX = 0, offsetY = 0;
    int32_t comboState = kHidden;
    int32_t hold = kHoldFrames;
    float scaleX = 1.0f, scaleY = 1.0f;
};

// The four displays a stage starts with; the score and combo displays become the world's.
struct StageHud {
    CScore* score = nullptr;
    CCombo* combo = nullptr;
    CPlayerLife* lives = nullptr;
    CPlayerBomb* bombs = nullptr;
};
StageHud CreateStageHud(CShootingWorld& world);

}  // namespace tolvimar
