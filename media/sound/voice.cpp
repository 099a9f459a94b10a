/*
 * Loads and plays a character's voice and background voice, taking a character letter from each
 * file name. The voice letter picks a stereo pan from a 26-entry table whose keys may each hold
 * several characters. The background channel reads the voice letter to mute itself while the same
 * character speaks.
 */
#include "media/sound/voice.h"

#include "core/base/folders.h"
#include "core/util/paths.h"
#include "core/util/sjis.h"
#include "core/util/text.h"
#include "platform/plat.h"

int KitPan(float pan) {
    double p = static_cast<double>(pan) * 255;
    // Example: pan -0.5 gives -127, -1 or less gives -255, and NaN gives 0.
    if (!(p > -255.0)) return p != p ? 0 : -255;  // NaN centres
    return p >= 255.0 ? 255 : static_cast<int>(p);
}

std::string VoiceLetter(const std::string& name) {
    std::string file = GetFileNamePart(name);
    if (file.empty()) return file;
    // Only the first character is taken, measured by SjisCharLen so that a two-byte character
    // stays whole.
    std::string letter = file.substr(0, SjisCharLen(file, 0));
    ToUpperSjis(letter);
    return letter;
}

bool CVoice::Load(const std::string& name) {
    voiceLetter = VoiceLetter(name);
    voiceName = name;
    return voice.Load(name);
}

bool CVoice::LoadBackground(const std::string& name) {
    backgroundLetter = VoiceLetter(name);
    backgroundName = name;
    return background.Load(name);
}

void CVoice::Play(const std::string& name, bool loop, int64_t loopPosition, float volumeFactor) {
    std::string file = name;
    // The replaced name is loaded even if it is also missing.
    if (plat::FileSize(g_DataFolder + file) < 0) ReplaceString(file, "voice\\", "voice2\\", true);
    Load(file);
    voice.pan = FindPan(voiceLetter);
    if (voice.handle != -1) plat::SoundSetPan(voice.handle, KitPan(voice.pan));
    voice.gain = volumeFactor;
    voice.Play(loop, loopPosition);
}

void CVoice::Replay() {
    // The gain set by the last Play's volumeFactor is dropped.
    voice.gain = 1.0f;
    if (voice.loaded && voice.restartGuard == 0) voice.Play(false, 0);
}

void CVoice::Stop() {
    if (voice.loaded && voice.handle != -1) plat::SoundStop(voice.handle);
}

void CVoice::StopBackground() {
    background.Release();
    backgroundName.clear();
}

void CVoice::SetPan(const std::string& key, float value) {
    PanEntry* free = nullptr;
    for (PanEntry& entry : panTable) {
        if (entry.key == key) {
            entry.pan = value;
            return;
        }
        // The first empty entry is remembered while the scan goes on, so a matching key later in
        // the table is updated rather than duplicated. With no match and no free entry, the pan is
        // dropped.
        if (!free && entry.key.empty()) free = &entry;
    }
    if (free) {
        free->key = key;
        free->pan = value;
    }
}

float CVoice::FindPan(const std::string& letter) const {
    if (letter.empty()) return 0.0f;
    // Matching is per character: key "AB" serves both letter A and letter B, and the first entry
    // in table order wins.
    std::string_view wanted(letter.data(), SjisCharLen(letter, 0));
    for (const PanEntry& entry : panTable) {
        const std::string& key = entry.key;
        for (size_t i = 0; i < key.size(); i += SjisCharLen(key, i)) {
            if (std::string_view(key).substr(i, SjisCharLen(key, i)) == wanted) return entry.pan;
        }
    }
    return 0.0f;
}
