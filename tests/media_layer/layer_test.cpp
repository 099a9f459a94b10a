// Screen layers: name marks, alpha fades, easing, cross-fades drawn on a target, the modal pause,
// and the life of layers in the handler's slots (scripts that move, end or delete their layer).
#include <lua.hpp>

#include <cmath>
#include <vector>

#include "core/lua/lua_host.h"
#include "core/util/fastmath.h"
#include "media/layer/layer.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::MediaTest;

TEST(LayerNameMarks, LoopFrameAndAlphaHalf) {
    struct Case {
        const char* name;
        bool loop;
        int frame;
        bool alpha;
    } cases[] = {
        {"movie\\op.ogv", false, 0, false},
        {"movie\\op(L120).ogv", true, 120, false},
        {"movie\\op(L3)(A).ogv", true, 3, true},
        {"movie\\op(A)(L7).mp4", true, 7, true},  // the ")" of "(A)" does not end the number
        {"movie\\op(L).ogv", true, 0, false},     // nothing between the marks
        {"movie\\op(L5.ogv", true, 0, false},     // no closing mark
        {"movie\\op(Lx9).ogv", true, 0, false},   // not a number
        {"movie\\op(L99999999999).ogv", true, 2147483647, false},
        {"movie\\op(a).ogv", false, 0, false},  // the layer tests the mark as written
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        LayerNameMarks m = ReadLayerNameMarks(c.name);
        EXPECT_EQ(m.movieLoop, c.loop) << c.name;
        EXPECT_EQ(m.movieLoopFrame, c.frame) << c.name;
        EXPECT_EQ(m.rightHalfAlpha, c.alpha) << c.name;
    }
    EXPECT_FALSE(ReadLayerNameMarks(nullptr).movieLoop);
}

class LayerTest : public MediaTest {
protected:
    // A layer without a sprite: only its own state moves.
    CLayer* Bare() { return new CLayer(static_cast<CSprite*>(nullptr)); }
};

TEST_F(LayerTest, DefaultsAndTaskPlace) {
    CLayer* layer = Bare();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->kind, 8);
    EXPECT_EQ(layer->GetPriority(), 3000.0f);
    EXPECT_TRUE(layer->visible);
    EXPECT_EQ(layer->previousMotion, -1);
    EXPECT_EQ(layer->depth, 1024.0f);
    EXPECT_EQ(layer->alphaStep, 0.05f);
    EXPECT_EQ(layer->moveSteps, 1);
    EXPECT_FALSE(layer->ownsSprite);
}

TEST_F(LayerTest, EasedMovesFollowTriangularNumbers) {
    struct Case {
        int easing;
        int update;  // 1-based count of updates
        float fraction;
    } cases[] = {
        {CLayer::kEaseIn, 1, 0.0f},
        {CLayer::kEaseIn, 2, 1.0f / 55},
        {CLayer::kEaseIn, 6, 15.0f / 55},
        {CLayer::kEaseIn, 11, 1.0f},
        {CLayer::kEaseIn, 14, 1.0f},
        {CLayer::kEaseOut, 2, 10.0f / 55},
        {CLayer::kEaseOut, 6, 40.0f / 55},
        {CLayer::kEaseOut, 11, 1.0f},
        {0, 5, -1.0f},  // no easing: stays
    };
    for (const Case& c : cases) {
        CLayer* layer = Bare();
        layer->x = 7;
        layer->y = 9;
        layer->moveOriginX = 100;
        layer->moveOriginY = -50;
        layer->moveTargetX = 210;
        layer->moveTargetY = 5;
        layer->moveSteps = 10;
        layer->easing = c.easing;
        for (int i = 0; i < c.update; ++i) layer->Update();
        if (c.fraction < 0) {
            EXPECT_EQ(layer->x, 7);
            EXPECT_EQ(layer->y, 9);
            EXPECT_EQ(layer->moveCounter, c.update);
        } else {
            EXPECT_FLOAT_EQ(layer->x, 100 + 110 * c.fraction) << c.easing << " @" << c.update;
            EXPECT_FLOAT_EQ(layer->y, -50 + 55 * c.fraction) << c.easing << " @" << c.update;
        }
        delete layer;
    }
    // A move of no steps arrives at once instead of dividing by zero.
    CLayer* layer = Bare();
    layer->moveSteps = 0;
    layer->easing = CLayer::kEaseOut;
    layer->moveTargetX = 40;
    layer->Update();
    EXPECT_EQ(layer->x, 40);
    delete layer;
}

