// Ogg Theora movies: demux, header checks, frame decoding out of order, and the soundtrack.
#include <cstdint>
#include <memory>

#include "platform/video/ogg_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 1 MiB (1 << 20 bytes) are skipped.
    if (size > (1 << 20)) return 0;
    // The low bit of the size chooses the third Open argument, so both settings get inputs.
    auto movie = plat::video::OggMovie::Open(data, size, size & 1);
    if (!movie.ok()) return 0;
    auto& m = *movie.value;
    // The product is taken in 64 bits, and pictures over 4096 by 4096 pixels are skipped.
    if (int64_t(m.Width()) * m.Height() > 4096 * 4096) return 0;
    for (int f : {m.FrameCount() - 1, 1, 0, 2}) m.DecodeFrame(f);
    auto track = plat::video::OpenSoundtrack(m.Soundtrack());
    if (track.ok()) {
        int16_t buf[2048 * 2];
        track.value->Read(buf, 2048);
        track.value->Seek(track.value->Length() / 2);
        track.value->Read(buf, 2048);
    }
    return 0;
}
