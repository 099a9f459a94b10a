// The volume rules of every kind of sound object, fades, the restart guard and file fallbacks.
#include <memory>

#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

// One entry for each sound object KitVolumeOf can measure. Only BackgroundVoice is not built by
// the helper; it lives on the application's voice.
enum class Kind { Plain, Se, SystemSe, Hse, Bgm, BackgroundSe, BackgroundHse, Voice, BackgroundVoice };

class VolumeRules : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        // tone.wav holds 8000, so at platform volume 255 the left sample reads 8000. The voice
        // files give letters A and B.
        WriteLevel("tone.wav", 8000);
        WriteLevel("voice/a001.wav", 100);
        WriteLevel("voice/b001.wav", 100);
    }

    // Baseline for every case: all volumes 100, no mute, music auto fade on and no dialog. Cases
    // then override single fields.
    void ResetSettings() {
        CGlobalConfig& c = Config();
        c.auxVolume = c.seVolume = c.hseVolume = c.systemSeVolume = c.bgmVolume = c.voiceVolume =
            c.bgvVolume = 100;
        c.auxMute = 0;
        c.bgmAutoFade = 1;
        main_->modal = 0;
    }

    // The voice of the application object, playing (looped) the given file, or stopped.
    void SetMainVoice(const char* file) {
        CVoice& voice = S().voice;
        // Releasing the previous voice and clearing its guard means the Play below cannot be
        // refused by an earlier start. A null file leaves no voice playing.
        voice.voice.Release();
        voice.voice.restartGuard = 0;
        if (!file) return;
        ASSERT_TRUE(voice.Load(file));
        // Looped, so the voice is still playing when KitVolumeOf runs its update.
        voice.voice.Play(true, 0);
    }

    // A started sound of the kind with the scale and gain; its platform volume after one update.
    int KitVolumeOf(Kind kind, float scale, float gain, const char* backgroundFile = "voice\\b001.wav") {
        std::unique_ptr<CSound> own;
        CSound* sound = nullptr;
        switch (kind) {
            case Kind::Plain:
                own = std::make_unique<CSound>();
                break;
            case Kind::Se:
                own = std::make_unique<CSE>();
                break;
            case Kind::SystemSe:
                own = std::make_unique<CSystemSound>();
                break;
            case Kind::Hse:
                own = std::make_unique<CHSE>();
                break;
            case Kind::Bgm:
                own = std::make_unique<CBGMObject>();
                break;
            case Kind::BackgroundSe:
                own = std::make_unique<CBackgroundSEObject>();
                break;
            case Kind::BackgroundHse:
                own = std::make_unique<CBackgroundHSEObject>();
                break;
            case Kind::Voice:
                own = std::make_unique<CVoiceObject>();
                break;
            // The background voice belongs to the application's voice. Its guard is cleared so
            // that the Play below starts even right after an earlier case played it.
            case Kind::BackgroundVoice: {
                CVoice& voice = S().voice;
                voice.background.restartGuard = 0;
                EXPECT_TRUE(voice.LoadBackground(backgroundFile));
                sound = &voice.background;
                break;
            }
        }
        // Each owned kind loads the same tone, so only the kind's volume rule differs between
        // cases.
        if (own) {
            sound = own.get();
            EXPECT_TRUE(sound->Load("tone.wav"));
        }
        sound->scale = scale;
        sound->gain = gain;
        sound->Play(true, 0);
        // One update applies the kind's volume rule. The value read back is what the platform was
        // given, not what the mixer produced.
        UpdateAllSounds();
        // own still holds the sound here and destroys it when the helper returns.
        return plat::SoundGetVolume(sound->handle);
    }
};

