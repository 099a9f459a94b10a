// Small Ogg Theora files made in the tests (and the movie benchmark) with libtheoraenc.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace videotest {

struct Yuv {
    uint8_t y, u, v;
};

// `frames` frames of w x h (multiples of 16) at fpsNum/fpsDen, 4:2:0; pixel(frame, x, y) gives the
// colour (chroma is taken at even positions). A key frame every `keyEvery` frames. With a
// soundtrack, a mono 44100 Hz tone of `audioFrames` frames is muxed in.
std::vector<uint8_t> EncodeTheora(int w, int h, int frames, int fpsNum, int fpsDen, int keyEvery,
                                  const std::function<Yuv(int, int, int)>& pixel, int audioFrames = 0);

}  // namespace videotest
