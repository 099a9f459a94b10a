// BackGround_ and Layer_: what each function builds or writes, by argument count.
#include <gtest/gtest.h>

#include <string>

#include "core/lua/lua_host.h"
#include "core/save/global_flag.h"
#include "media/layer/layer.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "shooting/scenery/backgrounds.h"
#include "tests/script_api/script_world.h"

namespace {

using tolvimar::CAdvBackground;
using tolvimar::CStageBackground;
using tolvimar::CStageBackground2;
using tolvimar::CStageBackgroundSprite;
using tolvimar::CStageBG;
using tolvimar::g_BackgroundDefaults;
using tolvimar::ParallaxValues;

// Counts every message the Lua host reports through the sink that the fixture installs. A test
// sets it back to 0 before any call whose reports it checks.
int g_messageCount = 0;

// Walks every task with ForEachTask and keeps the last one that dynamic_casts to T, in iteration
// order. Returns null when no task matches.
template <typename T>
T* Last() {
    T* last = nullptr;
    ForEachTask([&last](Task* t) {
        if (auto* x = dynamic_cast<T*>(t)) last = x;
    });
    return last;
}

// The place, depth, scale and speeds a parallax layer was built with.
void ExpectValues(const tolvimar::CParallaxLayer& layer, const ParallaxValues& want) {
    // Every field is compared with exact equality. The expected values in the tables are therefore
    // whole numbers or exactly representable fractions such as 1.5 and 0.5.
    EXPECT_EQ(layer.x, want.x);
    EXPECT_EQ(layer.y, want.y);
    EXPECT_EQ(layer.depth, want.depth);
    EXPECT_EQ(layer.scaleX, want.scaleX);
    EXPECT_EQ(layer.scaleY, want.scaleY);
    EXPECT_EQ(layer.ownSpeed, want.ownSpeed);
    EXPECT_EQ(layer.verticalBase, want.verticalBase);
}

class SceneryApi : public scriptworld::ScriptWorld {
protected:
    // g_BackgroundDefaults is a global that the BackGround_ setters write. Each test starts from
    // the reset defaults and a zero message count, with the counting sink installed.
    SceneryApi() {
        tolvimar::ResetBackgroundDefaults();
        g_messageCount = 0;
        SetLuaMessageSink([](const char*) { ++g_messageCount; });
    }
    // Removes the sink and resets the defaults again, so settings made by one test do not carry
    // into the next.
    ~SceneryApi() override {
        SetLuaMessageSink(nullptr);
        tolvimar::ResetBackgroundDefaults();
    }
    // The C++ literal holds four backslashes, which Lua reads as two, which the Lua string turns
    // into one path separator. Returns the slot number that Sprite_Load answers.
    int LoadSprite() { return static_cast<int>(Value("Sprite_Load('system\\\\combo\\\\combo.ssf')")); }
};

TEST_F(SceneryApi, RegistrationResetsTheDefaultsAndTheyCarryOverOtherwise) {
    // Sets non-default values first, so the checks below show that building a world resets them
    // rather than leaving them as they were.
    g_BackgroundDefaults.priority = 5.0f;
    g_BackgroundDefaults.loop = 0;
    CShootingWorld second(1, ShootingWorldOptions{true, false});  // registers again
    EXPECT_EQ(g_BackgroundDefaults.priority, 100.0f);
    EXPECT_EQ(g_BackgroundDefaults.loop, 1);
    EXPECT_EQ(g_BackgroundDefaults.left, -8192);
    EXPECT_EQ(g_BackgroundDefaults.right, 8192);
    EXPECT_EQ(g_BackgroundDefaults.top, -4608);
    EXPECT_EQ(g_BackgroundDefaults.bottom, 4608);
    // Points g_ShootingWorld back at the fixture's world. The second world built here ends with
    // this scope, while the fixture's world lives on.
    g_ShootingWorld = world_.get();
}

// The second row shows the reading: 10.9 becomes x = 10, and the scales, own speed and vertical
// base keep 1, 1, 0 and 0 when they are not passed.
TEST_F(SceneryApi, LoadPictureReadsAsManyValuesAsItsArgumentCountSays) {
    const struct {
        const char* args;
        ParallaxValues values;  // x, y, depth, scale x and y, own speed, vertical base
        int messages;
    } cases[] = {
        {"'system\\\\back2.png'", {0, 0, 0, 1, 1, 0, 0}, 0},
        {"'system\\\\back2.png', 10.9, 20, 2", {10, 20, 2, 1, 1, 0, 0}, 0},
        {"'system\\\\back2.png', 10, 20, 2, 1.5, 0.5", {10, 20, 2, 1.5f, 0.5f, 0, 0}, 0},
        {"'system\\\\back2.png', 10, 20, 2, 1.5, 0.5, -1, 7", {10, 20, 2, 1.5f, 0.5f, -1, 7}, 0},
        // Five arguments read all eight: the three missing ones read as 0, and the call is reported
        // once (it was once for each).
        {"'system\\\\back2.png', 10, 20, 2, 1.5", {10, 20, 2, 1.5f, 0, 0, 0}, 1},
    };
    // Both names run the same table. The trailing '2' of the name alone decides whether the built
    // layer is a CStageBackground2 (checked below).
    for (const char* fn : {"BackGround_LoadPicture", "BackGround_LoadPicture2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(fn) + "(" + c.args + ")");
            // Cleared per case, so only this call's reports are counted.
            g_messageCount = 0;
            ASSERT_TRUE(Run(std::string(fn) + "(" + c.args + ")"));
            EXPECT_EQ(g_messageCount, c.messages);
            auto* layer = Last<CStageBackground>();
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(dynamic_cast<CStageBackground2*>(layer) != nullptr, std::string(fn).back() == '2');
            EXPECT_TRUE(layer->picture.loaded);
            ExpectValues(*layer, c.values);
            EXPECT_EQ(layer->kind, 7);
            // 100 is the priority the defaults are reset to.
            EXPECT_EQ(layer->GetPriority(), 100.0f);
            // Each case deletes its own layer before the next case runs its Last<> search.
            delete layer;
        }
    }
}

// The layer takes the sprite set by BackGround_SetSprite, compared below by pointer with the
// sprite handler's slot. The first two arguments become motion and tile width, and later arguments
// fill the values in groups of three, two and two.
TEST_F(SceneryApi, CreateBuildsASpriteLayerFromTheDefaultsByArgumentCount) {
    const int slot = LoadSprite();
    ASSERT_TRUE(Run("BackGround_SetSprite(" + std::to_string(slot) + ")"));
    const struct {
        const char* args;
        int motion, tile;
        ParallaxValues values;
    } cases[] = {
        {"2, 64, 9", 2, 64, {0, 0, 0, 1, 1, 0, 0}},
        {"2, 64, 9, 5, 6, 3", 2, 64, {5, 6, 3, 1, 1, 0, 0}},
        {"2, 64, 9, 5, 6, 3, 2, 0.5", 2, 64, {5, 6, 3, 2, 0.5f, 0, 0}},
        {"2, 64, 9, 5, 6, 3, 2, 0.5, 1.5, -4", 2, 64, {5, 6, 3, 2, 0.5f, 1.5f, -4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_TRUE(Run(std::string("BackGround_Create(") + c.args + ")"));
        auto* layer = Last<CStageBackgroundSprite>();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->sprite.Get(), M().media->spriteHandler.Get(slot));
        EXPECT_EQ(layer->motion, c.motion);
        EXPECT_EQ(layer->tileWidth, c.tile);
        ExpectValues(*layer, c.values);
        delete layer;
    }
}

TEST_F(SceneryApi, DefaultsSettersGettersAndTheWorldScroll) {
    // Width 300.9 is read as the int 300, and the area is mirrored about zero: left -300, right
    // 300. Height 40 gives top -40 and bottom 40.
    ASSERT_TRUE(
        Run("BackGround_SetPriority(150.5) BackGround_SetAreaWidth(300.9) BackGround_SetAreaHeight(40)"
            " BackGround_SetMoveVector(1, 2, 3) BackGround_SetLoop(false)"
            " BackGround_SetScrollSpeed(-4, 0.5, 2)"));
    EXPECT_EQ(Value("BackGround_GetPriority()"), 150.5);
    EXPECT_EQ(g_BackgroundDefaults.left, -300);
    EXPECT_EQ(g_BackgroundDefaults.right, 300);
    EXPECT_EQ(g_BackgroundDefaults.top, -40);
    EXPECT_EQ(g_BackgroundDefaults.bottom, 40);
    EXPECT_EQ(g_BackgroundDefaults.velocity[2], 3.0f);
    EXPECT_EQ(Value("BackGround_IsLoop()"), 0.0);
    // The getters answer the world's scroll, not the defaults' velocity.
    EXPECT_EQ(Value("BackGround_GetVx()"), -4.0);
    EXPECT_EQ(Value("BackGround_GetVy()"), 0.5);
    EXPECT_EQ(Value("BackGround_GetVz()"), 2.0);
    EXPECT_EQ(world_->scrollVelocity[0], -4.0f);
    // The lowest int has no negative: the area's other edge was an overflow.
    ASSERT_TRUE(Run("BackGround_SetAreaWidth(-2^31) BackGround_SetAreaHeight(-1e300)"));
    EXPECT_EQ(g_BackgroundDefaults.left, INT32_MAX);
    EXPECT_EQ(g_BackgroundDefaults.right, -INT32_MAX);
    EXPECT_EQ(g_BackgroundDefaults.top, INT32_MAX);
    EXPECT_EQ(g_BackgroundDefaults.bottom, -INT32_MAX);
}

TEST_F(SceneryApi, Create3DNeedsALiveDefaultSpriteAndTakesTheDefaults) {
    // No sprite has been set in the defaults yet, so this call must build nothing.
    ASSERT_TRUE(Run("BackGround_Create3D(1, 10, 20, 1024, 2, 0.5)"));
    EXPECT_EQ(CountKind(CStageBG::kTaskKind), 0) << "no default sprite: nothing";
    const int slot = LoadSprite();
    // Width 100 gives edges -100 and 100. With the scroll zeroed, only the move vector's 2 moves
    // the element on Update.
    ASSERT_TRUE(Run("BackGround_SetSprite(" + std::to_string(slot) +
                    ") BackGround_SetAreaWidth(100) BackGround_SetMoveVector(2, 0, 0)"
                    " BackGround_SetPriority(120) BackGround_Create3D(1, 99, 20, 1024, 2, 0.5)"));
    auto* element = Last<CStageBG>();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->motion, 1);
    EXPECT_EQ(element->scaleX, 2.0f);
    EXPECT_EQ(element->scaleY, 2.0f);
    EXPECT_EQ(element->alpha, 0.5f);
    EXPECT_EQ(element->GetPriority(), 120.0f);
    EXPECT_EQ(element->left, -100);
    EXPECT_EQ(element->right, 100);
    // Trace: x 99 plus velocity 2 gives 101, which is past the right edge at 100. Moving it back
    // by the full width of 200 gives -99.
    world_->scrollVelocity[0] = 0.0f;
    element->Update();
    EXPECT_EQ(element->x, -99.0f) << "101 wraps to -99";

    // The defaults keep the sprite the slot held; a released slot leaves them without one.
    ASSERT_TRUE(Run("Sprite_Release(" + std::to_string(slot) + ")"));
    // The reload gets the same slot number. The defaults still come out null, so they follow the
    // released sprite rather than the slot.
    EXPECT_EQ(LoadSprite(), slot);
    EXPECT_EQ(g_BackgroundDefaults.sprite.Get(), nullptr);
    // The count stays at the one element made above: with the defaults' sprite gone, this call
    // builds nothing.
    ASSERT_TRUE(Run("BackGround_Create3D(1, 0, 0, 1024, 1, 1)"));
    EXPECT_EQ(CountKind(CStageBG::kTaskKind), 1);
    DrawAllTasks();  // the element's sprite is gone: nothing drawn, nothing freed read
}

TEST_F(SceneryApi, AdvPictureUnderBothNames) {
    ASSERT_TRUE(
        Run("BackGround_LoadAdvPicture('system\\\\back2.png') BG_LoadAdvPicture('system\\\\back3.png')"));
    // Each of the two names builds its own CAdvBackground.
    EXPECT_EQ(CountKind(CAdvBackground::kTaskKind), 2);
    auto* back = Last<CAdvBackground>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->picture.loaded);
    EXPECT_EQ(back->GetPriority(), 100.0f);
}

