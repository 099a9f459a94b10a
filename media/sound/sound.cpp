/*
 * Each CSound adds itself to a set when constructed and leaves it when destroyed, so
 * UpdateAllSounds can step each fade and re-apply each volume once a frame. The level comes from
 * the virtual ComputeVolume: a settings volume times the master volume, times the scale for the
 * fading kinds. Music and background kinds are divided by 1.5 while a voice plays with auto fade
 * on, and the background kinds also while a modal is up. KitVolume turns the percent level into
 * the platform's 0..255.
 */
#include "media/sound/sound.h"

#include <set>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"

namespace {

std::set<CSound*>& Registry() {
    static std::set<CSound*> sounds;
    return sounds;
}

// Paths whose failure was already logged: a missing file is reported once, not at every start.
bool FirstFailure(const std::string& path) {
    static std::set<std::string> reported;
    // After 4096 distinct paths no further failures are logged, which keeps the set bounded.
    if (reported.size() >= 4096) return false;
    return reported.insert(path).second;
}

const CGlobalConfig* Settings() {
    return g_GlobalConfig;
}

// A kind's settings volume times the master volume, in percent (0 without settings or muted).
float Mixed(int32_t CGlobalConfig::*kind) {
    const CGlobalConfig* config = Settings();
    if (!config) return 0.0f;
    // The product is taken as int64 before dividing. Example: bgmVolume 80 and master 50 give
    // 40.0.
    return static_cast<float>(static_cast<int64_t>(config->*kind) * config->GetMasterVolume()) / 100.0f;
}

bool VoicePlays() {
    const CSoundObjects* sounds = MainSounds();
    return sounds && sounds->voice.IsPlaying();
}

bool AutoFadeWithVoice() {
    const CGlobalConfig* config = Settings();
    return config && config->bgmAutoFade && VoicePlays();
}

bool ModalUp() {
    return g_Main && g_Main->modal;
}

}  // namespace

CSound::CSound() {
    Registry().insert(this);
}

CSound::~CSound() {
    Registry().erase(this);
    Release();
}

void CSound::Release() {
    if (loaded && handle != -1) plat::SoundStop(handle);
    if (handle != -1) plat::SoundDelete(handle);
    handle = -1;
    loaded = 0;
    // Forgetting the last volume makes the next ApplyVolume send the level to the new handle.
    lastVolume = -1.0f;
}

bool CSound::Load(const std::string& name) {
    Release();
    // No name (a layout attribute left out): no sound, which is no failure to report.
    if (name.empty()) return false;
    // A name given by the game's data stays inside the data folder (the statement that named it
    // tells why it does not play).
    if (!StaysInsideFolder(name)) return false;
    // Any name containing ".ogg" anywhere is loaded compressed.
    int mode = name.find(".ogg") != std::string::npos ? plat::kSoundCompressed : plat::kSoundDecoded;
    std::string relative = name;
    ToLowerSjis(relative);
    std::string path = g_DataFolder + relative;
    ToLowerSjis(path);
    // Only when the file is missing is "se\" replaced by "se2\" in the lowered name, and that path
    // is used even if it is missing too.
    if (plat::FileSize(path) < 0 && relative.find("se\\") != std::string::npos) {
        ReplaceString(relative, "se\\", "se2\\", true);
        std::string fallback = g_DataFolder + relative;
        ToLowerSjis(fallback);
        path = fallback;
    }
    int h = plat::SoundLoad(path, mode, 3);
    // A handle of 0 or below counts as a failure.
    if (h <= 0) {
        if (FirstFailure(path)) plat::ErrorLog("sound: cannot load %s", plat::ToDiskPath(path).c_str());
        return false;
    }
    handle = h;
    loaded = 1;
    return true;
}

void CSound::Play(bool loop, int64_t loopPosition) {
    // A started Play sets the guard to 4. ApplyVolume runs once inside Play and once per
    // UpdateAllSounds, so further Play calls are refused for the next three updates.
    if (!loaded || restartGuard > 0) return;
    restartGuard = kRestartGuard;
    if (handle == -1) return;
    plat::SoundStop(handle);
    plat::PlayType type = plat::PlayType::Once;
    if (loop) {
        if (loopPosition != 0) plat::SoundSetLoopStart(handle, loopPosition);
        type = plat::PlayType::Loop;
    }
    plat::SoundPlay(handle, type, true);
    ApplyVolume();
}

