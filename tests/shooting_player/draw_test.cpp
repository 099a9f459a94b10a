// What the player's drawing shows over the stage: the glow's darkening below hard difficulty, the
// game over's darkness; and that drawing changes nothing the next frame of play reads.
#include "media/surface.h"
#include "platform/gfx/raster.h"
#include "shooting/actors/game_over.h"
#include "shooting/actors/player.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace tolvimar;

// A white screen below everything of the stage.
class WhiteScreen : public Task {
public:
    WhiteScreen() { SetPriority(1.0f); }
    void Update() override {}
    void Draw() override {
        SetBlend(0, 255);
        plat::FillRect(0, 0, g_Main->screenWidth, g_Main->screenHeight, plat::MakeColor(255, 255, 255));
    }
};

class PlayerDraw : public stagetest::StageTest {
protected:
    CNormalPlayer* Player() {
        auto* p = new CNormalPlayer(300, 200, CCollision::kGamePlaneZ,
                                    PlayerFields{&Main().input, world->PlayerSprite(), 0, 3, true, 0});
        world->player = p->Handle();
        return p;
    }
    // The red channel of a corner pixel, far from every sprite.
    int Corner() {
        ClearScreen();
        DrawAllTasks();
        return static_cast<int>((Pixel(4, 570) >> 16) & 0xFF);
    }
};

TEST_F(PlayerDraw, GlowDarkensTheScreenBelowHardDifficulty) {
    new WhiteScreen;
    CNormalPlayer* p = Player();
    EXPECT_EQ(Corner(), 255);
    struct Case {
        int32_t difficulty, glow;
        int low, high;
    } const cases[] = {{3, 10, 188, 194}, {3, 20, 126, 130}, {2, 20, 126, 130}, {4, 20, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty * 100 + c.glow);
        g_GameData->SetDifficulty(c.difficulty);
        p->glowLevel = c.glow;
        const int red = Corner();
        EXPECT_GE(red, c.low);
        EXPECT_LE(red, c.high);
    }
}

TEST_F(PlayerDraw, GameOverDarknessCoversTheScreen) {
    new WhiteScreen;
    Main().interpreterEnabled = 0;
    auto* over = new CGameOver();
    EXPECT_EQ(Corner(), 255);
    Updates(50);
    EXPECT_NEAR(over->darkness, 0.5f, 0.011f);
    const int red = Corner();
    EXPECT_GE(red, 125);
    EXPECT_LE(red, 130);
    Main().interpreterEnabled = 1;
}

// Two players fed the same input, one drawn every frame and one never, stay in step.
TEST_F(PlayerDraw, DrawingLeavesPlayAlone) {
    CNormalPlayer* drawn = Player();
    auto* hidden = new CNormalPlayer(300, 200, CCollision::kGamePlaneZ,
                                     PlayerFields{&Main().input, world->PlayerSprite(), 0, 3, true, 0});
    for (int i = 0; i < 150; ++i) {
        Main().input.inputWord = (i / 20) % 2 ? inputbit::kRight | inputbit::kDecide : inputbit::kUp;
        UpdateAllTasks();
        drawn->Draw();
        EXPECT_EQ(drawn->x, hidden->x);
        EXPECT_EQ(drawn->y, hidden->y);
        EXPECT_EQ(drawn->ShownMotion(), hidden->ShownMotion());
        EXPECT_EQ(drawn->stillFrames, hidden->stillFrames);
    }
    Main().input.inputWord = 0;
}

}  // namespace
