// Movies in the containers read through FFmpeg's libraries (MP4/MOV, AVI, MPEG program and
// transport streams, Matroska/WebM): every video packet is demultiplexed at open, frames are
// decoded on demand from the nearest key frame, and the soundtrack is decoded whole into PCM.
// Only a fixed list of container formats and codecs is ever opened.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/movie_file.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace plat::video {

class AvMovie : public MovieFile {
public:
    ~AvMovie() override;

    // Reads the container held in memory and decodes frame 0.
    static Result<std::unique_ptr<AvMovie>> Open(const uint8_t* data, size_t size, bool rightHalfAlpha);

    int FrameCount() const override { return static_cast<int>(order_.size()); }
    bool DecodeFrame(int n) override;
    Result<std::unique_ptr<audio::Source>> OpenSound() const override;
    bool HasSound() const { return sound_ != nullptr; }
    // How many pictures the decoder has given out since the movie was opened.
    int64_t DecodedFrames() const { return decodedFrames_; }

private:
    AvMovie() = default;
    struct PacketInfo {
        AVPacket* packet = nullptr;
        int64_t pts = 0;
        bool key = false;
    };
    int KeyPacketFor(int frame) const;
    int FrameOfPts(int64_t pts) const;
    void Convert(const AVFrame* frame);

    std::vector<PacketInfo> packets_;  // decode order
    std::vector<int64_t> order_;       // presentation times, ascending: frame n shows order_[n]
    std::vector<int> packetOfFrame_;   // the packet that carries frame n
    AVCodecContext* dec_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::vector<uint32_t> full_;  // both halves, when the right half is the alpha mask
    size_t nextPacket_ = 0;
    int lastOut_ = -1;  // the last frame the decoder gave out since its restart
    bool drained_ = false;
    int64_t decodedFrames_ = 0;
    bool rightHalfAlpha_ = false;
    int codedW_ = 0;
    std::shared_ptr<const audio::PcmData> sound_;
};

}  // namespace plat::video