TEST_F(LayerTest, AlphaApproachesItsTargetByTheStep) {
    CLayer* layer = Bare();
    layer->alpha = 0;
    std::vector<float> seen;
    for (int i = 0; i < 21; ++i) {
        layer->Update();
        seen.push_back(layer->alpha);
    }
    EXPECT_FLOAT_EQ(seen[0], 0.05f);
    EXPECT_FLOAT_EQ(seen[9], 0.5f);
    EXPECT_LT(seen[18], 1.0f);
    EXPECT_EQ(seen[19], 1.0f);  // opaque after 20 updates, exactly the target
    EXPECT_EQ(seen[20], 1.0f);
    layer->alphaTarget = 0.3f;
    layer->alphaStep = 0.25f;
    layer->Update();
    EXPECT_FLOAT_EQ(layer->alpha, 0.75f);
    layer->Update();
    layer->Update();
    EXPECT_EQ(layer->alpha, 0.3f);  // passing the target stops on it
}

TEST_F(LayerTest, ModalStopsEverythingAndInvisibleCountsOnlyFrames) {
    CLayer* layer = Bare();
    layer->alpha = 0;
    layer->crossFade = 1;
    main_->modal = 1;
    for (int i = 0; i < 5; ++i) layer->Update();
    EXPECT_EQ(layer->frameCounter, 0);
    EXPECT_EQ(layer->alpha, 0);
    main_->modal = 0;
    layer->visible = false;
    for (int i = 0; i < 5; ++i) layer->Update();
    EXPECT_EQ(layer->frameCounter, 5);
    EXPECT_EQ(layer->alpha, 0);
    EXPECT_EQ(layer->crossFade, 1);
    layer->visible = true;
    layer->Update();
    EXPECT_EQ(layer->frameCounter, 6);
    EXPECT_FLOAT_EQ(layer->alpha, 0.05f);
    EXPECT_FLOAT_EQ(layer->crossFade, 0.9f);
}

// A white 40 x 20 picture layer drawn at the target's centre over the dark background.
class LayerDrawTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        WritePicture("pic\\white.png", 40, 20, [](int, int) { return 0xFFFFFFFFu; });
    }
    CLayer* PictureLayer() {
        CLayer* layer = new CLayer(0, "pic\\white.png");
        // The layer centres on the application's screen; put that centre on the target's.
        layer->x = static_cast<float>(kTargetW / 2 - kWidth / 2);
        layer->y = static_cast<float>(kTargetH / 2 - kHeight / 2);
        return layer;
    }
    int Red(int x, int y) const { return (At(x, y) >> 16) & 255; }
    void Redraw(CLayer* layer) {
        ClearTarget();
        layer->Draw();
    }
    int DrawnWidth() const {
        int n = 0;
        for (int x = 0; x < kTargetW; ++x) n += Drawn(x, kTargetH / 2);
        return n;
    }
};

