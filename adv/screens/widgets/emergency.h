// CEmergency, the warning screen: one picture over the whole game that silences every sound
// (and may play its own music) and holds the game (CMain's modal flag) until the player presses
// cancel; then it fades out in 20 frames, and once it is gone the sounds the game remembers play
// again.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/sprite.h"

class CEmergency : public Task {
public:
    static constexpr int32_t kKind = 55;
    static constexpr float kPriority = 15000.0f;
    static constexpr int32_t kFadeFrames = 20;  // alpha - 0.05 a frame
    static constexpr const char* kPictures[2] = {"System\\Emergency\\ev_emergency-01.png",
                                                 "System\\Emergency\\ev_emergency-02.png"};
    static constexpr const char* kMusic = "System\\Emergency\\Emergency.ogg";

    // Sets modal, loads the picture, silences the voice, the background voice, the music (its
    // remembered name emptied), the sound effect and the background sound effect, then plays the
    // music when one is named.
    CEmergency(const std::string& picture, const std::string& music);
    // Silences the music again, clears modal and restarts the remembered sounds.
    ~CEmergency() override;
    void Update() override;
    void Draw() override;

    CSprite sprite;
    int32_t frameCounter = 0;
    float alpha = 1.0f;
    uint8_t leaving = 0;
    int32_t fadeFrames = 0;  // frames faded so far
    float x = 0, y = 0;
};
