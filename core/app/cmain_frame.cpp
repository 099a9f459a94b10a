// One frame of the main loop, in its fixed order.
#include <algorithm>
#include <cstdio>

#include "core/app/cmain.h"
#include "core/app/screen_draw.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"

namespace {

constexpr int kKeyF4 = 0x3E;
constexpr int kKeyF12 = 0x58;

// Down in this frame's key states and up in the previous frame's.
bool KeyWentDown(const CInput& input, int code) {
    return input.keys[code] && !input.prevKeys[code];
}

}  // namespace

void CMain::Frame(bool full) {
    drawRequest = 0;
    if (g_LoadingFlag) {
        plat::FinishPresent();
        return;
    }
    // The same box raised again within this frame is counted in the log, not shown again.
    struct MessageFrame {
        MessageFrame() { BeginMessageFrame(); }
        ~MessageFrame() { EndMessageFrame(); }
    } messageFrame;
    ++frameCount;
    // The scripts' runs of this frame share a fresh step budget.
    BeginLuaFrame();
    mouseCursor.ApplyShape();
    mouseCursor.mode = 1;

    if (KeyWentDown(input, kKeyF4) && advScript) advScript->ToggleAutoMode();
    if (KeyWentDown(input, kKeyF12)) coordinateOverlay = !coordinateOverlay;

    FreeDeferredTasks();

    if (full && advScript && advScript->IsRunning()) {
        if (advScript->IsCurrentTokenEmpty()) advScript->ScanToken();
        advScript->Step();
    }

    SyncInputSettings(false);
    input.Update();

    if (full) {
        // A hit stop holds while the game is paused, as a time stop does: the pause menu updates.
        if (hitStop > 0 && !modal) {
            --hitStop;
        } else {
            UpdateAllTasks();
            if (g_ShootingWorld && physicsWorld && g_GameData && g_GameData->GetExMode() == 1 && !modal)
                physicsWorld->Step(1.0f / 60.0f, 10, 10);
        }
        // A time stop holds while the game is paused, as everything it stops does.
        if (timeStop > 0 && !modal) --timeStop;
    }

    if (!screenHeld) StepFade();
    if (g_EngineSeams.updateAllSounds) g_EngineSeams.updateAllSounds();
    // The last frame drawn was being finished by the drawing threads while this one was updated: it
    // is shown now, one update after it was drawn, so the update and the drawing overlap.
    plat::FinishPresent();

    bool skipping = advScript ? advScript->IsSkipping() : false;
    int skipSpeed = g_GlobalConfig ? g_GlobalConfig->skipSpeed : 50;
    if (!drawRequest && skipCount < skipSpeed / 5 && skipping) {
        ++skipCount;
    } else {
        frameTimer.Wait();
        measuredFps = frameTimer.GetFps();
        if (frameTimer.late && skipCount <= 1) {
            ++skipCount;
        } else {
            DrawFrame();
        }
    }

    if (!timerStopped) ++scriptTimer;
    if (countdown > 0) --countdown;
    if (!screenHeld) StepShake();
}

void CMain::StepFade() {
    // A timed fade moves 1/n of the way each frame and lands exactly on its end value on its n-th
    // frame, so a wait for a fully black or white screen ends.
    if (fadeTimedCount > 0) {
        --fadeTimedCount;
        const float length = static_cast<float>(fadeTimedLength);
        fadeValue = fadeTimedCount == 0
                        ? fadeTo
                        : fadeFrom + (fadeTo - fadeFrom) *
                                         static_cast<float>(fadeTimedLength - fadeTimedCount) / length;
        fadeTarget = fadeValue;
    }
    if (fadeValue != fadeTarget) {
        if (fadeTarget > fadeValue) {
            fadeValue += fadeSpeed;
            if (fadeValue > fadeTarget) fadeValue = fadeTarget;
        } else {
            fadeValue -= fadeSpeed;
            if (fadeValue < fadeTarget) fadeValue = fadeTarget;
        }
    }
}

void CMain::DrawFrame() {
    plat::SetRenderTarget(DrawTarget());
    SeamFadeScreen(plat::MakeColor(0, 0, 0), 1.0f);
    DrawTasksBelow(kDrawnAboveFadePriority);
    if (fadeValue > 0) {
        SeamFadeScreen(plat::MakeColor(255, 255, 255), fadeValue);
    } else if (fadeValue < 0) {
        SeamFadeScreen(plat::MakeColor(0, 0, 0), -fadeValue);
    }
    DrawTasksFrom(kDrawnAboveFadePriority);
    if (loadingFrames > 0) {
        if (g_EngineSeams.drawLoadingSprite)
            g_EngineSeams.drawLoadingSprite(*this, loadingX, loadingY, frameCount);
        if (loadingFrames > 0) --loadingFrames;
    }
    if (coordinateOverlay) {
        char text[64];
        std::snprintf(text, sizeof text, "(%d,%d)", input.mouseX, input.mouseY);
        int x = input.mouseX;
        int y = input.mouseY;
        uint32_t black = plat::MakeColor(0, 0, 0);
        plat::DrawText(x - 1, y, text, black, plat::DefaultFont());
        plat::DrawText(x + 1, y, text, black, plat::DefaultFont());
        plat::DrawText(x, y - 1, text, black, plat::DefaultFont());
        plat::DrawText(x, y + 1, text, black, plat::DefaultFont());
        plat::DrawText(x, y, text, plat::MakeColor(255, 255, 255), plat::DefaultFont());
    }
    SeamPresentMainScreenWhenDrawn(*this);
    skipCount = 0;
}

void CMain::StepShake() {
    if (shakeFrames > 0) {
        // A negative amplitude shakes nothing (it would wrap the range to offsets of +-1.5e9).
        const int32_t amplitude = std::max(shakeAmplitude, int32_t(0));
        uint32_t range = 2u * static_cast<uint32_t>(amplitude);
        uint32_t r1 = random.Next();
        uint32_t r2 = random.Next();
        shakeX = range ? static_cast<float>(static_cast<int32_t>(r1 % range) - amplitude) : 0.0f;
        shakeY = range ? static_cast<float>(static_cast<int32_t>(r2 % range) - amplitude) : 0.0f;
        --shakeFrames;
    } else {
        shakeX = shakeY = 0;
    }
}
