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
// soundtrack, a mono 44100 Hz tone of `audioFrames` frames is muxed in. `quality` is the encoder's
// (0-63; lower makes smaller files).
std::vector<uint8_t> EncodeTheora(int w, int h, int frames, int fpsNum, int fpsDen, int keyEvery,
                                  const std::function<Yuv(int, int, int)>& pixel, int audioFrames = 0,
                                  int quality = 63);

// Six 64x32 frames at 10 fps, a key frame every third: the left half's luma steps by 30 a frame
// (40, 70, ...), the right half is the grey that converts to RGB 128.
inline std::vector<uint8_t> SixFrames(int audioFrames = 0) {
    return EncodeTheora(
        64, 32, 6, 10, 1, 3,
        [](int f, int x, int) {
            return x < 32 ? Yuv{static_cast<uint8_t>(40 + 30 * f), 90, 200} : Yuv{126, 128, 128};
        },
        audioFrames);
}

// The green channel of a 0xAARRGGBB pixel.
inline int Green(uint32_t argb) {
    return (argb >> 8) & 255;
}

}  // namespace videotest
