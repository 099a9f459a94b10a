/*
 * Runs four overlay tasks that follow one pattern: each counts its own frames in Update, draws
 * from that count in Draw and deletes itself when done. The warning and the banner hold still
 * while g_Main is modal, but the notice and the opening keep running. The notice creates the
 * opening before deleting itself, and the opening reaches the title through CreateTitle, which
 * calls the stage seams hook only if one is set.
 */
#include "shooting/scenery/overlays.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/actors/enemy.h"
#include "shooting/effects/effects.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

// While g_Main is modal, the warning and the banner keep their frame.
bool Modal() {
    return g_Main && g_Main->modal;
}

// Cancel, decide or P went down this frame.
bool PressedSkip() {
    if (!g_Main) return false;
    const CInput& in = g_Main->input;
    return in.IsPushedCancel() || in.IsPushedDecideAny();
}

}  // namespace

void CreateTitle(bool keepMusic) {
    if (g_StageSeams.createTitle) g_StageSeams.createTitle(keepMusic);
}

// ---- the boss warning ----

CWarning::CWarning() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    sprite.Load(true, false, true, false, kSpriteFile);
    // One walk: enemies vanish, enemy bullets go; bosses (their own kind) stay.
    ForEachTask([](Task* t) {
        if (t->kind == CEnemy::kTaskKind) {
            if (auto* enemy = dynamic_cast<CEnemy*>(t)) enemy->Vanish();
        } else if (t->kind == kEnemyBulletKind) {
            if (auto* bullet = dynamic_cast<IClearableBullet*>(t)) bullet->Destroy();
        }
    });
    KillTasksOfKind(CEnemyDeath::kTaskKind);
    if (!g_ShootingWorld) return;
    g_ShootingWorld->warningShown = 1;
    // Fever mode ends here: its task is deleted and its handle is reset, so the handle no longer
    // refers to the deleted task.
    if (Task* fever = g_ShootingWorld->fever.Get()) delete fever;
    g_ShootingWorld->fever = {};
}

CWarning::~CWarning() {
    if (g_ShootingWorld) g_ShootingWorld->warningShown = 0;
}

void CWarning::Update() {
    if (Modal()) return;
    ++frame;
    // The frame counts from 1 to 236, and the update that reaches 236 deletes the warning, whose
    // destructor clears warningShown.
    if (frame > kLastFrame) delete this;
}

void CWarning::Draw() {
    sprite.Draw(frame, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, kBlendNormal);
}

// ---- the information banner ----

CSpecialInfo::CSpecialInfo(CSlotSprite s, int32_t m, float restX, float restY)
    : sprite(s), motion(m), x(restX), y(restY), startX(restX), startY(restY), endX(restX), endY(restY) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // Without g_Main the screen is taken as 1024 pixels wide, so the centre is 512: restX 100
    // starts at -200, and restX 900 starts at 1224.
    const int32_t width = g_Main ? g_Main->screenWidth : 1024;
    const int32_t centre = width / 2;
    if (restX < static_cast<float>(centre))
        startX = -kOffscreen;
    else if (restX > static_cast<float>(centre))
        startX = static_cast<float>(width) + kOffscreen;
}

void CSpecialInfo::Update() {
    if (Modal()) return;
    const int32_t f = frame;
    switch (state) {
        case kEntering: {
            alpha = static_cast<float>(f) / kSlideFrames;
            // p is the sum 60 + 59 + … + (61 - f), so each step is smaller than the one before and
            // the banner eases out. At f = 60, p is 1830, which is kSlideSum, so x reaches endX.
            const int32_t p = (2 * kSlideFrames + 1 - f) * f / 2;
            x = startX + static_cast<float>(p) * (endX - startX) / kSlideSum;
            y = startY + static_cast<float>(p) * (endY - startY) / kSlideSum;
            if (f > kSlideFrames) state = kShowing;
            break;
        }
        case kShowing:
            if (f > kLeaveFrame) state = kLeaving;
            break;
        default: {
            const int32_t g = f - kLeaveFrame;
            alpha = 1.0f - static_cast<float>(g) / kSlideFrames;
            // p is 1 + 2 + … + g, so each step is larger than the one before, easing back toward
            // the start. At g = 60, p is 1830 and x is back at startX.
            const int32_t p = g * (g + 1) / 2;
            x = endX + static_cast<float>(p) * (startX - endX) / kSlideSum;
            y = endY + static_cast<float>(p) * (startY - endY) / kSlideSum;
            if (f > kEndFrame) {
                delete this;
                return;
            }
            break;
        }
    }
    ++frame;
}

void CSpecialInfo::Draw() {
    CSprite* s = sprite.Get();
    if (!s) return;
    s->SetMotion(motion);
    s->Draw(frame, static_cast<int>(x), static_cast<int>(y), alpha, 1.0f, 1.0f, 0.0f, kBlendNormal);
}

// ---- the opening movie ----

COpening::COpening(const std::string& movieFile) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    if (g_Main) {
        g_Main->fadeValue = 0.0f;
        g_Main->fadeTarget = 0.0f;
    }
    movie.Load(false, false, true, movieFile);
}

void COpening::Update() {
    ++frame;
    // A fadeValue of -1 means the screen is fully black, and that ends the opening after a skip.
    // The constructor sets it to 0 so a screen left black does not end the opening at once.
    const bool black = g_Main && g_Main->fadeValue == -1.0f;
    // A movie that failed to load or has stopped playing hands over to the title on this update.
    const bool playing = movie.loaded && plat::MovieState(movie.CurrentImage()) == 1;
    if (!black && playing) {
        if (skip) return;
        // The press of the frame that created the opening (the notice's skip) is not its own.
        if (frame > 1 && PressedSkip()) {
            if (g_Main) g_Main->FadeToBlack(kFadeSpeed);
            skip = 1;
        }
        return;
    }
    CreateTitle(false);
    delete this;
}

void COpening::Draw() {
    if (movie.loaded) movie.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
}

// ---- the notice ----

CNotice::CNotice() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    picture.Load(false, false, true, kPictureFile);
    if (g_Main) {
        g_Main->fadeValue = -1.0f;
        g_Main->FadeToClear(COpening::kFadeSpeed);
    }
    if (CSoundObjects* s = MainSounds(); s && FileExists((g_DataFolder + kMusicFile).c_str()))
        s->bgm.Play(kMusicFile, false, 0);
}

void CNotice::Update() {
    ++frame;
    // A press moves the frame to 600, which is past kFadeFrame without starting a fade and past
    // kEndFrame, so the opening starts in this same update.
    if (PressedSkip()) frame = kSkipFrame;
    if (frame < kFadeFrame) return;
    // The fade starts only on exactly frame 240, so it starts once, and it has 60 frames until
    // frame 300.
    if (frame == kFadeFrame && g_Main) g_Main->FadeToBlack(COpening::kFadeSpeed);
    if (frame >= kEndFrame) {
        new COpening(kMovieFile);
        delete this;
    }
}

void CNotice::Draw() {
    if (picture.loaded) picture.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
}

}  // namespace tolvimar
