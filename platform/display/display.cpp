// The window: the settings made before Init and after, the window's modes and place, the monitors,
// and the cursor. The set-up and life cycle, the events and the presents have files of their own
// (display_internal.h lists them).
#include "platform/display/display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/display_internal.h"
#include "platform/display/letterbox.h"
#include "platform/gfx/image.h"
#include "platform/plat_test_display.h"
#include "platform/sys/sdl_library.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace plat::display {

// The settings the caller asked for, and the runtime state of the display. The functions below
// read and update these and reach SDL only when Interactive() holds.
Settings g_set;
Runtime g_rt;

namespace {

bool g_refuseFullScreen = false;  // test hook: the display refuses full screen

// The monitor holding the centre of r (else the first).
Rect MonitorOf(const Rect& r) {
    std::vector<Rect> mons = Monitors();
    // The centre test is half-open, so a centre on a right or bottom edge belongs to the next
    // monitor. Example: r {0,0,100,50} has its centre at (50,25).
    int cx = r.left + r.Width() / 2;
    int cy = r.top + r.Height() / 2;
    for (const Rect& m : mons) {
        if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) return m;
    }
    return mons.front();
}

// Size of the window's client area in window points.
void WindowClientSize(int* w, int* h) {
    // With a live window, SDL reports the size. Otherwise a windowed display uses the stored rect,
    // and full screen uses the whole monitor the rect sits on.
    if (Interactive()) {
        Sdl().SDL_GetWindowSize(g_rt.window, w, h);
        return;
    }
    Rect r = g_set.windowed ? g_rt.windowRect : MonitorOf(g_rt.windowRect);
    *w = r.Width();
    *h = r.Height();
}

}  // namespace

int SetSdlFullScreen(SDL_Window* window, bool fullScreen) {
    // The test hook is consulted before SDL is asked. Full screen uses the desktop-resolution
    // mode, and 0 returns to a window. The result is SDL's, 0 on success.
    if (fullScreen && g_refuseFullScreen) return -1;
    return Sdl().SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Interactive() {
    // A live SDL window exists only after Init, when not headless and once the window was created.
    // Every SDL call below is guarded by this.
    return g_rt.initialised && !g_rt.headless && g_rt.window != nullptr;
}

int ClientW(const Settings& set) {
    // The back-buffer size times the scale, rounded to nearest and at least 1. Example: 640 at 1.5
    // gives 960, and 3 at 0.1 gives 0.8, which truncates to 0 and is raised to 1.
    return std::max(1, static_cast<int>(set.backW * set.windowScale + 0.5));
}
int ClientH(const Settings& set) {
    return std::max(1, static_cast<int>(set.backH * set.windowScale + 0.5));
}

// Monitors of the system (headless: from the options), at most max.
std::vector<Rect> Monitors() {
    std::vector<Rect> out;
    // Headless or before Init, the options' list is used, with one 1920x1080 rect when it is
    // empty. While set-up is pending, the set-up's list is used. Without a window, the stored list
    // is used. Otherwise SDL's displays are used, with x,y,w,h bounds turned into
    // left,top,right,bottom.
    if (g_rt.headless || !g_rt.initialised) {
        out = Options.monitors;
        if (out.empty()) out.push_back(Rect{0, 0, 1920, 1080});
    } else if (g_rt.setUpPending) {
        out = SetUpMonitors();
    } else if (!Interactive()) {
        out = g_rt.monitors;
    } else {
        int n = Sdl().SDL_GetNumVideoDisplays();
        for (int i = 0; i < n && static_cast<int>(out.size()) < kMaxMonitors; ++i) {
            SDL_Rect r;
            if (Sdl().SDL_GetDisplayBounds(i, &r) == 0) out.push_back(Rect{r.x, r.y, r.x + r.w, r.y + r.h});
        }
        if (out.empty()) out.push_back(Rect{0, 0, 1920, 1080});
    }
    // The options' and stored lists are not capped above, so each source is cut to kMaxMonitors
    // here.
    if (static_cast<int>(out.size()) > kMaxMonitors) out.resize(kMaxMonitors);
    return out;
}

detail::Letterbox CurrentLetterbox() {
    int w = 0, h = 0;
    WindowClientSize(&w, &h);
    return detail::ComputeLetterbox(w, h, g_set.backW, g_set.backH, g_set.scalePicture);
}

void ApplyCursor() {
    if (!Interactive()) return;
    // The shape indexes the loaded cursors; a shape whose cursor is null leaves the current one in
    // place.
    SDL_Cursor* c = g_rt.cursors[static_cast<int>(g_set.cursor)];
    if (c) Sdl().SDL_SetCursor(c);
}

}  // namespace plat::display

