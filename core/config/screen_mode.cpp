// The three screen modes of the user settings and the monitor table.
#include <cmath>
#include <cstdint>

#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/sys/sys.h"

MonitorTable g_MonitorTable;

void RecordMonitorTable() {
    MonitorTable t;
    t.count = plat::GetMonitors(t.rects.data(), kMonitorTableSize);
    if (t.count < 0) t.count = 0;
    if (t.count > kMonitorTableSize) t.count = kMonitorTableSize;
    g_MonitorTable = t;
}

namespace {

struct MonitorArea {
    int x0, y0, w, h;
};

// The monitor that holds the centre of the window; else the primary screen at (0, 0).
MonitorArea MonitorOfWindow() {
    // The settings object is built before the platform starts; read the monitors again once it
    // runs (they may also have changed since).
    if (plat::IsInitialised() || g_MonitorTable.count == 0) RecordMonitorTable();
    const plat::Rect win = plat::GetWindowRect();
    const int cx = win.left + win.Width() / 2;
    const int cy = win.top + win.Height() / 2;
    for (int i = 0; i < g_MonitorTable.count; ++i) {
        const plat::Rect& m = g_MonitorTable.rects[size_t(i)];
        if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom)
            return {m.left, m.top, m.Width(), m.Height()};
    }
    if (g_MonitorTable.count > 0) {
        const plat::Rect& primary = g_MonitorTable.rects[0];
        return {0, 0, primary.Width(), primary.Height()};
    }
    return {0, 0, 0, 0};
}

}  // namespace

bool CGlobalConfig::ApplyScreenMode() {
    if (!screenDefinitionKnown) {
        // Start-up sets the graphics mode to the game's screen before the first mode is applied.
        plat::GetScreenState(&screenWidth, &screenHeight, &screenBpp);
        screenDefinitionKnown = true;
    }
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    switch (windowMode) {
        case 0:
            return ApplyWindowMode();
        case 1:
            return ApplyFullScreenMode();
        case 2:
            return ApplyMonitorWindowMode();
        default:
            return true;
    }
}

bool CGlobalConfig::SetScreenMode(int mode) {
    if (mode == windowMode) return true;
    windowMode = mode;
    ApplySavedScreenMode();
    return true;
}

void CGlobalConfig::ApplySavedScreenMode() {
    if (!ApplyScreenMode() && (windowMode == 1 || windowMode == 2)) {
        windowMode = 0;
        ApplyScreenMode();
    }
}

// Mode 0: a window of the game's size, made smaller (keeping the aspect) when the monitor is
// smaller in either direction, centred on its monitor.
bool CGlobalConfig::ApplyWindowMode() {
    plat::SetWindowScale(1.0);
    plat::SetWindowStyle(plat::WindowStyle::Normal);
    plat::SetWindowed(true);
    const MonitorArea m = MonitorOfWindow();
    int winW = screenWidth;
    int winH = screenHeight;
    presentScale = 1.0f;
    if (m.w > 0 && m.h > 0 && (m.w < screenWidth || m.h < screenHeight)) {
        // The smaller ratio, so a short monitor is not overrun by a width-only scale; the
        // limiting side takes the monitor's size exactly.
        if (int64_t(m.h) * screenWidth < int64_t(m.w) * screenHeight) {
            presentScale = float(m.h) / float(screenHeight);
            winH = m.h;
            winW = int(int64_t(screenWidth) * m.h / screenHeight);
        } else {
            presentScale = float(m.w) / float(screenWidth);
            winW = m.w;
            winH = int(int64_t(screenHeight) * m.w / screenWidth);
        }
    }
    letterboxX = letterboxY = 0;
    plat::SetWindowStyle(plat::WindowStyle::Normal);
    int curW = 0, curH = 0, curBpp = 0;
    plat::GetScreenState(&curW, &curH, &curBpp);
    if (curW != winW || curH != winH || curBpp != screenBpp) {
        if (!plat::SetGraphMode(winW, winH, screenBpp, 60)) {
            ShowFatalError("%s", "画面モードの変更に失敗しました");
            windowMode = 0;
        }
    }
    plat::ClearTarget();
    plat::SetClipRect(0, 0, screenWidth, screenHeight);
    plat::SetUserResize(false, true);
    plat::SetRunWhileInactive(true);
    plat::SetUserResize(true, true);
    plat::PlaceWindow(m.x0 + m.w / 2 - winW / 2, m.y0 + m.h / 2 - winH / 2, winW, winH, false);
    plat::ShowCursor(true);
    presentX = presentY = 0;
    return true;
}

// Mode 1: full screen; the present scale and offsets stay as they were.
bool CGlobalConfig::ApplyFullScreenMode() {
    letterboxX = letterboxY = 0;
    plat::SetWindowScale(1.0);
    if (!plat::SetWindowed(false)) {
        ShowInformation("%s",
                        "現在の環境ではフルスクリーンにする事はできません。\n"
                        "仮想フルスクリーンモードをお使いください。");
        return false;
    }
    plat::SetRunWhileInactive(false);
    plat::SetUserResize(false, true);
    plat::ShowCursor(true);
    return true;
}

// Mode 2: a borderless topmost window over the whole monitor, the picture scaled by the width
// ratio and shifted by the letterbox offset.
bool CGlobalConfig::ApplyMonitorWindowMode() {
    plat::SetUserResize(false, true);
    const MonitorArea m = MonitorOfWindow();
    const double s = double(m.w) / double(screenWidth);
    letterboxX = 0;
    if (s >= 1.0)
        letterboxY = int(std::trunc(double(m.h) / s - double(screenHeight))) / 2;
    else
        letterboxY = int(std::trunc(double(m.h) - double(screenHeight) * s)) / 2;
    if (!plat::SetGraphMode(m.w, m.h, screenBpp, 60)) {
        ShowFatalError("%s",
                       "メインディスプレイより大きいサイズでフルスクリーンにする事はできません\n"
                       "別のモニタでフルスクリーンにするか、\n"
                       "メインディスプレイの設定を変更して再起動して下さい");
        return false;
    }
    // A window covering the monitor, also when coming from full screen.
    plat::SetWindowed(true);
    plat::ClearTarget();
    plat::SetUserResize(false, true);
    plat::SetWindowScale(1.0);
    plat::SetWindowStyle(plat::WindowStyle::Borderless);
    plat::SetRunWhileInactive(true);
    plat::PlaceWindow(m.x0, m.y0, m.w, m.h, true);
    presentX = letterboxX;
    presentY = letterboxY;
    presentScale = float(s);
    return true;
}
