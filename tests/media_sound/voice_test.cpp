// Voices: character letters, the pan table, the "voice2\" fallback, replay and stop.
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

class Voices : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        // Both files hold the constant 10000, so a full-volume, centre-pan mix reads back exactly
        // 10000; a001 gives the letter A and kb02 the letter K.
        WriteLevel("voice/a001.wav", 10000);
        WriteLevel("voice/kb02.wav", 10000);
    }
};

TEST_F(Voices, LetterIsTheUpperCasedFirstCharacterOfTheFileName) {
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {
        {"voice\\a001.ogg", "A"},
        {"voice\\sub\\Zed.ogg", "Z"},
        {"k9.wav", "K"},
        {"voice\\", ""},
        {"voice\\\x83\x41\x83\x43.ogg", "\x83\x41"},  // a double-byte first character stays whole
        {"voice\\1x.ogg", "1"},
    };
    // The letter comes from the part after the last backslash. A name ending in a backslash gives
    // an empty letter, and a digit comes back unchanged.
    for (const Case& c : cases) EXPECT_EQ(VoiceLetter(c.name), c.letter) << c.name;
}

TEST_F(Voices, PanTableGivesTheKitPan) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, float>> entries;
        const char* file;
        int kitPan;
    };
    // Kit pans are the float pan times 255, truncated toward zero: -0.5 gives -127.5, kept as
    // -127, and -0.25 gives -63.75, kept as -63.
    const Case cases[] = {
        {"key holding the letter", {{"AB", -0.5f}}, "voice\\a001.wav", -127},
        {"letter in no key", {{"XY", 0.75f}}, "voice\\a001.wav", 0},
        {"lower-case keys never match", {{"ab", 0.75f}}, "voice\\a001.wav", 0},
        {"first key containing it wins", {{"K", 1.0f}, {"XKB", -1.0f}}, "voice\\kb02.wav", 255},
        {"a later SetPan of a key replaces its pan", {{"K", 1.0f}, {"K", -0.25f}}, "voice\\kb02.wav", -63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVoice voice;
        for (const auto& [key, pan] : c.entries) voice.SetPan(key, pan);
        voice.Play(c.file, false, 0, 1.0f);
        EXPECT_EQ(plat::SoundGetPan(voice.voice.handle), c.kitPan);
    }

    CVoice voice;
    voice.SetPan("K", 1.0f);
    // Setting the same key again updates its single entry instead of adding a second one.
    voice.SetPan("K", -1.0f);
    EXPECT_EQ(voice.panTable[0].key, "K");
    EXPECT_EQ(voice.panTable[1].key, "");
    // Keys b, c and so on fill the remaining kPanEntries - 1 slots, so Q finds no room and is
    // dropped while K keeps -1.
    for (int i = 1; i < CVoice::kPanEntries; ++i)
        voice.SetPan(std::string(1, static_cast<char>('a' + i)), 0.5f);
    voice.SetPan("Q", 0.5f);  // the table is full
    EXPECT_EQ(voice.FindPan("Q"), 0.0f);
    EXPECT_EQ(voice.FindPan("K"), -1.0f);
    // Hard left: nothing on the right.
    voice.Play("voice\\kb02.wav", false, 0, 1.0f);
    // With pan -1 the left keeps full gain: sqrt(1) x 32768 returns 10000 unchanged. The right's
    // factor 1 - 255/255 is 0.
    auto frame = Pull(1);
    EXPECT_EQ(frame[0], 10000);
    EXPECT_EQ(frame[1], 0);
}

TEST_F(Voices, PanBeyondTheRangeIsHeldAtTheEnds) {
    struct Case {
        float pan;
        int kit;
    } cases[] = {{-1.0f, -255}, {1.0f, 255}, {0.999f, 254}, {-7.0f, -255}, {1e30f, 255}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(KitPan(c.pan), c.kit) << c.pan;
}

TEST_F(Voices, MissingVoiceIsLookedForUnderVoice2) {
    struct Case {
        bool underVoice, underVoice2;
        int level;
    } cases[] = {{true, false, 1000}, {false, true, 2000}, {true, true, 1000}, {false, false, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, so files written by earlier cases cannot answer for
        // it.
        std::string file = "d" + std::to_string(n++) + ".wav";
        if (c.underVoice) WriteLevel("voice/" + file, 1000);
        if (c.underVoice2) WriteLevel("voice2/" + file, 2000);
        CVoice voice;
        voice.Play("voice\\" + file, false, 0, 1.0f);
        // The letter is set even when neither folder has the file and nothing sounds.
        EXPECT_EQ(voice.voiceLetter, "D");
        EXPECT_EQ(PullLeft(), c.level) << n;
    }
}

TEST_F(Voices, ReplayRestartsWithFullGainStopKeepsPosition) {
    CVoice& voice = S().voice;
    // Gain 0.5 gives platform volume trunc(255 x 0.5) = 127.
    voice.Play("voice\\a001.wav", false, 0, 0.5f);
    EXPECT_EQ(plat::SoundGetVolume(voice.voice.handle), 127);
    EXPECT_EQ(PullLeft(), Mixed(10000, 127));
    // Together with the frame pulled above, the position is now 100.
    Pull(99);
    voice.Replay();  // inside the restart guard: only the gain changes
    EXPECT_EQ(voice.voice.gain, 1.0f);
    EXPECT_EQ(plat::SoundGetPosition(voice.voice.handle), 100);
    // Play left the guard at 3, and three updates run it down to 0, so this Replay restarts from
    // frame 0.
    for (int i = 0; i < 3; ++i) UpdateAllSounds();
    voice.Replay();
    EXPECT_EQ(plat::SoundGetPosition(voice.voice.handle), 0);
    Pull(40);
    // Stop pauses in place: the 40 pulled frames stay as the position and the sound stays loaded.
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(plat::SoundGetPosition(voice.voice.handle), 40);
    EXPECT_TRUE(voice.voice.loaded);
}

}  // namespace
}  // namespace soundtest
