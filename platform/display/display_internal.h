// What the display's files share: the settings made before Init, the state of the window from Init
// to Shutdown, and the pieces one file calls in another. Platform-internal.
//  - display.cpp: the settings, the window's modes and the monitors;
//  - display_setup.cpp: the life cycle and the window's set-up on its own thread, with its join;
//  - display_events.cpp: the event pump, the game pads and the scripted input of headless runs;
//  - display_present.cpp: presents, the frames kept, the on-screen log and the frame dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/letterbox.h"
#include "platform/gfx/image.h"
#include "platform/input/input_script.h"
#include "platform/sys/sdl_library.h"
#include "platform/types.h"

namespace plat::display {

// Settings that may be made before Init; Shutdown restores these defaults.
struct Settings {
    std::string titleUtf8 = "Vestrigal";
    std::string iconPath;
    bool softwareRendering = false;
    bool windowed = true;
    int backW = 640;
    int backH = 480;
    int bpp = 32;
    int hz = 60;
    double windowScale = 1.0;
    bool vsync = true;
    bool runWhileInactive = false;
    bool userResize = false;
    bool scalePicture = true;
    bool forceFeedback = false;
    int desktopComposition = 0;
    WindowStyle style = WindowStyle::Normal;
    bool topmost = false;
    bool cursorShown = true;
    CursorShape cursor = CursorShape::Arrow;
};

struct Runtime {
    bool initialised = false;
    bool headless = false;
    bool closed = false;
    bool quitRequested = false;
    int pumpCount = 0;
    int presentCount = 0;
    int presented = -1;  // image given to the last PresentSurface
    Rect presentedSrc;   // its rectangles after clipping the source to the image
    Rect presentedDst;
    // What PresentWhenDrawn left to be shown.
    bool pending = false;
    bool pendingKept = false;  // the frame left pending is the one shown already: nothing to present
    int pendingImg = -1;
    Rect pendingSrc, pendingDst;
    bool shown = false;
    int keptCount = 0;                 // frames not presented, their picture being the one shown
    bool mustPresent = true;           // the window's content may be lost or stale (exposed, resized)
    std::vector<SjisString> shownLog;  // the on-screen log's lines as last presented
    // Virtual window (headless) and the test's stand-in for a user resize.
    Rect windowRect;
    bool active = true;
    // Scripted input.
    std::vector<detail::ScriptEvent> script;
    size_t scriptPos = 0;
    std::string scriptError;
    // The display's set-up still runs on its own thread (a windowed Init made early, see
    // PrepareDisplay): until the join the window is virtual as in a headless run, with the
    // monitors the set-up read, and presents are handed to that thread.
    bool setUpPending = false;
    std::vector<Rect> monitors;  // the set-up's, as last known (what a failed set-up leaves)
    bool failed = false;         // the set-up failed after Init returned: the window counts as closed
    bool placed = false;         // PlaceWindow was called before the join
    bool handWatch = false;      // the pixel watch guards a picture handed to the set-up
    std::string requestedIcon;   // the icon the set-up applied
    // SDL objects (interactive only).
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* logTexture = nullptr;  // the on-screen log box
    int logImage = -1;                  // the image the box is drawn into
    int textureW = 0;
    int textureH = 0;
    SDL_Cursor* cursors[4] = {nullptr, nullptr, nullptr, nullptr};
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // raw device when it has no controller mapping
    SDL_JoystickID padId = -1;
    uint32_t padDirs = 0;  // the controller's d-pad as its events last said
    bool textInputOn = false;
};

extern Settings g_set;
extern Runtime g_rt;

// ---- display.cpp: the window and the monitors ----

// SDL's answer to a switch between full screen (over the desktop) and a window: 0 when made.
int SetSdlFullScreen(SDL_Window* window, bool fullScreen);
// A real window, made and joined.
bool Interactive();
// The client area's size: the back buffer times the window scale.
int ClientW(const Settings& set = g_set);
int ClientH(const Settings& set = g_set);
// Monitors of the system (headless: from the options), at most kMaxMonitors.
std::vector<Rect> Monitors();
// Where the present's picture lands in the window's client area.
detail::Letterbox CurrentLetterbox();
void ApplyCursor();

// ---- display_setup.cpp: the window's set-up ----

// Where and how the window is: the settings, its client rectangle, and whether the game placed it.
struct Geometry {
    Settings set;
    Rect rect;
    bool placed = false;
};

// The window with its renderer and frame texture, made by the set-up and then used by the main
// thread only.
struct WindowObjects {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0;
    int textureH = 0;
    SDL_Cursor* cursors[4] = {nullptr, nullptr, nullptr, nullptr};
    bool shown = false;
    Geometry applied;  // the window's state as last made
};

// The monitors the running set-up knows.
std::vector<Rect> SetUpMonitors();
// Whether the running set-up has finished (the window is then the main thread's to join).
bool SetUpFinished();
enum class JoinFor { Use, Shutdown };
// Takes the set-up's window over (nothing when no set-up is pending).
void JoinDisplay(JoinFor why = JoinFor::Use);
// Hands the last presented picture to the set-up; false when it has finished (join instead).
bool HandPresent();
// Lets the game write a picture handed to the set-up, dropping the pixel watch that guards it.
void ReleaseHand();
// The window's icon from the settings.
void ApplyIcon();

// ---- display_events.cpp: events and input ----

void HandleEvent(const SDL_Event& e);
void OpenFirstPad();
void ClosePad();
// Reads Options.inputScript into g_rt.script (a refused script is reported and left out).
void LoadInputScript();

// ---- display_present.cpp: presents ----

// Makes the frame texture w x h unless it is already; false when it cannot be made.
bool MakeFrameTexture(WindowObjects& o, int w, int h);
// Copies the rows of a w x h picture (pitch bytes apart) into the frame texture, which follows the
// picture's size. False when the texture cannot be made.
bool UploadFrame(WindowObjects& o, const uint32_t* pixels, int w, int h, int pitch);
// Draws src of the frame texture into dst of the back buffer over the clear colour, clipped to
// the back buffer; without a texture, the clear colour alone.
void DrawFrame(const WindowObjects& o, const Rect& sr, const Rect& dr, uint32_t clear, int backW, int backH);
// The SDL side of PresentSurface: the presented picture onto the renderer, then the on-screen log.
bool ShowPresented(const gfx::Surface& s);
// Shows (true) or drops (false) what PresentWhenDrawn left pending.
void ShowPending(bool show);
// A frame's dump when Options asks for it (kept: not presented, the picture shown already).
void DumpFrameIfAsked(bool kept = false);

}  // namespace plat::display
