// The free media functions on the application object: effect starts across frames, background
// sounds and voices, fades and shakes, the skip tests and random ranges.
#include <set>

#include "media/functions/media_functions.h"
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

class MediaFunctions : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        WriteLevel("se/one.wav", 1000);
        WriteLevel("se/two.wav", 2000);
        WriteLevel("se/three.wav", 3000);
        WriteLevel("se/four.wav", 4000);
    }
};

// Starts from the interpreter, one call a frame, with the frame's sound update after each: the
// second and third calls load their files silently (the one playing is stopped and freed), the
// fourth plays.
TEST_F(MediaFunctions, EffectStartsInConsecutiveFramesFollowTheGuard) {
    struct Frame {
        const char* file;
        int heard;  // level of the effect after the call
    } frames[] = {{"se\\one.wav", 1000}, {"se\\two.wav", 0}, {"se\\three.wav", 0}, {"se\\four.wav", 4000}};
    int previousHandle = -1;
    for (const Frame& f : frames) {
        PlaySeFile(false, f.file);
        EXPECT_EQ(S().se.loaded, 1) << f.file;
        EXPECT_EQ(PullLeft(), f.heard) << f.file;
        if (previousHandle != -1) {
            EXPECT_EQ(plat::SoundIsPlaying(previousHandle), -1) << f.file;
        }
        previousHandle = S().se.handle;
        UpdateAllSounds();
    }
    StopSeFile();
    int64_t position = plat::SoundGetPosition(S().se.handle);
    EXPECT_EQ(PullLeft(), 0);
    EXPECT_EQ(plat::SoundGetPosition(S().se.handle), position);
    EXPECT_EQ(S().se.loaded, 1);

    // The H effect is a second, independent object.
    PlayHseFile(true, "se\\two.wav");
    for (int i = 0; i < 4; ++i) UpdateAllSounds();
    PlaySeFile(false, "se\\one.wav");
    EXPECT_EQ(PullLeft(), 3000);
    StopHseFile();
    EXPECT_EQ(PullLeft(), 1000);
}

TEST_F(MediaFunctions, BackgroundSoundsAndVoices) {
    WriteLevel("voice/a01.wav", 500);
    WriteLevel("voice/b01.wav", 7000);
    PlayBackgroundSe("se\\one.wav");
    PlayBackgroundHse("se\\two.wav");
    EXPECT_TRUE(S().backgroundSe.IsPlaying());
    EXPECT_EQ(S().backgroundSe.currentName, "se\\one.wav");
    EXPECT_EQ(PullLeft(), 3000);
    // Both loop.
    Pull(44100);
    EXPECT_TRUE(S().backgroundSe.IsPlaying());
    EXPECT_TRUE(S().backgroundHse.IsPlaying());

    PlayBackgroundVoice("voice\\b01.wav", 0.5f);
    CSound& background = S().voice.background;
    EXPECT_EQ(S().voice.backgroundLetter, "B");
    EXPECT_EQ(plat::SoundGetVolume(background.handle), 127);
    // A voice of another character: background voice, effect and H effect at two thirds.
    PlayVoiceFile("voice\\a01.wav", 1.0f);
    EXPECT_TRUE(S().voice.IsPlaying());
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(background.handle), 84);  // trunc(trunc(66.67 x 2.55) x 0.5)
    EXPECT_EQ(plat::SoundGetVolume(S().backgroundSe.Current().handle), 169);
    StopVoiceFile();
    EXPECT_FALSE(S().voice.IsPlaying());
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(background.handle), 127);

    int sounds = plat::SoundCount();
    StopBackgroundVoice();
    EXPECT_EQ(background.handle, -1);
    EXPECT_EQ(background.loaded, 0);
    EXPECT_EQ(background.lastVolume, -1.0f);
    EXPECT_EQ(S().voice.backgroundName, "");
    EXPECT_EQ(plat::SoundCount(), sounds - 1);
    StopBackgroundVoice();  // nothing loaded: only the members are reset
    EXPECT_EQ(plat::SoundCount(), sounds - 1);
    // The next start loads the file again; inside the restart guard of the last start it stays silent.
    PlayBackgroundVoice("voice\\b01.wav", 1.0f);
    EXPECT_EQ(background.loaded, 1);
    EXPECT_EQ(plat::SoundIsPlaying(background.handle), 0);
    for (int i = 0; i < 4; ++i) UpdateAllSounds();
    PlayBackgroundVoice("voice\\b01.wav", 1.0f);
    EXPECT_EQ(plat::SoundIsPlaying(background.handle), 1);
}

