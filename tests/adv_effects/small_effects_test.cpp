// The small effect tasks: lifetimes of the star, the flash and the one-shot, the modal and
// countdown freezes, the dust particles over a layer, the picture cursor and the effect holder.
#include "adv/screens/effects/small_effects.h"
#include "adv/screens/layers/adv_layer.h"
#include "core/app/cmain.h"
#include "core/util/random.h"
#include "platform/plat.h"
#include "tests/adv_effects/effects_fixture.h"

namespace effectstest {
namespace {

using SmallEffects = EffectsTest;

// The fixture's engine start makes the effect holder; the explosion, glow and fire are loaded as
// profile sprites and the small flash as a centred image, with the holder at priority 0.5.
TEST_F(SmallEffects, TheHolderLoadsItsFourSpritesAndSpawnsGlows) {
    CAdvEffectControler* holder = AdvEffectHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->explosion.kind, CSprite::kProfile);
    EXPECT_EQ(holder->glow.kind, CSprite::kProfile);
    EXPECT_EQ(holder->fire.kind, CSprite::kProfile);
    EXPECT_EQ(holder->smallFlash.kind, CSprite::kImage);
    EXPECT_EQ(holder->smallFlash.centred, 1);
    EXPECT_FLOAT_EQ(holder->GetPriority(), 0.5f);

