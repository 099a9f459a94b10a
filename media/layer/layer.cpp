/*
 * This is the screen layer task. Construction reads the file name marks and loads an owned sprite,
 * or wraps a borrowed one. Each Update resumes the layer's script, then steps the alpha, the
 * cross-fade counter, the eased move and the sprite's animation. Draw reads those fields, restarts
 * a movie at its loop frame and draws one or two motions. The resuming_ flag, together with the
 * task handle check, lets a script delete its own layer while Update is still on the stack.
 */
#include "media/layer/layer.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/app/cmain.h"
#include "core/lua/lua_host.h"
#include "core/util/fastmath.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/video/movie.h"

LayerNameMarks ReadLayerNameMarks(const char* name) {
    LayerNameMarks marks;
    if (!name) return marks;
    if (const char* loop = std::strstr(name, "(L")) {
        marks.movieLoop = true;
        // The closing mark after "(L" ends the number (an earlier ")", such as that of "(A)",
        // does not); with nothing between them the frame stays 0.
        const char* close = std::strchr(loop + 2, ')');
        if (close && close - loop >= 3) {
            int64_t frame = 0;
            // The first non-digit stops the number: "(L12x)" gives 12.
            for (const char* p = loop + 2; p < close && *p >= '0' && *p <= '9'; ++p)
                frame = frame * 10 + (*p - '0') < INT_MAX ? frame * 10 + (*p - '0') : INT_MAX;
            marks.movieLoopFrame = static_cast<int32_t>(frame);
        }
    }
    marks.rightHalfAlpha = std::strstr(name, "(A)") != nullptr;
    return marks;
}

CLayer::CLayer(uint8_t flag, const char* name) : creationFlag(flag) {
    kind = kKind;
    SetPriority(kPriority);
    LayerNameMarks marks = ReadLayerNameMarks(name);
    movieLoop = marks.movieLoop;
    movieLoopFrame = marks.movieLoopFrame;
    rightHalfAlpha = marks.rightHalfAlpha;
    // ownsSprite makes the destructor delete this sprite; the borrowing constructor leaves it
    // false.
    sprite = new CSprite();
    ownsSprite = true;
    sprite->Load(false, false, false, rightHalfAlpha, name ? name : "");
    // centred still holds its default, true, at this point, so this line always runs.
    if (centred) sprite->centred = 1;
}

CLayer::CLayer(CSprite* shown) {
    kind = kKind;
    SetPriority(kPriority);
    sprite = shown;
}

CLayer::~CLayer() {
    if (ownsSprite) delete sprite;
    sprite = nullptr;
    // A layer deleted by its own running script leaves the coroutine to Update, which deletes it
    // once the resume has returned.
    if (!resuming_) delete script;
    script = nullptr;
}

void CLayer::Update() {
    // While the application is modal the frame counter stops too, so both the script and the
    // sprite animation freeze.
    if (g_Main && g_Main->modal) return;
    ++frameCounter;
    if (!visible) return;

    if (script) {
        // The handle is taken before the resume because the script may delete this layer. If it
        // does, the handle reads null and `this` must not be touched.
        const TaskHandle self = Handle();
        CLuaThread* thread = script;
        resuming_ = true;
        const bool running = thread->Resume();
        // Because resuming_ was set, the destructor left the thread alive; it is deleted here,
        // after Resume has returned.
        if (!self) {  // the script deleted this layer
            delete thread;
            return;
        }
        resuming_ = false;
        // A finished script ends the layer as well, and nothing after this line runs on it.
        if (!running) {
            delete this;
            return;
        }
    }

    // Alpha moves toward its target and is clamped on arrival. Example: alpha 0, target 1, step
    // 0.3 gives 0.3, 0.6, 0.9, then 1.
    if (alpha < alphaTarget) {
        alpha += alphaStep;
        if (alpha >= alphaTarget) alpha = alphaTarget;
    } else if (alpha > alphaTarget) {
        alpha -= alphaStep;
        if (alpha <= alphaTarget) alpha = alphaTarget;
    }
    // The counter falls by about ten updates' worth per 1.0 of cross-fade from whatever value the
    // script set.
    if (crossFade > 0) crossFade -= 0.1f;
    StepMove();
    if (sprite && sprite->loaded) sprite->Step(0, 0, frameCounter, 1, 1, 0);
}

