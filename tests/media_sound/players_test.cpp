// The cross-fading music player, pause, and the numbered effect and voice slots.
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

class Players : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        WriteLevel("bgm/a.wav", 4000);
        WriteLevel("bgm/b.wav", 6000);
    }
    static void Updates(int n) {
        for (int i = 0; i < n; ++i) UpdateAllSounds();
    }
};

TEST_F(Players, MusicCrossFadesAToBToA) {
    CBGM& bgm = S().bgm;
    // The first music starts at full level without a fade, on the second channel; the unused first
    // channel is "faded out" from its scale 1.
    bgm.Play("bgm\\a.wav", true, 0);
    EXPECT_EQ(bgm.current, 1);
    EXPECT_EQ(bgm.channels[1].scale, 1.0f);
    EXPECT_EQ(bgm.channels[1].fadeFramesLeft, 0);
    EXPECT_TRUE(bgm.IsPlaying());
    EXPECT_EQ(PullLeft(), 4000);
    Updates(120);
    EXPECT_EQ(bgm.channels[0].scale, 0.0f);

    // B fades in on the other channel from that channel's scale 0 while A fades out over 120
    // updates and keeps playing, silent.
    bgm.Play("bgm\\b.wav", true, 0);
    EXPECT_EQ(bgm.current, 0);
    EXPECT_EQ(bgm.currentName, "bgm\\b.wav");
    Updates(1);
    EXPECT_EQ(PullLeft(), Mixed(4000, 252) + Mixed(6000, 2));
    Updates(59);
    EXPECT_EQ(PullLeft(), Mixed(4000, 127) + Mixed(6000, 127));
    Updates(60);
    EXPECT_EQ(bgm.channels[1].scale, 0.0f);
    EXPECT_EQ(plat::SoundIsPlaying(bgm.channels[1].handle), 1);
    EXPECT_EQ(PullLeft(), 6000);

    // A again: reloaded on the channel that played it before, fading in from 0.
    int oldHandle = bgm.channels[1].handle;
    bgm.Play("bgm\\a.wav", true, 0);
    EXPECT_EQ(bgm.current, 1);
    EXPECT_NE(bgm.channels[1].handle, oldHandle);
    EXPECT_EQ(plat::SoundIsPlaying(oldHandle), -1);
    Updates(60);
    EXPECT_FLOAT_EQ(bgm.channels[1].scale, 0.5f);
    EXPECT_FLOAT_EQ(bgm.channels[0].scale, 0.5f);
    EXPECT_EQ(PullLeft(), Mixed(4000, 127) + Mixed(6000, 127));
    Updates(60);
    EXPECT_EQ(PullLeft(), 4000);

    // The name that plays is not restarted.
    int handle = bgm.channels[1].handle;
    int64_t position = plat::SoundGetPosition(handle);
    Updates(5);
    bgm.Play("bgm\\a.wav", true, 0);
    EXPECT_EQ(bgm.channels[1].handle, handle);
    EXPECT_EQ(plat::SoundGetPosition(handle), position);
}

// The entering channel fades in from its own scale: soon after the first music, the other channel
// is still part way through its fade from 1 to 0, and the second music starts from there.
TEST_F(Players, NewChannelFadesInFromItsOwnScale) {
    CBGM& bgm = S().bgm;
    bgm.Play("bgm\\a.wav", true, 0);
    Updates(30);
    EXPECT_FLOAT_EQ(bgm.channels[0].scale, 0.75f);
    bgm.Play("bgm\\b.wav", true, 0);
    EXPECT_EQ(bgm.channels[0].fadeOrigin, 0.75f);
    EXPECT_EQ(bgm.channels[0].fadeTarget, 1.0f);
    Updates(60);
    EXPECT_FLOAT_EQ(bgm.channels[0].scale, 0.875f);
    EXPECT_FLOAT_EQ(bgm.channels[1].scale, 0.5f);
}

