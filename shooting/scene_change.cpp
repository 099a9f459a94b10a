/*
 * Captures the screen once at construction, then reveals the new screen from the left by drawing
 * only the part of the capture right of the wipe position. Each update also spawns two particle
 * tasks at the wipe edge, and each particle flies, shrinks and deletes itself. The wipe deletes
 * itself once its position passes twice the screen width.
 */
#include "shooting/scene_change.h"

#include "core/app/cmain.h"
#include "media/sprite.h"
#include "platform/plat.h"

CSceneChange::CSceneChange(float wipeSpeed, CSprite* particle)
    : sprite(particle), speed(wipeSpeed >= 1.0f ? wipeSpeed : 1.0f) {
    kind = kTaskKind;
    SetPriority(kPriority);
    // In the update pass the draw target still holds the previous frame's finished picture.
    capture.CaptureScreen();
}

void CSceneChange::Update() {
    ++frameCounter;
    position += static_cast<int32_t>(speed);
    const int32_t width = g_Main ? g_Main->screenWidth : 0;
    const int32_t height = g_Main ? g_Main->screenHeight : 0;
    // Visual jitter: the application's generator, never the world's.
    for (int i = 0; i < 2 && g_Main; ++i) {
        const uint32_t r1 = g_Main->random.Next();
        const uint32_t r2 = g_Main->random.Next();
        const uint32_t r3 = g_Main->random.Next();
        // With zero height (no main application), every particle starts at y 0 and no modulo by
        // zero happens.
        const int32_t y = height > 0 ? static_cast<int32_t>(r3 % static_cast<uint32_t>(height)) : 0;
        // r2 % 17 - 16 gives vx in -16..0, so particles drift left; (r1 & 31) - 16 gives vy in
        // -16..15.
        new CSceneChangeSub(sprite, position, y, static_cast<int32_t>(r2 % 17) - 16,
                            static_cast<int32_t>(r1 & 31) - 16);
    }
    if (position > 2 * width) delete this;
}

void CSceneChange::Draw() {
    // Once the wipe passes the capture's width, nothing is left to draw.
    if (!capture.loaded || position >= capture.width) return;
    const plat::Rect part{position, 0, capture.width, capture.height};
    // The same rectangle is used as source and destination, so the remaining strip stays at its
    // own place.
    capture.DrawRect(1.0f, part, part, 0);
}

CSceneChangeSub::CSceneChangeSub(CSprite* s, int32_t px, int32_t py, int32_t dx, int32_t dy)
    : sprite(s), x(px), y(py), vx(dx), vy(dy) {
    kind = kTaskKind;
    SetPriority(kPriority);
}

void CSceneChangeSub::Update() {
    x += vx;
    y += vy;
    ++frameCounter;
    vy -= 2;
    scale -= 0.1f;
    if (scale <= 0.0f) delete this;
}

void CSceneChangeSub::Draw() {
    if (sprite) sprite->Draw(frameCounter, x, y, 1.0f, scale, scale, 0.0f, 0);
}
