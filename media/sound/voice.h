// Character voices: a voice channel for the spoken line and a background-voice channel, a
// character letter taken from each file name, a stereo position per character, and the numbered
// voice slots of the script side.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "media/sound/slot_handler.h"
#include "media/sound/sound.h"

class CVoice {
public:
    static constexpr int kPanEntries = 26;

    CVoice() : background(this) {}
    virtual ~CVoice() = default;
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    // Sets the voice letter and loads the file into the voice channel.
    bool Load(const std::string& name);
    // Sets the background letter and loads the file into the background-voice channel.
    bool LoadBackground(const std::string& name);
    // A name missing from the data folder is looked for with "voice\" replaced by "voice2\";
    // then loads it, pans it by the table, sets the channel's gain to `volumeFactor` and plays.
    void Play(const std::string& name, bool loop, int64_t loopPosition, float volumeFactor);
    // Gain 1 and, when loaded and the restart guard has run out, the voice again from the top.
    void Replay();
    // Stops the voice channel (it keeps its position).
    void Stop();
    // Stops and frees the background voice and forgets its name.
    void StopBackground();
    bool IsPlaying() const { return voice.IsSounding(); }
    // The entry with this key, else the first free one, takes the key and pan (-1 left .. 1 right).
    void SetPan(const std::string& key, float pan);
    // The pan of the first entry whose key holds the letter's first character; 0 when none does.
    float FindPan(const std::string& letter) const;

    CVoiceObject voice;
    CBackgroundVoiceObject background;
    std::string voiceLetter;
    std::string backgroundLetter;
    std::string voiceName;
    std::string backgroundName;
    int current = 0;
    struct PanEntry {
        std::string key;
        float pan = 0.0f;
    };
    std::array<PanEntry, kPanEntries> panTable;
};

// The platform pan of a pan -1..1: trunc(pan x 255), held to -255..255.
int KitPan(float pan);
// The character letter of a file name: the first character of its file-name part, upper-cased.
std::string VoiceLetter(const std::string& name);

// 100 numbered voices for the script side.
class CVoiceHandler : public CSlotHandler<CVoice> {};
