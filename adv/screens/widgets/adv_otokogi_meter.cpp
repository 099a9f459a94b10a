/*
 * Drives a level meter that reads its level from the game record and its pictures, position and
 * four sounds from the settings layout, then starts in the opening state. The commands only pick a
 * state and zero counters. Update runs the slide of each state, eases a level change over 240
 * frames and triggers sparkles. Draw shows the meter picture, a bar cut to the level, a pulsing
 * glow, a bright edge and, above level 1, fire. SetLevel and StoreState write back to the record,
 * and closing ends with the meter deleting itself.
 */
#include "adv/screens/widgets/adv_otokogi_meter.h"

#include <algorithm>
#include <cmath>

#include "adv/screens/effects/small_effects.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "media/functions/media_functions.h"
#include "platform/sys/sys.h"

namespace {

constexpr float kSlideSteps60 = 0.0005464481f;  // 1 / 1830, 1830 = 60 x 61 / 2
constexpr float kSlideSteps30 = 0.0021505377f;  // 1 / 465, 465 = 30 x 31 / 2
constexpr float kLevelSteps = 3.457815e-5f;     // 1 / 28920, 28920 = 240 x 241 / 2

// Cuts toward zero, so -0.7 gives 0 where a floor would give -1.
int32_t Trunc(float v) {
    return int32_t(std::trunc(v));
}

}  // namespace

CAdvOtokogiMeter::CAdvOtokogiMeter() {
    kind = kKind;
    SetPriority(kPriority);
    if (g_GameData) level = g_GameData->GetFloat(gameblock::kMeterFloat);

    CLayoutDocument layout;
    // Without the application or the layout, nothing is loaded and the position stays (0, 0).
    if (g_Main && layout.Load(g_Main->GetSettingFilePath())) {
        const TiXmlElement* meter = layout.Find("otokogi");
        const TiXmlElement* base = CLayoutDocument::Child(meter, "base");
        // A missing name means no picture (and no box about it).
        const std::string file = CLayoutDocument::Attr(base, "file");
        if (!file.empty()) sprite.Load(true, false, true, false, file.c_str());
        const std::string gauge = CLayoutDocument::Attr(base, "gauge");
        if (!gauge.empty()) bar.Load(false, true, true, gauge);
        x = float(CLayoutDocument::IntAttr(base, "x"));
        y = float(CLayoutDocument::IntAttr(base, "y"));
        const TiXmlElement* sound = CLayoutDocument::Child(meter, "sound");
        // Attribute i loads sounds[i], so this order must match the Sound values.
        static const char* const kSoundAttributes[kSoundCount] = {"on", "off", "up", "down"};
        for (int i = 0; i < kSoundCount; ++i) {
            const std::string name = CLayoutDocument::Attr(sound, kSoundAttributes[i]);
            if (!name.empty()) sounds[size_t(i)].Load(name);
        }
    }
    // The values do not depend on the layout: they are taken in every case.
    heroines.Start();
}

// ---------------------------------------------------------------- commands

void CAdvOtokogiMeter::Open() {
    // A closing meter can be opened again before it deletes itself.
    if (state != kClosing && state != kHidden) return;
    state = kOpening;
    frameCounter = stateCounter = slideCounter = 0;
}

void CAdvOtokogiMeter::Show() {
    if (state != kClosing && state != kHidden) return;
    state = kShowing;
    frameCounter = stateCounter = slideCounter = 0;
}

void CAdvOtokogiMeter::Hide() {
    if (state != kShown && state != kOpening && state != kShowing) return;
    state = kHidden;
    frameCounter = slideCounter = 0;  // the state counter runs on
}

void CAdvOtokogiMeter::Close() {
    // A second Close does not restart the slide-out.
    if (state == kClosing) return;
    state = kClosing;
    frameCounter = slideCounter = 0;
}

void CAdvOtokogiMeter::SetLevel(float v) {
    // The test uses the raw value. At level 2, SetLevel(3) plays the up sound and, once held to 2,
    // still restarts a 2-to-2 move, writes the record and spawns the glow.
    if (v == level) return;
    // The sound follows the value asked for, before it is held to 0..2.
    sounds[v > level ? kSoundUp : kSoundDown].Play(false, 0);
    v = std::clamp(v, 0.0f, 2.0f);
    // When a move is already running, the new one starts from the previous target, not from the
    // level drawn now.
    levelFrom = level;
    levelTo = v;
    level = v;
    levelCounter = kLevelFrames;
    if (g_GameData) g_GameData->SetFloat(gameblock::kMeterFloat, v);
    if (CAdvEffectControler* holder = AdvEffectHolder())
        holder->SpawnGlow(GetPriority() + 1.0f, Trunc(x + float(Width()) * 0.5f), Trunc(y + float(Height()) * 0.5f));
}