TEST_F(LayerDrawTest, PictureIsCentredAtThePositionAndShaken) {
    CLayer* layer = PictureLayer();
    ASSERT_TRUE(layer->ownsSprite);
    ASSERT_TRUE(layer->sprite->loaded);
    EXPECT_TRUE(layer->sprite->centred);
    Redraw(layer);
    EXPECT_EQ(At(140, 110), 0xFFFFFFFFu);  // the top left of the 40 x 20 picture
    EXPECT_FALSE(Drawn(139, 110));
    EXPECT_FALSE(Drawn(140, 109));
    EXPECT_EQ(At(179, 129), 0xFFFFFFFFu);
    EXPECT_FALSE(Drawn(180, 129));
    layer->extraX = 3.9f;  // truncated
    main_->shakeX = -2;
    main_->shakeY = 4;
    Redraw(layer);
    EXPECT_FALSE(Drawn(140, 113));
    EXPECT_TRUE(Drawn(141, 114));
    main_->shakeX = main_->shakeY = 0;
    layer->visible = false;
    Redraw(layer);
    EXPECT_FALSE(Drawn(160, 120));
}

// Dissolve from 2.0 with the layer at half alpha: the old motion at 0.5, the new one on top at
// 0.5 x (1 - 0.5c): invisible at first, a quarter after 10 updates, then only the new one.
TEST_F(LayerDrawTest, DissolveAlphaSequence) {
    CLayer* layer = PictureLayer();
    layer->alpha = layer->alphaTarget = 0.5f;
    layer->crossFadeKind = CLayer::kDissolve;
    layer->crossFade = 2.0f;
    auto half = [](int under, float a) { return under + static_cast<int>((255 - under) * a); };
    struct Step {
        int updates;
        int red;
    } steps[] = {{0, half(0x10, 0.5f)}, {10, half(half(0x10, 0.5f), 0.25f)}, {20, half(0x10, 0.5f)}};
    int done = 0;
    for (const Step& s : steps) {
        for (; done < s.updates; ++done) layer->Update();
        Redraw(layer);
        EXPECT_NEAR(Red(160, 120), s.red, 2) << "after " << s.updates << " updates, c = " << layer->crossFade;
    }
    EXPECT_LT(layer->crossFade, 0.0f);
    EXPECT_GT(layer->crossFade, -0.01f);
}

// Flip: below 1 the current motion narrows by cos(c); from 1 on the previous motion is drawn
// narrowed by the fast sine of c - 1, and nothing at all without a previous motion.
TEST_F(LayerDrawTest, FlipNarrowsThePicture) {
    CLayer* layer = PictureLayer();
    layer->crossFadeKind = CLayer::kFlip;
    struct Case {
        float c;
        int previous;
        int width;
    } cases[] = {
        {0.5f, -1, static_cast<int>(40 * std::cos(0.5f))},
        {0.9f, -1, static_cast<int>(40 * std::cos(0.9f))},
        {1.5f, 0, static_cast<int>(40 * FastSin(0.5f))},
        {1.5f, -1, 0},
        {0.0f, -1, 40},  // no cross-fade running
    };
    for (const Case& c : cases) {
        layer->crossFade = c.c;
        layer->previousMotion = c.previous;
        Redraw(layer);
        EXPECT_NEAR(DrawnWidth(), c.width, 1) << c.c;
    }
    layer->crossFade = 0.5f;
    layer->crossFadeKind = 5;  // an unknown kind draws nothing while the cross-fade runs
    Redraw(layer);
    EXPECT_EQ(DrawnWidth(), 0);
}

// --- handlers and scripts ---

CLayerHandler* g_Layers = nullptr;

int MoveLayer(lua_State* L) {
    if (CLayer* layer = g_Layers->Get(static_cast<int>(lua_tonumber(L, 1)))) {
        layer->x = static_cast<float>(lua_tonumber(L, 2));
        layer->y = static_cast<float>(lua_tonumber(L, 3));
    }
    return 0;
}

int DeleteLayer(lua_State* L) {
    delete g_Layers->Get(static_cast<int>(lua_tonumber(L, 1)));
    return 0;
}

int LayerExists(lua_State* L) {
    lua_pushboolean(L, g_Layers->Get(static_cast<int>(lua_tonumber(L, 1))) != nullptr);
    return 1;
}

