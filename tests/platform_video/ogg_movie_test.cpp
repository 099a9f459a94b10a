// The Theora decoder and the soundtrack source on small movies encoded by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/video/ogg_movie.h"
#include "tests/support/theora_encode.h"

namespace {

using plat::video::OggMovie;
using videotest::EncodeTheora;
using videotest::Yuv;

using videotest::Green;
using videotest::SixFrames;

TEST(OggMovie, RandomAccessShowsEachFramesPicture) {
    auto bytes = SixFrames();
    ASSERT_FALSE(bytes.empty());
    auto opened = OggMovie::Open(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(opened.ok()) << opened.error;
    OggMovie& m = *opened.value;
    EXPECT_EQ(m.FrameCount(), 6);
    EXPECT_EQ(m.Width(), 64);
    EXPECT_EQ(m.Height(), 32);
    EXPECT_EQ(m.CurrentFrame(), 0);
    // Forward, back across key frames, and repeated.
    for (int f : {0, 1, 2, 5, 1, 3, 3, 0, 4, 2}) {
        ASSERT_TRUE(m.DecodeFrame(f));
        uint32_t want = plat::video::YuvToArgb(40 + 30 * f, 90, 200);
        // Pixel (8, 10) is in the left half, which holds the frame's colour; pixel (48, 10) is in
        // the right half, which is an opaque grey of 128 on every frame.
        uint32_t got = m.Pixels()[10 * 64 + 8];
        EXPECT_NEAR(Green(got), Green(want), 4) << "frame " << f;
        EXPECT_NEAR((got >> 16) & 255, (want >> 16) & 255, 4) << "frame " << f;
        uint32_t grey = m.Pixels()[10 * 64 + 48];
        EXPECT_NEAR(Green(grey), 128, 3);
        EXPECT_EQ(grey >> 24, 255u);
    }
    // Requests past the end clamp to the last frame.
    m.DecodeFrame(99);
    EXPECT_EQ(m.CurrentFrame(), 5);
}

TEST(OggMovie, FrameTimesFollowTheFrameRate) {
    // At 30000/1001 frames per second a frame lasts about 33.37 ms, so frame 1 starts near 33.37
    // ms, frame 2 near 66.73 ms and frame 3 near 100.1 ms.
    auto bytes = EncodeTheora(32, 16, 4, 30000, 1001, 2, [](int, int, int) { return Yuv{100, 128, 128}; });
    auto m = OggMovie::Open(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(m.ok()) << m.error;
    struct Case {
        int64_t ms;
        int frame;
    } cases[] = {{-5, 0}, {0, 0}, {33, 0}, {34, 1}, {100, 2}, {101, 3}, {100000, 3}};
    for (auto c : cases) EXPECT_EQ(m.value->FrameAtMs(c.ms), c.frame) << c.ms;
    // Frame 3's start of 100.1 ms is reported in whole milliseconds as 100.
    EXPECT_EQ(m.value->MsOfFrame(3), 100);
}

TEST(OggMovie, RightHalfAlphaHalvesWidthAndTakesLuminance) {
    auto bytes = SixFrames();
    auto opened = OggMovie::Open(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(opened.ok()) << opened.error;
    OggMovie& m = *opened.value;
    EXPECT_EQ(m.Width(), 32);
    EXPECT_EQ(m.Height(), 32);
    // Only the width halves, and the buffer holds exactly width times height pixels.
    ASSERT_EQ(m.Pixels().size(), 32u * 32u);
    for (uint32_t p : m.Pixels()) {
        // Alpha is the right half's grey luminance of 128, and the colour is the left half's frame
        // 0 colour.
        ASSERT_NEAR(static_cast<int>(p >> 24), 128, 3);
        ASSERT_NEAR((p >> 16) & 255, (plat::video::YuvToArgb(40, 90, 200) >> 16) & 255, 4);
    }
}

TEST(OggMovie, SoundtrackLengthAndSeekAreSampleExact) {
    const int len = 30000;
    auto bytes = SixFrames(len);
    auto opened = OggMovie::Open(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(opened.ok()) << opened.error;
    ASSERT_TRUE(opened.value->Soundtrack());
    auto src = plat::video::OpenSoundtrack(opened.value->Soundtrack());
    ASSERT_TRUE(src.ok()) << src.error;
    EXPECT_EQ(src.value->Length(), len);
    EXPECT_EQ(src.value->Channels(), 1);
    // The buffer has 100 spare samples, so a Read that gave too much would show in the count
    // rather than overrun the buffer.
    std::vector<int16_t> all(len + 100);
    int got = 0, n;
    while ((n = src.value->Read(all.data() + got, 777)) > 0) got += n;
    EXPECT_EQ(got, len);
    int loud = 0;
    for (int i = 0; i < len; ++i) loud = std::max(loud, std::abs(static_cast<int>(all[i])));
    EXPECT_NEAR(loud, 0.3 * 32767, 1500);
    // The seek points cover the start, the last sample and points in between, and each Read after
    // a seek must equal the matching slice of the full read.
    for (int64_t at : {0, 1, 4095, 12345, 29000, 29999}) {
        ASSERT_TRUE(src.value->Seek(at));
        int16_t buf[64];
        int r = src.value->Read(buf, 64);
        // Near the end a Read returns only the samples left, for example 1 at 29999.
        ASSERT_EQ(r, std::min<int64_t>(64, len - at)) << at;
        for (int i = 0; i < r; ++i) ASSERT_EQ(buf[i], all[at + i]) << at << "+" << i;
    }
    // A seek past the end fails.
    EXPECT_FALSE(src.value->Seek(len + 1));
}

// The vector rows give the plain loop's bytes for every colour (each luma with each chroma pair),
// with half-width chroma and rows of every length around the vector group.
TEST(YuvRows, TheVectorRowsMatchThePlainLoopOnEveryColour) {
    std::vector<uint8_t> y(256), u(256), v(256);
    std::vector<uint32_t> fast(256), plain(256);
    // This 16-pixel call also serves as a probe: 0 means no vector unit, and the test is skipped.
    if (plat::video::YuvRowToArgbAvx2(y.data(), u.data(), v.data(), false, fast.data(), 16) == 0)
        GTEST_SKIP() << "no vector unit for the conversion";
    for (int k = 0; k < 256; ++k) y[size_t(k)] = uint8_t(k);
    int bad = 0;
    // Every luma value from 0 to 255 is tried against each of the 65536 chroma pairs; a pair
    // counts as bad if any pixel differs.
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; ++cr) {
            std::fill(u.begin(), u.end(), uint8_t(cb));
            std::fill(v.begin(), v.end(), uint8_t(cr));
            plat::video::YuvRowToArgb(y.data(), u.data(), v.data(), false, fast.data(), 256);
            plat::video::YuvRowToArgbRef(y.data(), u.data(), v.data(), false, plain.data(), 256);
            bad += fast != plain;
        }
    EXPECT_EQ(bad, 0);
    std::mt19937 rng(3);
    for (uint8_t* p : {y.data(), u.data(), v.data()})
        for (int k = 0; k < 256; ++k) p[k] = uint8_t(rng());
    for (bool half : {false, true})
        for (int n = 0; n <= 50; ++n) {
            // Both outputs are zeroed first, so a write past n by only one of the two shows as a
            // difference.
            std::fill(fast.begin(), fast.end(), 0u);
            std::fill(plain.begin(), plain.end(), 0u);
            plat::video::YuvRowToArgb(y.data() + 3, u.data() + 1, v.data() + 1, half, fast.data(), n);
            plat::video::YuvRowToArgbRef(y.data() + 3, u.data() + 1, v.data() + 1, half, plain.data(), n);
            EXPECT_EQ(fast, plain) << "half " << half << " n " << n;
        }
}

TEST(OggMovie, NonMoviesAreRefused) {
    auto good = SixFrames();
    // The first 200 bytes are cut off mid-stream.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    std::vector<uint8_t> notOgg = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    // The noise is fixed for every run and starts with the Ogg capture pattern, so it must be
    // refused past the first check.
    noise[0] = 'O', noise[1] = 'g', noise[2] = 'g', noise[3] = 'S';
    for (auto* v : {&truncated, &notOgg, &noise}) {
        auto r = OggMovie::Open(v->data(), v->size(), false);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