void CAdvOtokogiMeter::RestartShowing() {
    state = kShowing;
    frameCounter = stateCounter = slideCounter = 0;
}

void CAdvOtokogiMeter::StoreState() {
    if (!g_GameData) return;
    g_GameData->SetInt(gameblock::kMeterInt, state);
    g_GameData->SetFloat(gameblock::kMeterFloat, level);
}

// ---------------------------------------------------------------- update

void CAdvOtokogiMeter::ComputeDrawnPosition() {
    drawnX = x + slideX;
    drawnY = y + slideY + 4.0f * FastSin(float(frameCounter) * 0.05f);
}

void CAdvOtokogiMeter::Sparkle() {
    const uint32_t r = g_Main->random.Next();
    if (r % 120 != 0) return;
    const float s = float(plat::KitRandom(10)) * 0.1f + 0.5f;
    const int ry = RandomRange(0, Trunc(float(Height())));
    const int rx = RandomRange(0, Trunc(float(Width())));
    if (CAdvEffectControler* holder = AdvEffectHolder())
        new CSmallFlashEffect(&holder->smallFlash, drawnX + float(rx), drawnY + float(ry), s, s);
}

void CAdvOtokogiMeter::Update() {
    // No modal check: the meter moves on while a dialog is up.
    if (levelCounter > 0) {
        --levelCounter;
        // c runs 1..240, and m runs from 240 up to 241 x 240 / 2 = 28920, so the move slows to a
        // stop at levelTo. Moving from 0 to 1, after 120 frames m = 21660 and the drawn level is
        // 0.749.
        const int32_t c = kLevelFrames - levelCounter;
        const int32_t m = ((481 - c) * c) / 2;
        shownLevel = float(m) * (levelTo - levelFrom) * kLevelSteps + levelFrom;
    }
    ++frameCounter;
    ++stateCounter;
    ++slideCounter;
    heroines.CountDown();
    heroines.Watch();
    // No boxes are drawn: the stars start at the box position itself (a 1 x 1 box).
    heroines.PlaceBoxesAndStars(x + slideX, frameCounter, 1, 1);
    ComputeDrawnPosition();

    const float w = float(Width()), h = float(Height());
    switch (state) {
        case kOpening: {
            // The slide ends at frame 60 (m = 1830, slideX 0), while the state lasts 120 frames.
            // At frame 1 the slide starts at about 0.967 of the meter's size.
            slideCounter = std::min(slideCounter, 60);
            const int32_t c = slideCounter;
            // The counters are zeroed by Open or start at 0, so this fires once, on the first
            // opening update. That includes the freshly constructed meter.
            if (stateCounter == 1) {
                if (CAdvEffectControler* holder = AdvEffectHolder())
                    new CNormalEffect(&holder->explosion, 0, x + 72.0f, y + 112.0f, 2.0f, 2.0f);
                if (g_Main) {
                    g_Main->shakeFrames = 60;
                    g_Main->shakeAmplitude = 8;
                }
                sounds[kSoundOn].Play(false, 0);
            }
            const int32_t m = ((121 - c) * c) / 2;
            slideX = w - float(m) * w * kSlideSteps60;
            slideY = h - float(m) * h * kSlideSteps60;
            if (stateCounter >= 120) {
                state = kShown;
                stateCounter = 0;
            }
            break;
        }
        case kShown:
            if (g_Main) Sparkle();
            break;
        case kClosing: {
            const int32_t c = slideCounter;
            // This slide is not capped. It reaches the meter's own size at frame 60 (m = 1830) and
            // about 3.97 sizes at frame 120 (m = 7260), when the meter deletes itself.
            if (c == 1) sounds[kSoundOff].Play(false, 0);
            const int32_t m = (c * (c + 1)) / 2;
            slideX = float(m) * w * kSlideSteps60;
            slideY = float(m) * h * kSlideSteps60;
            if (c >= 120) {
                delete this;
                return;
            }
            break;
        }
        case kHidden: {
            // The hide takes thirty frames: m = 465 at the end moves the meter by exactly its
            // size.
            slideCounter = std::min(slideCounter, 30);
            const int32_t c = slideCounter;
            const int32_t m = (c * (c + 1)) / 2;
            slideX = float(m) * w * kSlideSteps30;
            slideY = float(m) * h * kSlideSteps30;
            // The counter is held at 29, so the animation frame passed to the draw stops advancing
            // while hidden.
            if (stateCounter >= 30) stateCounter = 29;
            break;
        }
        case kShowing: {
            slideCounter = std::min(slideCounter, 30);
            const int32_t c = slideCounter;
            // The mirror of hiding: m = 465 at frame 30 brings the slide back to 0.
            const int32_t m = ((61 - c) * c) / 2;
            slideX = w - float(m) * w * kSlideSteps30;
            slideY = h - float(m) * h * kSlideSteps30;
            if (stateCounter >= 30) {
                state = kShown;
                stateCounter = 0;
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- draw

void CAdvOtokogiMeter::DrawBarPart(float alpha, plat::Rect dst, plat::Rect src, int blend) {
    // The wobble reaches up to 3 rows below the picture and the bright edge up to 4 rows above
    // it: only rows (and columns) inside the picture are read.
    const int32_t wb = bar.width, hb = bar.height;
    if (src.top < 0) {
        dst.top -= src.top;
        src.top = 0;
    }
    if (src.bottom > hb) {
        dst.bottom -= src.bottom - hb;
        src.bottom = hb;
    }
    if (src.left < 0) {
        dst.left -= src.left;
        src.left = 0;
    }
    if (src.right > wb) {
        dst.right -= src.right - wb;
        src.right = wb;
    }
    // For example, at level 1 the top edge strip asks for rows -4..-2. Cutting the top moves
    // src.top to 0 but leaves the bottom at -2, so the strip is skipped.
    if (src.bottom <= src.top || src.right <= src.left || dst.bottom <= dst.top || dst.right <= dst.left) return;
    bar.DrawRect(alpha, dst, src, blend);
}

void CAdvOtokogiMeter::Draw() {
    ComputeDrawnPosition();
    sprite.Draw(stateCounter, Trunc(drawnX), Trunc(drawnY), 1.0f, 1.0f, 1.0f, 0.0f, kBlendNormal);
    const float l0 = DrawnLevel();
    // At level 0 or below, only the meter picture is drawn.
    if (l0 <= 0.0f) return;

    if (bar.loaded) {
        const float l = std::min(l0, 1.0f);
        const int32_t wb = bar.width;
        // f wobbles by 3 rows around the bar's height, and the fill is the lower f x l rows. For
        // height 200, level 0.5 and cosine 0, st is 100, so rows 100..199 are drawn from drawnY +
        // 100 down.
        const int32_t f = Trunc(float(bar.height) + 3.0f * FastCos(float(frameCounter) * 0.033333335f));
        const int32_t st = Trunc(float(f) - float(f) * l);
        const int32_t dt = Trunc(drawnY + float(f) - float(f) * l);
        const int32_t left = Trunc(drawnX), right = Trunc(drawnX + float(wb));
        const int32_t bottom = Trunc(drawnY + float(f));
        DrawBarPart(1.0f, plat::Rect{left, dt, right, bottom}, plat::Rect{0, st, wb, f}, kBlendNormal);
        // A glow that pulses faster as the level rises, and eight times faster while it moves.
        const float k = levelCounter > 0 ? 0.2f : 0.025f;
        DrawBarPart(0.5f + FastSin(float(frameCounter) * k * l0), plat::Rect{left, dt, right, bottom},
                    plat::Rect{0, st, wb, f}, kBlendAdd);
        // The bright edge at the top of the fill: five strips of two rows.
        static constexpr float kEdgeAlphas[5] = {0.5f, 0.7f, 1.0f, 0.7f, 0.5f};
        for (int i = 0; i < 5; ++i) {
            // The strips start 4 rows above the fill's top and cover 10 rows, with the brightest
            // strip on the top row itself.
            const int32_t srcTop = st + 2 * i - 4, dstTop = dt + 2 * i - 4;
            DrawBarPart(kEdgeAlphas[i], plat::Rect{left, dstTop, right, dstTop + 2}, plat::Rect{0, srcTop, wb, srcTop + 2},
                        kBlendAdd);
        }
    }
    // Fire is drawn even without a bar picture and rises 100 pixels per level above 1. At level 2
    // it sits at drawnY + 120.
    if (l0 > 1.0f)
        if (CAdvEffectControler* holder = AdvEffectHolder())
            holder->fire.Draw(frameCounter, Trunc(drawnX + 150.0f), Trunc(drawnY + 220.0f - (l0 - 1.0f) * 100.0f), 1.0f,
                              4.0f, 4.0f, 0.0f, kBlendAdd);
}
