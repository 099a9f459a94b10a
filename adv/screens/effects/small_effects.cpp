/*
 * Provides the small animated effects. Dust specks belong to a layer and delete themselves when it
 * goes. Star and small-flash sprites drift and fade out. A one-shot animation deletes itself when
 * its motion ends, and a picture cursor follows the mouse. Every effect except the cursor stops
 * updating while CMain's modal flag is set, which the picture dialog sets. The effect holder loads
 * the shared sprites that the flashes and glows draw with, and other code reaches it through the
 * engine's effect controller handle.
 */
#include "adv/screens/effects/small_effects.h"

#include <algorithm>

#include "adv/screens/layers/adv_layer.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/util/fastmath.h"
#include "media/surface.h"
#include "platform/plat.h"

namespace {

bool Modal() {
    // True while a modal dialog is up, during which these effects freeze in place.
    return g_Main && g_Main->modal;
}

uint32_t Random() {
    // Without CMain every roll returns 0, so random values fall to their smallest.
    return g_Main ? g_Main->random.Next() : 0;
}

// Wraps a coordinate into 0..size once from each side (as the particle's update and draw do).
float WrapOnce(float v, float size) {
    // Only one wrap is applied, so -5 in a size of 100 becomes 95, but 250 becomes 150 and stays
    // outside.
    if (v < 0) v += size;
    if (v > size) v -= size;
    return v;
}

}  // namespace

CAdvEffectControler* AdvEffectHolder() {
    CAdvScript* engine = AdvEngine();
    if (!engine) return nullptr;
    Task* task = engine->effectController.GetTask();
    // The cast returns null when the handle holds a task of another type.
    return task ? dynamic_cast<CAdvEffectControler*>(task) : nullptr;
}

// ---------------------------------------------------------------- dust

CAdvDustEffect::CAdvDustEffect(CAdvLayer* owner, float px, float py, float dir)
    : x(px), y(py), direction(dir) {
    // Taking the owner's kind and a priority 0.01 above it makes the speck draw just over its
    // layer. The handle lets Update notice when the layer is gone.
    if (owner) {
        kind = owner->kind;
        SetPriority(owner->GetPriority() + 0.01f);
        layer = owner->Handle();
    }
    // Speed is 1..99 in units of 1/300 of a pixel per frame, about 0.003 to 0.33.
    speed = static_cast<float>(Random() % 99 + 1) * 0.0033333334f;
    phase = static_cast<int32_t>(Random() % 100);
    // Brightness is 0.30..0.79, and phaseStep is 1..9 until the first wrap.
    brightness = static_cast<float>(Random() % 50 + 30) * 0.01f;
    phaseStep = static_cast<int32_t>(Random() % 9 + 1);
}

void CAdvDustEffect::Update() {
    // Checked before the modal freeze, so a speck whose layer was deleted goes away even during a
    // dialog.
    if (!layer.Get()) {
        delete this;
        return;
    }
    if (Modal()) return;
    if (phase > 100) {
        phase = 0;
        // After the first cycle the step is redrawn in the range 1..4.
        phaseStep = static_cast<int32_t>(Random() & 3) + 1;
    }
    phase += phaseStep;
    // Direction and wobble are in turns, and multiplying by 6.28 turns them into radians.
    const float theta = (direction + wobble) * 6.28f;
    dx = speed * FastCos(theta);
    dy = speed * FastSin(theta);
    x += dx;
    y += dy;
    wobble += wobbleStep;
    // The wobble reverses when it leaves -0.2..0.2, so the path weaves around the direction.
    if (wobble < -0.2f || wobble > 0.2f) wobbleStep = -wobbleStep;
    const float w = static_cast<float>(g_Main ? g_Main->screenWidth : 0);
    const float h = static_cast<float>(g_Main ? g_Main->screenHeight : 0);
    x = WrapOnce(x, w);
    y = WrapOnce(y, h);
}

