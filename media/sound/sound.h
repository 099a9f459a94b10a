// Sound objects: one platform sound handle each, with a fading scale, a gain, a restart guard and a
// volume rule that ties the platform volume to the user's settings. Every live object sits in one
// registry, and UpdateAllSounds (once a frame) advances the fades and re-applies every volume.
#pragma once

#include <cstdint>
#include <string>

class CSound {
public:
    static constexpr int32_t kRestartGuard = 4;
    static constexpr int32_t kFadeLength = 120;

    CSound();
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Releases what is loaded, then loads data folder + name (lower-cased; a name holding ".ogg"
    // is kept compressed and decoded while it plays). A missing file under "se\" is looked for
    // under "se2\". True when a handle was made; a failure is logged once per path. An empty name
    // is no sound: false, nothing logged.
    bool Load(const std::string& name);
    // Starts from the top, looping from `loopPosition` (a sample frame; 0 keeps the loop start)
    // when `loop` is set. Refused while not loaded or while the restart guard runs.
    void Play(bool loop, int64_t loopPosition);
    // Applies the kind's volume rule (the platform is told only when the volume changed), then
    // counts the restart guard down by one.
    void ApplyVolume();
    // Stops the sound when loaded, deletes the handle, forgets the last volume.
    void Release();
    // Moves the scale from where it is to `target` over the fade length.
    void FadeTo(float target);
    // True while the scale is not 0, a handle exists and the platform reports it playing.
    bool IsSounding() const;

    // The volume rule: a level in percent of the settings' scale.
    virtual float ComputeVolume() const;

    uint8_t loaded = 0;
    uint8_t paused = 0;
    int32_t restartGuard = 0;
    int handle = -1;
    float lastVolume = -1.0f;
    float pan = 0.0f;
    float scale = 1.0f;
    float gain = 1.0f;
    float fadeTarget = 1.0f;
    float fadeOrigin = 0.0f;
    int32_t fadeFramesLeft = 0;
    int32_t fadeLength = kFadeLength;

private:
    friend void UpdateAllSounds();
    void StepFade();
};

// The platform volume for a level v (percent) and a gain: trunc(trunc(v x 255 x 0.01) x gain),
// clamped to 0..255 (a gain above 1 may come from the layout's voice volumes).
int KitVolume(float volume, float gain);

// Advances every live sound's fade, then applies its volume.
void UpdateAllSounds();
// The number of live sound objects.
size_t LiveSoundCount();

// Single effects: the scale is ignored, so they never fade.
class CSE : public CSound {
public:
    float ComputeVolume() const override;
};
class CSystemSound : public CSound {
public:
    float ComputeVolume() const override;
};
class CHSE : public CSound {
public:
    float ComputeVolume() const override;
};

// Music channel: two thirds while a voice plays with the music's automatic fade on.
class CBGMObject : public CSound {
public:
    float ComputeVolume() const override;
};
// Background sound channels: two thirds also while a dialog is up.
class CBackgroundSEObject : public CSound {
public:
    float ComputeVolume() const override;
};
class CBackgroundHSEObject : public CSound {
public:
    float ComputeVolume() const override;
};

class CVoice;
class CVoiceObject : public CSound {
public:
    float ComputeVolume() const override;
};
// Background voice channel of `owner`: two thirds while the application's voice plays, silent
// while that voice has the owner's background letter.
class CBackgroundVoiceObject : public CSound {
public:
    explicit CBackgroundVoiceObject(const CVoice* owner) : owner_(owner) {}
    float ComputeVolume() const override;

private:
    const CVoice* owner_;
};