TEST_F(SceneryApi, LayerFunctionsWriteTheirFields) {
    const int layerSlot = static_cast<int>(Value("Layer_Create('system\\\\combo\\\\combo.ssf')"));
    ASSERT_GE(layerSlot, 0);
    bool seen = false;
    // Looks through the first 64 seen-picture entries for the bare file name, without its folders.
    for (int i = 0; i < 64 && !seen; ++i) seen = M().globalFlag.GetSeenPicture(i) == "combo.ssf";
    EXPECT_TRUE(seen) << "the file counts as a seen picture";
    CLayer* layer = M().media->layerHandler.Get(layerSlot);
    ASSERT_NE(layer, nullptr);
    const std::string s = std::to_string(layerSlot);

    ASSERT_TRUE(Run("Layer_SetMotion(" + s + ", 3)"));
    EXPECT_EQ(layer->motion, 3);
    EXPECT_EQ(layer->frameCounter, 0);
    // Kind 0 restarts the shown motion; kinds 1 and 2 cross-fade to the new one.
    layer->frameCounter = 9;
    ASSERT_TRUE(Run("Layer_ChangeMotion(" + s + ", 5, 0)"));
    EXPECT_EQ(layer->motion, 3);
    EXPECT_EQ(layer->crossFadeKind, 0);
    EXPECT_EQ(layer->frameCounter, 0);
    // Kind 2 keeps the old motion 3 as previousMotion and switches motion to 5.
    ASSERT_TRUE(Run("Layer_ChangeMotion(" + s + ", 5, 2)"));
    EXPECT_EQ(layer->previousMotion, 3);
    EXPECT_EQ(layer->motion, 5);
    EXPECT_EQ(layer->crossFade, 2.0f);
    EXPECT_EQ(layer->crossFadeKind, 2);

    ASSERT_TRUE(Run("Layer_SetPosition(" + s + ", 12.5, -3)"));
    EXPECT_EQ(Value("Layer_GetPositionX(" + s + ")"), 12.5);
    EXPECT_EQ(Value("Layer_GetPositionY(" + s + ")"), -3.0);
    ASSERT_TRUE(Run("Layer_SetPriority(" + s + ", 2500)"));
    EXPECT_EQ(layer->GetPriority(), 2500.0f);

    // All three slide functions store the same fields. The origin is the current position (12.5,
    // -3), the target is arguments 3 and 4, and the step count is argument 2. The counter goes
    // from 4 back to 0.
    for (const char* fn : {"Layer_SlideIn", "Layer_SlideOut", "Layer_Slide"}) {
        SCOPED_TRACE(fn);
        layer->moveCounter = 4;
        ASSERT_TRUE(Run(std::string(fn) + "(" + s + ", 30, 100, 50)"));
        EXPECT_EQ(layer->moveOriginX, 12.5f);
        EXPECT_EQ(layer->moveOriginY, -3.0f);
        EXPECT_EQ(layer->moveTargetX, 100.0f);
        EXPECT_EQ(layer->moveTargetY, 50.0f);
        EXPECT_EQ(layer->moveCounter, 0);
        EXPECT_EQ(layer->moveSteps, 30);
        EXPECT_EQ(layer->easing, CLayer::kEaseOut);
    }
    // Fading in starts invisible even from full alpha.
    ASSERT_TRUE(Run("Layer_FadeIn(" + s + ", 0.1)"));
    EXPECT_EQ(layer->alpha, 0.0f);
    EXPECT_EQ(layer->alphaTarget, 1.0f);
    // 0.1 has no exact binary form, so this check allows a few ulps. 0.25 is exact and is compared
    // exactly below.
    EXPECT_FLOAT_EQ(layer->alphaStep, 0.1f);
    ASSERT_TRUE(Run("Layer_FadeOut(" + s + ", 0.25)"));
    // FadeOut sets alpha to 1 itself, even though the fade-in left it at 0.
    EXPECT_EQ(layer->alpha, 1.0f);
    EXPECT_EQ(layer->alphaTarget, 0.0f);
    EXPECT_EQ(layer->alphaStep, 0.25f);

    // Release clears both the slot's layer and its name.
    ASSERT_TRUE(Run("Layer_Release(" + s + ")"));
    EXPECT_EQ(M().media->layerHandler.Get(layerSlot), nullptr);
    EXPECT_EQ(M().media->layerHandler.Name(layerSlot), "");
}

