// The progress screen shown between blocks of a long download or scan.
#include <cmath>
#include <cstdio>

#include "core/app/cmain.h"
#include "core/app/screen_draw.h"
#include "core/config/global_config.h"
#include "platform/plat.h"

// Draws at most once every 60 ms and returns false only when event pumping reports the end.
// Without g_Main, it only pumps events.
bool ShowProgressScreen(float progress, const char* animation) {
    CMain* main = g_Main;
    if (!main) return plat::PumpEvents();
    int32_t now = static_cast<int32_t>(plat::Ticks());
    // The difference is taken unsigned, so a wrap of the tick counter still gives the elapsed
    // time.
    if (static_cast<uint32_t>(now - main->progressTime) < 60u) return true;
    main->progressTime = now;
    if (!plat::PumpEvents()) return false;

    plat::SetRenderTarget(main->DrawTarget());
    SeamFadeScreen(plat::MakeColor(255, 255, 255), 1.0f);
    int offsetX = g_GlobalConfig ? g_GlobalConfig->letterboxX : 0;
    int offsetY = g_GlobalConfig ? g_GlobalConfig->letterboxY : 0;
    int cx = main->screenWidth / 2 + offsetX;
    int cy = main->screenHeight / 2 + offsetY;
    // The radius grows from 164 at progress 0 to 764 at progress 1. The rings go from largest to
    // smallest, leaving alternating 8-pixel bands.
    float r = progress * 600.0f + 164.0f;
    uint32_t pink = plat::MakeColor(246, 149, 194);
    uint32_t white = plat::MakeColor(255, 255, 255);
    SeamSetBlend(0, 255);
    const struct {
        float extra;
        uint32_t color;
    } rings[] = {{32, pink}, {24, white}, {16, pink}, {8, white}, {0, pink}};
    for (const auto& ring : rings) plat::FillCircle(cx, cy, static_cast<int>(r + ring.extra), ring.color);

    // Progress 0.5 gives 1 - (-50) = 51, and progress 0 gives 1.
    int percent = 1 - static_cast<int>(std::trunc(-100.0f * progress));
    // From 95 percent on, the "wait" animation replaces the caller's.
    const char* name = percent < 95 ? animation : "wait";
    if (g_EngineSeams.drawProgressAnimation) g_EngineSeams.drawProgressAnimation(*main, name, cx, cy);

    char text[32];
    std::snprintf(text, sizeof text, "%-3d％", percent);
    int tx = cx - 8;
    int ty = cy + 256;
    const int whiteOffsets[][2] = {{-1, -1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : whiteOffsets) plat::DrawText(tx + o[0], ty + o[1], text, white, plat::DefaultFont());
    plat::DrawText(tx, ty, text, plat::MakeColor(0, 0, 0), plat::DefaultFont());

    // The black cover goes from alpha 0 at progress 0.95 to alpha 1 at progress 1.0.
    if (percent > 94) SeamFadeScreen(plat::MakeColor(0, 0, 0), (progress - 0.95f) * 20.0f);
    SeamPresentMainScreen(*main);
    return true;
}
