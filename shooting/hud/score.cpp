/*
 * Provides the stage HUD: score and high score, life and bomb icon rows, and the combo display.
 * AddWorldScore reaches CScore through the world's score handle. AddScore caps the score, raises
 * the high score and awards score medals, except during replay playback. Figures advance in Update
 * and are drawn still, so skipped draws change nothing. CCombo slides in, holds and slides out;
 * the end of its slide-out resets the count and shortens the fever. CreateStageHud creates the
 * four tasks and stores the score and combo handles in the world.
 */
#include "shooting/hud/score.h"

#include <algorithm>
#include <string>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/surface.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

// The HUD's figures: digits right-aligned at x, the first one enlarged.
void SetUpFigure(CSpriteFigure& f, CSprite* digits, int32_t digitWidth, int32_t x, int32_t y) {
    f.sprite = digits;
    f.digitWidth = digitWidth;
    f.rightX = x;
    f.offsetY = y;
    f.firstDigitScaled = true;
    f.firstDigitScale = 1.3f;
}

// Replays change neither the high score nor the medals.
bool InputPlaysBack() {
    return g_Main && g_Main->input.CurrentStream().playback;
}

bool Modal() {
    return g_Main && g_Main->modal;
}

int DigitCount(int64_t v) {
    return static_cast<int>(std::to_string(v).size());
}

}  // namespace

// Brackets are tested from the highest down, so 150000000 yields only 41.
int ScoreMedalOf(int64_t score) {
    if (score >= 200000000) return 42;
    if (score >= 100000000) return 41;
    if (score >= 50000000) return 40;
    if (score >= 10000000) return 39;
    return -1;
}

void AddWorldScore(int32_t amount) {
    if (!g_ShootingWorld) return;
    // Nothing happens without a live score task.
    if (auto* s = g_ShootingWorld->score.As<CScore>()) s->AddScore(amount);
}

CScore::CScore(CSprite* scoreDigits, CSprite* hiscoreDigits) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    SetUpFigure(score_, scoreDigits, 16, 250, 14);
    SetUpFigure(hiscore_, hiscoreDigits, 16, 600, 14);
    // Both figures start from the saved values without counting up.
    score_.SetValueNow(g_GameData ? g_GameData->GetScore() : 0);
    hiscore_.SetValueNow(g_GlobalFlag ? g_GlobalFlag->GetHighScore() : 0);
}

void CScore::AddScore(int32_t amount) {
    // Never wraps: the score stays far inside 64 bits below the cap.
    score_.value += static_cast<int64_t>(amount);
    score_.remainder = -static_cast<float>(amount);
    if (score_.value > kMaxScore) {
        score_.value = kMaxScore;
        score_.remainder = 0.0f;
    }
    // The value is written directly, so the text is rebuilt here.
    score_.text = std::to_string(score_.value);
    // Playback returns before the high score and medals are touched.
    if (InputPlaysBack()) return;
    if (score_.value > hiscore_.value) hiscore_.SetValue(score_.value);
    // A negative amount can make the score negative; such a score gets no medal.
    if (score_.value < 0) return;
    const int medal = ScoreMedalOf(score_.value);
    if (medal >= 0) AwardMedal(medal);  // an owned bracket stops here: nothing lower is tried
}

// The figures count in the update, so that a frame left undrawn changes nothing later frames show.
void CScore::Update() {
    // A hidden score does not count toward its values, and resumes from where it stopped.
    if (!visible) return;
    score_.Advance();
    hiscore_.Advance();
}

void CScore::Draw() {
    if (!visible) return;
    score_.DrawStill(0, 0);
    if (g_ShootingWorld) {
        CSurface& label = g_ShootingWorld->Picture(WorldPicture::kScoreLabel);
        // Each label is drawn only when its picture loaded, at (16, 4) and (350, 4).
        if (label.loaded) label.Draw(16, 4, 1.0f, 0);
        CSurface& hiLabel = g_ShootingWorld->Picture(WorldPicture::kHiscoreLabel);
        if (hiLabel.loaded) hiLabel.Draw(350, 4, 1.0f, 0);
    }
    hiscore_.DrawStill(0, 0);
}

CIconRow::CIconRow(CSprite* icon, int32_t x, int32_t y, int32_t step)
    : sprite(icon), x(x), y(y), step_(step) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
}

int32_t CIconRow::Shown() const {
    // As many as start inside the screen: a count no run reaches (a hostile replay's start value)
    // draws one row, never millions of icons a frame.
    const int64_t width = g_GlobalConfig ? g_GlobalConfig->screenWidth : kFallbackScreenWidth;
    // fit is the icons that start on screen, a rounded-up division. Width 640, x 32, step 24 gives
    // (608 + 23) / 24 = 26. A non-positive step allows one icon.
    const int64_t fit = step_ > 0 ? std::max<int64_t>(0, (width - x + step_ - 1) / step_) : 1;
    return static_cast<int32_t>(std::clamp<int64_t>(Count(), 0, fit));
}

