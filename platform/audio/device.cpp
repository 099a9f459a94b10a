// The output side: an SDL audio device whose callback renders the mix, or pull mode following
// the platform clock (the virtual clock when headless) with an optional WAV dump of the mix.
#include "platform/sys/sdl_library.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_state.h"
#include "platform/audio/mixer.h"
#include "platform/plat_test.h"
#include "platform/sys/sys.h"

namespace plat {

namespace {

SDL_AudioDeviceID g_device = 0;
void (*g_closedHook)() = nullptr;

// The thread that closes a device AudioShutdown let go of (SDL's close lets two buffers drain,
// ~46 ms). It is owned: the next AudioInit and WaitForDeviceClose join it. The end of the process
// does not wait for it: by then the saves and settings are written and the window is gone, the
// device is paused (SDL's audio thread calls none of the game's code), and its close is only SDL
// sleeping while the drained buffers play, which would hold the exit twice as long as the rest of it.
class DeviceCloser {
public:
    ~DeviceCloser() {
        if (thread_.joinable()) thread_.detach();
    }
    void Start(SDL_AudioDeviceID device) {
        Join();
        thread_ = std::thread([close = Sdl().SDL_CloseAudioDevice, device] {
            close(device);
            if (g_closedHook) g_closedHook();
        });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};
DeviceCloser g_closer;
bool g_pull = false;
uint32_t g_lastTicks = 0;
uint64_t g_elapsedMs = 0;
uint64_t g_renderedFrames = 0;
std::FILE* g_dumpFile = nullptr;
uint64_t g_dumpFrames = 0;

void Callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(audio::MixLock());
    audio::TheMixer().Render(reinterpret_cast<int16_t*>(stream), len / 4);
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteWavHeader(std::FILE* f, uint64_t frames) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                     'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
    uint64_t bytes = frames * 4;
    if (bytes > 0xFFFFFFFFull - 36) bytes = 0xFFFFFFFFull - 36;
    PutLe32(h + 4, static_cast<uint32_t>(36 + bytes));
    PutLe32(h + 24, audio::kOutputRate);
    PutLe32(h + 28, audio::kOutputRate * 4);
    h[32] = 4;
    h[34] = 16;
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, static_cast<uint32_t>(bytes));
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

void Dump(const int16_t* frames, int count) {
    if (!g_dumpFile) return;
    // Little-endian sample bytes, whatever the host order.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(frames[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(frames[i]) >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), g_dumpFile);
    g_dumpFrames += static_cast<uint64_t>(count);
}

void CatchUp() {
    if (!g_pull) return;
    uint32_t now = Ticks();
    g_elapsedMs += static_cast<uint32_t>(now - g_lastTicks);
    g_lastTicks = now;
    uint64_t due = g_elapsedMs * audio::kOutputRate / 1000;
    int16_t buf[4096 * 2];
    while (g_renderedFrames < due) {
        uint64_t left = due - g_renderedFrames;
        int n = static_cast<int>(left < 4096 ? left : 4096);
        AudioPull(buf, n);
        g_renderedFrames += static_cast<uint64_t>(n);
    }
}

}  // namespace

void StopSoundOutput() {
    detail::AudioShutdown();
}

bool AudioDeviceActive() {
    return g_device != 0;
}

namespace detail {

void AudioInit(bool headless) {
    AudioShutdown();
    WaitForDeviceClose();
    if (!headless && Sdl().error.empty() &&
        (Sdl().SDL_WasInit(SDL_INIT_AUDIO) || Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {
        SDL_AudioSpec want{};
        want.freq = audio::kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = Callback;
        g_device = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (g_device != 0) {
            Sdl().SDL_PauseAudioDevice(g_device, 0);
            return;
        }
    }
    // No device: the mix runs in pull mode, silent but with correct positions and endings.
    g_pull = true;
    g_lastTicks = Ticks();
    g_elapsedMs = 0;
    g_renderedFrames = 0;
    if (headless && !Options.audioDump.empty()) {
        g_dumpFile = std::fopen(Options.audioDump.c_str(), "wb");
        if (g_dumpFile) {
            WriteWavHeader(g_dumpFile, 0);
            g_dumpFrames = 0;
        }
    }
    audio::g_dump = Dump;
    audio::g_catchUp = CatchUp;
    // The mix follows every advance of the clock, so the dump is written as time passes.
    SetClockAdvanceHook([](uint32_t) { CatchUp(); });
}

void AudioShutdown() {
    if (g_device) {
        // Once paused the callback no longer runs, so nothing of the mix is touched after this.
        // SDL's close then lets two buffers of sound drain (~50 ms) before it returns: it runs on
        // the closer's thread while the rest of the shutdown goes on.
        Sdl().SDL_PauseAudioDevice(g_device, 1);
        g_closer.Start(g_device);
        g_device = 0;
    }
    if (g_pull) {
        CatchUp();
        SetClockAdvanceHook(nullptr);
    }
    audio::g_catchUp = nullptr;
    audio::g_dump = nullptr;
    g_pull = false;
    if (g_dumpFile) {
        WriteWavHeader(g_dumpFile, g_dumpFrames);
        std::fclose(g_dumpFile);
        g_dumpFile = nullptr;
    }
}

void WaitForDeviceClose() {
    g_closer.Join();
}

void AudioCatchUp() {
    CatchUp();
}

}  // namespace detail

void test::SetSoundDeviceClosedHook(void (*hook)()) {
    g_closedHook = hook;
}

}  // namespace plat