void CAdvDustEffect::Draw() {
    auto* owner = layer.As<CAdvLayer>();
    if (!owner || !g_Main) return;
    const float w = static_cast<float>(g_Main->screenWidth), h = static_cast<float>(g_Main->screenHeight);
    // Moves the speck from layer space to the screen through the layer's position and scale.
    float px = static_cast<float>(owner->GetScreenX()) + x * (owner->scaleX + owner->scaleOffsetX);
    float py = static_cast<float>(owner->GetScreenY()) + y * (owner->scaleY + owner->scaleOffsetY);
    px = WrapOnce(px, w);
    py = WrapOnce(py, h);
    // About one draw in 1000 adds a flash using the previous frame's twinkle, since twinkle is
    // updated below.
    if (Random() % 1000 == 0) {
        if (CAdvEffectControler* holder = AdvEffectHolder())
            holder->smallFlash.DrawAt(0, px, py, twinkle * brightness, 1.0f, 1.0f, 0.0f, kBlendAdd);
    }
    // u runs over 0..2 as the phase runs over 0..100, and u(2 - u) peaks at 1 at phase 50. For
    // example, phase 25 gives u = 0.5 and a twinkle of 0.75.
    const float u = static_cast<float>(phase % 101) * 0.01f * 2.0f;
    twinkle = u * (2.0f - u);
    const int ix = static_cast<int>(px) + DrawOffsetX(), iy = static_cast<int>(py) + DrawOffsetY();
    // A 3×3 bluish halo at half strength, then a single bright white pixel at full strength.
    SetBlend(kBlendAdd, std::clamp(static_cast<int>(brightness * 128.0f * twinkle), 0, 255));
    plat::FillRect(ix - 1, iy - 1, ix + 2, iy + 2, plat::MakeColor(200, 220, 255));
    SetBlend(kBlendAdd, std::clamp(static_cast<int>(brightness * 255.0f * twinkle), 0, 255));
    plat::FillRect(ix, iy, ix + 1, iy + 1, plat::MakeColor(255, 255, 255));
}

void CAdvLayer::SpawnDust(int count) {
    if (!g_Main) return;
    const uint32_t w = static_cast<uint32_t>(std::max(g_Main->screenWidth, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(g_Main->screenHeight, 0));
    for (int i = 0; i < count; ++i) {
        // The random calls come in a fixed order: direction in turns 0..0.99, then y, then x
        // within the screen.
        const uint32_t a = Random() % 100;
        const uint32_t ry = Random(), py = h ? ry % h : 0;
        const uint32_t rx = Random(), px = w ? rx % w : 0;
        // Spawning stops at the first failed allocation.
        if (!new CAdvDustEffect(this, static_cast<float>(px), static_cast<float>(py),
                                static_cast<float>(a) * 0.01f))
            return;
    }
}

// ---------------------------------------------------------------- star and small flash

CStarEffect2::CStarEffect2(CSprite* s, float px, float py) : CStarEffect2(s, px, py, 0.1f, 0.1f) {
    // The short form draws at a 0.1 scale and falls 1 pixel per frame.
    dy = 1.0f;
}

CStarEffect2::CStarEffect2(CSprite* s, float px, float py, float sx, float sy)
    : sprite(s), x(px), y(py), dy(0.0f), scaleX(sx), scaleY(sy) {
    kind = kTaskKind;
    SetPriority(kPriority);
}

// Each frame advances the animation, lowers alpha by fade, turns 0.01 radians and moves by (dx,
// dy).
void CStarEffect2::Step(float fade) {
    ++frame;
    alpha -= fade;
    angle += 0.01f;
    x += dx;
    y += dy;
}

void CStarEffect2::Update() {
    if (Modal()) return;
    Step(0.04f);
    // The effect is removed once alpha reaches 0.
    if (alpha <= 0.0f) delete this;
}

void CStarEffect2::DrawSprite(int blendKind, float drawX, float drawY) {
    if (!sprite) return;
    // Switches motion only to a slot that exists, otherwise drawing with the sprite's current
    // motion.
    if (motion >= 0 && motion < CSprite::kMotionSlots && sprite->GetMotion(motion)) sprite->SetMotion(motion);
    sprite->DrawAt(frame, drawX, drawY, alpha, scaleX, scaleY, angle, blendKind);
}

void CStarEffect2::Draw() {
    DrawSprite(kBlendNormal, x, y);
}

CSmallFlashEffect::CSmallFlashEffect(CSprite* s, float px, float py, float sx, float sy)
    : CStarEffect2(s, px, py, sx, sy) {}

void CSmallFlashEffect::Update() {
    if (Modal()) return;
    Step(0.05f);
    // The effect also goes when scaleX is zero or below, which a zero or negative scale at
    // creation causes on its first update.
    if (alpha <= 0.0f || scaleX <= 0.0f) delete this;
}

void CSmallFlashEffect::Draw() {
    // Drawn additively at whole-pixel positions.
    DrawSprite(kBlendAdd, static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y)));
}

