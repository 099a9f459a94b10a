/*
 * Builds test audio in memory. MakeWav lays out a PCM WAV header and its samples byte by byte.
 * EncodeVorbis runs libvorbisenc into an Ogg stream, writing the three header packets first, then
 * leaves sample feeding and page output to EncodeVorbisFrames through the emit callback.
 * EncodeVorbisTone is EncodeVorbis with a sine signal.
 */
#include "tests/support/audio_encode.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

#include "tests/support/vorbis_stream.h"

namespace audiotest {

namespace {
// Little-endian, low byte first: Put(v, 0x1234, 2) appends 0x34, then 0x12.
void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& v, const char* t) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(t[i]));
}
}  // namespace

std::vector<uint8_t> MakeWav(int channels, int rate, int bits, const std::vector<int>& samples) {
    // samples holds individual interleaved values, so 100 values at 16 bits make 200 data bytes
    // whatever the channel count.
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * bits / 8);
    std::vector<uint8_t> v;
    v.reserve(44 + dataBytes);
    PutTag(v, "RIFF");
    // The RIFF size excludes the first 8 bytes: the 36 header bytes that follow plus the data.
    Put(v, 36 + dataBytes, 4);
    PutTag(v, "WAVE");
    PutTag(v, "fmt ");
    Put(v, 16, 4);
    Put(v, 1, 2);
    Put(v, channels, 2);
    Put(v, rate, 4);
    // Byte rate and block align: 44100 Hz stereo 16-bit gives 176400 and 4.
    Put(v, rate * channels * bits / 8, 4);
    Put(v, channels * bits / 8, 2);
    Put(v, bits, 2);
    PutTag(v, "data");
    Put(v, dataBytes, 4);
    // 8-bit WAV samples are unsigned, so a signed value is shifted by 128. Wider samples keep
    // their two's-complement low bytes.
    for (int s : samples) Put(v, static_cast<uint32_t>(bits == 8 ? s + 128 : s), bits / 8);
    return v;
}

std::vector<uint8_t> EncodeVorbisTone(int channels, int rate, int frames, double hz, double amplitude) {
    return EncodeVorbis(channels, rate, frames, [&](int frame, int) {
        double t = static_cast<double>(frame) / rate;
        return static_cast<float>(amplitude * std::sin(2 * M_PI * hz * t));
    });
}

std::vector<uint8_t> EncodeVorbis(int channels, int rate, int frames,
                                  const std::function<float(int frame, int channel)>& sample) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Variable bit rate at quality 0.4. Failure here returns an empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &og)) emit(og);
    EncodeVorbisFrames(vd, vb, os, channels, frames, sample, emit);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace audiotest
