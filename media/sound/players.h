// Looping players that cross-fade between two alternating channels (music and the background
// sounds), and the numbered sound-effect slots of the script side.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "media/sound/sound.h"

template <class Channel>
class CCrossFadePlayer {
public:
    virtual ~CCrossFadePlayer() = default;

    // Plays `name`; the same name still sounding is left alone. A new name loads on the other
    // channel, which fades in from its own scale while the one left fades out (it keeps playing,
    // silent); with nothing sounding the new channel starts at full level.
    void Play(const std::string& name, bool loop, int64_t loopPosition);
    // Stops the current channel keeping its position, or resumes it (as a loop) where it stopped.
    void TogglePause();
    bool IsPlaying() const { return channels[current].IsSounding(); }
    Channel& Current() { return channels[current]; }

    std::array<Channel, 2> channels;
    std::string currentName;
    int current = 0;
    int64_t loopPosition = 0;
};

class CBGM : public CCrossFadePlayer<CBGMObject> {};
class CBackgroundSE : public CCrossFadePlayer<CBackgroundSEObject> {};
class CBackgroundHSE : public CCrossFadePlayer<CBackgroundHSEObject> {};

class CSEHandler {
public:
    static constexpr int kSlots = 100;

    virtual ~CSEHandler() { ReleaseAll(); }
    // Loads the file into a new effect in the first slot without one and returns the slot; the
    // slot is taken even when the file did not load. -1 when every slot holds an effect.
    int Load(const std::string& name);
    // The effect of a slot, or null.
    CSE* Get(int slot) const;
    void ReleaseAll();

    struct Slot {
        std::unique_ptr<CSE> sound;
        std::string name;
    };
    std::array<Slot, kSlots> slots;
};