TEST_F(VolumeRules, KitVolumePerKindFromSettingsAndState) {
    struct Case {
        const char* what;
        Kind kind;
        int aux = 100, se = 100, hse = 100, sys = 100, bgm = 100, voice = 100, bgv = 100;
        bool autoFade = true, modal = false;
        const char* playingVoice = nullptr;
        const char* background = "voice\\b001.wav";
        float scale = 1.0f, gain = 1.0f;
        int want;
    };
    // Worked values truncate 255 x the product of the factors: master 50 gives 127.5 -> 127,
    // system 50 x 60 gives 76.5 -> 76, and music 90 gives 229.5 -> 229. Settings far above 100
    // hold at 255, and negative ones give 0.
    const Case cases[] = {
        {.what = "full volume is 255, not 254", .kind = Kind::Se, .want = 255},
        {.what = "master 50 x effect 100", .kind = Kind::Se, .aux = 50, .want = 127},
        {.what = "settings far out of range",
         .kind = Kind::Se,
         .aux = 2000000000,
         .se = 2000000000,
         .want = 255},
        {.what = "negative settings", .kind = Kind::Se, .aux = -50, .want = 0},
        {.what = "effect ignores the scale", .kind = Kind::Se, .se = 40, .scale = 0.0f, .want = 102},
        {.what = "system sound", .kind = Kind::SystemSe, .aux = 50, .sys = 60, .want = 76},
        {.what = "H effect", .kind = Kind::Hse, .hse = 20, .want = 51},
        {.what = "plain sound: master x scale", .kind = Kind::Plain, .aux = 80, .scale = 0.5f, .want = 102},
        {.what = "music at half scale", .kind = Kind::Bgm, .scale = 0.5f, .want = 127},
        {.what = "music under a voice",
         .kind = Kind::Bgm,
         .bgm = 90,
         .playingVoice = "voice\\a001.wav",
         .want = 153},
        {.what = "music, voice, no auto fade",
         .kind = Kind::Bgm,
         .bgm = 90,
         .autoFade = false,
         .playingVoice = "voice\\a001.wav",
         .want = 229},
        {.what = "background effect", .kind = Kind::BackgroundSe, .se = 90, .want = 229},
        {.what = "background effect, dialog up",
         .kind = Kind::BackgroundSe,
         .se = 90,
         .modal = true,
         .want = 153},
        {.what = "background effect under a voice",
         .kind = Kind::BackgroundSe,
         .se = 90,
         .playingVoice = "voice\\a001.wav",
         .want = 153},
        {.what = "background H effect, dialog up",
         .kind = Kind::BackgroundHse,
         .hse = 90,
         .modal = true,
         .want = 153},
        {.what = "music ignores a dialog", .kind = Kind::Bgm, .bgm = 90, .modal = true, .want = 229},
        {.what = "voice", .kind = Kind::Voice, .voice = 80, .want = 204},
        {.what = "voice gain", .kind = Kind::Voice, .gain = 0.5f, .want = 127},
        {.what = "voice gain above 1 clamps", .kind = Kind::Voice, .voice = 80, .gain = 1.5f, .want = 255},
        {.what = "background voice alone", .kind = Kind::BackgroundVoice, .bgv = 90, .want = 229},
        {.what = "background voice, other character speaks",
         .kind = Kind::BackgroundVoice,
         .bgv = 90,
         .playingVoice = "voice\\a001.wav",
         .want = 153},
        {.what = "background voice, same character speaks",
         .kind = Kind::BackgroundVoice,
         .playingVoice = "voice\\a001.wav",
         .background = "voice\\A_loop.wav",
         .want = 0},
    };
    // Only the last case uses A_loop. Its first letter A matches the playing a001, so the
    // background voice counts as the same character.
    WriteLevel("voice/A_loop.wav", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettings();
        CGlobalConfig& config = Config();
        config.auxVolume = c.aux;
        config.seVolume = c.se;
        config.hseVolume = c.hse;
        config.systemSeVolume = c.sys;
        config.bgmVolume = c.bgm;
        config.voiceVolume = c.voice;
        config.bgvVolume = c.bgv;
        // bgmAutoFade takes the bool as 0 or 1, and modal stands for a dialog being open.
        config.bgmAutoFade = c.autoFade;
        main_->modal = c.modal;
        SetMainVoice(c.playingVoice);
        EXPECT_EQ(KitVolumeOf(c.kind, c.scale, c.gain, c.background), c.want);
    }
}