const char kScripts[] = R"(
function moveTwice(slot)
    MoveLayer(slot, 30, -20)
    coroutine.yield()
    MoveLayer(slot, 31, -21)
    coroutine.yield()
end
function deleteSelf(slot)
    coroutine.yield()
    DeleteLayer(slot)
    coroutine.yield()
end
function deleteOther(slot)
    DeleteLayer(slot)
    coroutine.yield()
end
function fails(slot)
    coroutine.yield()
    error("layer script gave up")
end
)";

class LayerHandlerTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        g_Layers = &layers_;
        ASSERT_TRUE(lua_.IsOpen());
        lua_.Register(MoveLayer, "MoveLayer");
        lua_.Register(DeleteLayer, "DeleteLayer");
        lua_.Register(LayerExists, "LayerExists");
        ASSERT_TRUE(lua_.DoBuffer(kScripts, sizeof kScripts - 1, "layer_scripts"));
    }
    void TearDown() override {
        g_Layers = nullptr;
        MediaTest::TearDown();
    }
    // A layer whose script is the function, called with the number (its own slot by default).
    int ScriptedLayer(const char* function, int argument = -1) {
        int slot = layers_.CreateLayerFromSprite(nullptr);
        CLayer* layer = layers_.Get(slot);
        if (!layer) return -1;
        layer->script = new CLuaThread(&lua_, function);
        layer->script->PushNumber(argument >= 0 ? argument : slot);
        return slot;
    }
    CLua lua_;
    CLayerHandler layers_;
};

TEST_F(LayerHandlerTest, SlotsFillInOrderAndADeletedLayersSlotIsReused) {
    for (int i = 0; i < CLayerHandler::kSlots; ++i) ASSERT_EQ(layers_.CreateLayerFromSprite(nullptr), i);
    EXPECT_EQ(layers_.CreateLayerFromSprite(nullptr), -1);  // the 101st
    EXPECT_EQ(layers_.CreateLayer("pic\\none.png"), -1);
    EXPECT_EQ(layers_.Get(-1), nullptr);
    EXPECT_EQ(layers_.Get(100), nullptr);

    delete layers_.Get(37);
    EXPECT_EQ(layers_.Get(37), nullptr);
    KillTasksOfKind(CLayer::kKind + 1);  // other kinds stay
    EXPECT_NE(layers_.Get(36), nullptr);
    WritePicture("pic\\p.png", 4, 4, mediatest::Coord);
    EXPECT_EQ(layers_.CreateLayer("pic\\p.png"), 37);
    EXPECT_EQ(layers_.Name(37), "pic\\p.png");
    EXPECT_TRUE(layers_.Get(37)->ownsSprite);

    // Clearing forgets the slots but leaves the layers to the task list.
    Task* kept = layers_.Get(3);
    layers_.Clear();
    EXPECT_EQ(layers_.Get(3), nullptr);
    EXPECT_TRUE(kept->IsAlive());
    EXPECT_EQ(layers_.CreateLayerFromSprite(nullptr), 0);
    KillTasksOfKind(CLayer::kKind);
    EXPECT_EQ(layers_.Get(0), nullptr);
}

TEST_F(LayerHandlerTest, ScriptMovesItsLayerAndTheLayerEndsWithIt) {
    int slot = ScriptedLayer("moveTwice");
    ASSERT_GE(slot, 0);
    CLayer* layer = layers_.Get(slot);
    layer->Update();
    EXPECT_EQ(layer->x, 30);
    EXPECT_EQ(layer->y, -20);
    layer->Update();
    EXPECT_EQ(layer->x, 31);
    layer->Update();  // the function returns: the layer deletes itself
    EXPECT_EQ(layers_.Get(slot), nullptr);
    EXPECT_EQ(lua_.UsedThreadSlots(), 0);
    EXPECT_EQ(ScriptedLayer("moveTwice"), slot);  // the slot is free again
}

