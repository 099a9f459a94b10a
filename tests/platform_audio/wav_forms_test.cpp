// The WAV forms the sound loader takes besides 8 and 16-bit PCM: 24 and 32-bit PCM (sox's default
// is 32) and 32 and 64-bit floating point, plain or in the extensible header, each read into the
// mixer's 16 bits; forms it does not take are refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/pcm.h"

namespace {

void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A mono 8000 Hz WAV file with format tag `tag` (0xFFFE: extensible, its sub-format `sub`) and
// the data bytes as given.
std::vector<uint8_t> WavOf(uint16_t tag, uint16_t sub, int bits, const std::vector<uint8_t>& data) {
    const bool extensible = tag == 0xFFFE;
    const uint32_t fmtSize = extensible ? 40 : 16;
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    PutLe(v, 4 + 8 + fmtSize + 8 + uint32_t(data.size()), 4);
    for (char c : std::string("WAVEfmt ")) v.push_back(uint8_t(c));
    PutLe(v, fmtSize, 4);
    PutLe(v, tag, 2);
    PutLe(v, 1, 2);                // channels
    PutLe(v, 8000, 4);             // rate
    PutLe(v, 8000 * bits / 8, 4);  // bytes a second
    PutLe(v, bits / 8, 2);         // block alignment
    PutLe(v, bits, 2);
    if (extensible) {
        PutLe(v, 22, 2);    // extension size
        PutLe(v, bits, 2);  // valid bits
        PutLe(v, 4, 4);     // channel mask: front centre
        PutLe(v, sub, 2);   // the sub-format GUID starts with the plain tag
        for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            v.push_back(b);
    }
    for (char c : std::string("data")) v.push_back(uint8_t(c));
    PutLe(v, uint32_t(data.size()), 4);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

TEST(WavForms, WidePcmAndFloatingPointReadAsSixteenBits) {
    struct Case {
        const char* form;
        uint16_t tag, sub;
        int bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> samples;
    };
    const Case cases[] = {
        {"24-bit PCM",
         1,
         0,
         24,
         {0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F},
         {0x1234, -32768, 32767}},
        {"32-bit PCM", 1, 0, 32, {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        // 0.5, -1.0, 2.0 (held to the range), a NaN (silence), infinity and 1e30 (held, not wrapped
        // to the other end)
        {"32-bit float",
         3,
         0,
         32,
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x40,
          0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x7F, 0xCA, 0xF2, 0x49, 0x71},
         {16384, -32768, 32767, 0, 32767, 32767}},
        // 0.25, -0.5
        {"64-bit float",
         3,
         0,
         64,
         {0, 0, 0, 0, 0, 0, 0xD0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF},
         {8192, -16384}},
        {"extensible 32-bit float", 0xFFFE, 3, 32, {0x00, 0x00, 0x00, 0xBF}, {-16384}},
        {"extensible 24-bit PCM", 0xFFFE, 1, 24, {0x00, 0x00, 0x40}, {16384}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> wav = WavOf(c.tag, c.sub, c.bits, c.data);
        auto pcm = plat::audio::ParseWav(wav.data(), wav.size());
        ASSERT_TRUE(pcm.ok()) << c.form << ": " << pcm.error;
        EXPECT_EQ(pcm.value.channels, 1) << c.form;
        EXPECT_EQ(pcm.value.rate, 8000) << c.form;
        EXPECT_EQ(pcm.value.samples, c.samples) << c.form;
    }
}

TEST(WavForms, FormsTheMixerCannotPlayAreRefusedWithTheirReason) {
    struct Case {
        const char* form;
        uint16_t tag;
        int bits;
        const char* why;
    };
    const Case cases[] = {
        {"16-bit float", 3, 16, "floating-point samples must be 32 or 64 bits"},
        {"12-bit PCM", 1, 12, "samples must be 8, 16, 24 or 32 bits"},
        {"ADPCM", 2, 4, "neither PCM nor floating point"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> wav = WavOf(c.tag, 0, c.bits, {0, 0, 0, 0});
        auto pcm = plat::audio::ParseWav(wav.data(), wav.size());
        ASSERT_FALSE(pcm.ok()) << c.form;
        EXPECT_NE(pcm.error.find(c.why), std::string::npos) << c.form << ": " << pcm.error;
    }
}

}  // namespace