TEST_F(VolumeRules, MuteSilencesEveryKindAndLiftsOnTheNextUpdate) {
    const Kind kinds[] = {Kind::Plain,         Kind::Se,    Kind::SystemSe,
                          Kind::Hse,           Kind::Bgm,   Kind::BackgroundSe,
                          Kind::BackgroundHse, Kind::Voice, Kind::BackgroundVoice};
    ResetSettings();
    Config().auxMute = 1;
    // Every kind, BackgroundVoice included, gets platform volume 0 while auxMute is set.
    for (Kind kind : kinds) EXPECT_EQ(KitVolumeOf(kind, 1.0f, 1.0f), 0) << static_cast<int>(kind);
    // Stops the background voice started by the loop, so it does not keep playing under the checks
    // below.
    S().voice.StopBackground();

    CBGMObject music;
    ASSERT_TRUE(music.Load("tone.wav"));
    music.Play(true, 0);
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(music.handle), 0);
    Config().auxMute = 0;
    UpdateAllSounds();
    // Clearing the mute takes effect at the next update, with no restart. The mix then holds the
    // raw level 8000.
    EXPECT_EQ(plat::SoundGetVolume(music.handle), 255);
    EXPECT_EQ(PullLeft(), 8000);
}

// The platform hears a gain change only with the next change of the level or the next load.
TEST_F(VolumeRules, GainChangeWaitsForTheNextLevelChange) {
    ResetSettings();
    CVoiceObject voice;
    ASSERT_TRUE(voice.Load("tone.wav"));
    voice.Play(true, 0);
    UpdateAllSounds();
    ASSERT_EQ(plat::SoundGetVolume(voice.handle), 255);
    voice.gain = 0.5f;
    UpdateAllSounds();
    // Changing the gain alone does not reach the platform, which still reports 255.
    EXPECT_EQ(plat::SoundGetVolume(voice.handle), 255);
    Config().voiceVolume = 80;
    UpdateAllSounds();
    // The voice level moves to 80, so the pending gain is applied along with it.
    EXPECT_EQ(plat::SoundGetVolume(voice.handle), 102);  // trunc(204 x 0.5)
    ASSERT_TRUE(voice.Load("tone.wav"));
    voice.gain = 0.25f;
    // Clearing the guard makes this start independent of the countdown left by the Play and
    // updates above.
    voice.restartGuard = 0;
    voice.Play(true, 0);
    // A fresh load and start applies the new gain at once: trunc(204 x 0.25) = 51.
    EXPECT_EQ(plat::SoundGetVolume(voice.handle), 51);
}

TEST_F(VolumeRules, FadeMovesTheScaleLinearlyOverItsLength) {
    ResetSettings();
    CBGMObject music;
    ASSERT_TRUE(music.Load("tone.wav"));
    music.Play(true, 0);
    // Judging by the steps below, a default fade lasts 120 updates and moves the scale by 1/120
    // each time.
    music.FadeTo(0.0f);
    struct Step {
        int updates;  // total so far
        float scale;
        int kit;
    } steps[] = {{1, 1.0f - 1.0f / 120.0f, 252},
                 {60, 0.5f, 127},
                 {119, 1.0f / 120.0f, 2},
                 {120, 0.0f, 0},
                 {130, 0.0f, 0}};
    int done = 0;
    for (const Step& s : steps) {
        while (done < s.updates) {
            UpdateAllSounds();
            ++done;
        }
        EXPECT_NEAR(music.scale, s.scale, 1e-6) << s.updates;
        EXPECT_EQ(plat::SoundGetVolume(music.handle), s.kit) << s.updates;
    }
    EXPECT_EQ(music.scale, 0.0f);
    // When the fade ends the scale is exactly the target and no fade frames remain, so later
    // updates leave it alone.
    EXPECT_EQ(music.fadeFramesLeft, 0);
    // Fading back in from 0 over a shorter length.
    music.fadeLength = 4;
    // With fadeLength 4 each update adds 0.25, reaching 1 after four updates.
    music.FadeTo(1.0f);
    UpdateAllSounds();
    EXPECT_FLOAT_EQ(music.scale, 0.25f);
    for (int i = 0; i < 3; ++i) UpdateAllSounds();
    EXPECT_EQ(music.scale, 1.0f);
}

