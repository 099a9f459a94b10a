/*
 * Reads RIFF WAVE bytes into interleaved 16-bit PCM and serves decoded PCM to the mixer by
 * position. ParseWav walks the chunks after the 12-byte header and takes the sample layout from
 * "fmt ". It then converts the first "data" chunk after that sample by sample through Sample.
 * Chunk sizes are believed only as far as the bytes present, and PcmSource reads whole frames out
 * of the shared result.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/pcm.h"

namespace plat::audio {

namespace {

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to uint32_t before its shift, so bit 31 is set in an unsigned value
    // rather than in a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One sample of the data as the mixer's 16 bits: integers keep their top 16 bits, floats (-1..1)
// are scaled and held to the range (a value that is no number is silence).
int16_t Sample(const uint8_t* s, bool floating, int bits) {
    if (floating) {
        double v = 0;
        // The float's bits are copied with memcpy into a float; the 64-bit case first assembles
        // the double's bits from two little-endian halves.
        if (bits == 32) {
            float f;
            const uint32_t u = Le32(s);
            std::memcpy(&f, &u, 4);
            v = f;
        } else {
            const uint64_t u = Le32(s) | (uint64_t(Le32(s + 4)) << 32);
            std::memcpy(&v, &u, 8);
        }
        // NaN is the only value not equal to itself.
        if (!(v == v)) return 0;
        // Held before it is rounded: a huge or infinite value has no long to round to.
        v = std::clamp(v, -1.0, 1.0);
        // Example: 0.5 gives 16384, and -1.0 gives -32768. 1.0 gives 32768, which is held to
        // 32767.
        return static_cast<int16_t>(std::clamp(std::lrint(v * 32768.0), -32768L, 32767L));
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            return static_cast<int16_t>((s[0] - 128) * 256);
        case 16:
            return static_cast<int16_t>(Le16(s));
        case 24:
            // Keeps the upper two of the three bytes; the top byte carries the sign into the
            // int16_t.
            return static_cast<int16_t>(s[1] | (s[2] << 8));
        default:
            // The format check lets only 32 bits reach here for integers; the two top bytes of the
            // four are kept.
            return static_cast<int16_t>(s[2] | (s[3] << 8));
    }
}

}  // namespace

bool LooksLikeWav(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

bool PcmSource::Seek(int64_t frame) {
    // Seeking to Frames() itself is allowed; Read then returns 0.
    if (frame < 0 || frame > pcm_->Frames()) return false;
    pos_ = frame;
    return true;
}

int PcmSource::Read(int16_t* out, int frames) {
    // Copies min(frames, frames left) whole frames from the shared samples and advances by that
    // many.
    int64_t left = pcm_->Frames() - pos_;
    int n = static_cast<int>(frames < left ? frames : left);
    if (n <= 0) return 0;
    std::memcpy(out, pcm_->samples.data() + pos_ * pcm_->channels, sizeof(int16_t) * n * pcm_->channels);
    pos_ += n;
    return n;
}

Result<PcmData> ParseWav(const uint8_t* data, size_t size) {
    using R = Result<PcmData>;
    if (!LooksLikeWav(data, size)) return R::Fail("not a RIFF WAVE file");
    // The RIFF size may overstate the file (streamed writers); the bytes present bound it.
    size_t end = size;
    uint32_t riffSize = Le32(data + 4);
    // end is the smaller of the buffer size and the RIFF size plus its 8-byte header. Example: a
    // riffSize of 1000 in a 5000-byte buffer gives end 1008.
    if (static_cast<uint64_t>(riffSize) + 8 < end) end = static_cast<size_t>(riffSize) + 8;
    size_t pos = 12;
    bool haveFmt = false;
    int channels = 0, rate = 0, bits = 0;
    bool floating = false;
    // Each chunk is an 8-byte header (id, size) followed by its body. The walk stops once a header
    // no longer fits before end.
    while (pos + 8 <= end) {
        const uint8_t* chunk = data + pos;
        uint64_t chunkSize = Le32(chunk + 4);
        size_t body = pos + 8;
        size_t avail = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > avail) return R::Fail("WAVE format chunk truncated");
            const uint8_t* f = data + body;
            uint16_t tag = Le16(f);
            channels = Le16(f + 2);
            uint32_t r = Le32(f + 4);
            uint16_t align = Le16(f + 12);
            bits = Le16(f + 14);
            // The extensible layout keeps its sub-format at byte 24 of the body, which is why 40
            // bytes are required.
            if (tag == 0xFFFE) {
                // Extensible: the sub-format GUID begins with the plain format tag.
                if (chunkSize < 40) return R::Fail("WAVE extensible format chunk truncated");
                tag = Le16(f + 24);
            }
            // Integer PCM of 8, 16, 24 or 32 bits, or floating point of 32 or 64 bits (tag 3).
            if (tag != 1 && tag != 3) return R::Fail("WAVE data is neither PCM nor floating point");
            floating = tag == 3;
            if (channels != 1 && channels != 2) return R::Fail("WAVE must be mono or stereo");
            if (floating ? bits != 32 && bits != 64 : bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return R::Fail(floating ? "WAVE floating-point samples must be 32 or 64 bits"
                                        : "WAVE samples must be 8, 16, 24 or 32 bits");
            if (r < 1 || r > 384000) return R::Fail("WAVE sample rate out of range");
            // The block must be exactly one frame. Example: stereo 16-bit needs 4 bytes.
            if (align != channels * bits / 8) return R::Fail("WAVE block alignment inconsistent");
            rate = static_cast<int>(r);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return R::Fail("WAVE data chunk before the format chunk");
            // A short data chunk keeps the whole frames that are present.
            size_t bytes = chunkSize < avail ? static_cast<size_t>(chunkSize) : avail;
            size_t frameBytes = static_cast<size_t>(channels * bits / 8);
            size_t frames = bytes / frameBytes;
            // Checked before the samples are allocated.
            if (frames * channels > kMaxDecodedSamples) return R::Fail("WAVE data too large");
            PcmData pcm;
            pcm.channels = channels;
            pcm.rate = rate;
            pcm.samples.resize(frames * channels);
            const uint8_t* s = data + body;
            const size_t step = static_cast<size_t>(bits / 8);
            for (size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = Sample(s + step * i, floating, bits);
            return R::Ok(std::move(pcm));
        }
        // Chunk bodies are padded to an even length, so a chunk of size 5 is followed by the next
        // header at body + 6.
        uint64_t next = body + chunkSize + (chunkSize & 1);
        // A chunk running past end stops the walk; the failure message then depends on whether the
        // format was seen.
        if (next > end) break;
        pos = static_cast<size_t>(next);
    }
    return R::Fail(haveFmt ? "WAVE file has no data chunk" : "WAVE file has no format chunk");
}

}  // namespace plat::audio
