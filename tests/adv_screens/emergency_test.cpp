// The warning screen: every sound silenced at once (voice, background voice, music with its
// remembered name, sound effect, background sound effect) and its own music played; the game held
// by the modal flag; cancel fades it out in exactly 20 frames; once gone, the sounds the game
// remembers play again. Sounds are read from the mixer's headless state.
#include <gtest/gtest.h>

#include <string>

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "adv/screens/widgets/emergency.h"
#include "media/sound/sound.h"
#include "media/sound/sound_objects.h"
#include "platform/audio/audio.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

bool Playing(const CSound& s) {
    return s.handle != -1 && plat::SoundIsPlaying(s.handle) == 1;
}

class EmergencyTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        if (HasFatalFailure()) return;
        // The loader asks for the lower-cased name.
        Solid("system\\emergency\\ev_emergency-01.png", 64, 48, 0xFFC02020u);
        for (const char* s : {"bgm\\theme.wav", "bgse\\rain.wav", "voice\\a001.wav", "voice\\b001.wav",
                              "se\\hit.wav", "alarm.wav"})
            Wav(s, 5.0);
    }
    void PressCancel() {
        CInput& in = h.main().input;
        in.prevInputWord = 0;
        in.inputWord = 0x20;
    }
    // One frame of the warning screen and of the sounds (their restart guards count down).
    static void Frame(CEmergency* e) {
        e->Update();
        UpdateAllSounds();
    }
    void ReleaseKeys() {
        CInput& in = h.main().input;
        in.prevInputWord = in.inputWord;
        in.inputWord = 0;
    }
};

// What the warning screen's end saw when it asked the engine for the remembered sounds.
struct RestoreCall {
    int calls = 0;
    uint8_t modal = 1;
    bool alarmPlaying = true;
};
RestoreCall g_Restore;

TEST_F(EmergencyTest, SilencesEverySoundAndAsksForTheRememberedOnesOnceGone) {
    const AdvScreenHooks saved = g_AdvScreenHooks;
    CSoundObjects& s = *MainSounds();
    s.bgm.Play("bgm\\theme.wav", true, 0);
    s.backgroundSe.Play("bgse\\rain.wav", true, 0);
    ASSERT_TRUE(s.voice.LoadBackground("voice\\b001.wav"));
    s.voice.background.Play(true, 0);
    s.voice.Play("voice\\a001.wav", false, 0, 1.0f);
    ASSERT_TRUE(s.se.Load("se\\hit.wav"));
    s.se.Play(false, 0);
    CSound& theme = s.bgm.Current();
    CSound& rain = s.backgroundSe.Current();
    for (const CSound* c : {static_cast<const CSound*>(&theme), static_cast<const CSound*>(&rain),
                            static_cast<const CSound*>(&s.voice.voice), static_cast<const CSound*>(&s.voice.background),
                            static_cast<const CSound*>(&s.se)})
        ASSERT_TRUE(Playing(*c));

    ASSERT_TRUE(g_AdvScreenHooks.createEmergency);
    Task* task = g_AdvScreenHooks.createEmergency(CEmergency::kPictures[0], "alarm.wav");
    auto* e = dynamic_cast<CEmergency*>(task);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 55);
    EXPECT_EQ(e->GetPriority(), 15000.0f);
    EXPECT_EQ(h.main().modal, 1) << "the game is held";
    EXPECT_FALSE(Playing(theme));
    EXPECT_FALSE(Playing(rain));
    EXPECT_FALSE(Playing(s.voice.voice));
    EXPECT_FALSE(Playing(s.voice.background));
    EXPECT_FALSE(Playing(s.se));
    EXPECT_EQ(s.bgm.currentName, "alarm.wav") << "the warning's own music";
    CSound& alarm = s.bgm.Current();
    EXPECT_TRUE(Playing(alarm));

    g_Restore = RestoreCall();
    g_AdvScreenHooks.restoreSounds = [] {
        ++g_Restore.calls;
        g_Restore.modal = g_Main->modal;
        CSoundObjects& sounds = *MainSounds();
        g_Restore.alarmPlaying = sounds.bgm.IsPlaying() || !sounds.bgm.currentName.empty();
    };

    // Without cancel it stays.
    for (int i = 0; i < 30; ++i) Frame(e);
    EXPECT_EQ(e->alpha, 1.0f);
    TaskHandle alive = e->Handle();
    PressCancel();
    Frame(e);
    ReleaseKeys();
    EXPECT_NEAR(e->alpha, 0.95f, 1e-6f) << "the fade starts in the frame of the press";
    for (int i = 0; i < 18; ++i) Frame(e);
    ASSERT_TRUE(alive) << "alive after 19 frames of fading";
    EXPECT_NEAR(e->alpha, 0.05f, 1e-5f);
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(g_Restore.calls, 0);
    e->Update();
    EXPECT_FALSE(alive) << "gone after exactly 20 frames of fading";

    EXPECT_EQ(h.main().modal, 0);
    EXPECT_FALSE(Playing(alarm)) << "the warning's music is silenced";
    EXPECT_EQ(g_Restore.calls, 1);
    EXPECT_EQ(g_Restore.modal, 0) << "the game is free again when the sounds come back";
    EXPECT_FALSE(g_Restore.alarmPlaying) << "the warning's music is gone before the restore";
    g_AdvScreenHooks = saved;
}