void CIconRow::Draw() {
    if (!sprite) return;
    const int32_t icons = Shown();
    for (int32_t i = 0; i < icons; ++i) sprite->Draw(0, x + step_ * i, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

static_assert(CScore::kMaxScore == CGlobalFlag::kMaxHighScore, "the system save holds the score's cap");
static_assert(CScore::kMaxScore == ReplayStartValues::kMaxScore,
              "a replay starts at most at the score's cap");

int32_t CPlayerLife::Count() const {
    // Lives of INT32_MIN (a forged record) must not wrap below.
    return g_GameData ? static_cast<int32_t>(std::max<int64_t>(int64_t(g_GameData->GetLives()) - 1, 0)) : 0;
}

int32_t CPlayerBomb::Count() const {
    const auto* player =
        g_ShootingWorld ? dynamic_cast<const IShootingPlayer*>(g_ShootingWorld->player.Get()) : nullptr;
    return player ? player->Bombs() : 0;
}

CCombo::CCombo(CSprite* countDigits) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // The position is rewritten on each draw from the slide offset, so 0, 0 is only a start.
    SetUpFigure(count, countDigits, 60, 0, 0);
    label.Load(true, false, false, false, "system\\combo\\combo.ssf");
}

void CCombo::Show() {
    // Holding or sliding in only refreshes the hold. Hidden or sliding out restarts the slide-in.
    if (comboState == kHidden || comboState == kSlidingOut) {
        comboState = kSlidingIn;
        slideIn = kSlideFrames;
    }
    hold = kHoldFrames;
}

void CCombo::Update() {
    // The count keeps advancing under the pause menu, since this comes before the modal check.
    if (visible && comboState != kHidden) count.Advance();
    if (Modal()) return;
    ++frame;
    constexpr int kSlideSum = kSlideFrames * (kSlideFrames + 1) / 2;  // 465
    switch (comboState) {
        case kHolding:
            --hold;
            scaleX = scaleY = 1.0f;
            if (hold < 1) {
                comboState = kSlidingOut;
                slideOut = kSlideFrames;
            }
            break;
        case kSlidingIn:
            if (slideIn != 0) {
                const int b = slideIn;
                // With b counting 30 down to 1, p = (b + 31) * (30 - b) / 2. b = 30 gives p 0:
                // offsetX 500, scale 4 by 0.25. b = 1 gives p 464: offsetX 1, nearly unit scale.
                // Holding then sets the scale to 1.
                const int p = (b + 31) * (30 - b) / 2;
                offsetX = static_cast<int>(500.0f - p * 500.0f / kSlideSum);
                scaleX = 4.0f - 3.0f * p / kSlideSum;
                scaleY = 0.25f + 0.75f * p / kSlideSum;
                --slideIn;
                if (b == 1) comboState = kHolding;
            }
            break;
        case kSlidingOut:
            if (slideOut != 0) {
                const int b = slideOut;
                // offsetX runs from 0 at b = 30 to 435 * 500 / 465 = 467 at b = 1.
                offsetX = static_cast<int>(((31 - b) * (30 - b) / 2) * 500.0f / kSlideSum);
                --slideOut;
                if (b == 1) {
                    comboState = kHidden;
                    // A finished slide-out ends the combo. The fever gets frame 60 of length 60,
                    // so its next update starts the slide-out.
                    count.SetValue(0);
                    if (g_ShootingWorld) {
                        if (auto* fever = dynamic_cast<IComboFever*>(g_ShootingWorld->fever.Get()))
                            fever->SetFrameAndLength(60, 60);
                    }
                }
            }
            break;
        default:
            break;
    }
}

void CCombo::Draw() {
    if (!visible || comboState == kHidden) return;
    // d grows by 2 for each frame of the hold that has passed.
    const int d = (kHoldFrames - hold) * 2;
    const int n = DigitCount(count.value);
    label.SetMotion(1);
    // The label's motion 1 sits one 60-pixel digit width left of the digits: a 3-digit count puts
    // it 240 pixels left of baseX.
    label.DrawAt(0, static_cast<float>(baseX - (n + 1) * 60) + offsetX * scaleY + d,
                 static_cast<float>(baseY + offsetY), 1.0f, scaleX, scaleY, 0.0f, 0);
    label.SetMotion(0);
    const int x = baseX + d + offsetX;
    const int y = baseY + offsetY;
    label.Draw(0, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    count.rightX = x;
    count.offsetY = y;
    count.DrawStill(0, 0);
}

// The life and bomb rows are returned but not stored in the world. The null checks leave an empty
// handle when creation fails.
StageHud CreateStageHud(CShootingWorld& world) {
    StageHud hud;
    hud.score =
        new CScore(&world.Sprite(WorldSprite::kScoreDigits), &world.Sprite(WorldSprite::kHiscoreDigits));
    hud.combo = new CCombo(&world.Sprite(WorldSprite::kComboDigits));
    hud.lives = new CPlayerLife(world.LifeIcon(), 32, 48);
    hud.bombs = new CPlayerBomb(world.BombIcon(), CPlayerBomb::kStageX, CPlayerBomb::kStageY);
    world.score = hud.score ? hud.score->Handle() : TaskHandle{};
    world.combo = hud.combo ? hud.combo->Handle() : TaskHandle{};
    return hud;
}

}  // namespace tolvimar
