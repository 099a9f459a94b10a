// State shared by the sound table and the output device (inside the audio folder only).
#pragma once

#include <cstdint>
#include <mutex>

namespace plat::audio {

class Mixer;
std::mutex& MixLock();  // held by the device callback and every control call
Mixer& TheMixer();
// Set by the output side: pull-mode catch-up before control calls, and the dump writer.
extern void (*g_catchUp)();
extern void (*g_dump)(const int16_t* frames, int count);
// Why the last load failed, as SoundLastError gives it (a file that could not be read, say).
void SetLoadError(const char* why);

}  // namespace plat::audio
