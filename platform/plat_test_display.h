// Test hooks of the window, the event pump and input (included by platform/plat_test.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "platform/types.h"

namespace plat::test {

// Sets Options and keeps them over the next Init, which otherwise reads the environment.
// Shutdown drops the pin.
void SetOptions(const PlatformOptions& options);
// The next PumpEvents reports the window closed.
void RequestQuit();
// Called first in Shutdown, while the window (headless: its stand-in) is still there; nullptr:
// nothing. Kept over Shutdown.
void SetShutdownHook(void (*hook)());
// PumpEvents calls since Init.
int PumpCount();
// Why the VG_INPUT script was refused ("" when it was taken or none was given).
const std::string& InputScriptError();

// Input as the event pump would deliver it. Positions are back-buffer pixels, except
// SetMouseWindowPoint, which maps a window point through the current letterbox and scale.
void SetKey(int code, bool down);
void SetMouse(int x, int y, int buttons);
void SetMouseWindowPoint(int wx, int wy);
void TurnWheel(float notches);
// UTF-8 text typed while text input is on.
void TypeText(const std::string& utf8);
void SetPadConnected(bool connected);
void SetPadButton(int n, bool down);
void SetPadStick(int rawX, int rawY);  // -32768..32767
void SetPadDirections(uint32_t dirs);  // pad::Up | pad::Down | ...

// The image, source and destination rectangles of the last PresentSurface (the source clipped
// to the image); false when nothing was presented since Init.
bool LastPresent(int* img, Rect* src, Rect* dst);
// Whether a present asked for by PresentWhenDrawn is still to be shown.
bool PresentLeftPending();
// Frames since Init that PresentWhenDrawn counted without presenting them, their picture being the
// one shown already.
int KeptFrames();

// A display set-up started from now on (PrepareDisplay) stops once it has read the monitors from
// the X server (before SDL loads; where it could not, it goes on to SDL's start), and before its
// first present and its end, until released (false) or joined, so what runs before the join can
// be seen.
void HoldDisplaySetUp(bool hold);
// Init made the window's set-up wait for its join: window calls are virtual, no SDL call runs on
// this thread and presents are handed to the set-up.
bool DisplaySetUpPending();
// A real window's display refuses full screen from now on (true), as SDL does where the system
// cannot give it, until false. Shutdown keeps the setting.
void RefuseFullScreen(bool refuse);
// A real window's display refuses to make the window from now on (true), as one without a visual
// SDL can use does, until false. Shutdown keeps the setting.
void FailWindowCreation(bool fail);

// A real window (not headless): the pixels it shows, read back from the renderer as 0xAARRGGBB
// rows of the window's size. False when there is no window or the renderer cannot read.
bool ShownPixels(std::vector<uint32_t>* pixels, int* w, int* h);

// Headless window: a resize by the user, and focus.
void ResizeWindow(int w, int h);
void SetWindowActive(bool active);

}  // namespace plat::test
