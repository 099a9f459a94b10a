/*
 * Puts a picture over the game, stops the sound channels and sets CMain's modal flag until cancel
 * is pressed. Tasks such as the date card check that flag and pause. The constructor does the
 * silencing, Update waits for cancel and then fades, and the destructor clears modal and calls the
 * sound restore hook.
 */
#include "adv/screens/widgets/emergency.h"

#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"
#include "media/sound/sound_objects.h"
#include "platform/audio/audio.h"

namespace {

// Stops a channel that is loaded and has a platform handle (it keeps its position).
void StopChannel(CSound& sound) {
    // A sound that was never loaded, or has handle -1, is skipped.
    if (sound.loaded && sound.handle != -1) plat::SoundStop(sound.handle);
}

void SilenceMusic(CSoundObjects& s) {
    // Clearing the name as well as stopping the channel leaves no music remembered as current.
    s.bgm.currentName.clear();
    StopChannel(s.bgm.Current());
}

}  // namespace

CEmergency::CEmergency(const std::string& picture, const std::string& music) {
    kind = kKind;
    SetPriority(kPriority);
    if (g_Main) g_Main->modal = 1;
    if (!picture.empty()) sprite.Load(true, false, true, false, picture.c_str());
    if (CSoundObjects* s = MainSounds()) {
        StopChannel(s->voice.voice);
        s->voice.StopBackground();
        SilenceMusic(*s);
        StopChannel(s->se);
        StopChannel(s->backgroundSe.Current());
        if (!music.empty()) s->bgm.Play(music, true, 0);
    }
}

CEmergency::~CEmergency() {
    // Repeated here so the warning's own music is stopped and its name cleared before the restore
    // hook runs.
    if (CSoundObjects* s = MainSounds()) SilenceMusic(*s);
    if (g_Main) g_Main->modal = 0;
    if (g_AdvScreenHooks.restoreSounds) g_AdvScreenHooks.restoreSounds();
}

void CEmergency::Update() {
    ++frameCounter;
    // leaving is only ever set, so one press starts the fade for good.
    if (g_Main && g_Main->input.IsPushedCancel()) leaving = 1;
    if (!leaving) return;
    // Counted in frames: twenty subtractions of 0.05 in floating point stop just above 0.
    ++fadeFrames;
    alpha = 1.0f - 0.05f * float(fadeFrames);
    // At 20 frames alpha is 1 - 0.05 x 20, about 0, and the task deletes itself, which runs the
    // destructor.
    if (fadeFrames >= kFadeFrames) delete this;
}

void CEmergency::Draw() {
    // frameCounter is passed to the sprite as its frame.
    sprite.DrawAt(frameCounter, x, y, alpha, 1.0f, 1.0f, 0.0f, 0);
}