// A name that does not load still becomes the current name: playing it again starts nothing, and
// only another name plays again.
TEST_F(Players, MissingMusicBlocksItsNameUntilAnotherPlays) {
    CBGM& bgm = S().bgm;
    bgm.Play("bgm\\a.wav", true, 0);
    int first = bgm.current;
    Updates(4);
    bgm.Play("bgm\\none.wav", true, 0);
    EXPECT_EQ(bgm.currentName, "bgm\\none.wav");
    EXPECT_NE(bgm.current, first);
    EXPECT_EQ(bgm.Current().handle, -1);
    EXPECT_FALSE(bgm.IsPlaying());
    Updates(120);
    bgm.Play("bgm\\none.wav", true, 0);
    EXPECT_NE(bgm.current, first);
    EXPECT_EQ(PullLeft(), 0);
    // Nothing sounds, so the next music starts at full level on the channel A used.
    bgm.Play("bgm\\a.wav", true, 0);
    EXPECT_EQ(bgm.current, first);
    EXPECT_EQ(bgm.Current().scale, 1.0f);
    EXPECT_EQ(PullLeft(), 4000);
}

// Pausing keeps the position; resuming continues there, always as a loop.
TEST_F(Players, TogglePauseResumesWhereItStoppedAsALoop) {
    WriteLevel("bgm/short.wav", 3000, 1000);
    CBGM& bgm = S().bgm;
    bgm.Play("bgm\\short.wav", false, 0);
    int h = bgm.Current().handle;
    Pull(500);
    for (int round = 0; round < 2; ++round) {
        bgm.TogglePause();
        EXPECT_EQ(bgm.Current().paused, 1);
        EXPECT_FALSE(bgm.IsPlaying());
        EXPECT_EQ(PullLeft(), 0);
        EXPECT_EQ(plat::SoundGetPosition(h), 500);
        bgm.TogglePause();
        EXPECT_EQ(bgm.Current().paused, 0);
        EXPECT_TRUE(bgm.IsPlaying());
        EXPECT_EQ(plat::SoundGetPosition(h), 500);
    }
    // Played once at first, it now wraps at its end.
    Pull(600);
    EXPECT_TRUE(bgm.IsPlaying());
    EXPECT_EQ(plat::SoundGetPosition(h), 100);
}

TEST_F(Players, HandlersFillHundredSlotsThenRefuse) {
    WriteLevel("se/tick.wav", 10, 10);
    WriteLevel("voice/c01.wav", 10, 10);
    CSEHandler& effects = S().seHandler;
    CVoiceHandler& voices = S().voiceHandler;
    EXPECT_EQ(effects.Load("se\\missing.wav"), 0);  // the slot is taken all the same
    EXPECT_EQ(effects.Get(0)->loaded, 0);
    for (int i = 1; i < 100; ++i) ASSERT_EQ(effects.Load("se\\tick.wav"), i);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(voices.Load("voice\\c01.wav"), i);
    EXPECT_EQ(effects.Load("se\\tick.wav"), -1);
    EXPECT_EQ(voices.Load("voice\\c01.wav"), -1);
    EXPECT_EQ(effects.slots[99].name, "se\\tick.wav");
    EXPECT_EQ(voices.Get(7)->voiceLetter, "C");
    EXPECT_EQ(effects.Get(100), nullptr);
    EXPECT_EQ(voices.Get(-1), nullptr);
    int before = plat::SoundCount();
    effects.ReleaseAll();
    voices.ReleaseAll();
    EXPECT_EQ(plat::SoundCount(), before - 99 - 100);
    EXPECT_EQ(effects.Load("se\\tick.wav"), 0);
    EXPECT_EQ(effects.slots[1].name, "");
}

// A layout attribute left out gives an empty name: no sound, and nothing reported. A named file
// that is missing is reported once.
TEST_F(Players, AnEmptyNameIsNoSoundAndOnlyAMissingFileIsReported) {
    WriteLevel("se/tick.wav", 10, 10);
    const struct {
        const char* name;
        bool loaded;
        bool reported;
    } cases[] = {
        {"", false, false},
        {"se\\not_there.wav", false, true},
        {"se\\not_there.wav", false, false},  // once only
        {"se\\tick.wav", true, false},
    };
    for (const auto& c : cases) {
        CSound sound;
        testing::internal::CaptureStderr();
        EXPECT_EQ(sound.Load(c.name), c.loaded) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sound.loaded != 0, c.loaded) << c.name;
        EXPECT_EQ(log.find("cannot load") != std::string::npos, c.reported) << c.name << ": " << log;
    }
}

}  // namespace
}  // namespace soundtest
