// Parallax layers, scenery elements and the menu backdrop.
#include "core/save/game_data.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "shooting/scenery/backgrounds.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using stagetest::StageTest;
using tolvimar::CMenuBack;
using tolvimar::CStageBackground;
using tolvimar::CStageBackground2;
using tolvimar::CStageBackgroundSprite;
using tolvimar::CStageBG;
using tolvimar::g_BackgroundDefaults;
using tolvimar::ParallaxValues;

// The sample pictures are 32 x 32.
constexpr const char* kPicture = "system\\back2.png";

// Background defaults and the camera are global and read by layers, so both are reset before and
// after each test, as is the EX mode.
class Scenery : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        tolvimar::ResetBackgroundDefaults();
        Main().cameraY = 0;
    }
    void TearDown() override {
        tolvimar::ResetBackgroundDefaults();
        Main().cameraY = 0;
        g_GameData->SetExMode(0);
        StageTest::TearDown();
    }
    // Builds layer values with both scales equal; the depth divides the world's scroll.
    static ParallaxValues Layer(float depth, float speed = 0, float scale = 1.0f, float base = 0) {
        ParallaxValues v;
        v.depth = depth;
        v.ownSpeed = speed;
        v.scaleX = v.scaleY = scale;
        v.verticalBase = base;
        return v;
    }
};

TEST_F(Scenery, LayersScrollByTheWorldOverTheirDepthAndWrapAfterOneTile) {
    // With depth 2 each step is -3 / 2 = -1.5.
    world->scrollVelocity[0] = -3.0f;
    auto* layer = new CStageBackground(kPicture, Layer(2.0f));
    ASSERT_EQ(layer->tileWidth, 32);
    const float expected[] = {-1.5f, -3.0f, -4.5f};
    for (float x : expected) {
        layer->Update();
        EXPECT_EQ(layer->scrollX, x);
    }
    // Holds the step of the latest update.
    EXPECT_EQ(layer->lastStep, -1.5f);
    // -1.5 x 22 = -33 < -32: one tile back.
    for (int i = 3; i < 22; ++i) layer->Update();
    EXPECT_FLOAT_EQ(layer->scrollX, -1.0f);

    // Own speed adds to the step; a scale widens the tile; depth 0 never moves.
    auto* fast = new CStageBackground(kPicture, Layer(2.0f, 0.5f, 2.0f));
    EXPECT_EQ(fast->tileWidth, 64);
    EXPECT_EQ(fast->tileHeight, 64);
    fast->Update();
    EXPECT_EQ(fast->scrollX, -1.0f);
    Main().cameraY = 100;
    // Depth 0 stays at 0 despite its own speed, the camera and the vertical base, though the frame
    // still counts.
    auto* still = new CStageBackground(kPicture, Layer(0.0f, 5.0f, 1.0f, 7.0f));
    for (int i = 0; i < 5; ++i) still->Update();
    EXPECT_EQ(still->scrollX, 0.0f);
    EXPECT_EQ(still->scrollY, 0.0f);
    EXPECT_EQ(still->frame, 5);
}

TEST_F(Scenery, TheSecondPictureKindFollowsOnlyTheCamera) {
    world->scrollVelocity[0] = -3.0f;
    Main().cameraY = 100;
    auto* layer = new CStageBackground2(kPicture, Layer(4.0f, 2.0f, 1.0f, 20.0f));
    for (int i = 0; i < 10; ++i) layer->Update();
    EXPECT_EQ(layer->scrollX, 0.0f);
    EXPECT_EQ(layer->lastStep, 0.0f);
    // Ten updates with world scroll -3 and own speed 2 leave x alone; y is the base 20 less 12.5
    // with the camera at 100.
    EXPECT_EQ(layer->scrollY, 20.0f - 12.5f);
}

TEST_F(Scenery, PictureLayersStandStillWhileFrozenButSpriteLayersCountOn) {
    CSpriteHandler& sprites = Main().media->spriteHandler;
    const int slot = sprites.Register(true, false, "system\\combo\\combo.ssf");
    g_BackgroundDefaults.sprite = CSlotSprite(sprites, slot);
    auto* picture = new CStageBackground(kPicture, Layer(2.0f));
    auto* sprite = new CStageBackgroundSprite(0, 32, Layer(2.0f));
    // First pass modal without time stop, second time stop without modal: the picture layer holds
    // still through both, the sprite layer counts two frames yet does not scroll.
    for (int stop : {0, 1}) {
        Main().modal = static_cast<uint8_t>(stop == 0);
        Main().timeStop = stop;
        picture->Update();
        sprite->Update();
    }
    Main().modal = 0;
    Main().timeStop = 0;
    EXPECT_EQ(picture->frame, 0);
    EXPECT_EQ(picture->scrollX, 0.0f);
    EXPECT_EQ(sprite->frame, 2);
    EXPECT_EQ(sprite->scrollX, 0.0f);
}

