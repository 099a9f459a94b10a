// Movies in FFmpeg containers (MP4, AVI, Matroska, MPEG) on clips encoded by the test: frame
// selection in any order (also with reordered B-frames), the alpha half, the soundtrack and its
// volume, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/sys/sys.h"
#include "platform/video/av_movie.h"
#include "platform/video/movie.h"
#include "platform/video/ogg_movie.h"
#include "tests/support/av_encode.h"

namespace {

using plat::video::AvMovie;
using videotest::AvClip;
using videotest::EncodeAv;
using videotest::Yuv;

constexpr int kFrames = 10;

// Frame k: the left half a grey whose luma steps by 20 a frame; the right half the grey that
// converts to RGB 128.
Yuv GreyStepPattern(int frame, int x, int) {
    if (x < 32) return Yuv{static_cast<uint8_t>(30 + 20 * frame), 128, 128};
    return Yuv{126, 128, 128};
}

using videotest::Green;

// The frame whose picture a pixel of the left half shows.
int FrameOfPixel(uint32_t argb) {
    int best = -1, dist = 1000;
    for (int f = 0; f < kFrames; ++f) {
        int d = std::abs(Green(plat::video::YuvToArgb(30 + 20 * f, 128, 128)) - Green(argb));
        if (d < dist) dist = d, best = f;
    }
    return best;
}

AvClip Clip(const char* container, const char* codec, int bFrames = 0, int fps = 10) {
    AvClip c;
    c.fps = fps;
    c.container = container;
    c.codec = codec;
    c.frames = kFrames;
    c.keyEvery = 4;
    c.bFrames = bFrames;
    return c;
}

TEST(AvMovie, RandomAccessShowsEachFramesPictureInEveryContainer) {
    std::vector<AvClip> clips = {Clip("mp4", "mpeg4"), Clip("mp4", "mpeg4", 2), Clip("avi", "mpeg4"),
                                 Clip("matroska", "mpeg4", 2), Clip("mpeg", "mpeg1video", 2, 25)};
    if (videotest::HaveEncoder("libx264")) clips.push_back(Clip("mp4", "libx264", 2));
    if (videotest::HaveEncoder("libvpx")) clips.push_back(Clip("webm", "libvpx"));
    for (const AvClip& clip : clips) {
        SCOPED_TRACE(clip.container + "/" + clip.codec + " b=" + std::to_string(clip.bFrames));
        auto bytes = EncodeAv(clip, GreyStepPattern);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(plat::video::LooksLikeMovie(bytes.data(), bytes.size()));
        auto opened = AvMovie::Open(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(opened.ok()) << opened.error;
        AvMovie& m = *opened.value;
        EXPECT_EQ(m.FrameCount(), kFrames);
        EXPECT_EQ(m.Width(), 64);
        EXPECT_EQ(m.Height(), 32);
        EXPECT_EQ(double(m.FpsNum()) / m.FpsDen(), clip.fps);
        EXPECT_EQ(m.CurrentFrame(), 0);
        EXPECT_EQ(FrameOfPixel(m.Pixels()[10 * 64 + 8]), 0);
        // Forward one by one, jumps across key frames, backwards and repeated.
        for (int f : {1, 2, 3, 4, 9, 5, 0, 7, 7, 6, 2, 8, 1}) {
            m.DecodeFrame(f);
            EXPECT_EQ(m.CurrentFrame(), f);
            EXPECT_EQ(FrameOfPixel(m.Pixels()[10 * 64 + 8]), f) << "frame " << f;
            uint32_t grey = m.Pixels()[10 * 64 + 48];
            EXPECT_NEAR(Green(grey), 128, 4);
            EXPECT_EQ(grey >> 24, 255u);
        }
        m.DecodeFrame(99);
        EXPECT_EQ(m.CurrentFrame(), kFrames - 1);
    }
}

// A looping movie shown frame by frame: every picture is decoded once, also the last ones after the
// decoder was drained at the end, loop after loop.
TEST(AvMovie, LoopsDecodeEachFrameOnce) {
    std::vector<AvClip> clips = {Clip("mp4", "mpeg4", 2)};
    if (videotest::HaveEncoder("libx264")) clips.push_back(Clip("mp4", "libx264", 2));
    for (const AvClip& clip : clips) {
        SCOPED_TRACE(clip.codec);
        auto bytes = EncodeAv(clip, GreyStepPattern);
        auto opened = AvMovie::Open(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(opened.ok()) << opened.error;
        AvMovie& m = *opened.value;
        for (int loop = 0; loop < 3; ++loop)
            for (int f = 0; f < kFrames; ++f) {
                EXPECT_TRUE(m.DecodeFrame(f));
                EXPECT_EQ(FrameOfPixel(m.Pixels()[10 * 64 + 8]), f) << "loop " << loop << " frame " << f;
            }
        EXPECT_EQ(m.DecodedFrames(), 3 * kFrames);
    }
}

TEST(AvMovie, RightHalfAlphaHalvesWidthAndTakesLuminance) {
    // Left: a colour; right: white on the top rows (opaque), black below (transparent).
    auto bytes = EncodeAv(Clip("mp4", "mpeg4"), [](int, int x, int y) {
        if (x < 32) return Yuv{120, 90, 200};
        return y < 16 ? Yuv{235, 128, 128} : Yuv{16, 128, 128};
    });
    auto m = AvMovie::Open(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(m.ok()) << m.error;
    EXPECT_EQ(m.value->Width(), 32);
    EXPECT_EQ(m.value->Height(), 32);
    uint32_t top = m.value->Pixels()[4 * 32 + 10], bottom = m.value->Pixels()[28 * 32 + 10];
    EXPECT_GE(top >> 24, 250u);
    EXPECT_LE(bottom >> 24, 5u);
    EXPECT_EQ(top & 0xFFFFFF, bottom & 0xFFFFFF);  // the colour comes from the left half only
}

TEST(AvMovie, SoundtrackIsDecodedWhole) {
    AvClip clip = Clip("mp4", "mpeg4");
    clip.audioFrames = 44100;
    auto bytes = EncodeAv(clip, GreyStepPattern);
    auto m = AvMovie::Open(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(m.ok()) << m.error;
    auto src = m.value->OpenSound();
    ASSERT_TRUE(src.ok()) << src.error;
    EXPECT_EQ(src.value->Channels(), 2);
    EXPECT_EQ(src.value->Rate(), 44100);
    EXPECT_GE(src.value->Length(), 44100);
    EXPECT_LE(src.value->Length(), 44100 + 4096);  // the encoder's priming and padding
    std::vector<int16_t> pcm(2 * 4096);
    src.value->Seek(10000);
    ASSERT_EQ(src.value->Read(pcm.data(), 4096), 4096);
    int loud = 0;
    for (int16_t s : pcm) loud = std::max(loud, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(loud, 0.3 * 32767, 1500);

    // A clip without sound has none.
    auto silent = EncodeAv(Clip("mp4", "mpeg4"), GreyStepPattern);
    auto s = AvMovie::Open(silent.data(), silent.size(), false);
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(s.value->OpenSound().ok());
}

// Damaged files: cut at many points, bytes flipped, or a container with nothing inside. Each
// either opens with a usable frame or fails with a message; none may crash or hang.
TEST(AvMovie, DamagedFilesFailCleanly) {
    AvClip clip = Clip("mp4", "mpeg4", 2);
    clip.audioFrames = 8000;
    auto good = EncodeAv(clip, GreyStepPattern);
    ASSERT_FALSE(good.empty());
    for (size_t cut : {size_t(8), size_t(40), good.size() / 4, good.size() / 2, good.size() - 9}) {
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        auto m = AvMovie::Open(part.data(), part.size(), false);
        if (m.ok()) {
            for (int f : {m.value->FrameCount() - 1, 0, 3}) m.value->DecodeFrame(f);
            EXPECT_GT(m.value->FrameCount(), 0);
        } else {
            EXPECT_FALSE(m.error.empty());
        }
    }
    uint32_t seed = 7;
    for (int round = 0; round < 20; ++round) {
        auto bad = good;
        for (int i = 0; i < 12; ++i) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(seed >> 3);
        }
        auto m = AvMovie::Open(bad.data(), bad.size(), round & 1);
        if (m.ok())
            for (int f : {5, 1, 9, 0}) m.value->DecodeFrame(f);
    }
    std::vector<uint8_t> empty = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                                  0, 0, 2, 0,  'i', 's', 'o', 'm', 'm', 'p', '4', '1'};
    auto none = AvMovie::Open(empty.data(), empty.size(), false);
    EXPECT_FALSE(none.ok());
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(plat::video::LooksLikeMovie(wav.data(), wav.size()));
}

class AvPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Options.headless = true;
        plat::SetMovieRightHalfAlpha(false);
    }
    void TearDown() override {
        plat::SetFileSource(nullptr);
        for (int i : images_) plat::DeleteImage(i);
    }
    std::vector<int> images_;
};

// LoadImage opens an MP4 through the file layer as a movie: the clock picks the frame, a loop
// wraps, and the volume reaches the soundtrack.
TEST_F(AvPlayback, LoadImagePlaysAnMp4ThroughTheFileLayer) {
    AvClip clip = Clip("mp4", "mpeg4");
    clip.audioFrames = 44100;
    plat::MemoryFileSource files;
    files.Add("movie\\clip.mp4", EncodeAv(clip, GreyStepPattern));
    plat::SetFileSource(&files);
    int before = plat::SoundCount();
    int img = plat::LoadImage("Movie\\Clip.MP4");
    ASSERT_GT(img, 0);
    images_.push_back(img);
    EXPECT_EQ(plat::SoundCount(), before + 1);
    EXPECT_EQ(plat::MovieFrameCount(img), kFrames);
    plat::MoviePlay(img, true);
    plat::SleepMs(350);
    EXPECT_EQ(plat::MovieTellFrame(img), 3);
    const auto* s = plat::gfx::LookupSurface(img);
    EXPECT_EQ(FrameOfPixel(s->pixels[10 * s->stride + 8]), 3);
    plat::SleepMs(1000);  // one pass is 1000 ms
    EXPECT_EQ(plat::MovieTellFrame(img), 3);

    std::vector<int16_t> out(2 * 4410);
    auto peak = [&] {
        plat::AudioPull(out.data(), 4410);
        int loud = 0;
        for (int16_t v : out) loud = std::max(loud, std::abs(static_cast<int>(v)));
        return loud;
    };
    plat::MovieSetVolume(img, 255);
    int full = peak();
    EXPECT_GT(full, 5000);
    plat::MovieSetVolume(img, 64);  // amplitude sqrt(64 / 255), about a half
    EXPECT_NEAR(peak(), full * 0.5, full * 0.08);
    plat::MovieSetVolume(img, 0);
    EXPECT_EQ(peak(), 0);
}

}  // namespace
