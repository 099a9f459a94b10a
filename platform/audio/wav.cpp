#include <cstring>

#include "platform/audio/pcm.h"

namespace plat::audio {

namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool LooksLikeWav(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

bool PcmSource::Seek(int64_t frame) {
    if (frame < 0 || frame > pcm_->Frames()) return false;
    pos_ = frame;
    return true;
}

int PcmSource::Read(int16_t* out, int frames) {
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
    if (static_cast<uint64_t>(riffSize) + 8 < end) end = static_cast<size_t>(riffSize) + 8;
    size_t pos = 12;
    bool haveFmt = false;
    int channels = 0, rate = 0, bits = 0;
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
            if (tag == 0xFFFE) {
                // Extensible: the sub-format GUID begins with the plain format tag.
                if (chunkSize < 40) return R::Fail("WAVE extensible format chunk truncated");
                tag = Le16(f + 24);
            }
            if (tag != 1) return R::Fail("WAVE data is not PCM");
            if (channels != 1 && channels != 2) return R::Fail("WAVE must be mono or stereo");
            if (bits != 8 && bits != 16) return R::Fail("WAVE samples must be 8 or 16 bits");
            if (r < 1 || r > 384000) return R::Fail("WAVE sample rate out of range");
            if (align != channels * bits / 8) return R::Fail("WAVE block alignment inconsistent");
            rate = static_cast<int>(r);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return R::Fail("WAVE data chunk before the format chunk");
            // A short data chunk keeps the whole frames that are present.
            size_t bytes = chunkSize < avail ? static_cast<size_t>(chunkSize) : avail;
            size_t frameBytes = static_cast<size_t>(channels * bits / 8);
            size_t frames = bytes / frameBytes;
            if (frames * channels > kMaxDecodedSamples) return R::Fail("WAVE data too large");
            PcmData pcm;
            pcm.channels = channels;
            pcm.rate = rate;
            pcm.samples.resize(frames * channels);
            const uint8_t* s = data + body;
            if (bits == 16) {
                for (size_t i = 0; i < pcm.samples.size(); ++i)
                    pcm.samples[i] = static_cast<int16_t>(Le16(s + 2 * i));
            } else {
                for (size_t i = 0; i < pcm.samples.size(); ++i)
                    pcm.samples[i] = static_cast<int16_t>((s[i] - 128) * 256);
            }
            return R::Ok(std::move(pcm));
        }
        uint64_t next = body + chunkSize + (chunkSize & 1);
        if (next > end) break;
        pos = static_cast<size_t>(next);
    }
    return R::Fail(haveFmt ? "WAVE file has no data chunk" : "WAVE file has no format chunk");
}

}  // namespace plat::audio
