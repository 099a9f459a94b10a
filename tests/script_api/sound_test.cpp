// The BGM_, Voice_ and SE_ families against the application's sound objects and the mixer (pull
// mode: positions advance only as the test pulls frames).
#include <gtest/gtest.h>

#include <vector>

#include "media/sound/sound_objects.h"
#include "platform/audio/audio.h"
#include "tests/script_api/script_world.h"
#include "tests/support/audio_encode.h"

namespace {

class SoundFunctions : public scriptworld::ScriptWorld {
protected:
    SoundFunctions() {
        h.WriteDataFile("se\\long.wav", Wav(44100));
        h.WriteDataFile("se\\short.wav", Wav(100));
        const std::vector<uint8_t> ogg = audiotest::EncodeVorbisTone(2, 44100, 4410, 440.0, 0.25);
        h.WriteDataFile("bgm\\tune.ogg", std::string(ogg.begin(), ogg.end()));
        h.WriteDataFile("voice\\ogg\\a01.ogg", std::string(ogg.begin(), ogg.end()));
        plat::InvalidatePathCache();
    }
    static std::string Wav(int frames) {
        const auto bytes =
            audiotest::MakeWav(1, 44100, 16, std::vector<int>(static_cast<size_t>(frames), 1000));
        return std::string(bytes.begin(), bytes.end());
    }
    static void Pull(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        plat::AudioPull(out.data(), frames);
    }
    CSoundObjects& S() { return *MainSounds(); }
};

// One restart at most every four frames: calls on frames 0, 1 and 4 start the sound on 0 and 4
// (the position, pulled 100 frames a frame, goes back to the start only then).
TEST_F(SoundFunctions, SePlayRestartsASlotAtMostOnceInFourFrames) {
    const int slot = static_cast<int>(Value("SE_Load('se\\\\long.wav')"));
    ASSERT_GE(slot, 0);
    const int handle = S().seHandler.Get(slot)->handle;
    std::vector<int64_t> positions;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 0 || frame == 1 || frame == 4) {
            ASSERT_TRUE(Run("SE_Play(" + std::to_string(slot) + ")"));
        }
        Pull(100);
        positions.push_back(plat::SoundGetPosition(handle));
        UpdateAllSounds();
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{100, 200, 300, 400, 100, 200}));
}

// The loop flag counts only with exactly two arguments.
TEST_F(SoundFunctions, SePlayFileLoopsOnlyWithExactlyTwoArguments) {
    const struct {
        const char* call;
        bool looping;
    } cases[] = {
        {"SE_PlayFile('se\\\\short.wav')", false},
        {"SE_PlayFile('se\\\\short.wav', true)", true},
        {"SE_PlayFile('se\\\\short.wav', true, 1)", false},
        {"SE_PlayFile('')", false},
    };
    for (const auto& c : cases) {
        S().se.Release();
        for (int i = 0; i < 5; ++i) UpdateAllSounds();  // the restart guard of the last case
        ASSERT_TRUE(Run(c.call));
        Pull(300);
        EXPECT_EQ(S().se.handle != -1 && plat::SoundIsPlaying(S().se.handle) == 1, c.looping) << c.call;
    }
    ASSERT_TRUE(Run("SE_LoopFile('se\\\\short.wav', 5)"));  // the number is refused, the loop plays
    Pull(300);
    EXPECT_EQ(plat::SoundIsPlaying(S().backgroundSe.Current().handle), 1);
    ASSERT_TRUE(Run("SE_StopLoopFile()"));
    EXPECT_EQ(plat::SoundIsPlaying(S().backgroundSe.Current().handle), 0);
}

