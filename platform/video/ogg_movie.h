// Ogg Theora movies held in memory: demultiplexing, lazy frame decoding to 0xAARRGGBB pixels,
// and the Vorbis soundtrack as a mixer source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/pcm.h"
#include "platform/types.h"
#include "platform/video/movie_file.h"
#include "platform/video/yuv_convert.h"

namespace plat::video {

// One demultiplexed Ogg packet.
struct Packet {
    std::vector<uint8_t> data;
    int64_t granulepos = -1;
    int64_t packetno = 0;
    bool bos = false;
    bool eos = false;
};

struct VorbisTrack {
    std::vector<Packet> packets;  // the three headers first
};

class TheoraDecoder;

class OggMovie : public MovieFile {
public:
    OggMovie();
    ~OggMovie() override;
    OggMovie(const OggMovie&) = delete;
    OggMovie& operator=(const OggMovie&) = delete;

    // Reads the streams and decodes frame 0. With rightHalfAlpha the picture is half the coded
    // width and takes its alpha from the luminance of the right half.
    static Result<std::unique_ptr<OggMovie>> Open(const uint8_t* data, size_t size, bool rightHalfAlpha);

    int FrameCount() const override { return static_cast<int>(frames_.size()); }
    // The frame shown at a movie time: floor(ms * fps / 1000), clamped to the last frame.
    int FrameAtMs(int64_t ms) const;
    int64_t MsOfFrame(int frame) const;  // start time, rounded down

    // Decodes forward (from the nearest key frame when needed) and converts the frame's pixels.
    bool DecodeFrame(int n) override;

    // The soundtrack, or null when the file has none usable.
    std::shared_ptr<const VorbisTrack> Soundtrack() const { return vorbis_; }
    Result<std::unique_ptr<audio::Source>> OpenSound() const override;

private:
    void Convert();

    std::vector<Packet> headers_;
    std::vector<Packet> frames_;
    std::vector<bool> keyframe_;
    std::unique_ptr<TheoraDecoder> dec_;
    std::shared_ptr<const VorbisTrack> vorbis_;
    int picX_ = 0, picY_ = 0, picW_ = 0, picH_ = 0;
    bool rightHalfAlpha_ = false;
    int decoded_ = -1;  // last frame the decoder accepted
    std::vector<uint32_t> maskRow_;  // the alpha half's colours of one row
};

// A mixer source decoding the soundtrack with the low-level Vorbis API. Seeking restarts at the
// nearest page boundary before the target and decodes forward, sample-exact.
Result<std::unique_ptr<audio::Source>> OpenSoundtrack(std::shared_ptr<const VorbisTrack> track);

}  // namespace plat::video
