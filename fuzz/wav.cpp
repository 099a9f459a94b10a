// The WAV reader on arbitrary bytes, then the mix of whatever it accepted.
#include <cstdint>
#include <memory>

#include "platform/audio/mixer.h"
#include "platform/audio/pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto pcm = plat::audio::ParseWav(data, size);
    if (!pcm.ok() || pcm.value.Frames() > 100000) return 0;
    plat::audio::Voice v(std::make_unique<plat::audio::PcmSource>(
        std::make_shared<const plat::audio::PcmData>(std::move(pcm.value))));
    v.SetLoopStart(3);
    v.Play(true, true);
    int32_t acc[512 * 2] = {};
    v.MixInto(acc, 512);
    return 0;
}