TEST_F(SoundFunctions, SlotsLoadReleaseAndRefuseWhatDoesNotLoad) {
    EXPECT_EQ(Value("SE_Load('se\\\\short.wav')"), 0.0);
    EXPECT_EQ(Value("SE_SetFile('se\\\\long.wav')"), 1.0);
    EXPECT_EQ(Value("SE_Load('se\\\\missing.wav')"), -1.0);
    EXPECT_EQ(S().seHandler.Get(2), nullptr);  // the slot was given back
    ASSERT_TRUE(Run("SE_Release(0) SE_Release(-1) SE_Release(100) SE_Play(100) SE_Play(-7)"));
    EXPECT_EQ(S().seHandler.Get(0), nullptr);
    EXPECT_TRUE(S().seHandler.slots[0].name.empty());
    EXPECT_EQ(Value("SE_Load('se\\\\short.wav')"), 0.0);

    EXPECT_EQ(Value("Voice_Load('voice\\\\ogg\\\\a01.ogg')"), 0.0);
    EXPECT_EQ(Value("Voice_Load('voice\\\\none.ogg')"), -1.0);
    ASSERT_TRUE(Run("Voice_Play(0.9) Voice_Play(100) Voice_Release(0) Voice_Release(250)"));
    EXPECT_EQ(S().voiceHandler.Get(0), nullptr);
}

TEST_F(SoundFunctions, VoiceFilesPlayFromTheirFoldersAndReportPlaying) {
    EXPECT_EQ(Value("Voice_IsPlayingFile()"), 1.0);  // nothing loaded yet
    ASSERT_TRUE(Run("Voice_SetFilePan('A', -255) Voice_PlayFile('a01')"));
    EXPECT_EQ(S().voice.voice.loaded, 1);
    EXPECT_FLOAT_EQ(S().voice.voice.pan, -1.0f);  // the character letter's pan
    EXPECT_EQ(Value("Voice_IsPlayingFile()"), 1.0);
    ASSERT_TRUE(Run("Voice_StopFile()"));
    EXPECT_EQ(Value("Voice_IsPlayingFile()"), 0.0);
    ASSERT_TRUE(Run("Voice_PlayFile('')"));  // the empty name builds no path
    EXPECT_EQ(S().voice.voice.loaded, 1);

    ASSERT_TRUE(Run("Voice_PlayBackgroundFile('ogg\\\\a01')"));  // "voice\" + name + ".ogg"
    EXPECT_EQ(S().voice.background.loaded, 1);
    ASSERT_TRUE(Run("Voice_StopBackgroundFile()"));
    EXPECT_EQ(S().voice.background.loaded, 0);
}

TEST_F(SoundFunctions, MusicKeepsTheStageNameAndAFadeOutForgetsTheName) {
    ASSERT_TRUE(Run("BGM_Play('bgm\\\\tune.ogg', true, 1234.9)"));
    const int first = S().bgm.current;
    EXPECT_EQ(world_->stageMusicName, "bgm\\tune.ogg");
    EXPECT_EQ(world_->stageMusicLoop, 1234);
    // The same music still plays: nothing reloads, the world still takes the values.
    ASSERT_TRUE(Run("BGM_Play('bgm\\\\tune.ogg', true, -5)"));
    EXPECT_EQ(S().bgm.current, first);
    EXPECT_EQ(world_->stageMusicLoop, 0);
    ASSERT_TRUE(Run("BGM_Play('bgm\\\\tune.ogg', true, 1e12)"));
    EXPECT_EQ(world_->stageMusicLoop, 2147483647);
    // After a fade-out the same name loads again on the other channel.
    ASSERT_TRUE(Run("BGM_FadeOut()"));
    EXPECT_TRUE(S().bgm.currentName.empty());
    ASSERT_TRUE(Run("BGM_Play('bgm\\\\tune.ogg', true, 0)"));
    EXPECT_NE(S().bgm.current, first);
    EXPECT_EQ(S().bgm.channels[size_t(S().bgm.current)].loaded, 1);

    Pull(500);
    EXPECT_EQ(Value("BGM_GetCurrentSample()"), 500.0);
    ASSERT_TRUE(Run("BGM_Stop()"));
    EXPECT_EQ(plat::SoundIsPlaying(S().bgm.Current().handle), 0);
    // A stopped voice keeps any position it is given: the wrap.
    plat::detail::SoundSetPosition(S().bgm.Current().handle, 9736504 + 7);
    EXPECT_EQ(Value("BGM_GetCurrentSample()"), 7.0);
    plat::detail::SoundSetPosition(S().bgm.Current().handle, 9736503);
    EXPECT_EQ(Value("BGM_GetCurrentSample()"), 9736503.0);
}

}  // namespace
