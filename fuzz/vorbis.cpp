// Ogg Vorbis through the decoder and the streaming source, with a seek back as a loop does.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto decoded = plat::audio::DecodeVorbis(data, size);
    auto stream =
        plat::audio::OpenVorbisStream(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    if (!stream.ok()) return 0;
    int16_t buf[1024 * 2];
    auto& src = *stream.value;
    src.Read(buf, 1024);
    src.Seek(src.Length() > 10 ? 10 : 0);
    src.Read(buf, 1024);
    return 0;
}