// A start is refused while the guard runs; every volume application, the one inside the start
// included, counts it down.
TEST_F(VolumeRules, RestartGuardRefusesStartsForFourApplications) {
    ResetSettings();
    CSE effect;
    ASSERT_TRUE(effect.Load("tone.wav"));
    // The start sets the guard. The volume application inside Play already counts once, leaving 3.
    effect.Play(false, 0);
    Pull(100);
    effect.Play(false, 0);  // same frame: not restarted
    EXPECT_EQ(plat::SoundGetPosition(effect.handle), 100);
    EXPECT_EQ(effect.restartGuard, 3);
    std::vector<int64_t> positions;
    for (int frame = 1; frame <= 4; ++frame) {
        UpdateAllSounds();
        Pull(10);
        effect.Play(false, 0);
        // Frame 1: guard 2, refused, position 110. Frame 2: guard 1, refused, 120. Frame 3: guard
        // 0, so the start restarts at 0. Frame 4: the new start's guard refuses, and 10 frames
        // were pulled.
        positions.push_back(plat::SoundGetPosition(effect.handle));
    }
    // Guard 3 -> 2 after the first update, 1, 0: the third update frees the start.
    EXPECT_EQ(positions, (std::vector<int64_t>{110, 120, 0, 10}));
}

TEST_F(VolumeRules, LoadFallsBackFromSeToSe2AndLogsAFailureOnce) {
    struct Case {
        const char* underSe;  // level file under se\, or null
        const char* underSe2;
        bool loads;
        int level;
    } cases[] = {
        {"a.wav", nullptr, true, 1000},
        {nullptr, "a.wav", true, 2000},
        {"a.wav", "a.wav", true, 1000},
        {nullptr, nullptr, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A separate folder per case keeps files from earlier cases out of the lookup.
        std::string folder = "f" + std::to_string(n++) + "/";
        if (c.underSe) WriteLevel(folder + "se/" + c.underSe, 1000);
        if (c.underSe2) WriteLevel(folder + "se2/" + c.underSe2, 2000);
        CSE effect;
        // The requested name differs in case and separators from the lower-case files written on
        // disk, and still loads. When both folders hold the file, se wins.
        EXPECT_EQ(effect.Load(folder + "SE\\A.WAV"), c.loads) << n;
        EXPECT_EQ(effect.loaded, c.loads ? 1 : 0);
        // After a failed load Play sounds nothing, so the mix reads 0.
        effect.Play(false, 0);
        EXPECT_EQ(PullLeft(), c.level) << n;
    }
    CSE effect;
    testing::internal::CaptureStderr();
    // Three failed loads of one name log it once, with the backslash shown as '/'.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(effect.Load("missing\\gone.wav"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("missing/gone.wav"), std::string::npos) << log;
    EXPECT_EQ(log.find("gone.wav"), log.rfind("gone.wav")) << log;
    effect.Play(true, 0);
    // Playing an unloaded effect gets no platform handle and does not set the guard.
    EXPECT_EQ(effect.handle, -1);
    EXPECT_EQ(effect.restartGuard, 0);
}

TEST_F(VolumeRules, OggNamesStreamAndLoopFromTheirLoopPosition) {
    auto ogg = audiotest::EncodeVorbisTone(1, 44100, 4410, 441.0, 0.5);
    ASSERT_FALSE(ogg.empty());
    vgtest::WriteBytes(dir_ / "data/bgm/tone.ogg", std::string(ogg.begin(), ogg.end()));
    ResetSettings();
    CBGMObject music;
    ASSERT_TRUE(music.Load("bgm\\tone.ogg"));
    // The Vorbis tone is 4410 frames long and loops back to frame 1000. Pulling 4460 frames wraps
    // once and ends at 1000 + 50 = 1050, still playing.
    music.Play(true, 1000);
    Pull(4410 + 50);
    EXPECT_EQ(plat::SoundIsPlaying(music.handle), 1);
    EXPECT_EQ(plat::SoundGetPosition(music.handle), 1050);
}

}  // namespace
}  // namespace soundtest