namespace plat {

using display::ApplyCursor;
using display::ApplyIcon;
using display::ClientH;
using display::ClientW;
using display::g_refuseFullScreen;
using display::g_rt;
using display::g_set;
using display::Interactive;
using display::JoinDisplay;
using display::MonitorOf;
using display::Monitors;
using display::SetSdlFullScreen;

// ---- settings ----

void SetWindowTitle(const SjisString& title) {
    // Stored as UTF-8 whether or not a window exists; SDL is told only when one does.
    g_set.titleUtf8 = SjisToUtf8(title);
    if (Interactive()) Sdl().SDL_SetWindowTitle(g_rt.window, g_set.titleUtf8.c_str());
}

void SetWindowIcon(const std::string& pngDiskPath) {
    g_set.iconPath = pngDiskPath;
    ApplyIcon();
}

void SetSoftwareRendering(bool on) {
    g_set.softwareRendering = on;
}
bool HasHardwareAcceleration() {
    return true;
}

void SetInitialWindowed(bool windowed) {
    // Ignored after Init; SetWindowed changes the mode from then on.
    if (!g_rt.initialised) g_set.windowed = windowed;
}

bool SetGraphMode(int w, int h, int bpp, int hz) {
    // Invalid sizes or depths return false and leave every setting untouched. Before Init the
    // values are only stored. A windowed display without a window has its stored rect resized
    // around its top-left corner. A live window is resized when windowed, and its logical size is
    // updated when the picture is scaled.
    if (w < 1 || h < 1 || w > gfx::kMaxImageSide || h > gfx::kMaxImageSide || (bpp != 32 && bpp != 16))
        return false;
    g_set.backW = w;
    g_set.backH = h;
    g_set.bpp = bpp;
    g_set.hz = hz;
    if (!g_rt.initialised) return true;
    if (!Interactive()) {
        if (g_set.windowed) {
            g_rt.windowRect.right = g_rt.windowRect.left + ClientW();
            g_rt.windowRect.bottom = g_rt.windowRect.top + ClientH();
        }
        return true;
    }
    if (g_set.windowed) Sdl().SDL_SetWindowSize(g_rt.window, ClientW(), ClientH());
    if (g_set.scalePicture) Sdl().SDL_RenderSetLogicalSize(g_rt.renderer, w, h);
    return true;
}

void SetKeepHandlesOnModeChange(bool) {}

void SetVSync(bool on) {
    g_set.vsync = on;
    if (Interactive()) Sdl().SDL_RenderSetVSync(g_rt.renderer, on ? 1 : 0);
}
bool IsVSync() {
    return g_set.vsync;
}

void SetRunWhileInactive(bool on) {
    g_set.runWhileInactive = on;
}

void SetUserResize(bool enabled, bool scalePicture) {
    g_set.userResize = enabled;
    g_set.scalePicture = scalePicture;
    if (!Interactive()) return;
    Sdl().SDL_SetWindowResizable(g_rt.window, enabled ? SDL_TRUE : SDL_FALSE);
    // A logical size of 0,0 turns SDL's scaling off, so drawing is in window pixels. Otherwise SDL
    // scales the back buffer to the window.
    Sdl().SDL_RenderSetLogicalSize(g_rt.renderer, scalePicture ? g_set.backW : 0,
                                   scalePicture ? g_set.backH : 0);
}

void SetMovieKeepsOwnAlpha(bool) {}
void SetForceFeedback(bool on) {
    g_set.forceFeedback = on;
}
bool GetForceFeedback() {
    return g_set.forceFeedback;
}
void SetDesktopComposition(int mode) {
    g_set.desktopComposition = mode;
}
int GetDesktopComposition() {
    return g_set.desktopComposition;
}

// ---- window and screen modes ----

int GetMonitors(Rect* out, int max) {
    std::vector<Rect> mons = Monitors();
    // max is held to 0..kMaxMonitors before the count is taken. With a null out, nothing is copied
    // and 0 is returned.
    int n = std::min(static_cast<int>(mons.size()), std::clamp(max, 0, kMaxMonitors));
    for (int i = 0; i < n && out; ++i) out[i] = mons[static_cast<size_t>(i)];
    return out ? n : 0;
}

Rect GetWindowRect() {
    if (Interactive()) {
        int x = 0, y = 0, w = 0, h = 0;
        Sdl().SDL_GetWindowPosition(g_rt.window, &x, &y);
        Sdl().SDL_GetWindowSize(g_rt.window, &w, &h);
        return Rect{x, y, x + w, y + h};
    }
    // Before Init, the rect is the client size at the origin. After Init without a window, it is
    // the stored rect, or its monitor in full screen.
    if (!g_rt.initialised) return Rect{0, 0, ClientW(), ClientH()};
    return g_set.windowed ? g_rt.windowRect : MonitorOf(g_rt.windowRect);
}

void GetScreenState(int* w, int* h, int* bpp) {
    if (w) *w = g_set.backW;
    if (h) *h = g_set.backH;
    if (bpp) *bpp = g_set.bpp;
}

bool SetWindowScale(double scale) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(scale >= 0.1 && scale <= 16.0)) return false;
    g_set.windowScale = scale;
    // Before Init or in full screen, only the setting changes; SetWindowed applies the client size
    // when returning to a window.
    if (!g_rt.initialised || !g_set.windowed) return true;
    if (!Interactive()) {
        g_rt.windowRect.right = g_rt.windowRect.left + ClientW();
        g_rt.windowRect.bottom = g_rt.windowRect.top + ClientH();
    } else {
        Sdl().SDL_SetWindowSize(g_rt.window, ClientW(), ClientH());
    }
    return true;
}

