// Movies read through FFmpeg: our memory reader and packet table, the frame search from key
// frames (out of order), the alpha half and the soundtrack.
#include <cstdint>
#include <memory>

#include "platform/video/av_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto movie = plat::video::OpenMovieFile(data, size, size & 1);
    if (!movie.ok()) return 0;
    auto& m = *movie.value;
    if (int64_t(m.Width()) * m.Height() > 2048 * 2048) return 0;
    for (int f : {m.FrameCount() - 1, 1, 0, 2, m.FrameCount() / 2}) m.DecodeFrame(f);
    auto sound = m.OpenSound();
    if (sound.ok()) {
        int16_t buf[2048 * 2];
        sound.value->Read(buf, 2048);
        sound.value->Seek(sound.value->Length() / 2);
        sound.value->Read(buf, 2048);
    }
    return 0;
}