// Example: volume 40 and gain 1 give raw 102 and level 102, and gain 1.5 gives 153. A raw value
// above 1e6 is capped before the int cast.
int KitVolume(float volume, float gain) {
    double raw = static_cast<double>(volume) * 255 * 0.01;
    if (!(raw >= 1.0)) return 0;  // also NaN
    if (raw > 1.0e6) raw = 1.0e6;
    double level = static_cast<double>(static_cast<int>(raw)) * gain;
    if (!(level >= 1.0)) return 0;
    return level >= 255.0 ? 255 : static_cast<int>(level);
}

void CSound::ApplyVolume() {
    float v = ComputeVolume();
    // An exact comparison, so an unchanged level is not sent again each frame.
    if (v != lastVolume) {
        lastVolume = v;
        if (handle != -1) plat::SoundSetVolume(handle, KitVolume(v, gain));
    }
    // The guard counts down on every call, so it expires even when the volume is unchanged.
    if (restartGuard > 0) --restartGuard;
}

void CSound::FadeTo(float target) {
    fadeOrigin = scale;
    fadeTarget = target;
    // The fade restarts from the current scale, so a fade reversed partway continues from where it
    // was.
    fadeFramesLeft = fadeLength;
}

bool CSound::IsSounding() const {
    return scale != 0.0f && handle != -1 && plat::SoundIsPlaying(handle) == 1;
}

// A linear fade: after k of fadeLength steps, scale = origin + (target - origin) × k / length, and
// the last step lands exactly on the target. Example: length 120, origin 1 and target 0 give 1 -
// 1/120 after the first step.
void CSound::StepFade() {
    if (fadeFramesLeft <= 0) return;
    int32_t before = fadeFramesLeft--;
    // This also avoids dividing by a fadeLength that was set to 0 or below after the fade began.
    if (fadeFramesLeft == 0 || fadeLength <= 0) {
        scale = fadeTarget;
        fadeFramesLeft = 0;
        return;
    }
    scale = fadeOrigin + (fadeTarget - fadeOrigin) * static_cast<float>(fadeLength - before + 1) /
                             static_cast<float>(fadeLength);
}

void UpdateAllSounds() {
    for (CSound* sound : Registry()) {
        sound->StepFade();
        sound->ApplyVolume();
    }
}

size_t LiveSoundCount() {
    return Registry().size();
}

float CSound::ComputeVolume() const {
    const CGlobalConfig* config = Settings();
    // Without settings every level is 0.
    return config ? static_cast<float>(config->GetMasterVolume()) * scale : 0.0f;
}

float CSE::ComputeVolume() const {
    return Mixed(&CGlobalConfig::seVolume);
}

float CSystemSound::ComputeVolume() const {
    return Mixed(&CGlobalConfig::systemSeVolume);
}

float CHSE::ComputeVolume() const {
    return Mixed(&CGlobalConfig::hseVolume);
}

float CBGMObject::ComputeVolume() const {
    // Dividing by 1.5 gives two thirds. Example: bgm 80, master 100 and scale 1 while a voice
    // plays give about 53.3.
    float d = AutoFadeWithVoice() ? 1.5f : 1.0f;
    return Mixed(&CGlobalConfig::bgmVolume) * scale / d;
}

float CBackgroundSEObject::ComputeVolume() const {
    float d = AutoFadeWithVoice() || ModalUp() ? 1.5f : 1.0f;
    return Mixed(&CGlobalConfig::seVolume) * scale / d;
}

float CBackgroundHSEObject::ComputeVolume() const {
    float d = AutoFadeWithVoice() || ModalUp() ? 1.5f : 1.0f;
    return Mixed(&CGlobalConfig::hseVolume) * scale / d;
}

float CVoiceObject::ComputeVolume() const {
    return Mixed(&CGlobalConfig::voiceVolume) * scale;
}

float CBackgroundVoiceObject::ComputeVolume() const {
    float v = Mixed(&CGlobalConfig::bgvVolume) * scale;
    const CSoundObjects* sounds = MainSounds();
    if (!sounds || !sounds->voice.IsPlaying()) return v;
    // A background voice with the same letter as the spoken voice is muted, and any other is
    // reduced to two thirds.
    if (sounds->voice.voiceLetter == owner_->backgroundLetter) return 0.0f;
    return v * 2.0f / 3.0f;
}