    // The glow is found as the first task of the normal-effect kind, so this relies on no other
    // one-shot being alive; it plays motion 1 of the holder's glow sprite at 2x, at the given
    // place and priority.
    h.engine()->effectController->SpawnGlow(4121.0f, 30, 40);
    auto* glow = dynamic_cast<CNormalEffect*>(FirstTaskOfKind(CNormalEffect::kTaskKind));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->sprite, &holder->glow);
    EXPECT_EQ(glow->motion, 1);
    EXPECT_FLOAT_EQ(glow->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(glow->scaleY, 2.0f);
    EXPECT_FLOAT_EQ(glow->x, 30.0f);
    EXPECT_FLOAT_EQ(glow->y, 40.0f);
    EXPECT_FLOAT_EQ(glow->GetPriority(), 4121.0f);
}

TEST_F(SmallEffects, AStarFallsAndFadesForTwentyFiveFramesAndAFlashForTwenty) {
    CSprite* sprite = &AdvEffectHolder()->explosion;
    auto* star = new CStarEffect2(sprite, 100, 50);
    // The handle is taken first because the effect deletes itself in Update; Get() then tells
    // whether it still lives.
    TaskHandle starHandle = star->Handle();
    // After 24 updates the star has dropped one pixel per update, from 50 to 74, its alpha is 1 -
    // 24/25 = 0.04 and its frame is 24; the 25th update removes it.
    for (int i = 0; i < 24; ++i) star->Update();
    EXPECT_FLOAT_EQ(star->x, 100.0f);
    EXPECT_FLOAT_EQ(star->y, 74.0f);
    EXPECT_NEAR(star->alpha, 0.04f, 1e-5f);
    EXPECT_EQ(star->frame, 24);
    star->Update();
    EXPECT_FALSE(starHandle.Get());

    auto* flash = new CSmallFlashEffect(sprite, 10, 20, 1.5f, 1.5f);
    TaskHandle flashHandle = flash->Handle();
    // Nineteen updates keep the flash alive; the twentieth removes it.
    for (int i = 0; i < 19; ++i) flash->Update();
    EXPECT_FLOAT_EQ(flash->y, 20.0f);  // a flash stays in place
    ASSERT_TRUE(flashHandle.Get());
    flash->Update();
    EXPECT_FALSE(flashHandle.Get());

    auto* flat = new CSmallFlashEffect(sprite, 10, 20, 0.0f, 1.0f);  // no width: gone at once
    TaskHandle flatHandle = flat->Handle();
    flat->Update();
    EXPECT_FALSE(flatHandle.Get());
}

// For motions 0 and 1 the one-shot survives exactly endFrame updates and is removed by the next
// one.
TEST_F(SmallEffects, AOneShotEndsInTheFirstUpdatePastItsMotion) {
    CAdvEffectControler* holder = AdvEffectHolder();
    for (int motion : {0, 1}) {
        SCOPED_TRACE(motion);
        auto* effect = new CNormalEffect(&holder->explosion, motion, 100, 100, 1, 1);
        TaskHandle handle = effect->Handle();
        // The end is read from the generated sprite itself; the check above zero keeps an empty
        // motion from passing with no loop at all.
        const int end = holder->explosion.GetMotion(motion)->endFrame;
        ASSERT_GT(end, 0);
        for (int i = 0; i < end; ++i) effect->Update();
        ASSERT_TRUE(handle.Get());
        effect->Update();
        EXPECT_FALSE(handle.Get());
    }
    // A one-shot whose own sprite cannot be loaded has nothing to play and goes at once.
    auto* lost = new CNormalEffect(0, 1.0f, 1.0f, 1.0f, "fx\\missing.ssf", 0, 0);
    TaskHandle lostHandle = lost->Handle();
    lost->Update();
    EXPECT_FALSE(lostHandle.Get());
}

TEST_F(SmallEffects, ModalFreezesEveryEffectAndTheCountdownTheOneShots) {
    CAdvEffectControler* holder = AdvEffectHolder();
    auto* layer = new CAdvLayer();
    auto* star = new CStarEffect2(&holder->explosion, 100, 50);
    auto* flash = new CSmallFlashEffect(&holder->explosion, 100, 50, 1, 1);
    auto* shot = new CNormalEffect(&holder->explosion, 0, 0, 0, 1, 1);
    auto* dust = new CAdvDustEffect(layer, 100, 100, 0.25f);
    // One changing field per effect, compared as a whole vector so any single change fails the
    // check.
    auto frames = [&] { return std::vector<float>{star->alpha, flash->alpha, float(shot->frame), dust->y}; };
    const std::vector<float> before = frames();

    // With modal set, 100 task-list updates change none of the four values.
    h.main().modal = 1;
    for (int i = 0; i < 100; ++i) UpdateAllTasks();
    EXPECT_EQ(frames(), before);
    h.main().modal = 0;

    // A running countdown lets the star and flash fade and the dust move, but holds the one-shot's
    // frame; once it is back to 0 a single update advances the one-shot to frame 1.
    h.main().countdown = 10;
    UpdateAllTasks();
    const std::vector<float> after = frames();
    EXPECT_LT(after[0], before[0]);
    EXPECT_LT(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);  // the one-shot waits for the countdown
    EXPECT_GT(after[3], before[3]);  // the dust drifts down (a quarter turn)
    h.main().countdown = 0;
    UpdateAllTasks();
    EXPECT_EQ(shot->frame, 1);
    delete layer;
}

TEST_F(SmallEffects, DustTakesItsLayersPlaceAndDrawsItsFieldsFromTheGenerator) {
    auto* layer = new CAdvLayer();
    layer->SetPriority(3005.0f);
    // Seeding both generators alike lets the reference replay the constructor's four draws in
    // order: speed, phase, brightness, phase step.
    h.main().random.Seed(2024);
    CRand reference;
    reference.Seed(2024);
    auto* dust = new CAdvDustEffect(layer, 12, 34, 0.5f);
    EXPECT_EQ(dust->kind, CAdvLayer::kTaskKind);
    // The dust takes its layer's kind and sits 0.01 above its priority, 3005 giving 3005.01.
    EXPECT_FLOAT_EQ(dust->GetPriority(), 3005.01f);
    // Speed is (n % 99 + 1) / 300, so between about 0.0033 and 0.33; brightness below runs from
    // 0.30 to 0.79.
    EXPECT_FLOAT_EQ(dust->speed, float(reference.Next() % 99 + 1) * 0.0033333334f);
    EXPECT_EQ(dust->phase, int32_t(reference.Next() % 100));
    EXPECT_FLOAT_EQ(dust->brightness, float(reference.Next() % 50 + 30) * 0.01f);
    EXPECT_EQ(dust->phaseStep, int32_t(reference.Next() % 9 + 1));
    EXPECT_FLOAT_EQ(dust->twinkle, 0.5f);
    EXPECT_FLOAT_EQ(dust->wobbleStep, 0.0001f);

    TaskHandle handle = dust->Handle();
    KillTasksOfKind(CAdvLayer::kTaskKind);  // the layers' clean-up takes the dust too
    EXPECT_FALSE(handle.Get());
}

TEST_F(SmallEffects, ALayerSpawnsDustAtRandomPlacesOfTheScreen) {
    auto* layer = new CAdvLayer();
    layer->SetPriority(3002.0f);
    h.main().random.Seed(99);
    CRand reference;
    reference.Seed(99);
    layer->SpawnDust(3);
    std::vector<CAdvDustEffect*> dust;
    // The layer shares the kind, so particles are picked out by their type.
    ForEachTaskOfKind(CAdvLayer::kTaskKind, [&](Task* t) {
        if (auto* d = dynamic_cast<CAdvDustEffect*>(t)) dust.push_back(d);
    });
    ASSERT_EQ(dust.size(), 3u);
    for (CAdvDustEffect* d : dust) {
        // Per particle the layer draws direction, then y within the height, then x within the
        // width, before the particle's own four draws; the reference must follow this order.
        const uint32_t a = reference.Next() % 100;
        const uint32_t y = reference.Next() % uint32_t(Height());
        const uint32_t x = reference.Next() % uint32_t(Width());
        for (int i = 0; i < 4; ++i) reference.Next();  // the particle's own fields
        EXPECT_FLOAT_EQ(d->direction, float(a) * 0.01f);
        EXPECT_FLOAT_EQ(d->x, float(x));
        EXPECT_FLOAT_EQ(d->y, float(y));
        EXPECT_FLOAT_EQ(d->GetPriority(), 3002.01f);
    }
    // Counts of zero and below spawn nothing.
    layer->SpawnDust(0);
    layer->SpawnDust(-4);
    int count = 0;
    ForEachTaskOfKind(CAdvLayer::kTaskKind, [&](Task*) { ++count; });
    EXPECT_EQ(count, 4);  // the layer and its three particles
    delete layer;
}

TEST_F(SmallEffects, DustDriftsWrapsAtTheEdgeAndGoesWithItsLayer) {
    auto* layer = new CAdvLayer();
    // Starting 0.05 short of the right edge and moving 0.1 right puts it at width + 0.05, which
    // wraps to 0.05.
    auto* dust = new CAdvDustEffect(layer, float(Width()) - 0.05f, 100, 0.0f);
    dust->speed = 0.1f;
    dust->Update();
    EXPECT_NEAR(dust->dx, 0.1f, 1e-4f);
    EXPECT_NEAR(dust->dy, 0.0f, 1e-4f);
    EXPECT_NEAR(dust->x, 0.05f, 1e-3f);  // left the right edge, back at the left
    EXPECT_FLOAT_EQ(dust->y, 100.0f);
    // The wobble swings between -0.2 and 0.2 in steps of 0.0001.
    float lowest = 0, highest = 0;
    // At 0.0001 per update the wobble reaches 0.2 after 2000 updates and -0.2 after 4000 more, so
    // 9000 cover both ends.
    for (int i = 0; i < 9000; ++i) {
        dust->Update();
        lowest = std::min(lowest, dust->wobble);
        highest = std::max(highest, dust->wobble);
    }
    EXPECT_NEAR(highest, 0.2f, 0.0005f);
    EXPECT_NEAR(lowest, -0.2f, 0.0005f);

    TaskHandle handle = dust->Handle();
    // Once its layer is gone, Draw does nothing and the next Update removes the dust.
    delete layer;
    dust->Draw();  // nothing to draw over
    dust->Update();
    EXPECT_FALSE(handle.Get());
}

TEST_F(SmallEffects, DustShinesAsAnAdditiveDotAtItsPlaceOverTheLayer) {
    auto* layer = new CAdvLayer();
    auto* dust = new CAdvDustEffect(layer, 200, 150, 0.0f);
    dust->phase = 50;  // the twinkle's top
    dust->brightness = 0.5f;
    h.main().random.Seed(7);
    Clear(0);
    dust->Draw();
    EXPECT_FLOAT_EQ(dust->twinkle, 1.0f);
    // The dot sits at the layer's screen position plus the dust's own offset.
    const int x = layer->GetScreenX() + 200, y = layer->GetScreenY() + 150;
    // The halo (200, 220, 255) at 64 / 255, the white core at 127 / 255 on top.
    EXPECT_NEAR(Red(Pixel(x + 1, y)), 50, 1);
    EXPECT_NEAR(Blue(Pixel(x - 1, y + 1)), 64, 1);
    EXPECT_NEAR(Red(Pixel(x, y)), 50 + 127, 2);
    EXPECT_EQ(Pixel(x + 2, y), 0u);
    delete layer;
}

TEST_F(SmallEffects, ThePictureCursorFollowsTheMouseWithItsOffset) {
    WritePicture("cursor\\hand.png", 6, 6, [](int, int) { return 0xFF00FF00u; });
    // A 6 by 6 picture drawn at the mouse plus (-3, -2): the mouse at (300, 200) covers (297, 198)
    // to (302, 203), checked on both corners and just outside them.
    auto* cursor = new CAdvGraphicMouseCursor("cursor\\hand.png", -3, -2);
    EXPECT_EQ(cursor->kind, CAdvGraphicMouseCursor::kTaskKind);
    h.main().input.mouseX = 300;
    h.main().input.mouseY = 200;
    // The cursor takes the mouse position in Update, so Update comes before Draw.
    cursor->Update();
    Clear(0);
    cursor->Draw();
    EXPECT_EQ(Pixel(297, 198), kGreen);
    EXPECT_EQ(Pixel(302, 203), kGreen);
    EXPECT_EQ(Pixel(296, 198), 0u);
    EXPECT_EQ(Pixel(303, 203), 0u);
    delete cursor;
}

}  // namespace
}  // namespace effectstest