void CLayer::StepMove() {
    // Once moveCounter passes moveSteps the position is left alone, so the script can set x and y
    // directly.
    if (moveCounter > moveSteps) return;
    const int64_t k = moveCounter, n = moveSteps;
    int64_t factor = -1;
    // factor is the sum of the first k of n step sizes, and whole is their total. Ease in uses
    // sizes 1..n, slow first; ease out uses n..1, fast first. Example with n = 4 and k = 1: ease
    // in covers 1/10 of the way and ease out 4/10.
    if (easing == kEaseIn) factor = k * (k + 1) / 2;
    if (easing == kEaseOut) factor = k * (2 * n - k + 1) / 2;
    // Any other easing value leaves factor at -1, so x and y stay untouched while the counter
    // still advances.
    if (factor >= 0) {
        const int64_t whole = n * (n + 1) / 2;
        if (whole > 0) {
            x = moveOriginX +
                static_cast<float>(factor) * (moveTargetX - moveOriginX) / static_cast<float>(whole);
            y = moveOriginY +
                static_cast<float>(factor) * (moveTargetY - moveOriginY) / static_cast<float>(whole);
        } else {  // a move of no steps arrives at once
            x = moveTargetX;
            y = moveTargetY;
        }
    }
    ++moveCounter;
}

void CLayer::ApplyMovieLoop() {
    if (!movieLoop || movieLoopFrame < 0 || movieLoopPaused || !sprite) return;
    const CSurface* surface = sprite->surfaces[0];
    if (!surface || !surface->movie) return;
    const int img = surface->images[0];
    const int count = plat::MovieFrameCount(img);
    // The movie seeks back once its current frame reaches the last frame. A frame count of 0 or
    // less skips the check.
    if (count > 0 && plat::MovieTellFrame(img) >= count - 1) {
        plat::MovieSeekFrame(img, movieLoopFrame);
        plat::MoviePlay(img, false);
    }
}

void CLayer::DrawMotion(int index, int px, int py, float drawAlpha, float drawScaleX) {
    sprite->SetMotion(index);
    // The motion is selected on every draw because a cross-fade draws two motions of the same
    // sprite in turn.
    sprite->Draw(frameCounter, px, py, drawAlpha, drawScaleX, scaleY, angle, kBlendNormal);
}

void CLayer::Draw() {
    if (!visible) return;
    ApplyMovieLoop();
    if (!sprite) return;
    float fx = x + extraX, fy = y + extraY;
    if (g_Main) {
        // Positions are relative to the screen centre, found by integer halving: a width of 1279
        // gives 639.
        fx += static_cast<float>(g_Main->screenWidth / 2);
        fy += static_cast<float>(g_Main->screenHeight / 2);
        // The shake offsets are 0 while no shake runs.
        fx += g_Main->shakeX;
        fy += g_Main->shakeY;
    }
    // The position is truncated toward zero: 10.7 draws at 10, and -0.5 draws at 0.
    const int px = static_cast<int>(fx), py = static_cast<int>(fy);
    if (crossFade <= 0) {
        DrawMotion(motion, px, py, alpha, scaleX);
    } else if (crossFadeKind == kDissolve) {
        DrawMotion(previousMotion, px, py, alpha, scaleX);
        DrawMotion(motion, px, py, alpha * (1.0f - 0.5f * crossFade), scaleX);
    } else if (crossFadeKind == kFlip) {
        // Once crossFade is 1 or more, the old motion is drawn with a horizontal scale of
        // sin(crossFade - 1). Below 1, the new motion is drawn with a scale of cos(crossFade),
        // widening to full as crossFade reaches 0. A previousMotion of -1 draws nothing in the
        // first half.
        if (crossFade < 1.0f)
            DrawMotion(motion, px, py, alpha, scaleX * std::cos(crossFade));
        else if (previousMotion != -1)
            DrawMotion(previousMotion, px, py, alpha, scaleX * FastSin(crossFade - 1.0f));
    }
}