TEST_F(EmergencyTest, CoversTheScreenFadingAndPlaysNoMusicWithoutOne) {
    CSoundObjects& s = *MainSounds();
    auto* e = new CEmergency(CEmergency::kPictures[0], "");
    EXPECT_TRUE(s.bgm.currentName.empty());
    EXPECT_FALSE(s.bgm.IsPlaying());
    ClearScreen(0);
    e->Draw();
    EXPECT_EQ(Pixel(0, 0), 0xC02020u);
    EXPECT_EQ(Pixel(63, 47), 0xC02020u);
    EXPECT_EQ(Pixel(64, 10), 0u);
    PressCancel();
    for (int i = 0; i < 10; ++i) e->Update();  // alpha 0.5
    ClearScreen(0);
    e->Draw();
    const uint32_t half = Pixel(10, 10);
    EXPECT_NEAR(double((half >> 16) & 255), 0xC0 * 0.5, 2.0) << "drawn at its alpha";
    delete e;
    EXPECT_EQ(h.main().modal, 0);
}


// With the engine's own restore behind the hook: what the game record remembers plays again.
TEST_F(EmergencyTest, TheEngineBringsBackTheRememberedSounds) {
    CAdvScript& engine = *h.engine();
    CSoundObjects& s = *MainSounds();
    engine.PlayBgmRemembered(1, 0, false, "bgm\\theme.wav");
    engine.PlayBgseRemembered(1, "bgse\\rain.wav");
    engine.PlayBackgroundVoiceRemembered(100.0f, 1, "voice\\b001.wav");
    auto* e = new CEmergency(CEmergency::kPictures[0], "alarm.wav");
    EXPECT_FALSE(s.bgm.IsPlaying() && s.bgm.currentName != "alarm.wav");
    PressCancel();
    TaskHandle alive = e->Handle();
    for (int i = 0; i < 20 && alive; ++i) Frame(e);
    ASSERT_FALSE(alive);
    EXPECT_FALSE(Playing(s.bgm.channels[size_t(1 - s.bgm.current)])) << "the warning's music is silenced";
    EXPECT_EQ(s.bgm.currentName, "bgm\\theme.wav") << "the remembered music again";
    EXPECT_TRUE(Playing(s.bgm.Current()));
    EXPECT_TRUE(Playing(s.backgroundSe.Current()));
    EXPECT_TRUE(Playing(s.voice.background));
}

}  // namespace
