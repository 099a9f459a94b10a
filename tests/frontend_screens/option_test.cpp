// The option screen: its frame around the settings screen, leaving on cancel to the title after
// the fade, and the system save and settings files written as it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/screens/slots/settings_screen.h"
#include "core/config/global_config.h"
#include "frontend/option/option_screen.h"
#include "media/sound/players.h"
#include "media/sound/sound_objects.h"
#include "platform/files/files.h"
#include "shooting/hud/banners.h"
#include "shooting/scenery/backgrounds.h"
#include "tests/frontend_screens/front_end_fixture.h"

namespace {

using tolvimar::COption2;

class OptionScreen : public frontendtest::FrontEnd {};

TEST_F(OptionScreen, CancelReturnsToTheTitleAfterTheFadeAndWritesBothFiles) {
    auto* option = new COption2();
    EXPECT_EQ(option->kind, 39);
    EXPECT_EQ(Count<CSetting2>(), 1) << "the settings screen on its main page";
    EXPECT_EQ(Count<tolvimar::CMenuBack>(), 1);
    EXPECT_EQ(Count<tolvimar::CInformation>(), 1);
    EXPECT_EQ(M().fadeValue, -1.0f);
    // The sample data holds its music and its voice (a bare name, no folder or extension).
    EXPECT_EQ(option->voice.voice.loaded, 1);
    ASSERT_NE(MainSounds(), nullptr);
    EXPECT_EQ(MainSounds()->bgm.currentName, COption2::kMusic);
    EXPECT_TRUE(MainSounds()->bgm.IsPlaying());
    h.RunFrames(60);
    // A setting changed on the screen and a medal flag changed in memory only.
    g_GlobalConfig->bgmVolume = 37;
    M().globalFlag.SetMedal(5, 1);
    Tap(plat::key::X);
    EXPECT_EQ(option->leaving, 1);
    EXPECT_EQ(M().fadeTarget, -1.0f);
    h.RunFrames(48);
    EXPECT_EQ(Count<COption2>(), 1) << "still fading";
    h.RunFrames(4);
    EXPECT_EQ(Count<COption2>(), 0);
    EXPECT_EQ(Count<tolvimar::CTitle>(), 1);
    EXPECT_EQ(Count<tolvimar::CInformation>(), 0);
    EXPECT_EQ(Count<CSetting2>(), 0) << "the same cancel closed the settings screen";
    EXPECT_EQ(SavedMedal(5), 1) << "the system save is written on leaving";
    auto ini = plat::ReadWholeFile(g_UserFolder + "vestrigal.ini");
    ASSERT_TRUE(ini.ok());
    const std::string text(ini.value.begin(), ini.value.end());
    const size_t bgm = text.find("[BGM]");
    ASSERT_NE(bgm, std::string::npos);
    EXPECT_NE(text.find("VOLUME=37", bgm), std::string::npos) << text;
}

// The settings page closed by its own back button (here: gone another way) takes the option
// screen's frame with it, as cancel does: no empty frame waits for a cancel.
TEST_F(OptionScreen, TheFrameLeavesForTheTitleWhenTheSettingsPageClosesAnotherWay) {
    auto* option = new COption2();
    h.RunFrames(40);
    EXPECT_EQ(option->leaving, 0);
    KillTasksOfKind(CSetting2::kKind);
    h.RunFrames(1);
    EXPECT_EQ(option->leaving, 1);
    h.RunFrames(100);
    EXPECT_EQ(Count<COption2>(), 0);
    EXPECT_EQ(Count<tolvimar::CMenuBack>(), 0);
    EXPECT_EQ(Count<tolvimar::CTitle>(), 1);
}

}  // namespace
