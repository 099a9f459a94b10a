// A surface starts every movie the platform opens, whatever the file's name: Theora named
// ".ogv" or ".mpg", MP4, AVI and WebM files named as sprites accept them.
#include "tests/media_surface/media_fixture.h"
#include "tests/support/av_encode.h"
#include "tests/support/theora_encode.h"

namespace {

using mediatest::MediaTest;

// Each case writes a different container under a movie name and loads it, and all five must give
// the same result, so the name never decides how the file is read.
TEST_F(MediaTest, EveryMovieFormatStartsPlaying) {
    // Neutral chroma (128, 128) makes every pixel of every frame the same grey.
    auto grey = [](int, int, int) { return videotest::Yuv{120, 128, 128}; };
    auto av = [&](const char* container, const char* codec) {
        videotest::AvClip clip;
        clip.container = container;
        clip.codec = codec;
        return videotest::EncodeAv(clip, grey);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"movie\\a.ogv", videotest::EncodeTheora(64, 32, 6, 10, 1, 3, grey)},
        {"movie\\b.mpg", videotest::EncodeTheora(64, 32, 6, 10, 1, 3, grey)},
        {"movie\\c.mp4", av("mp4", "mpeg4")},
        {"movie\\d.avi", av("avi", "mpeg4")},
        {"movie\\e.webm", videotest::HaveEncoder("libvpx") ? av("webm", "libvpx") : av("matroska", "mpeg4")},
    };
    // With right-half alpha on, a movie's width would be halved, and 64 could not be checked.
    plat::SetMovieRightHalfAlpha(false);
    for (const Case& c : cases) {
        // An empty encoding stops the case here, so a missing encoder is not mistaken for a failed
        // load.
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        vgtest::WriteBytes(DataDiskPath(c.name), std::string(c.bytes.begin(), c.bytes.end()));
        CSurface s;
        ASSERT_TRUE(s.Load(false, false, true, c.name)) << c.name;
        EXPECT_TRUE(s.movie) << c.name;
        EXPECT_EQ(s.movieFrameCount, 6) << c.name;
        EXPECT_EQ(s.width, 64) << c.name;
        EXPECT_EQ(plat::MovieState(s.images[0]), 1) << c.name;
    }
}

}  // namespace
