// The integer mixer: voices pull sample frames from their sources, resample them linearly to
// the output rate and add them, scaled by Q15 gains, into int32 accumulators. A peak limiter
// keeps the sum within full scale: a sum within the int16 range passes unchanged, one that would
// go beyond it is scaled down at once (both channels alike) to the limiter's ceiling and the gain
// returns to unity smoothly over a fraction of a second, so loud moments never clip and ordinary
// play never pumps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/pcm.h"

namespace plat::audio {

constexpr int kOutputRate = 44100;
constexpr int32_t kUnityGain = 1 << 15;

// Amplitude for a volume 0..255 and a pan -255..255 on one channel (0 left, 1 right), in Q15.
// Volume: sqrt(v / 255). Pan: the far channel gets sqrt(1 - |p| / 255), the near one 1.
int32_t GainQ15(int volume, int pan, int channel);

class Voice {
public:
    explicit Voice(std::unique_ptr<Source> src);

    // Starts from `fromStart ? 0 : the kept position`. A once-played voice at its end stays there.
    void Play(bool loop, bool fromStart);
    void Stop() { playing_ = false; }  // keeps the position
    bool Playing() const { return playing_; }
    int64_t Position() const { return pos_; }
    void SetLoopStart(int64_t frame) { loopStart_ = frame < 0 ? 0 : frame; }
    void SetVolume(int v);
    void SetPan(int p);
    void SetMuted(bool m);
    int Volume() const { return volume_; }
    int Pan() const { return pan_; }
    // Moves the kept position (and the playing position when playing).
    void SetPosition(int64_t frame);
    Source& source() { return *src_; }

    // Adds `frames` output frames into acc (interleaved stereo).
    void MixInto(int32_t* acc, int frames);

private:
    bool Next(int16_t out[2], int64_t& index);
    bool Restart();
    void UpdateGains();

    std::unique_ptr<Source> src_;
    int channels_;
    uint64_t step_;  // 32.32 source frames per output frame
    bool playing_ = false;
    bool loop_ = false;
    int64_t loopStart_ = 0;
    int volume_ = 255;
    int pan_ = 0;
    bool muted_ = false;
    int32_t gain_[2] = {kUnityGain, kUnityGain};
    // Interpolation state: frame a at source index pos_, b the frame after it (bPos_).
    int16_t a_[2] = {0, 0};
    int16_t b_[2] = {0, 0};
    int64_t pos_ = 0;
    int64_t bPos_ = 0;
    bool bValid_ = false;
    uint32_t frac_ = 0;
    // Frames read ahead from the source; buf_[i] is source frame bufStart_ + i.
    std::vector<int16_t> buf_;
    int bufCount_ = 0;
    int bufIdx_ = 0;
    int64_t bufStart_ = 0;
    int64_t readPos_ = 0;
};

// Where the limiter puts a sum that would clip (about -0.3 dB) and how much of the way back to unity
// its gain goes per output frame (a time constant of about 150 ms).
constexpr int32_t kLimiterCeiling = 31784;
constexpr double kLimiterRelease = 1.0 / 6615.0;

class Mixer {
public:
    // Renders interleaved stereo int16 frames.
    void Render(int16_t* out, int frames);
    // The limiter's gain after the last frame rendered (1: nothing is held down).
    double LimiterGain() const { return gain_; }
    int Add(std::unique_ptr<Source> src);  // returns a voice id
    Voice* Get(int id);
    void Remove(int id);
    size_t VoiceCount() const;

private:
    std::vector<std::unique_ptr<Voice>> voices_;  // index = id; empty slots are reused
    std::vector<int32_t> acc_;
    double gain_ = 1.0;
};

}  // namespace plat::audio