TEST_F(MediaFunctions, FadesAndShakeWriteTheApplicationObject) {
    main_->fadeSpeed = 0.25f;
    main_->fadeTarget = 0.0f;
    SetScreenBlack();
    EXPECT_EQ(main_->fadeValue, -1.0f);
    EXPECT_EQ(main_->fadeTarget, -1.0f);
    StartTimedFade(60, 1.0f);
    EXPECT_EQ(main_->fadeFrom, -1.0f);
    EXPECT_EQ(main_->fadeTo, 1.0f);
    EXPECT_EQ(main_->fadeTimedLength, 60);
    EXPECT_EQ(main_->fadeTimedCount, 60);
    EXPECT_EQ(main_->fadeSpeed, 0.25f);
    EXPECT_EQ(main_->fadeTarget, -1.0f);

    struct Case {
        void (*fade)(float);
        float target;
    } cases[] = {{FadeToBlack, -1.0f}, {FadeToClear, 0.0f}, {FadeToWhite, 1.0f}};
    for (const Case& c : cases) {
        c.fade(0.05f);
        EXPECT_EQ(main_->fadeSpeed, 0.05f);
        EXPECT_EQ(main_->fadeTarget, c.target);
    }
    SetScreenWhite();
    EXPECT_EQ(main_->fadeValue, 1.0f);
    ShakeScreen(30, 6);
    EXPECT_EQ(main_->shakeFrames, 30);
    EXPECT_EQ(main_->shakeAmplitude, 6);
}

TEST_F(MediaFunctions, SkipTests) {
    struct Case {
        bool skipping;
        int skipSpeed, effectMode;
        float fadeValue;
        bool fast, skipEffect;
    } cases[] = {
        {false, 100, 3, 0.0f, false, false},    {true, 100, 3, 0.0f, true, true},
        {true, 50, 3, 0.0f, false, false},      {false, 100, 2, -1.0f, false, true},
        {false, 100, 2, -0.999f, false, false}, {false, 50, 1, 0.0f, false, true},
        {false, 50, 0, 0.5f, false, true},      {false, 50, 2, 1.0f, false, false},
    };
    apptest::RecordingEngine engine;
    for (const Case& c : cases) {
        engine.skipping = c.skipping;
        Config().skipSpeed = c.skipSpeed;
        Config().effectMode = c.effectMode;
        main_->fadeValue = c.fadeValue;
        EXPECT_EQ(IsFastSkipAllowed(engine), c.fast)
            << c.skipping << c.skipSpeed << c.effectMode << c.fadeValue;
        EXPECT_EQ(ShouldSkipEffect(engine), c.skipEffect)
            << c.skipping << c.skipSpeed << c.effectMode << c.fadeValue;
    }
}

TEST_F(MediaFunctions, RandomRangeDrawsFromFirstToBeforeLast) {
    struct Case {
        int first, last, low, high;  // every result within low..high
    } cases[] = {{0, 2, 0, 1}, {0, 1, 0, 0}, {5, 5, 0, 0}, {-3, 4, -3, 3}, {100, 103, 100, 102}};
    main_->random.Seed(12345);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            int r = RandomRange(c.first, c.last);
            ASSERT_GE(r, c.low) << c.first << ".." << c.last;
            ASSERT_LE(r, c.high) << c.first << ".." << c.last;
            seen.insert(r);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1) << c.first << ".." << c.last;
    }
    // The remainder is taken unsigned: the span of a reversed range is 2^32 - 3.
    CRand a, b;
    a.Seed(7);
    b.Seed(7);
    for (int i = 0; i < 50; ++i) {
        uint32_t next = b.Next();
        EXPECT_EQ(RandomRange(a, 3, 0), static_cast<int>(3u + next % 4294967293u));
    }
    // A draw is made only when the range is not empty.
    a.Seed(9);
    b.Seed(9);
    EXPECT_EQ(RandomRange(a, 4, 4), 0);
    EXPECT_EQ(RandomRange(a, 0, 1000), static_cast<int>(b.Next() % 1000));
}

}  // namespace
}  // namespace soundtest