// ---------------------------------------------------------------- one-shot animation

CNormalEffect::CNormalEffect(CSprite* s, int m, float px, float py, float sx, float sy)
    : sprite(s), x(px), y(py), scaleX(sx), scaleY(sy), motion(m) {
    // Draws a borrowed sprite, which the destructor never deletes.
    kind = kTaskKind;
    SetPriority(kPriority);
}

CNormalEffect::CNormalEffect(int m, float a, float sx, float sy, const std::string& file, float px, float py)
    : sprite(new CSprite()), ownsSprite(1), x(px), y(py), scaleX(sx), scaleY(sy), alpha(a), motion(m) {
    kind = kTaskKind;
    SetPriority(kPriority);
    sprite->Load(true, true, false, false, file.c_str());
}

CNormalEffect::~CNormalEffect() {
    if (ownsSprite) delete sprite;
}

void CNormalEffect::Update() {
    // Frozen while CMain's countdown runs as well as during modal dialogs.
    if (Modal() || (g_Main && g_Main->countdown > 0)) return;
    // A missing sprite, or one whose kind is kNone, ends the effect.
    if (!sprite || sprite->kind == CSprite::kNone) {
        delete this;
        return;
    }
    ++frame;
    sprite->SetMotion(motion);
    if (sprite->IsPastMotionEnd(frame)) delete this;
}

void CNormalEffect::Draw() {
    if (!sprite) return;
    // The motion is reset at every draw because the sprite can be shared, as the holder's glow is
    // by every SpawnGlow.
    sprite->SetMotion(motion);
    sprite->DrawAt(frame, x, y, alpha, scaleX, scaleY, 0.0f, kBlendNormal);
}

// ---------------------------------------------------------------- picture cursor

CAdvGraphicMouseCursor::CAdvGraphicMouseCursor(const std::string& picture, float ox, float oy)
    : offsetX(ox), offsetY(oy) {
    kind = kTaskKind;
    SetPriority(kPriority);
    sprite.Load(true, true, false, false, picture.c_str());
}

void CAdvGraphicMouseCursor::Update() {
    if (!g_Main) return;
    // Copied in Update, so Draw uses the position from the latest update.
    mouseX = static_cast<float>(g_Main->input.mouseX);
    mouseY = static_cast<float>(g_Main->input.mouseY);
}

void CAdvGraphicMouseCursor::Draw() {
    sprite.Draw(0, static_cast<int>(offsetX + mouseX), static_cast<int>(offsetY + mouseY), 1.0f, 1.0f, 1.0f,
                0.0f, kBlendNormal);
}

// ---------------------------------------------------------------- effect holder

CAdvEffectControler::CAdvEffectControler() {
    explosion.Load(true, true, false, false, kExplosionFile);
    // Set before the load.
    smallFlash.centred = 1;
    smallFlash.Load(true, true, false, false, kSmallFlashFile);
    glow.Load(true, true, false, false, kGlowFile);
    fire.Load(true, true, false, false, kFireFile);
}

void CAdvEffectControler::SpawnGlow(float priority, int px, int py) {
    // Borrows the holder's glow at motion 1 and twice its size, so the holder must outlive the
    // effect. The given priority replaces CNormalEffect's own priority.
    auto* effect = new CNormalEffect(&glow, 1, static_cast<float>(px), static_cast<float>(py), 2.0f, 2.0f);
    if (effect) effect->SetPriority(priority);
}
