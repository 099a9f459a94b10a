// The window, its screen modes and the present of the main surface; the platform life cycle
// and the event pump. In headless mode (Options.headless) there is no window: every window
// operation succeeds against a virtual window and the monitors come from Options.monitors.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

enum class WindowStyle { Normal, Borderless };
enum class CursorShape { Arrow, Hand, Scroll, Grab };

constexpr int kMaxMonitors = 15;

// ---- settings made before Init (most also apply later) ----

// Shift-JIS title, shown in UTF-8.
void SetWindowTitle(const SjisString& title);
// A PNG file on disk used as the window icon; empty keeps the default icon. A file that
// cannot be read is reported on stderr and leaves the default.
void SetWindowIcon(const std::string& pngDiskPath);
// Stored only: our renderer picks the fastest path itself and always reports acceleration.
void SetSoftwareRendering(bool on);
bool HasHardwareAcceleration();
void SetInitialWindowed(bool windowed);
// The back-buffer size. Only 16 and 32 bits and sizes 1..16384 are accepted (false otherwise).
// In a window the client area follows (times the window scale).
bool SetGraphMode(int w, int h, int bpp, int hz);
// Images survive mode changes anyway: nothing to do.
void SetKeepHandlesOnModeChange(bool keep);
void SetVSync(bool on);
bool IsVSync();
// false: in full screen without focus the event pump waits until the window is active again.
void SetRunWhileInactive(bool on);
// Whether the user may resize the window, and whether the picture then scales to it (else it
// stays 1:1 at the top left).
void SetUserResize(bool enabled, bool scalePicture);
// Movies have no alpha of their own here: nothing to do.
void SetMovieKeepsOwnAlpha(bool keep);
// Stored and read back only.
void SetForceFeedback(bool on);
bool GetForceFeedback();
void SetDesktopComposition(int mode);
int GetDesktopComposition();

// ---- life cycle ----
// Init returns 0, or -1 when the window cannot be made (headless never fails); Shutdown frees
// every image and closes the window. Both are declared in platform/sys/sys.h.

// ---- window and screen modes ----

// Rectangles of up to max (at most 15) displays, display 0 first. Returns the count.
int GetMonitors(Rect* out, int max);
// The window's client rectangle on the desktop.
Rect GetWindowRect();
void GetScreenState(int* w, int* h, int* bpp);
// Client area = back buffer x scale (windowed). False for scales outside 0.1..16.
bool SetWindowScale(double scale);
// false: desktop full screen (the display mode is not changed; the picture is letterboxed).
bool SetWindowed(bool windowed);
bool IsWindowed();
bool SetWindowStyle(WindowStyle style);
// Moves and sizes the client area; topmost keeps the window above the others.
bool PlaceWindow(int x, int y, int w, int h, bool topmost);
void ShowCursor(bool show);
// A shape set here lasts until the mouse moves; then the arrow comes back.
void SetCursorShape(CursorShape shape);
CursorShape GetCursorShape();
bool IsCursorShown();

// ---- events and present ----

// Handles the window's events and refreshes the input state. False once the window was
// closed (and from then on). Headless: false after Options.maxFrames presents or a quit
// request. In full screen without focus and with run-while-inactive off, waits for focus.
bool PumpEvents();
bool IsWindowActive();

// Stretches src of the image (whole surface in pixels) into dst of the back buffer (back-
// buffer pixels, may stick out: it is clipped), bilinear, alpha ignored. False on a bad
// handle or an empty rectangle.
bool PresentSurface(int img, const Rect& src, const Rect& dst);
// Shows the back buffer (waiting for the vertical blank with vsync on) and counts the present.
void Flip();
// PresentSurface and Flip without waiting for the draws queued onto img now: they are finished and
// img shown by FinishPresent, or before anything changes img's pixels (a draw onto them, a write)
// or another present, so what is shown is always what was drawn before the call. Deleting img first
// drops the present. False, with nothing pending, for a bad handle or an empty rectangle.
bool PresentWhenDrawn(int img, const Rect& src, const Rect& dst);
// Shows the picture PresentWhenDrawn left pending; nothing when none is.
void FinishPresent();
// Presents so far (Flip calls since Init).
int PresentCount();

}  // namespace plat
