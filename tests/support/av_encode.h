// Small movies in FFmpeg containers made by the tests (and the movie benchmark) with libavcodec
// and libavformat.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/theora_encode.h"

namespace videotest {

struct AvClip {
    std::string container = "mp4";  // a muxer name: mp4, avi, matroska, webm, mpeg
    std::string codec = "mpeg4";    // an encoder name: mpeg4, libx264, mpeg1video, ...
    int width = 64, height = 32;
    int frames = 6;
    int fps = 10;
    int keyEvery = 3;
    int bFrames = 0;
    int audioFrames = 0;  // a 44100 Hz stereo tone of this many sample frames, in AAC (MP2 in MPEG)
};

// The encoded file; empty when the encoder or muxer is missing. pixel(frame, x, y) as for Theora.
std::vector<uint8_t> EncodeAv(const AvClip& clip, const std::function<Yuv(int, int, int)>& pixel);
// Whether the encoder exists in this build of libavcodec.
bool HaveEncoder(const char* name);

}  // namespace videotest
