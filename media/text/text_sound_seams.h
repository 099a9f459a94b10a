// The sound-effect functions text cues call, filled by the sound objects' module.
#pragma once

#include <string>

struct TextSoundSeams {
    void (*playSe)(bool loop, const std::string& file) = nullptr;
    void (*stopSe)() = nullptr;
    void (*playHse)(bool loop, const std::string& file) = nullptr;
    void (*stopHse)() = nullptr;
};
extern TextSoundSeams g_TextSoundSeams;
