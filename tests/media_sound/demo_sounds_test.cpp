// The demo's own sounds play through the sound objects: music loops cross-fading, the chime and
// the voice of character "a", which lowers the music while it speaks.
#include <algorithm>
#include <cstdlib>

#include "media/functions/media_functions.h"
#include "tests/media_sound/sound_fixture.h"

namespace soundtest {
namespace {

class DemoSounds : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        g_DataFolder = std::string(VG_SOURCE_DIR) + "/demo/data\\";
    }
    // The loudest left sample of the next `frames` frames.
    static int Peak(int frames) {
        auto mix = Pull(frames);
        int peak = 0;
        for (size_t i = 0; i < mix.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(mix[i])));
        return peak;
    }
};

TEST_F(DemoSounds, MusicEffectAndVoicePlay) {
    CBGM& bgm = S().bgm;
    bgm.Play("bgm\\demo_day.ogg", true, 0);
    ASSERT_TRUE(bgm.IsPlaying());
    EXPECT_GT(Peak(44100), 3000);
    // Past its end it loops.
    Pull(8 * 44100);
    EXPECT_TRUE(bgm.IsPlaying());

    for (int i = 0; i < 130; ++i) UpdateAllSounds();
    bgm.Play("bgm\\demo_night.ogg", true, 0);
    for (int i = 0; i < 120; ++i) UpdateAllSounds();
    EXPECT_TRUE(bgm.IsPlaying());
    int music = Peak(44100);
    EXPECT_GT(music, 3000);

    PlaySeFile(false, "se\\chime.wav");
    ASSERT_EQ(S().se.loaded, 1);
    EXPECT_GT(Peak(2205), music);

    PlayVoiceFile("voice\\a_hello.ogg", 1.0f);
    EXPECT_TRUE(S().voice.IsPlaying());
    EXPECT_EQ(S().voice.voiceLetter, "A");
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(bgm.Current().handle), 169);  // two thirds under the voice
    Pull(2 * 44100);
    EXPECT_FALSE(S().voice.IsPlaying());
    UpdateAllSounds();
    EXPECT_EQ(plat::SoundGetVolume(bgm.Current().handle), 255);
}

}  // namespace
}  // namespace soundtest