// Which side the second copy covers: unscaled layers the side they scroll away from, scaled
// layers always the right, so a scaled layer scrolling right leaves a strip uncovered.
TEST_F(Scenery, TheSecondCopyCoversTheTrailingSideOnlyWhenUnscaled) {
    // The picture's centre colour, alpha dropped, to compare against screen pixels.
    const uint32_t layerColour = [&] {
        CSurface s;
        s.Load(false, false, true, kPicture);
        uint32_t argb = 0;
        s.GetPixel(16, 16, &argb);
        return argb & 0xFFFFFFu;
    }();
    const struct {
        float scroll, scale;
        int leftStripX;  // a pixel left of the first copy
        bool covered;
    } cases[] = {{-3.0f, 1.0f, 90, false}, {3.0f, 1.0f, 90, true}, {3.0f, 2.0f, 90, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        SCOPED_TRACE(c.scale);
        world->scrollVelocity[0] = c.scroll;
        ParallaxValues v = Layer(1.0f, 0, c.scale);
        v.x = 100;
        v.y = 100;
        auto* layer = new CStageBackground(kPicture, v);
        layer->Update();  // one step: the copy sits at 100 +- 3
        ClearScreen();
        layer->Draw();
        EXPECT_EQ(Pixel(c.leftStripX, 116) == layerColour, c.covered);
        // The first copy is always drawn.
        EXPECT_EQ(Pixel(static_cast<int>(116 + layer->scrollX), 116), layerColour);
        delete layer;
    }
}

TEST_F(Scenery, ElementsMoveWithTheWorldAndWrapOrLeaveAtTheirBounds) {
    CSpriteHandler& sprites = Main().media->spriteHandler;
    g_BackgroundDefaults.sprite =
        CSlotSprite(sprites, sprites.Register(true, false, "system\\combo\\combo.ssf"));
    world->scrollVelocity[0] = 0.0f;
    // The depth scroll of -1 takes z from 1024 to 1023.
    world->scrollVelocity[2] = -1.0f;
    g_BackgroundDefaults.velocity[0] = 2.0f;
    g_BackgroundDefaults.velocity[1] = 0.5f;
    // Priority is taken from the defaults when the element is built.
    g_BackgroundDefaults.priority = 150.0f;
    // Left -100, right 100: x 99 moving 2 right lands at 101 and wraps to -99.
    auto* looping = new CStageBG(3, 99.0f, 0.0f, 1024.0f, 2.0f, 2.0f, 0.5f, -100, 100);
    EXPECT_EQ(looping->GetPriority(), 150.0f);
    looping->Update();
    EXPECT_EQ(looping->x, -99.0f);
    EXPECT_EQ(looping->y, 0.5f);
    EXPECT_EQ(looping->z, 1023.0f);
    // With the default velocity at -2, -99 steps to -101 and wraps to 99.
    g_BackgroundDefaults.velocity[0] = -2.0f;
    auto* leftward = new CStageBG(0, -99.0f, 0.0f, 1024.0f, 1.0f, 1.0f, 1.0f, -100, 100);
    leftward->Update();
    EXPECT_EQ(leftward->x, 99.0f);

    // Without the loop flag an element beyond its bounds ends at its first unpaused update.
    g_BackgroundDefaults.loop = 0;
    auto* outside = new CStageBG(0, 500.0f, 0.0f, 1024.0f, 1.0f, 1.0f, 1.0f, -100, 100);
    const TaskHandle gone = outside->Handle();
    // Under the modal screen the frame counts but the element is not removed.
    Main().modal = 1;
    outside->Update();
    EXPECT_TRUE(gone);
    EXPECT_EQ(outside->frame, 1);
    Main().modal = 0;
    outside->Update();
    EXPECT_FALSE(gone);
}

TEST_F(Scenery, ReleasingTheSpriteOfALayerOrElementLeavesThemDrawingNothing) {
    CSpriteHandler& sprites = Main().media->spriteHandler;
    const int slot = sprites.Register(true, false, "system\\combo\\combo.ssf");
    g_BackgroundDefaults.sprite = CSlotSprite(sprites, slot);
    auto* layer = new CStageBackgroundSprite(0, 32, Layer(1.0f));
    auto* element = new CStageBG(0, 0, 0, 1024.0f, 1.0f, 1.0f, 1.0f, -100, 100);
    ASSERT_NE(layer->sprite.Get(), nullptr);
    sprites.Release(slot);
    // The slot taken again by another sprite is not theirs either.
    ASSERT_EQ(sprites.Register(true, false, "enemy\\zako\\zako.ssf"), slot);
    EXPECT_EQ(layer->sprite.Get(), nullptr);
    EXPECT_EQ(element->spriteRef.Get(), nullptr);
    EXPECT_EQ(g_BackgroundDefaults.sprite.Get(), nullptr);
    // Updating and drawing with released sprites must return without touching them.
    Updates(2);
    DrawAllTasks();
}

TEST_F(Scenery, MenuBackdropByTheExFlag) {
    const struct {
        int ex;
        bool loaded;
        const char* name;
    } cases[] = {{0, true, "back2.png"}, {1, true, "back3.png"}, {2, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ex);
        g_GameData->SetExMode(c.ex);
        auto* back = new CMenuBack();
        EXPECT_EQ(back->picture.loaded, c.loaded);
        if (c.loaded) {
            EXPECT_NE(back->picture.name.find(c.name), std::string::npos);
        }
        ClearScreen();
        back->Draw();
        EXPECT_EQ(Pixel(16, 16) != 0, c.loaded) << "EX flag 2 draws nothing";
        // The frame advances even under the modal screen.
        Main().modal = 1;
        back->Update();
        Main().modal = 0;
        EXPECT_EQ(back->frame, 1) << "the backdrop counts under a modal screen";
        delete back;
    }
}

}  // namespace
