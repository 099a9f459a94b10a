/*
 * Mixes every playing voice into 16-bit stereo at the output rate. Each Voice reads its Source 512
 * frames at a time and steps through them with a 32.32 fixed-point phase, interpolating linearly
 * between the current frame a_ and the next frame b_ and scaling each channel by a Q15 gain. The
 * Mixer keeps voices in a vector of slots whose indices are the ids, and Render sums the voices
 * into 32-bit accumulators. Sums within 16-bit range pass straight through while the limiter gain
 * is at 1; other sums are scaled by a gain that then eases back toward 1.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace plat::audio {

namespace {
constexpr int kReadAhead = 512;
}

// Pan only lowers the far channel, and the square root comes after the pan. Example: volume 255,
// pan 128, channel 0 gives amp 1 − 128/255 ≈ 0.498 and about 0.706 of kUnityGain, while channel 1
// keeps full gain.
int32_t GainQ15(int volume, int pan, int channel) {
    volume = std::clamp(volume, 0, 255);
    pan = std::clamp(pan, -255, 255);
    double amp = volume / 255.0;
    bool far = (channel == 0 && pan > 0) || (channel == 1 && pan < 0);
    if (far) amp *= 1.0 - std::abs(pan) / 255.0;
    return static_cast<int32_t>(std::lround(std::sqrt(amp) * kUnityGain));
}

Voice::Voice(std::unique_ptr<Source> src)
    : src_(std::move(src)),
      channels_(src_->Channels()),
      step_((static_cast<uint64_t>(src_->Rate()) << 32) / kOutputRate),
      buf_(static_cast<size_t>(kReadAhead) * src_->Channels()) {
    // A source rate this far below the output rate would round to 0, and the voice would never
    // advance.
    if (step_ == 0) step_ = 1;
}

void Voice::UpdateGains() {
    for (int c = 0; c < 2; ++c) gain_[c] = muted_ ? 0 : GainQ15(volume_, pan_, c);
}

void Voice::SetVolume(int v) {
    volume_ = std::clamp(v, 0, 255);
    UpdateGains();
}

void Voice::SetPan(int p) {
    pan_ = std::clamp(p, -255, 255);
    UpdateGains();
}

void Voice::SetMuted(bool m) {
    muted_ = m;
    UpdateGains();
}

// Next source frame in playing order: wraps to the loop start at the end when looping.
bool Voice::Next(int16_t out[2], int64_t& index) {
    if (bufIdx_ >= bufCount_) {
        // The refill starts at readPos_, so bufStart_ + bufIdx_ is always the source frame number
        // of a buffered frame.
        bufStart_ = readPos_;
        bufCount_ = src_->Read(buf_.data(), kReadAhead);
        if (bufCount_ <= 0 && loop_) {
            // A loop start at or past the end loops the whole sound.
            int64_t start = loopStart_;
            int64_t len = src_->Length();
            if ((len >= 0 && start >= len) || !src_->Seek(start)) start = 0, src_->Seek(0);
            bufStart_ = start;
            bufCount_ = src_->Read(buf_.data(), kReadAhead);
        }
        bufIdx_ = 0;
        if (bufCount_ <= 0) {
            bufCount_ = 0;
            return false;
        }
        readPos_ = bufStart_ + bufCount_;
    }
    const int16_t* f = buf_.data() + static_cast<size_t>(bufIdx_) * channels_;
    out[0] = f[0];
    out[1] = channels_ == 2 ? f[1] : f[0];
    index = bufStart_ + bufIdx_;
    ++bufIdx_;
    return true;
}

bool Voice::Restart() {
    bufCount_ = bufIdx_ = 0;
    frac_ = 0;
    // A position the source cannot seek to becomes its length (0 when unknown), so the Next below
    // finds no frame and the voice stops.
    if (!src_->Seek(pos_)) {
        int64_t len = src_->Length();
        pos_ = len >= 0 ? len : 0;
        src_->Seek(pos_);
    }
    readPos_ = pos_;
    if (!Next(a_, pos_)) return false;
    bValid_ = Next(b_, bPos_);
    // With a single frame left, b_ repeats a_, so the interpolation holds steady until the end is
    // reached.
    if (!bValid_) b_[0] = a_[0], b_[1] = a_[1];
    return true;
}

void Voice::Play(bool loop, bool fromStart) {
    loop_ = loop;
    if (fromStart) pos_ = 0;
    playing_ = Restart();
}

void Voice::SetPosition(int64_t frame) {
    pos_ = frame < 0 ? 0 : frame;
    if (playing_) playing_ = Restart();
}

void Voice::MixInto(int32_t* acc, int frames) {
    for (int i = 0; i < frames && playing_; ++i) {
        for (int c = 0; c < 2; ++c) {
            // frac_ is the distance from a_ toward b_ in units of 2^-32; the Q15 gain is then
            // removed by the shift by 15.
            int32_t s = a_[c] + static_cast<int32_t>((static_cast<int64_t>(b_[c] - a_[c]) * frac_) >> 32);
            acc[2 * i + c] += (s * gain_[c]) >> 15;
        }
        uint64_t next = frac_ + step_;
        frac_ = static_cast<uint32_t>(next);
        // The integer part of the phase counts source frames to pass, so a source faster than the
        // output skips frames.
        for (uint64_t adv = next >> 32; adv > 0; --adv) {
            if (!bValid_) {
                // Past the last frame: a once-played voice stops at the end.
                playing_ = false;
                // The kept position ends one past the last frame played.
                pos_ = pos_ + 1;
                frac_ = 0;
                break;
            }
            a_[0] = b_[0], a_[1] = b_[1];
            pos_ = bPos_;
            bValid_ = Next(b_, bPos_);
            if (!bValid_) b_[0] = a_[0], b_[1] = a_[1];
        }
    }
}

// Freed slots are reused first, and Remove only empties a slot, so the ids of other voices keep
// pointing at the same voices.
int Mixer::Add(std::unique_ptr<Source> src) {
    if (!src || src->Channels() < 1 || src->Channels() > 2 || src->Rate() < 1) return -1;
    auto v = std::make_unique<Voice>(std::move(src));
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i]) {
            voices_[i] = std::move(v);
            return static_cast<int>(i);
        }
    }
    voices_.push_back(std::move(v));
    return static_cast<int>(voices_.size() - 1);
}

Voice* Mixer::Get(int id) {
    if (id < 0 || static_cast<size_t>(id) >= voices_.size()) return nullptr;
    return voices_[id].get();
}

void Mixer::Remove(int id) {
    if (id >= 0 && static_cast<size_t>(id) < voices_.size()) voices_[id].reset();
}

size_t Mixer::VoiceCount() const {
    return static_cast<size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](auto& v) { return v != nullptr; }));
}

void Mixer::Render(int16_t* out, int frames) {
    acc_.assign(static_cast<size_t>(frames) * 2, 0);
    for (auto& v : voices_)
        if (v && v->Playing()) v->MixInto(acc_.data(), frames);
    for (size_t i = 0; i + 1 < acc_.size(); i += 2) {
        const int32_t l = acc_[i], r = acc_[i + 1];
        const int64_t peak = std::max(std::abs(static_cast<int64_t>(l)), std::abs(static_cast<int64_t>(r)));
        const bool inRange = l >= -32768 && l <= 32767 && r >= -32768 && r <= 32767;
        // gain_ persists across calls, so a reduction made by one buffer carries on into the next.
        if (gain_ >= 1.0 && inRange) {
            out[i] = static_cast<int16_t>(l);
            out[i + 1] = static_cast<int16_t>(r);
            continue;
        }
        // A sum that would go beyond full scale sets the gain that brings it to the ceiling.
        if (!inRange && static_cast<double>(peak) * gain_ > kLimiterCeiling)
            gain_ = kLimiterCeiling / static_cast<double>(peak);
        for (size_t c = 0; c < 2; ++c) {
            const double v = static_cast<double>(acc_[i + c]) * gain_;
            out[i + c] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
        // After any frame that is scaled, the gain moves back toward 1 by the fraction
        // kLimiterRelease and snaps to 1 when close enough.
        gain_ += (1.0 - gain_) * kLimiterRelease;
        if (gain_ > 1.0 - 1e-6) gain_ = 1.0;
    }
}

}  // namespace plat::audio
