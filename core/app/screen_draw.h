// The frame's whole-screen drawing as the core reaches it: through the media layer's seams.
#pragma once

#include <cstdint>

#include "core/app/engine_seams.h"
#include "platform/plat.h"

inline void SeamSetBlend(int kind, int alpha) {
    if (g_EngineSeams.setBlend) g_EngineSeams.setBlend(kind, alpha);
}

inline void SeamFadeScreen(uint32_t color, float alpha) {
    if (g_EngineSeams.fadeScreen) g_EngineSeams.fadeScreen(color, alpha);
}

// Without the media layer only the flip is left, so presents are still counted.
inline void SeamPresentMainScreen(CMain& main) {
    if (g_EngineSeams.presentMainScreen)
        g_EngineSeams.presentMainScreen(main);
    else
        plat::Flip();
}

// The frame's present, shown once its queued draws are done: the drawing threads finish the frame
// while the game thread goes on with the next one's update, and plat::FinishPresent (or anything
// about to change the main surface) shows it.
inline void SeamPresentMainScreenWhenDrawn(CMain& main) {
    if (g_EngineSeams.presentMainScreenWhenDrawn)
        g_EngineSeams.presentMainScreenWhenDrawn(main);
    else
        SeamPresentMainScreen(main);
}
