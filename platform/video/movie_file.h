// A decoded movie file held in memory, whatever its format: the frame count and rate, lazy
// decoding of any frame to 0xAARRGGBB pixels, and its soundtrack as a mixer source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/pcm.h"
#include "platform/types.h"

namespace plat::video {

// Pictures larger than these are refused.
constexpr int kMaxMovieSide = 16384;
constexpr int64_t kMaxMoviePixels = int64_t(8192) * 8192;

class MovieFile {
public:
    virtual ~MovieFile() = default;
    int Width() const { return outW_; }
    int Height() const { return outH_; }
    virtual int FrameCount() const = 0;
    // Frames per second as a fraction.
    uint32_t FpsNum() const { return fpsNum_; }
    uint32_t FpsDen() const { return fpsDen_; }
    // Decodes the frame (clamped to the movie) and converts its pixels; false when nothing could
    // be decoded (the previous picture stays).
    virtual bool DecodeFrame(int n) = 0;
    int CurrentFrame() const { return current_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }  // Width() x Height()
    // A new reader of the soundtrack, or a failure when the file has none usable.
    virtual Result<std::unique_ptr<audio::Source>> OpenSound() const = 0;

protected:
    uint32_t fpsNum_ = 0, fpsDen_ = 1;
    int outW_ = 0, outH_ = 0;
    int current_ = -1;
    std::vector<uint32_t> pixels_;
};

// Opens a movie of any format we play (Ogg Theora, or the containers read through FFmpeg);
// rightHalfAlpha halves the width and takes the alpha from the right half's luminance.
Result<std::unique_ptr<MovieFile>> OpenMovieFile(const uint8_t* data, size_t size, bool rightHalfAlpha);
// True when the bytes start like a movie container this layer opens.
bool LooksLikeMovie(const uint8_t* data, size_t size);

// The right half's luminance as alpha: (77 R + 150 G + 29 B) >> 8 of the mask pixel.
inline uint32_t WithMaskAlpha(uint32_t colour, uint32_t mask) {
    uint32_t a = (77 * ((mask >> 16) & 255) + 150 * ((mask >> 8) & 255) + 29 * (mask & 255)) >> 8;
    return (colour & 0xFFFFFFu) | (a << 24);
}

}  // namespace plat::video
