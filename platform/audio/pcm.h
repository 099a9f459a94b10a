// Sample sources for the mixer: decoded PCM, the WAV reader and Ogg Vorbis (decoded or streamed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace plat::audio {

// Interleaved signed 16-bit PCM, one or two channels.
struct PcmData {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// A stream of sample frames the mixer pulls from. Positions count source sample frames.
class Source {
public:
    virtual ~Source() = default;
    virtual int Channels() const = 0;  // 1 or 2
    virtual int Rate() const = 0;
    virtual int64_t Length() const = 0;  // frames; -1 when unknown
    // Moves the read position; false (position unchanged) when the frame lies past the end.
    virtual bool Seek(int64_t frame) = 0;
    // Reads up to `frames` interleaved frames; 0 at the end or on a decode error.
    virtual int Read(int16_t* out, int frames) = 0;
};

class PcmSource : public Source {
public:
    explicit PcmSource(std::shared_ptr<const PcmData> pcm) : pcm_(std::move(pcm)) {}
    int Channels() const override { return pcm_->channels; }
    int Rate() const override { return pcm_->rate; }
    int64_t Length() const override { return pcm_->Frames(); }
    bool Seek(int64_t frame) override;
    int Read(int16_t* out, int frames) override;

private:
    std::shared_ptr<const PcmData> pcm_;
    int64_t pos_ = 0;
};

// Largest decoded sound accepted (samples), so hostile input cannot exhaust memory.
constexpr size_t kMaxDecodedSamples = size_t(256) << 20;

// RIFF WAVE with PCM 8- or 16-bit samples, mono or stereo, any rate from 1 to 384000 Hz.
Result<PcmData> ParseWav(const uint8_t* data, size_t size);

// True when the bytes start like an Ogg stream ("OggS").
bool LooksLikeOgg(const uint8_t* data, size_t size);
bool LooksLikeWav(const uint8_t* data, size_t size);

// Decodes a whole Ogg Vorbis file.
Result<PcmData> DecodeVorbis(const uint8_t* data, size_t size);

// Streams Ogg Vorbis from bytes in memory (shared, so several voices may read one file).
// Opening fails with a message for anything that is not a seekable one- or two-channel Vorbis file.
Result<std::unique_ptr<Source>> OpenVorbisStream(std::shared_ptr<const std::vector<uint8_t>> bytes);

}  // namespace plat::audio
