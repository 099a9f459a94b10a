// Movies as images on the headless virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/sys/sys.h"
#include "platform/video/movie.h"
#include "tests/support/theora_encode.h"

namespace {

using videotest::Yuv;

using videotest::SixFrames;

class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        // The movie switch is global and is read when a movie loads, so it is reset before and
        // after each test to keep one test from changing another's loads.
        plat::Options.headless = true;
        plat::SetMovieRightHalfAlpha(false);
    }
    void TearDown() override {
        for (int i : images_) plat::DeleteImage(i);
        plat::SetMovieRightHalfAlpha(false);
    }
    int Load(const std::vector<uint8_t>& bytes) {
        int img = plat::LoadImageFromMemory(bytes.data(), bytes.size());
        // Only positive handles are kept, because a failed load returns -1; TearDown deletes each
        // kept handle once.
        if (img > 0) images_.push_back(img);
        return img;
    }
    // The frame whose picture the image holds, read from the left half's green channel.
    static int ShownFrame(int img) {
        // The green byte of pixel (5, 5), which is in the left half, is matched against the green
        // that the integer BT.601 conversion gives for each frame's colour of luma 40 + 30 * f
        // with chroma 90 and 200; the nearest frame wins, so small decoder rounding still maps to
        // the right frame.
        const auto* s = plat::gfx::LookupSurface(img);
        int g = (s->pixels[5 * s->stride + 5] >> 8) & 255;
        int best = -1, dist = 1000;
        for (int f = 0; f < 6; ++f) {
            int y = 40 + 30 * f;
            int want = (298 * (y - 16) - 100 * (90 - 128) - 208 * (200 - 128) + 128) >> 8;
            want = want < 0 ? 0 : want > 255 ? 255 : want;
            if (std::abs(want - g) < dist) dist = std::abs(want - g), best = f;
        }
        return best;
    }
    std::vector<int> images_;
};

