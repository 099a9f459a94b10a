/*
 * Thin wrappers that scripts and screens call for sound and screen effects. Each one first looks
 * up the sound objects through MainSounds() or the global g_Main, and does nothing when that is
 * null. The se and hse players share the PlaySingle and StopSingle helpers, while background
 * sounds and voices go to players of their own. The two RandomRange overloads differ only in where
 * the generator comes from.
 */
#include "media/functions/media_functions.h"

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/util/random.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"

namespace {

// Load runs before Play so that the play call uses the file just named.
void PlaySingle(CSound& sound, bool loop, const std::string& name) {
    sound.Load(name);
    sound.Play(loop, 0);
}

void StopSingle(CSound& sound) {
    // A sound that was never loaded, or that has no platform handle (-1), is left alone, so a stop
    // before any play does nothing.
    if (sound.loaded && sound.handle != -1) plat::SoundStop(sound.handle);
}

}  // namespace

void PlaySeFile(bool loop, const std::string& name) {
    if (CSoundObjects* s = MainSounds()) PlaySingle(s->se, loop, name);
}

void StopSeFile() {
    if (CSoundObjects* s = MainSounds()) StopSingle(s->se);
}

void PlayHseFile(bool loop, const std::string& name) {
    if (CSoundObjects* s = MainSounds()) PlaySingle(s->hse, loop, name);
}

void StopHseFile() {
    if (CSoundObjects* s = MainSounds()) StopSingle(s->hse);
}

void PlayBackgroundSe(const std::string& name) {
    if (CSoundObjects* s = MainSounds()) s->backgroundSe.Play(name, true, 0);
}

void PlayBackgroundHse(const std::string& name) {
    if (CSoundObjects* s = MainSounds()) s->backgroundHse.Play(name, true, 0);
}

void PlayVoiceFile(const std::string& name, float volumeFactor) {
    if (CSoundObjects* s = MainSounds()) s->voice.Play(name, false, 0, volumeFactor);
}

void StopVoiceFile() {
    if (CSoundObjects* s = MainSounds()) s->voice.Stop();
}

void PlayBackgroundVoice(const std::string& name, float gain) {
    CSoundObjects* s = MainSounds();
    if (!s) return;
    // The background voice is loaded before its gain is set, so the gain lands on the player that
    // is about to start.
    s->voice.LoadBackground(name);
    s->voice.background.gain = gain;
    s->voice.background.Play(true, 0);
}

void StopBackgroundVoice() {
    if (CSoundObjects* s = MainSounds()) s->voice.StopBackground();
}

void FadeToBlack(float speed) {
    if (g_Main) g_Main->FadeToBlack(speed);
}

void FadeToClear(float speed) {
    if (g_Main) g_Main->FadeToClear(speed);
}

void FadeToWhite(float speed) {
    if (g_Main) g_Main->FadeToWhite(speed);
}

void SetScreenBlack() {
    if (g_Main) g_Main->SetScreenBlack();
}

void SetScreenWhite() {
    if (g_Main) g_Main->SetScreenWhite();
}

void StartTimedFade(int frames, float target) {
    if (g_Main) g_Main->StartTimedFade(frames, target);
}

void ShakeScreen(int frames, int amplitude) {
    if (g_Main) g_Main->ShakeScreen(frames, amplitude);
}

bool IsFastSkipAllowed(IScenarioEngine& engine) {
    // The skip speed must be exactly 100: skipping at 99 is not fast. Without a config object the
    // answer is false.
    return engine.IsSkipping() && g_GlobalConfig && g_GlobalConfig->skipSpeed == 100;
}

bool ShouldSkipEffect(IScenarioEngine& engine) {
    if (IsFastSkipAllowed(engine)) return true;
    // The fade value is compared exactly, so a fade still on its way to -1 does not count.
    if (g_Main && g_Main->fadeValue == -1.0f) return true;
    return g_GlobalConfig && g_GlobalConfig->effectMode < 2;
}

int RandomRange(CRand& random, int first, int last) {
    // This check comes first because a span of 0 would make the modulo divide by zero.
    if (first == last) return 0;
    // The subtraction is done unsigned so the span stays right even when last - first overflows
    // int. Example: first = -3 and last = 5 give a span of 8 and results from -3 to 4.
    uint32_t span = static_cast<uint32_t>(last) - static_cast<uint32_t>(first);
    return static_cast<int>(static_cast<uint32_t>(first) + random.Next() % span);
}

int RandomRange(int first, int last) {
    // Without the application object there is no generator, so the answer is 0.
    if (first == last || !g_Main) return 0;
    return RandomRange(g_Main->random, first, last);
}
