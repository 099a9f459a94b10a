// Mixer cost of 32 simultaneous looping voices at mixed source rates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

void BM_Mix32Voices(benchmark::State& state) {
    plat::audio::Mixer mixer;
    const int rates[] = {22050, 44100, 48000, 32000};
    // Voices alternate mono and stereo and cycle through four rates. Each buffer holds one second,
    // rate times channels samples, so voice 3 is stereo at 32000 Hz with 64,000 samples.
    for (int v = 0; v < 32; ++v) {
        auto pcm = std::make_shared<plat::audio::PcmData>();
        pcm->channels = 1 + v % 2;
        pcm->rate = rates[v % 4];
        pcm->samples.resize(static_cast<size_t>(pcm->rate) * pcm->channels);
        for (size_t i = 0; i < pcm->samples.size(); ++i)
            pcm->samples[i] = static_cast<int16_t>(8000 * std::sin(i * (0.01 + v * 0.001)));
        int id = mixer.Add(std::make_unique<plat::audio::PcmSource>(pcm));
        mixer.Get(id)->SetVolume(200);
        // The pan stays within -255..255: voice 0 gives -255 and voice 1 gives -218.
        mixer.Get(id)->SetPan((v * 37) % 511 - 255);
        mixer.Get(id)->SetLoopStart(100);
        mixer.Get(id)->Play(true, true);
    }
    // Room for 1024 frames at two samples each, which is the frame count Render is given.
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, 1024 per iteration.
    state.SetItemsProcessed(state.iterations() * 1024);
    // Seconds of audio mixed per second of CPU: items/s divided by 44100.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1024 / 44100,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32Voices);

}  // namespace
