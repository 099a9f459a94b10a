// Sounds: WAV and Ogg Vorbis files played through the integer mixer, on an SDL audio device or,
// when headless or without a device, in pull mode following the platform clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Load modes: decode to PCM at load, or keep the file bytes and decode while playing.
constexpr int kSoundDecoded = 0;
constexpr int kSoundCompressed = 2;

enum class PlayType { Once, Loop };

// Loads a WAV (PCM 8/16-bit, mono/stereo) or Ogg Vorbis file through the file layer; the format
// is recognised by content. Returns a handle (>= 1) or -1. One voice per handle: `copies` is
// accepted for the callers' sake, and playing a handle that already plays restarts it.
int SoundLoad(const SjisString& path, int mode = kSoundDecoded, int copies = 3);
int SoundLoadMemory(std::vector<uint8_t> bytes, int mode = kSoundDecoded);
// fromStart false resumes at the kept position. 0 or -1 (bad handle).
int SoundPlay(int h, PlayType type, bool fromStart = true);
int SoundStop(int h);                               // keeps the position
int SoundSetLoopStart(int h, int64_t sampleFrame);  // where a loop jumps back to (source frames)
int SoundIsPlaying(int h);                          // 1, 0, or -1 for a bad handle
int64_t SoundGetPosition(int h);                    // source sample frame, -1 for a bad handle
int SoundSetVolume(int h, int volume);              // 0..255, amplitude sqrt(v/255)
int SoundSetPan(int h, int pan);                    // -255 (left) .. 255 (right)
int SoundGetVolume(int h);                          // as set; -1 for a bad handle
int SoundGetPan(int h);                             // as set; 0 for a bad handle
int SoundDelete(int h);
int SoundCount();              // live handles
std::string SoundLastError();  // why the last load failed

// The game is ending: the sound stops at once and a sound device starts closing, so its close
// (SDL lets two buffers drain) overlaps the rest of the shutdown instead of starting in Shutdown.
// Sounds may still be stopped and deleted; nothing is heard or mixed after this.
void StopSoundOutput();

// True while an SDL device plays the mix; false in pull mode.
bool AudioDeviceActive();
// Pull mode: renders the next `frames` stereo frames at 44100 Hz (also into the dump file).
void AudioPull(int16_t* out, int frames);

namespace audio {
class Source;
}

namespace detail {
// Called by Init/Shutdown. Headless (or a device that fails to open) runs in pull mode, catching up
// with the platform clock; VG_AUDIO_DUMP names a WAV file that receives the pulled mix.
void AudioInit(bool headless);
// Stops the mix at once; a sound device finishes closing on a thread of its own, which the next
// AudioInit or WaitForDeviceClose joins (the end of the process does not wait for it).
void AudioShutdown();
// Returns once a device AudioShutdown let go of is closed and its closing thread has ended.
void WaitForDeviceClose();
// Pull mode: mixes up to the platform clock's current time (the virtual clock when headless).
void AudioCatchUp();
// A sound handle playing any source (movie soundtracks), and its extra controls.
int SoundAddSource(std::unique_ptr<audio::Source> src);
int SoundSetMuted(int h, bool muted);
int SoundSetPosition(int h, int64_t sampleFrame);
}  // namespace detail

}  // namespace plat