TEST_F(SceneryApi, EmptyLayerSlotsDoNothingAndAnswerZero) {
    // Slot 7 was never filled, and -1 and 100 are out of range. Each call must still run without a
    // Lua error, and the getters answer 0.
    for (const char* call :
         {"Layer_SetMotion(7, 1)", "Layer_ChangeMotion(7, 1, 1)", "Layer_SetPosition(7, 1, 1)",
          "Layer_SetPriority(7, 1)", "Layer_Slide(7, 1, 1, 1)", "Layer_FadeIn(7, 1)", "Layer_FadeOut(7, 1)",
          "Layer_Release(7)", "Layer_Release(-1)", "Layer_Release(100)"})
        EXPECT_TRUE(Run(call)) << call;
    EXPECT_EQ(Value("Layer_GetPositionX(7)"), 0.0);
    EXPECT_EQ(Value("Layer_GetPositionY(-4)"), 0.0);
}

TEST_F(SceneryApi, AHandleLayerOfAReleasedSpriteDrawsNothing) {
    const int slot = LoadSprite();
    // A handle layer points at the sprite-handler's sprite without owning it. Releasing the sprite
    // sets the layer's pointer to null, and the update and draw that follow run with no sprite.
    const int layerSlot = static_cast<int>(Value("Layer_CreateHandle(" + std::to_string(slot) + ")"));
    ASSERT_GE(layerSlot, 0);
    CLayer* layer = M().media->layerHandler.Get(layerSlot);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->sprite, M().media->spriteHandler.Get(slot));
    EXPECT_FALSE(layer->ownsSprite);
    ASSERT_TRUE(Run("Sprite_Release(" + std::to_string(slot) + ")"));
    EXPECT_EQ(layer->sprite, nullptr);
    UpdateAllTasks();
    DrawAllTasks();
    // Every slot taken: -1.
    for (int i = 0; i < CLayerHandler::kSlots; ++i) M().media->layerHandler.CreateLayerFromSprite(nullptr);
    EXPECT_EQ(Value("Layer_CreateHandle(0)"), -1.0);
    EXPECT_EQ(Value("Layer_Create('system\\\\back2.png')"), -1.0);
}

}  // namespace