TEST_F(LayerHandlerTest, ScriptThatDeletesALayerLeavesNoStalePointer) {
    // A script deleting another layer.
    int victim = layers_.CreateLayerFromSprite(nullptr);
    int killer = ScriptedLayer("deleteOther", victim);
    layers_.Get(killer)->Update();
    EXPECT_EQ(layers_.Get(victim), nullptr);
    EXPECT_NE(layers_.Get(killer), nullptr);

    // A script deleting its own layer while it runs: the coroutine outlives the layer until its
    // resume returns, then goes with it.
    int self = ScriptedLayer("deleteSelf");
    CLayer* layer = layers_.Get(self);
    layer->Update();
    EXPECT_EQ(layers_.Get(self), layer);
    layer->Update();  // deleted inside its own resume
    EXPECT_EQ(layers_.Get(self), nullptr);
    for (int i = 0; i < 3; ++i) {
        FreeDeferredTasks();
        UpdateAllTasks();
    }
    EXPECT_EQ(layers_.Get(self), nullptr);
    EXPECT_EQ(layers_.Get(killer), nullptr);  // its script ended on the first of these updates
    EXPECT_EQ(lua_.UsedThreadSlots(), 0);
}

TEST_F(LayerHandlerTest, FailingScriptIsReportedWithItsLineAndEndsTheLayer) {
    int slot = ScriptedLayer("fails");
    layers_.Get(slot)->Update();
    EXPECT_TRUE(plat::test::MessageBoxes().empty());
    layers_.Get(slot)->Update();
    EXPECT_EQ(layers_.Get(slot), nullptr);
    auto boxes = plat::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(":19:"), std::string::npos) << boxes[0].text;  // the failing line
    EXPECT_NE(boxes[0].text.find("layer script gave up"), std::string::npos);
}

TEST_F(LayerHandlerTest, SpriteHandlerSlotsAndReleaseDetachesLayers) {
    WritePicture("pic\\s.png", 6, 4, mediatest::Coord);
    CSpriteHandler sprites;
    EXPECT_EQ(sprites.Register(false, false, "pic\\s.png"), 0);
    EXPECT_EQ(sprites.Register(false, false, "pic\\missing.png"), 1);  // kept although it failed
    EXPECT_TRUE(sprites.Get(0)->loaded);
    EXPECT_EQ(sprites.Name(1), "pic\\missing.png");
    for (int i = 2; i < CSpriteHandler::kSlots; ++i)
        ASSERT_EQ(sprites.Register(false, false, "pic\\s.png"), i);
    EXPECT_EQ(sprites.Register(false, false, "pic\\s.png"), -1);

    int slot = layers_.CreateLayerFromSprite(sprites.Get(0));
    CLayer* layer = layers_.Get(slot);
    EXPECT_EQ(layer->sprite, sprites.Get(0));
    EXPECT_FALSE(layer->ownsSprite);
    sprites.ReleaseAll();
    EXPECT_EQ(sprites.Get(0), nullptr);
    EXPECT_EQ(sprites.Name(0), "");
    EXPECT_EQ(layer->sprite, nullptr);  // the layer no longer points at the deleted sprite
    layer->Update();
    layer->Draw();
    EXPECT_EQ(sprites.Register(false, false, "pic\\s.png"), 0);
}

}  // namespace

namespace {

// The application object holds the handlers the script API uses.
TEST_F(MediaTest, ApplicationObjectHoldsTheHandlers) {
    ASSERT_NE(main_->media, nullptr);
    CLayerHandler& layers = main_->media->layerHandler;
    int slot = layers.CreateLayerFromSprite(nullptr);
    EXPECT_EQ(slot, 0);
    EXPECT_NE(layers.Get(slot), nullptr);
    EXPECT_EQ(main_->media->spriteHandler.Get(0), nullptr);
}

}  // namespace