TEST_F(Movie, FramesFollowTheVirtualClock) {
    int img = Load(SixFrames());
    ASSERT_GT(img, 0);
    EXPECT_EQ(plat::MovieFrameCount(img), 6);
    EXPECT_EQ(plat::MovieState(img), 0);
    EXPECT_EQ(plat::MovieTellFrame(img), 0);
    int w = 0, h = 0;
    plat::GetImageSize(img, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    plat::MoviePlay(img, false);
    struct Step {
        uint32_t sleep;
        int frame;
        int64_t ms;
        int state;
    } steps[] = {{0, 0, 0, 1},     {99, 0, 99, 1}, {1, 1, 100, 1},  {250, 3, 350, 1},
                 {249, 5, 599, 1}, {1, 5, 600, 0}, {500, 5, 600, 0}};
    for (const auto& s : steps) {
        // Each sleep moves the movie time by exactly its milliseconds, because the expected times
        // in the table are exact.
        plat::SleepMs(s.sleep);
        EXPECT_EQ(plat::MovieTellFrame(img), s.frame) << s.ms;
        EXPECT_EQ(ShownFrame(img), s.frame) << s.ms;
        EXPECT_EQ(plat::MovieTellMs(img), s.ms);
        EXPECT_EQ(plat::MovieState(img), s.state) << s.ms;
    }
}

TEST_F(Movie, LoopPauseSeekAndSpeed) {
    int img = Load(SixFrames());
    ASSERT_GT(img, 0);
    plat::MoviePlay(img, true);
    // 650 ms into a looping 600 ms movie is 50 ms into the second pass, which is frame 0.
    plat::SleepMs(650);  // 600 ms per pass
    EXPECT_EQ(plat::MovieTellFrame(img), 0);
    EXPECT_EQ(plat::MovieTellMs(img), 50);
    EXPECT_EQ(plat::MovieState(img), 1);
    plat::SleepMs(160);
    EXPECT_EQ(plat::MovieTellFrame(img), 2);
    plat::MoviePause(img);
    plat::SleepMs(1000);
    EXPECT_EQ(plat::MovieState(img), 0);
    EXPECT_EQ(plat::MovieTellFrame(img), 2);
    // While paused the time stays at 210 ms (50 + 160), even though 1000 ms passed.
    EXPECT_EQ(plat::MovieTellMs(img), 210);
    plat::MoviePlay(img, true);
    plat::SleepMs(100);
    EXPECT_EQ(plat::MovieTellFrame(img), 3);
    plat::MovieSeekFrame(img, 5);
    EXPECT_EQ(plat::MovieTellFrame(img), 5);
    EXPECT_EQ(ShownFrame(img), 5);
    // Seeking sets the time to the frame's start, 5 * 100 ms.
    EXPECT_EQ(plat::MovieTellMs(img), 500);
    plat::MovieSeekFrame(img, 1);
    EXPECT_EQ(ShownFrame(img), 1);
    // A view derived from the movie shows the current frame too.
    int view = plat::DeriveImage(img, 0, 0, 16, 16);
    images_.push_back(view);
    plat::SleepMs(100);
    // The view was taken after seeking to frame 1 at 100 ms; 100 ms later the movie is at frame 2
    // and the view shows it.
    EXPECT_EQ(ShownFrame(view), 2);
    plat::MovieSetSpeed(img, 2.0);
    plat::SleepMs(100);
    // At double speed, 100 ms of sleep moves the movie by 200 ms, from 200 ms (frame 2) to 400 ms
    // (frame 4).
    EXPECT_EQ(plat::MovieTellFrame(img), 4);
    plat::MovieSeekFrame(img, 99);
    // A seek past the end clamps to the last frame.
    EXPECT_EQ(plat::MovieTellFrame(img), 5);
}

TEST_F(Movie, RightHalfAlphaSwitchAppliesToLaterLoadsAndStays) {
    plat::SetMovieRightHalfAlpha(true);
    int a = Load(SixFrames());
    int b = Load(SixFrames());
    // Turning the switch off after loading a and b must not change them; only c is loaded without
    // it.
    plat::SetMovieRightHalfAlpha(false);
    int c = Load(SixFrames());
    for (int img : {a, b}) {
        int w = 0, h = 0;
        plat::GetImageSize(img, &w, &h);
        EXPECT_EQ(w, 32);
        const auto* s = plat::gfx::LookupSurface(img);
        EXPECT_TRUE(s->hasAlpha);
        // The right half's grey becomes alpha of about 128 at (20, 7), once the width is halved to
        // 32.
        EXPECT_NEAR(static_cast<int>(s->pixels[7 * s->stride + 20] >> 24), 128, 3);
    }
    int w = 0, h = 0;
    plat::GetImageSize(c, &w, &h);
    EXPECT_EQ(w, 64);
    // A movie loaded without the switch keeps its full width and fully opaque pixels.
    EXPECT_EQ(plat::gfx::LookupSurface(c)->pixels[0] >> 24, 255u);
}

TEST_F(Movie, SoundtrackPlaysWithTheMovie) {
    int before = plat::SoundCount();
    // Loading a movie with audio registers one sound.
    int img = Load(SixFrames(26460));  // 0.6 s at 44100 Hz
    ASSERT_GT(img, 0);
    EXPECT_EQ(plat::SoundCount(), before + 1);
    plat::MoviePlay(img, false);
    std::vector<int16_t> out(2 * 4410);
    // 4410 stereo frames are 0.1 s at 44100 Hz, so the buffer holds 2 * 4410 samples.
    plat::AudioPull(out.data(), 4410);
    int loud = 0;
    for (int16_t s : out) loud = std::max(loud, std::abs(static_cast<int>(s)));
    EXPECT_GT(loud, 3000);
    plat::MovieSetSpeed(img, 0.5);  // muted while not at normal speed
    plat::AudioPull(out.data(), 4410);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    plat::DeleteImage(img);
    // After deletion the handle is no movie, and its sound is gone.
    EXPECT_EQ(plat::MovieState(img), -1);
    EXPECT_EQ(plat::SoundCount(), before);
}

// Deleting one movie leaves the others' pictures following the clock, whichever was loaded first.
TEST_F(Movie, AMovieKeepsFollowingTheClockAfterAnotherIsDeleted) {
    const std::vector<uint8_t> bytes = SixFrames();
    for (bool deleteFirst : {true, false}) {
        const int a = plat::LoadImageFromMemory(bytes.data(), bytes.size());
        const int b = plat::LoadImageFromMemory(bytes.data(), bytes.size());
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        const int gone = deleteFirst ? a : b, kept = deleteFirst ? b : a;
        // Only the kept movie goes into images_, and it is popped again after its own deletion, so
        // TearDown deletes neither handle a second time.
        images_.push_back(kept);
        plat::MoviePlay(kept, false);
        plat::DeleteImage(gone);
        plat::SleepMs(250);
        // 250 ms into the kept movie is frame 2, whether the deleted one was loaded before or
        // after it.
        EXPECT_EQ(ShownFrame(kept), 2) << deleteFirst;
        plat::DeleteImage(kept);
        images_.pop_back();
    }
}

TEST_F(Movie, DeletingAPlayingMovieSilencesItsSoundtrackAtOnce) {
    int before = plat::SoundCount();
    std::vector<uint8_t> bytes = SixFrames(26460);
    int img = plat::LoadImageFromMemory(bytes.data(), bytes.size());
    ASSERT_GT(img, 0);
    plat::MoviePlay(img, true);
    std::vector<int16_t> out(2 * 4410);
    // The movie is deleted while it plays in a loop, before any audio is pulled; the first pull
    // must already be silent.
    plat::DeleteImage(img);
    EXPECT_EQ(plat::SoundCount(), before);
    plat::AudioPull(out.data(), 4410);
    for (int16_t s : out) ASSERT_EQ(s, 0);
}

TEST_F(Movie, NonMoviesAreNotMovies) {
    // The junk starts with the Ogg capture pattern but is not a stream, so the load still fails.
    std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(plat::LoadImageFromMemory(junk.data(), junk.size()), -1);
    int img = plat::CreateImage(4, 4);
    images_.push_back(img);
    // A plain image, like the invalid handle -1, answers -1 to every movie query and command.
    for (int r : {plat::MovieState(img), plat::MovieTellFrame(img), plat::MovieFrameCount(img),
                  plat::MoviePlay(img, true), plat::MovieSeekFrame(img, 1), plat::MovieState(-1)})
        EXPECT_EQ(r, -1);
}

}  // namespace

namespace {

// LoadImage reads through the file layer and opens Ogg content as a movie, whatever the name.
TEST(MovieFile, LoadImageOpensMoviesByContent) {
    plat::MemoryFileSource files;
    files.Add("movie\\clip.mpg", SixFrames());
    files.Add("movie\\fake.ogv", {'n', 'o', 't', ' ', 'o', 'g', 'g'});
    plat::SetFileSource(&files);
    // The file name matches case-insensitively, and the .mpg name is opened as a movie because its
    // content is Ogg.
    int img = plat::LoadImage("MOVIE\\CLIP.MPG");
    EXPECT_GT(img, 0);
    EXPECT_EQ(plat::MovieFrameCount(img), 6);
    // An .ogv name whose content is not Ogg, and a file that is not there, both fail with -1.
    EXPECT_EQ(plat::LoadImage("movie\\fake.ogv"), -1);
    EXPECT_EQ(plat::LoadImage("movie\\missing.ogv"), -1);
    // The global file source is cleared before the local one goes out of scope.
    plat::SetFileSource(nullptr);
    plat::DeleteImage(img);
}

}  // namespace
