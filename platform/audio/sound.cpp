// The sound handle table over the one mixer.
#include <map>
#include <mutex>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/audio_state.h"
#include "platform/audio/mixer.h"
#include "platform/sys/sys.h"

namespace plat {

namespace audio {

// The one mutex guarding the mixer, its voices and the sound table. Every function below that
// touches a voice or the table takes it, and AudioPull holds it while rendering, so no voice or
// handle changes during a render.
std::mutex& MixLock() {
    static std::mutex mu;
    return mu;
}

// A function-local static is built on first use, so the mixer exists as soon as a sound is added
// or a pull arrives, whichever comes first.
Mixer& TheMixer() {
    static Mixer m;
    return m;
}

// Optional hooks. g_catchUp runs before each voice operation in WithVoice, outside the lock.
// g_dump is given each rendered block after the lock is released.
void (*g_catchUp)() = nullptr;
void (*g_dump)(const int16_t*, int) = nullptr;

}  // namespace audio

namespace {

using audio::MixLock;
using audio::TheMixer;

// A loaded sound: its mixer voice id plus whatever keeps the source's data alive. pcm holds WAV
// and decoded Vorbis, bytes holds a streamed Vorbis file, and neither is set for a source added
// through detail::SoundAddSource.
struct Sound {
    int voice = -1;
    std::shared_ptr<const audio::PcmData> pcm;          // decoded mode
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // compressed mode
};

std::map<int, Sound>& Sounds() {
    static std::map<int, Sound> s;
    return s;
}
// Handles count up from 1 and are never handed out twice, so a deleted handle stays invalid
// instead of naming a later sound.
int g_next = 1;
std::string g_lastError;

// Logs the reason, keeps it for SoundLastError and returns -1, the failure value of the load
// functions.
int Fail(const std::string& msg) {
    ErrorLog("sound: %s", msg.c_str());
    g_lastError = msg;
    return -1;
}

// Runs f on the handle's voice under the mix lock; -1 for a bad handle.
template <typename F>
auto WithVoice(int h, F f, decltype(f(std::declval<audio::Voice&>())) bad) {
    // The catch-up hook runs first, before the lock is taken. Then the handle and its voice are
    // looked up under the lock, and bad is returned when either is gone. bad must have f's result
    // type, so SoundGetPosition passes int64_t(-1).
    if (audio::g_catchUp) audio::g_catchUp();
    std::lock_guard<std::mutex> lock(MixLock());
    auto it = Sounds().find(h);
    if (it == Sounds().end()) return bad;
    audio::Voice* v = TheMixer().Get(it->second.voice);
    if (!v) return bad;
    return f(*v);
}

// The voice is added first and a handle is handed out only after that, so a failed Add (negative
// id) uses up no handle and stores nothing.
int AddSound(Sound s, std::unique_ptr<audio::Source> src) {
    std::lock_guard<std::mutex> lock(MixLock());
    s.voice = TheMixer().Add(std::move(src));
    if (s.voice < 0) return -1;
    int h = g_next++;
    Sounds()[h] = std::move(s);
    return h;
}

}  // namespace

// Sets the reason SoundLastError reports (for example a file that could not be read) without
// logging it.
void audio::SetLoadError(const char* why) {
    g_lastError = why;
}

// The format is chosen by the leading bytes, not by mode. WAV is always decoded whole, and Ogg is
// streamed when mode is kSoundCompressed and decoded whole otherwise. The result is a new handle,
// or -1 with the reason recorded.
int SoundLoadMemory(std::vector<uint8_t> bytes, int mode) {
    Sound s;
    if (audio::LooksLikeWav(bytes.data(), bytes.size())) {
        auto pcm = audio::ParseWav(bytes.data(), bytes.size());
        if (!pcm.ok()) {
            return Fail(pcm.error);
        }
        s.pcm = std::make_shared<const audio::PcmData>(std::move(pcm.value));
    } else if (audio::LooksLikeOgg(bytes.data(), bytes.size())) {
        if (mode == kSoundCompressed) {
            // The bytes are moved into a shared vector held by both the Sound and the stream, so
            // they outlive neither.
            s.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
            auto src = audio::OpenVorbisStream(s.bytes);
            if (!src.ok()) {
                return Fail(src.error);
            }
            return AddSound(std::move(s), std::move(src.value));
        }
        // bytes is still intact here; only the compressed branch above moves it.
        auto pcm = audio::DecodeVorbis(bytes.data(), bytes.size());
        if (!pcm.ok()) {
            return Fail(pcm.error);
        }
        s.pcm = std::make_shared<const audio::PcmData>(std::move(pcm.value));
    } else {
        return Fail("unknown sound format");
    }
    auto src = std::make_unique<audio::PcmSource>(s.pcm);
    return AddSound(std::move(s), std::move(src));
}

// Each `return call, 0` lambda uses the comma operator to run a void setter and yield 0.
int SoundPlay(int h, PlayType type, bool fromStart) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.Play(type == PlayType::Loop, fromStart), 0; }, -1);
}

int SoundStop(int h) {
    return WithVoice(
        h, [](audio::Voice& v) { return v.Stop(), 0; }, -1);
}

int SoundSetLoopStart(int h, int64_t frame) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.SetLoopStart(frame), 0; }, -1);
}

int SoundIsPlaying(int h) {
    return WithVoice(
        h, [](audio::Voice& v) { return v.Playing() ? 1 : 0; }, -1);
}

int64_t SoundGetPosition(int h) {
    return WithVoice(
        h, [](audio::Voice& v) { return v.Position(); }, int64_t(-1));
}

int SoundSetVolume(int h, int volume) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.SetVolume(volume), 0; }, -1);
}

int SoundSetPan(int h, int pan) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.SetPan(pan), 0; }, -1);
}

int SoundGetVolume(int h) {
    return WithVoice(
        h, [](audio::Voice& v) { return v.Volume(); }, -1);
}

int SoundGetPan(int h) {
    // The bad-handle value is 0 rather than -1, since -1 is a valid pan in the range -255..255.
    return WithVoice(
        h, [](audio::Voice& v) { return v.Pan(); }, 0);
}

// Removes the voice and drops the handle under one lock, so a render never sees one without the
// other. Unlike WithVoice, this does not call the catch-up hook.
int SoundDelete(int h) {
    std::lock_guard<std::mutex> lock(MixLock());
    auto it = Sounds().find(h);
    if (it == Sounds().end()) return -1;
    TheMixer().Remove(it->second.voice);
    Sounds().erase(it);
    return 0;
}

std::string SoundLastError() {
    return g_lastError;
}

int SoundCount() {
    std::lock_guard<std::mutex> lock(MixLock());
    return static_cast<int>(Sounds().size());
}

// Renders under the lock and passes the finished block to the dump hook only after releasing it.
void AudioPull(int16_t* out, int frames) {
    {
        std::lock_guard<std::mutex> lock(MixLock());
        TheMixer().Render(out, frames);
    }
    if (audio::g_dump) audio::g_dump(out, frames);
}

namespace detail {

int SoundAddSource(std::unique_ptr<audio::Source> src) {
    // An empty Sound (no pcm, no bytes), so the source alone owns whatever data it reads.
    return AddSound(Sound{}, std::move(src));
}

int SoundSetMuted(int h, bool muted) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.SetMuted(muted), 0; }, -1);
}

int SoundSetPosition(int h, int64_t frame) {
    return WithVoice(
        h, [&](audio::Voice& v) { return v.SetPosition(frame), 0; }, -1);
}

}  // namespace detail

}  // namespace plat
