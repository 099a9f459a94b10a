// Test sounds made on the fly: WAV files and an Ogg Vorbis tone encoded with libvorbisenc.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace audiotest {

std::vector<uint8_t> MakeWav(int channels, int rate, int bits, const std::vector<int>& samples);
// A sine tone of `frames` frames; empty on encoder failure.
std::vector<uint8_t> EncodeVorbisTone(int channels, int rate, int frames, double hz, double amplitude);
// Any signal: sample(frame, channel) in -1..1. Empty on encoder failure.
std::vector<uint8_t> EncodeVorbis(int channels, int rate, int frames,
                                  const std::function<float(int frame, int channel)>& sample);

}  // namespace audiotest