bool SetWindowed(bool windowed) {
    // Only SDL knows whether the display gives full screen, and the caller acts on the answer
    // (a notice, another mode): before the join, full screen is asked of it there and then.
    if (!windowed && g_rt.setUpPending) JoinDisplay();
    if (!Interactive()) {
        g_set.windowed = windowed;
        return true;
    }
    // The setting changes only after SDL accepts the switch, so IsWindowed still matches the real
    // window when SDL refuses.
    if (SetSdlFullScreen(g_rt.window, !windowed) != 0) return false;
    g_set.windowed = windowed;
    if (windowed) Sdl().SDL_SetWindowSize(g_rt.window, ClientW(), ClientH());
    return true;
}

bool IsWindowed() {
    return g_set.windowed;
}

bool SetWindowStyle(WindowStyle style) {
    g_set.style = style;
    if (Interactive())
        Sdl().SDL_SetWindowBordered(g_rt.window, style == WindowStyle::Normal ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool PlaceWindow(int x, int y, int w, int h, bool topmost) {
    // Without a window, the rect is only recorded and marked as placed.
    if (w < 1 || h < 1 || w > 65536 || h > 65536) return false;
    g_set.topmost = topmost;
    if (!Interactive()) {
        g_rt.windowRect = Rect{x, y, x + w, y + h};
        g_rt.placed = true;
        return true;
    }
    Sdl().SDL_SetWindowPosition(g_rt.window, x, y);
    Sdl().SDL_SetWindowSize(g_rt.window, w, h);
    Sdl().SDL_SetWindowAlwaysOnTop(g_rt.window, topmost ? SDL_TRUE : SDL_FALSE);
    return true;
}

void ShowCursor(bool show) {
    // Stored so IsCursorShown answers even without a window.
    g_set.cursorShown = show;
    if (Interactive()) Sdl().SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetCursorShape(CursorShape shape) {
    g_set.cursor = shape;
    ApplyCursor();
}

CursorShape GetCursorShape() {
    return g_set.cursor;
}
bool IsCursorShown() {
    return g_set.cursorShown;
}

// ---- test hooks ----

namespace test {

void RefuseFullScreen(bool refuse) {
    g_refuseFullScreen = refuse;
}

void ResizeWindow(int w, int h) {
    // Sizes below 1 are ignored. The stored rect keeps its top-left corner.
    if (w < 1 || h < 1) return;
    g_rt.windowRect.right = g_rt.windowRect.left + w;
    g_rt.windowRect.bottom = g_rt.windowRect.top + h;
}

}  // namespace test

}  // namespace plat
