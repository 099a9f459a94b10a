// Looping players that cross-fade between two alternating channels (music and the background
// sounds), and the numbered sound-effect slots of the script side.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "media/sound/slot_handler.h"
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

// 100 numbered sound effects for the script side.
class CSEHandler : public CSlotHandler<CSE> {};
