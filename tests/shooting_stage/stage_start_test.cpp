// A stage from its first frame: black, fading in with its music while the previous screen is
// wiped away, then waiting on the player's input. Checked on the frames it draws.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstdlib>

#include "core/app/cmain.h"
#include "media/sound/sound_objects.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/scene_change.h"
#include "shooting/stage.h"
#include "tests/script_api/script_world.h"
#include "tests/shooting_stage/stand_ins.h"
#include "tests/support/audio_encode.h"

namespace {

using stagetest::Backdrop;

class StageStart : public scriptworld::ScriptWorld {
protected:
    StageStart() {
        const std::vector<uint8_t> ogg = audiotest::EncodeVorbisTone(2, 44100, 44100, 220.0, 0.25);
        h.WriteDataFile("bgm\\stage.ogg", std::string(ogg.begin(), ogg.end()));
        plat::InvalidatePathCache();
    }
    ~StageStart() override { plat::test::SetKey(plat::key::LShift, false); }
    // Red, green and blue of a pixel of the main surface.
    void Rgb(int x, int y, int* r, int* g, int* b) {
        uint32_t argb = 0;
        ASSERT_TRUE(plat::GetImagePixel(M().mainSurface, x, y, &argb));
        *r = (argb >> 16) & 0xFF;
        *g = (argb >> 8) & 0xFF;
        *b = argb & 0xFF;
    }
    void ExpectRgb(int x, int y, int r, int g, int b) {
        int pr = 0, pg = 0, pb = 0;
        Rgb(x, y, &pr, &pg, &pb);
        EXPECT_LE(std::abs(pr - r), 3) << "red at " << x;
        EXPECT_LE(std::abs(pg - g), 3) << "green at " << x;
        EXPECT_LE(std::abs(pb - b), 3) << "blue at " << x;
    }
};

TEST_F(StageStart, FadesInWithMusicAndTheWipeThenWaitsOnInput) {
    auto* screen = new Backdrop(0xFF0000);  // the screen before the stage
    h.RunFrames(1);
    screen->color = 0x0000FF;  // the stage's
    ASSERT_TRUE(
        Run("state = 'start' function Stage1() BGM_Play('bgm\\\\stage.ogg', true, 0) state = 'waiting' "
            "while not Input_IsSkip() do coroutine.yield() end state = 'go' "
            "while true do coroutine.yield() end end"));
    new tolvimar::CStage(1, false);
    new CSceneChange(24.0f, &world_->Sprite(WorldSprite::kStar));

    h.RunFrames(10);  // fade -0.8; wipe at 240
    ExpectRgb(100, 300, 0, 0, 51);
    ExpectRgb(700, 300, 51, 0, 0);
    CSoundObjects& s = *MainSounds();
    EXPECT_EQ(s.bgm.currentName, "bgm\\stage.ogg");
    EXPECT_TRUE(s.bgm.IsPlaying());
    EXPECT_EQ(world_->stageMusicName, "bgm\\stage.ogg");
    EXPECT_EQ(Value("state == 'waiting'"), 1.0);

    h.RunFrames(15);  // fade -0.5; wipe at 600
    ExpectRgb(500, 300, 0, 0, 128);
    ExpectRgb(700, 300, 128, 0, 0);
    h.RunFrames(26);  // the fade has landed and the capture is gone
    EXPECT_EQ(M().fadeValue, 0.0f);
    ExpectRgb(1000, 300, 0, 0, 255);
    ExpectRgb(10, 10, 0, 0, 255);

    h.RunFrames(20);
    EXPECT_EQ(Value("state == 'waiting'"), 1.0);
    plat::test::SetKey(plat::key::LShift, true);
    h.RunFrames(1);
    EXPECT_EQ(Value("state == 'go'"), 1.0);
    EXPECT_TRUE(s.bgm.IsPlaying());
}

// Stage 5 pauses its music with the game; every stage start sets the physics gravity (-5, 10).
TEST_F(StageStart, StageFivePausesItsMusicWithTheGameAndStagesResetTheGravity) {
    b2World physics(b2Vec2(-0.5f, 10.0f));  // the frame loop's world exists only in Run
    M().physicsWorld = &physics;
    ASSERT_TRUE(
        Run("function Stage5() BGM_Play('bgm\\\\stage.ogg', true, 0) "
            "while true do coroutine.yield() end end"));
    new tolvimar::CStage(5, false);
    EXPECT_EQ(physics.GetGravity().x, -5.0f);
    EXPECT_EQ(physics.GetGravity().y, 10.0f);
    M().physicsWorld = nullptr;
    h.RunFrames(51);
    CSoundObjects& s = *MainSounds();
    ASSERT_TRUE(s.bgm.IsPlaying());
    const auto tap = [this] {
        plat::test::SetKey(plat::key::P, true);
        h.RunFrames(1);
        plat::test::SetKey(plat::key::P, false);
        h.RunFrames(1);
    };
    tap();
    ASSERT_EQ(M().modal, 1);
    EXPECT_FALSE(s.bgm.IsPlaying());
    tap();
    EXPECT_EQ(M().modal, 0);
    EXPECT_TRUE(s.bgm.IsPlaying());
}

}  // namespace
