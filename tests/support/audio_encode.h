// Test sounds made on the fly: WAV files and an Ogg Vorbis tone encoded with libvorbisenc.
#pragma once

#include <cstdint>
#include <vector>

namespace audiotest {

std::vector<uint8_t> MakeWav(int channels, int rate, int bits, const std::vector<int>& samples);
// A sine tone of `frames` frames; empty on encoder failure.
std::vector<uint8_t> EncodeVorbisTone(int channels, int rate, int frames, double hz, double amplitude);

}  // namespace audiotest
