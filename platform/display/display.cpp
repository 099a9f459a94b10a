#include "platform/display/display.h"

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include "platform/sys/sdl_library.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/display/frame_dump.h"
#include "platform/display/letterbox.h"
#include "platform/display/x11_monitors.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/image.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/input/input_state.h"
#include "platform/input/keycodes.h"
#include "platform/plat_test_display.h"
#include "platform/sys/large_block.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"
#include "platform/text/text_input.h"
#include "platform/video/movie.h"

namespace plat {

namespace {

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

Settings g_set;
Runtime g_rt;
// Shows (true) or drops (false) what PresentWhenDrawn left pending.
void ShowPending(bool show);
bool ShowPresented(const gfx::Surface& s);
bool g_optionsPinned = false;
void (*g_shutdownHook)() = nullptr;
bool g_refuseFullScreen = false;        // test hook: the display refuses full screen
std::atomic<bool> g_failWindow{false};  // test hook: the display refuses to make the window

// SDL's answer to a switch between full screen (over the desktop) and a window: 0 when made.
int SetSdlFullScreen(SDL_Window* window, bool fullScreen) {
    if (fullScreen && g_refuseFullScreen) return -1;
    return Sdl().SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Interactive() {
    return g_rt.initialised && !g_rt.headless && g_rt.window != nullptr;
}

int ClientW(const Settings& set = g_set) {
    return std::max(1, static_cast<int>(set.backW * set.windowScale + 0.5));
}
int ClientH(const Settings& set = g_set) {
    return std::max(1, static_cast<int>(set.backH * set.windowScale + 0.5));
}

std::vector<Rect> SetUpMonitors();

// Monitors of the system (headless: from the options), at most max.
std::vector<Rect> Monitors() {
    std::vector<Rect> out;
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
    if (static_cast<int>(out.size()) > kMaxMonitors) out.resize(kMaxMonitors);
    return out;
}

// The monitor holding the centre of r (else the first).
Rect MonitorOf(const Rect& r) {
    std::vector<Rect> mons = Monitors();
    int cx = r.left + r.Width() / 2;
    int cy = r.top + r.Height() / 2;
    for (const Rect& m : mons) {
        if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) return m;
    }
    return mons.front();
}

// Size of the window's client area in window points.
void WindowClientSize(int* w, int* h) {
    if (Interactive()) {
        Sdl().SDL_GetWindowSize(g_rt.window, w, h);
        return;
    }
    Rect r = g_set.windowed ? g_rt.windowRect : MonitorOf(g_rt.windowRect);
    *w = r.Width();
    *h = r.Height();
}

detail::Letterbox CurrentLetterbox() {
    int w = 0, h = 0;
    WindowClientSize(&w, &h);
    return detail::ComputeLetterbox(w, h, g_set.backW, g_set.backH, g_set.scalePicture);
}

void ApplyCursor() {
    if (!Interactive()) return;
    SDL_Cursor* c = g_rt.cursors[static_cast<int>(g_set.cursor)];
    if (c) Sdl().SDL_SetCursor(c);
}

// ---- game pads (interactive) ----

void ClosePad() {
    if (g_rt.controller) Sdl().SDL_GameControllerClose(g_rt.controller);
    if (g_rt.joystick) Sdl().SDL_JoystickClose(g_rt.joystick);
    g_rt.controller = nullptr;
    g_rt.joystick = nullptr;
    g_rt.padId = -1;
    g_rt.padDirs = 0;
    detail::Pad() = detail::PadSnapshot{};
}

void ReadPad();

// Opens the first pad when none is open and takes its state as it is now.
void OpenFirstPad() {
    if (g_rt.controller || g_rt.joystick) return;
    int n = Sdl().SDL_NumJoysticks();
    for (int i = 0; i < n && !g_rt.controller && !g_rt.joystick; ++i) {
        if (Sdl().SDL_IsGameController(i)) {
            g_rt.controller = Sdl().SDL_GameControllerOpen(i);
            if (g_rt.controller)
                g_rt.padId =
                    Sdl().SDL_JoystickInstanceID(Sdl().SDL_GameControllerGetJoystick(g_rt.controller));
        } else {
            g_rt.joystick = Sdl().SDL_JoystickOpen(i);
            if (g_rt.joystick) g_rt.padId = Sdl().SDL_JoystickInstanceID(g_rt.joystick);
        }
    }
    ReadPad();
}

// Buttons 1..17 of a pad with a controller mapping, in the usual order of such pads.
constexpr SDL_GameControllerButton kPadButtonOrder[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

// The pad button (1-based) of a controller button; 0 for the d-pad and unknown buttons.
int PadButtonOf(int controllerButton) {
    for (size_t i = 0; i < std::size(kPadButtonOrder); ++i)
        if (kPadButtonOrder[i] == controllerButton) return static_cast<int>(i) + 1;
    return 0;
}

uint32_t PadDirOf(int controllerButton) {
    switch (controllerButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return pad::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return pad::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return pad::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return pad::Right;
        default:
            return 0;
    }
}

uint32_t HatDirs(Uint8 hat) {
    uint32_t dirs = 0;
    if (hat & SDL_HAT_UP) dirs |= pad::Up;
    if (hat & SDL_HAT_DOWN) dirs |= pad::Down;
    if (hat & SDL_HAT_LEFT) dirs |= pad::Left;
    if (hat & SDL_HAT_RIGHT) dirs |= pad::Right;
    return dirs;
}

// The pad's state as it is when it is opened (or nothing when none is): from then on its events
// change it.
void ReadPad() {
    detail::PadSnapshot& p = detail::Pad();
    p = detail::PadSnapshot{};
    g_rt.padDirs = 0;
    if (g_rt.controller) {
        SDL_GameController* gc = g_rt.controller;
        p.connected = true;
        for (size_t i = 0; i < std::size(kPadButtonOrder); ++i) {
            if (Sdl().SDL_GameControllerGetButton(gc, kPadButtonOrder[i])) p.buttons |= 1u << i;
        }
        for (int b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                      SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}) {
            if (Sdl().SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(b)))
                p.dirs |= PadDirOf(b);
        }
        p.axisX = Sdl().SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
        p.axisY = Sdl().SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY);
    } else if (g_rt.joystick) {
        SDL_Joystick* js = g_rt.joystick;
        p.connected = true;
        int buttons = std::min(Sdl().SDL_JoystickNumButtons(js), pad::MaxButtons);
        for (int i = 0; i < buttons; ++i) {
            if (Sdl().SDL_JoystickGetButton(js, i)) p.buttons |= 1u << i;
        }
        if (Sdl().SDL_JoystickNumHats(js) > 0) p.dirs = HatDirs(Sdl().SDL_JoystickGetHat(js, 0));
        if (Sdl().SDL_JoystickNumAxes(js) >= 2) {
            p.axisX = Sdl().SDL_JoystickGetAxis(js, 0);
            p.axisY = Sdl().SDL_JoystickGetAxis(js, 1);
        }
    }
    g_rt.padDirs = p.dirs;
}

void QueueMouseAt(int wx, int wy) {
    detail::InputChange c;
    c.kind = detail::InputChange::Kind::MouseMove;
    detail::WindowToBackBuffer(CurrentLetterbox(), wx, wy, &c.x, &c.y);
    detail::QueueInput(c);
}

void QueuePress(detail::InputChange::Kind kind, int code, bool down) {
    detail::InputChange c;
    c.kind = kind;
    c.code = code;
    c.down = down;
    detail::QueueInput(c);
}

// ---- event handling (interactive) ----

void HandleEvent(const SDL_Event& e) {
    using K = detail::InputChange::Kind;
    switch (e.type) {
        case SDL_QUIT:
            g_rt.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_rt.closed = true;
            g_rt.mustPresent = true;  // exposed, moved, resized: the next frame is presented
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = detail::ScancodeToKeyCode(e.key.keysym.scancode);
            if (e.type == SDL_KEYDOWN && detail::IsTextInputActive()) {
                char c = detail::TextControlCode(code);
                if (c) detail::AppendText(std::string_view(&c, 1));
            }
            if (code && !e.key.repeat) QueuePress(K::Key, code, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            QueueMouseAt(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int bit = e.button.button == SDL_BUTTON_LEFT     ? MouseLeft
                            : e.button.button == SDL_BUTTON_RIGHT  ? MouseRight
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseMiddle
                                                                   : 0;
            QueueMouseAt(e.button.x, e.button.y);
            if (bit) QueuePress(K::MouseButton, bit, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_TEXTINPUT:
            if (detail::IsTextInputActive()) detail::AppendText(detail::TypedTextToCp932(e.text.text));
            detail::TextInputSetComposition({});
            break;
        case SDL_TEXTEDITING:
            if (detail::IsTextInputActive())
                detail::TextInputSetComposition(detail::TypedTextToCp932(e.edit.text));
            break;
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            detail::AddWheel(y);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!g_rt.controller || e.cbutton.which != g_rt.padId) break;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (const uint32_t dir = PadDirOf(e.cbutton.button)) {
                g_rt.padDirs = down ? (g_rt.padDirs | dir) : (g_rt.padDirs & ~dir);
                QueuePress(K::PadDirs, static_cast<int>(g_rt.padDirs), down);
            } else if (const int n = PadButtonOf(e.cbutton.button)) {
                QueuePress(K::PadButton, n, down);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (g_rt.controller && e.caxis.which == g_rt.padId &&
                (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
                detail::InputChange c;
                c.kind = K::PadAxis;
                c.code = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
                c.x = e.caxis.value;
                detail::QueueInput(c);
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (g_rt.joystick && e.jbutton.which == g_rt.padId && e.jbutton.button < pad::MaxButtons)
                QueuePress(K::PadButton, e.jbutton.button + 1, e.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_JOYHATMOTION:
            if (g_rt.joystick && e.jhat.which == g_rt.padId && e.jhat.hat == 0)
                QueuePress(K::PadDirs, static_cast<int>(HatDirs(e.jhat.value)), false);
            break;
        case SDL_JOYAXISMOTION:
            if (g_rt.joystick && e.jaxis.which == g_rt.padId && e.jaxis.axis < 2) {
                detail::InputChange c;
                c.kind = K::PadAxis;
                c.code = e.jaxis.axis;
                c.x = e.jaxis.value;
                detail::QueueInput(c);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED:
            OpenFirstPad();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED:
            if (e.jdevice.which == g_rt.padId) {
                ClosePad();
                OpenFirstPad();
            }
            break;
        default:
            break;
    }
}

// The mouse's position when no change waits: SDL's own, through the present's current letterbox
// (which a resize changes without a move).
void RefreshInteractiveInput() {
    if (detail::QueuedInputCount() != 0) return;
    int wx = 0, wy = 0;
    Sdl().SDL_GetMouseState(&wx, &wy);
    int bx = 0, by = 0;
    detail::WindowToBackBuffer(CurrentLetterbox(), wx, wy, &bx, &by);
    detail::SetMousePosition(bx, by);
}

// Only a shown window can get the focus back: before the first Flip it is still hidden.
bool MustWaitForFocus() {
    return g_rt.shown && !g_set.windowed && !g_set.runWhileInactive && !g_rt.closed &&
           !(Sdl().SDL_GetWindowFlags(g_rt.window) & SDL_WINDOW_INPUT_FOCUS);
}

void PumpInteractive() {
    if (detail::IsTextInputActive() != g_rt.textInputOn) {
        g_rt.textInputOn = detail::IsTextInputActive();
        if (g_rt.textInputOn)
            Sdl().SDL_StartTextInput();
        else
            Sdl().SDL_StopTextInput();
    }
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) HandleEvent(e);
    while (MustWaitForFocus()) {
        if (Sdl().SDL_WaitEvent(&e)) HandleEvent(e);
        while (Sdl().SDL_PollEvent(&e)) HandleEvent(e);
    }
    detail::ApplyQueuedInput();
    RefreshInteractiveInput();
}

// ---- scripted input (headless) ----

// Presses and releases go through the input queue as a window's do, so a press released at the
// same pump is seen as one.
void ApplyScriptEvent(const detail::ScriptEvent& ev) {
    using K = detail::ScriptEvent::Kind;
    using C = detail::InputChange::Kind;
    detail::PadSnapshot& p = detail::Pad();
    switch (ev.kind) {
        case K::Key:
            if (ev.down && detail::IsTextInputActive()) {
                char c = detail::TextControlCode(ev.a);
                if (c) detail::AppendText(std::string_view(&c, 1));
            }
            QueuePress(C::Key, ev.a, ev.down);
            break;
        case K::Mouse: {
            detail::InputChange move;
            move.kind = C::MouseMove;
            move.x = ev.a;
            move.y = ev.b;
            detail::QueueInput(move);
            for (int bit : {MouseLeft, MouseRight, MouseMiddle})
                QueuePress(C::MouseButton, bit, (ev.c & bit) != 0);
            break;
        }
        case K::Wheel:
            detail::AddWheel(ev.value);
            break;
        case K::Text:
            test::TypeText(ev.text);
            break;
        case K::PadButton:
            p.connected = true;
            QueuePress(C::PadButton, ev.a, ev.down);
            break;
        case K::PadAxis: {
            p.connected = true;
            detail::InputChange c;
            c.kind = C::PadAxis;
            c.code = ev.a;
            c.x = ev.b;
            detail::QueueInput(c);
            break;
        }
        case K::PadDpad:
            p.connected = true;
            QueuePress(C::PadDirs, ev.a, false);
            break;
        case K::PadConnect:
            if (ev.down)
                p.connected = true;
            else
                p = detail::PadSnapshot{};
            break;
        case K::Quit:
            g_rt.quitRequested = true;
            break;
    }
}

void LoadInputScript() {
    g_rt.script.clear();
    g_rt.scriptPos = 0;
    g_rt.scriptError.clear();
    const std::string& path = Options.inputScript;
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        in.seekg(0, std::ios::end);
        std::streamoff size = in.tellg();
        if (size < 0 || static_cast<uint64_t>(size) > detail::kMaxInputScriptBytes) {
            g_rt.scriptError = path + ": larger than 4 MiB";
        } else {
            in.seekg(0);
            text.resize(static_cast<size_t>(size));
            if (!in.read(text.data(), size)) g_rt.scriptError = path + ": cannot be read";
        }
    } else {
        g_rt.scriptError = path + ": cannot be opened";
    }
    if (g_rt.scriptError.empty()) {
        auto parsed = detail::ParseInputScript(text);
        if (parsed.ok())
            g_rt.script = std::move(parsed.value);
        else
            g_rt.scriptError = path + ": " + parsed.error;
    }
    if (!g_rt.scriptError.empty())
        std::fprintf(stderr, "[input] scripted input ignored: %s\n", g_rt.scriptError.c_str());
}

// ---- start-up pieces (interactive) ----

void ApplyIcon(SDL_Window* window, const std::string& path) {
    if (!window || path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size > 0 && size <= (std::streamoff(4) << 20)) {
        bytes.resize(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    bool ok = !bytes.empty() && png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()) &&
              img.width <= 1024 && img.height <= 1024;
    if (ok) {
        img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A, as SDL_PIXELFORMAT_BGRA32
        pixels.resize(static_cast<size_t>(img.width) * img.height);
        ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    png_image_free(&img);
    if (!ok) {
        std::fprintf(stderr, "[display] window icon not used: %s\n", path.c_str());
        return;
    }
    SDL_Surface* s = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(img.width), static_cast<int>(img.height), 32,
        static_cast<int>(img.width) * 4, SDL_PIXELFORMAT_BGRA32);
    if (!s) return;
    Sdl().SDL_SetWindowIcon(window, s);
    Sdl().SDL_FreeSurface(s);
}

void ApplyIcon() {
    ApplyIcon(g_rt.window, g_set.iconPath);
}

// The game draws every picture itself and hands the renderer one finished frame to show, so with
// software rendering asked for, SDL's software renderer shows it through a shared-memory image of
// the window. Loading and starting an OpenGL driver for that (hundreds of milliseconds with a
// software GL) was most of a windowed start. Otherwise, or when the software renderer cannot be
// made, the accelerated renderer is tried first and the software one last.
SDL_Renderer* CreateRenderer(SDL_Window* window, const Settings& set) {
    const Uint32 vsync = set.vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u;
    // Without this SDL puts an OpenGL texture behind the software renderer's window surface.
    Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = nullptr;
    if (set.softwareRendering) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!r) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!r) r = Sdl().SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    return r;
}

// With the software renderer the game's frame is shown through the window's own frame, which SDL's
// X11 driver keeps in memory shared with the X server (3.7 MB at 1280x720). Its pages were first
// written by the first present, one fault at a time (about 900, 12 ms on a virtual machine, on
// the way to the first picture); here they are made in one call, before any frame comes. A system
// without MADV_POPULATE_WRITE (Linux before 5.14) refuses it and the pages come on first use, as
// before. Only whole pages inside the frame are asked for.
void PopulateWindowFrame(SDL_Window* window, SDL_Renderer* renderer) {
#ifdef MADV_POPULATE_WRITE
    SDL_RendererInfo info;
    if (Sdl().SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return;
    const SDL_Surface* frame = Sdl().SDL_GetWindowSurface(window);
    if (!frame || !frame->pixels || frame->pitch <= 0 || frame->h <= 0) return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(frame->pixels);
    const uintptr_t end = start + static_cast<uintptr_t>(frame->pitch) * static_cast<uintptr_t>(frame->h);
    const uintptr_t first = (start + page - 1) / page * page, last = end / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)window;
    (void)renderer;
#endif
}

// Every subsystem the display may start; quitting one that never started does nothing.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
// What the window needs before Init may return; the game pads start once it exists.
constexpr Uint32 kVideoSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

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

// Makes the window's state that of g (the window may still be hidden: it then shows that way),
// changing only what differs from what was applied last: a size set again would make SDL drop
// the window's frame. Full screen is never asked for here after the window was made: SetWindowed
// joins first to ask for it (and the window is made full screen when the start asks for that).
void ApplyGeometry(WindowObjects& o, const Geometry& g) {
    SDL_Window* window = o.window;
    const Geometry& was = o.applied;
    if (g.set.titleUtf8 != was.set.titleUtf8) Sdl().SDL_SetWindowTitle(window, g.set.titleUtf8.c_str());
    if (g.set.style != was.set.style)
        Sdl().SDL_SetWindowBordered(window, g.set.style == WindowStyle::Normal ? SDL_TRUE : SDL_FALSE);
    if (g.set.userResize != was.set.userResize)
        Sdl().SDL_SetWindowResizable(window, g.set.userResize ? SDL_TRUE : SDL_FALSE);
    if (g.set.topmost != was.set.topmost)
        Sdl().SDL_SetWindowAlwaysOnTop(window, g.set.topmost ? SDL_TRUE : SDL_FALSE);
    if (g.set.windowed) {
        if (!was.set.windowed) SetSdlFullScreen(window, false);
        if (g.placed && (!was.placed || g.rect.left != was.rect.left || g.rect.top != was.rect.top))
            Sdl().SDL_SetWindowPosition(window, g.rect.left, g.rect.top);
        if (!was.set.windowed || g.rect.Width() != was.rect.Width() || g.rect.Height() != was.rect.Height())
            Sdl().SDL_SetWindowSize(window, std::max(1, g.rect.Width()), std::max(1, g.rect.Height()));
    }
    const int logicalW = g.set.scalePicture ? g.set.backW : 0,
              logicalH = g.set.scalePicture ? g.set.backH : 0;
    if (logicalW != (was.set.scalePicture ? was.set.backW : 0) ||
        logicalH != (was.set.scalePicture ? was.set.backH : 0))
        Sdl().SDL_RenderSetLogicalSize(o.renderer, logicalW, logicalH);
    if (g.set.vsync != was.set.vsync) Sdl().SDL_RenderSetVSync(o.renderer, g.set.vsync ? 1 : 0);
    o.applied = g;
}

// Makes the frame texture w x h unless it is already; false when it cannot be made.
bool MakeFrameTexture(WindowObjects& o, int w, int h) {
    if (o.texture && o.textureW == w && o.textureH == h) return true;
    if (o.texture) Sdl().SDL_DestroyTexture(o.texture);
    o.texture =
        Sdl().SDL_CreateTexture(o.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    o.textureW = o.texture ? w : 0;
    o.textureH = o.texture ? h : 0;
    if (!o.texture) return false;
    Sdl().SDL_SetTextureBlendMode(o.texture, SDL_BLENDMODE_NONE);
    return true;
}

// Copies the rows of a w x h picture (pitch bytes apart) into the frame texture, which follows the
// picture's size. False when the texture cannot be made.
bool UploadFrame(WindowObjects& o, const uint32_t* pixels, int w, int h, int pitch) {
    if (!MakeFrameTexture(o, w, h)) return false;
    Sdl().SDL_UpdateTexture(o.texture, nullptr, pixels, pitch);
    return true;
}

// Draws src of the frame texture into dst of the back buffer over the clear colour, clipped to
// the back buffer; without a texture, the clear colour alone.
void DrawFrame(const WindowObjects& o, const Rect& sr, const Rect& dr, uint32_t clear, int backW, int backH) {
    Sdl().SDL_SetRenderDrawColor(o.renderer, static_cast<Uint8>(clear >> 16), static_cast<Uint8>(clear >> 8),
                                 static_cast<Uint8>(clear), 255);
    Sdl().SDL_RenderSetClipRect(o.renderer, nullptr);
    Sdl().SDL_RenderClear(o.renderer);
    if (!o.texture) return;
    SDL_Rect clip{0, 0, backW, backH};
    Sdl().SDL_RenderSetClipRect(o.renderer, &clip);
    SDL_Rect sdlSrc{sr.left, sr.top, sr.Width(), sr.Height()};
    SDL_Rect sdlDst{dr.left, dr.top, dr.Width(), dr.Height()};
    Sdl().SDL_RenderCopy(o.renderer, o.texture, &sdlSrc, &sdlDst);
}

bool SameRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rect& x, const Rect& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

// "x,y wxh; ..." for the log.
std::string RectsText(const std::vector<Rect>& rects) {
    std::string text;
    for (const Rect& r : rects) {
        if (!text.empty()) text += "; ";
        text += std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
                std::to_string(r.Height());
    }
    return text;
}

// A frame the game presented before the join, for the set-up to show once the window is there.
struct HandedFrame {
    // The game's picture, read in place: the main thread writes it only once the set-up has
    // copied it (Release). Null: only the clear colour.
    const uint32_t* pixels = nullptr;
    int pitch = 0;  // bytes
    int w = 0;
    int h = 0;
    Rect src, dst;
    uint32_t clear = 0;
    Geometry geometry;
    std::vector<int> numbers;  // the presents it stands for, noted in the log when shown
    std::string log;           // the present log's path ("" for none)
};

// The display's set-up on a thread of its own: the monitors read from the X server (where that
// can be done without SDL), loading SDL, its video and events, the window (hidden) with its
// renderer, then a first present that makes the window's shared frame, the icon and cursors, and
// the game pads. The main thread asks for the window with the settings of that moment (Init, which
// waits until the monitors are known: read before SDL loads, or else once the window and renderer
// exist or have failed) and later joins the thread at the first thing that needs SDL; until then
// no SDL call runs on it. Frames presented in between are handed over: the set-up shows the latest
// with the window in the state the game had set by then, off the main thread, as the window's
// first (and most costly) presents. A failure after Init returned is the join's to report.
class DisplaySetUp {
public:
    // A process ending without Shutdown (an exit from a fatal error) still ends the thread first.
    ~DisplaySetUp() {
        {
            std::lock_guard<std::mutex> lock(m_);
            letGo_ = true;
            joining_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }

    // Asks for the window and returns once the monitors are known; false with *error set when
    // SDL or the window could not be started before that (the thread has then ended).
    bool Request(const Settings& set, std::string* error, std::vector<Rect>* monitors) {
        std::unique_lock<std::mutex> lock(m_);
        request_ = set;
        requested_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return stage_ != Stage::Starting || readEarly_; });
        if (stage_ == Stage::Failed) {
            *error = error_;
            return false;
        }
        *monitors = monitors_;
        return true;
    }

    bool Requested() {
        std::lock_guard<std::mutex> lock(m_);
        return requested_;
    }

    bool Done() {
        std::lock_guard<std::mutex> lock(m_);
        return stage_ == Stage::Done || stage_ == Stage::Failed;
    }

    // The monitors as last known: read from the X server, then SDL's own.
    std::vector<Rect> Monitors() {
        std::lock_guard<std::mutex> lock(m_);
        return monitors_;
    }

    // Why the set-up failed ("" when it did not).
    std::string Error() {
        std::lock_guard<std::mutex> lock(m_);
        return stage_ == Stage::Failed ? error_ : std::string();
    }

    // Gives the thread a frame to show (once the window exists); false when it has finished (the
    // caller joins instead).
    bool Hand(HandedFrame&& frame) {
        std::unique_lock<std::mutex> lock(m_);
        ReleaseLocked(lock);
        if (stage_ == Stage::Done || stage_ == Stage::Failed) return false;
        if (frame_)
            frame.numbers.insert(frame.numbers.begin(), frame_->numbers.begin(), frame_->numbers.end());
        frame_ = std::move(frame);
        cv_.notify_all();
        return true;
    }

    // Returns once the thread no longer reads a handed picture's pixels, so the game may write
    // them: a frame it has not taken yet is copied here; one it has taken is waited for (its
    // first step is copying them).
    void Release() {
        std::unique_lock<std::mutex> lock(m_);
        ReleaseLocked(lock);
    }

    // Waits for the thread's end; the window's objects (none when it failed or was let go). A
    // window taken only to be closed skips what the set-up had still to do for it (the pads, say),
    // though the frames handed to it are still shown.
    WindowObjects Join(bool toClose = false) {
        {
            std::lock_guard<std::mutex> lock(m_);
            joining_ = true;
            toClose_ = toClose;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        return objects_;
    }

    // Without a request: the thread stops after SDL's start and undoes it.
    void LetGo() {
        {
            std::lock_guard<std::mutex> lock(m_);
            letGo_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(m_);
        held_ = hold;
        cv_.notify_all();
    }

private:
    enum class Stage { Starting, WindowReady, Done, Failed };

    void ReleaseLocked(std::unique_lock<std::mutex>& lock) {
        if (frame_ && frame_->pixels && frame_->pixels != kept_.data()) {
            kept_.resize(static_cast<size_t>(frame_->w) * static_cast<size_t>(frame_->h));
            for (int y = 0; y < frame_->h; ++y)
                std::copy_n(frame_->pixels + static_cast<ptrdiff_t>(y) * (frame_->pitch / 4), frame_->w,
                            kept_.data() + static_cast<ptrdiff_t>(y) * frame_->w);
            frame_->pixels = kept_.data();
            frame_->pitch = frame_->w * 4;
        }
        cv_.wait(lock, [this] { return !reading_; });
    }

    void Fail(std::string message) {
        std::lock_guard<std::mutex> lock(m_);
        error_ = std::move(message);
        stage_ = Stage::Failed;
        cv_.notify_all();
    }

    void Run() {
        MarkSdlSetUpThread();
        // Read before SDL loads, the monitors let Init return while SDL loads and starts its video.
        detail::X11Connection x11;
        if (std::vector<Rect> read; detail::ReadX11Monitors(&read, kMaxMonitors, &x11)) {
            std::unique_lock<std::mutex> lock(m_);
            monitors_ = std::move(read);
            readEarly_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return !held_ || joining_ || letGo_; });
        }
        const SdlLibrary& sdl = Sdl();
        if (!sdl.error.empty()) return Fail("[display] SDL start failed: " + sdl.error);
        // SDL keeps an error text and such for each thread that calls it, freed only on request.
        struct TlsCleanup {
            const SdlLibrary& sdl;
            ~TlsCleanup() { sdl.SDL_TLSCleanup(); }
        } tlsCleanup{sdl};
        sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (sdl.SDL_InitSubSystem(kVideoSubsystems) != 0)
            return Fail(std::string("[display] SDL start failed: ") + sdl.SDL_GetError());
        x11.Close();  // SDL has its own connection now
        std::vector<Rect> monitors;
        for (int i = 0, n = sdl.SDL_GetNumVideoDisplays(); i < n && int(monitors.size()) < kMaxMonitors;
             ++i) {
            SDL_Rect r;
            if (sdl.SDL_GetDisplayBounds(i, &r) == 0)
                monitors.push_back(Rect{r.x, r.y, r.x + r.w, r.y + r.h});
        }
        if (monitors.empty()) monitors.push_back(Rect{0, 0, 1920, 1080});
        {
            // SDL's list is the one used from now on; one that differs from what was read before is
            // noted (the game may have placed its window by the other).
            std::lock_guard<std::mutex> lock(m_);
            if (readEarly_ && !SameRects(monitors, monitors_))
                std::fprintf(stderr,
                             "[display] SDL's monitors (%s) are not those read before it started (%s)\n",
                             RectsText(monitors).c_str(), RectsText(monitors_).c_str());
            monitors_ = std::move(monitors);
        }
        Settings set;
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [this] { return requested_ || letGo_; });
            if (!requested_) {
                lock.unlock();
                sdl.SDL_QuitSubSystem(kSubsystems);
                lock.lock();
                stage_ = Stage::Done;
                cv_.notify_all();
                return;
            }
            set = request_;
        }
        WindowObjects o;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (set.userResize) flags |= SDL_WINDOW_RESIZABLE;
        if (!set.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (set.style == WindowStyle::Borderless) flags |= SDL_WINDOW_BORDERLESS;
        if (set.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        o.window = g_failWindow
                       ? nullptr
                       : sdl.SDL_CreateWindow(set.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, ClientW(set), ClientH(set), flags);
        if (!o.window) {
            std::string message = std::string("[display] window creation failed: ") +
                                  (g_failWindow ? "refused by the display" : sdl.SDL_GetError());
            sdl.SDL_QuitSubSystem(kSubsystems);
            return Fail(std::move(message));
        }
        o.renderer = CreateRenderer(o.window, set);
        if (!o.renderer) {
            std::string message = std::string("[display] renderer creation failed: ") + sdl.SDL_GetError();
            sdl.SDL_DestroyWindow(o.window);
            sdl.SDL_QuitSubSystem(kSubsystems);
            return Fail(std::move(message));
        }
        PopulateWindowFrame(o.window, o.renderer);
        if (set.scalePicture) sdl.SDL_RenderSetLogicalSize(o.renderer, set.backW, set.backH);
        o.applied = Geometry{set, Rect{0, 0, ClientW(set), ClientH(set)}, false};
        {
            std::lock_guard<std::mutex> lock(m_);
            stage_ = Stage::WindowReady;
            cv_.notify_all();
        }
        // The rest is done between handed frames, so that none waits behind it: the frame texture
        // at the game's size, its memory touched once so that a handed picture's copy is quick; a
        // first present (hidden, so nothing is seen), which writes the window's shared frame once
        // where PopulateWindowFrame could not make its pages; the icon and cursors; and the game
        // pads, whose start reads every input device (a failure there leaves the game without
        // pads, as if none were plugged in).
        enum Chore { kTexture, kFirstPresent, kIconAndCursors, kPads, kChoresDone };
        int chore = kTexture;
        bool presented = false;
        for (;;) {
            std::optional<HandedFrame> frame;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return !held_ || joining_; });
                if (frame_) {
                    frame = std::move(frame_);
                    frame_.reset();
                    reading_ = true;
                } else if (chore == kChoresDone || toClose_ || letGo_) {
                    objects_ = o;
                    stage_ = Stage::Done;
                    cv_.notify_all();
                    return;
                }
            }
            if (frame) {
                const bool uploaded =
                    frame->pixels && UploadFrame(o, frame->pixels, frame->w, frame->h, frame->pitch);
                {
                    std::lock_guard<std::mutex> lock(m_);
                    reading_ = false;
                    cv_.notify_all();
                }
                Show(o, *frame, uploaded);
                presented = true;
                continue;
            }
            switch (chore++) {
                case kTexture:
                    // Cleared a band of rows at a time from one small zeroed band: a zeroed
                    // picture of the whole size would cost as many fresh pages again to read.
                    if (!o.texture && MakeFrameTexture(o, set.backW, set.backH)) {
                        constexpr int kBand = 16;
                        const std::vector<uint32_t> zeros(static_cast<size_t>(set.backW) * kBand);
                        for (int y = 0; y < set.backH; y += kBand) {
                            const SDL_Rect band{0, y, set.backW, std::min(kBand, set.backH - y)};
                            sdl.SDL_UpdateTexture(o.texture, &band, zeros.data(), set.backW * 4);
                        }
                    }
                    break;
                case kFirstPresent:
                    if (!presented) {
                        sdl.SDL_SetRenderDrawColor(o.renderer, 0, 0, 0, 255);
                        sdl.SDL_RenderClear(o.renderer);
                        sdl.SDL_RenderPresent(o.renderer);
                        presented = true;
                    }
                    break;
                case kIconAndCursors:
                    ApplyIcon(o.window, set.iconPath);
                    o.cursors[0] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
                    o.cursors[1] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
                    o.cursors[2] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
                    o.cursors[3] = sdl.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
                    break;
                case kPads:
                    if (sdl.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
                        std::fprintf(stderr, "[display] game pads not started: %s\n", sdl.SDL_GetError());
                    break;
                default:
                    break;
            }
        }
    }

    // Shows a handed frame as the main thread's present would (without the on-screen log, drawn
    // from the next frame on). A window shown the first time is mapped first (SDL waits until it
    // is), so that one present shows the frame: a present to the window while still unmapped shows
    // nothing, and in a start whose frame is handed before the window exists it is a whole present
    // more (the first touches of the shared frame) on the way to the first picture.
    static void Show(WindowObjects& o, const HandedFrame& f, bool uploaded) {
        const Settings& set = f.geometry.set;
        ApplyGeometry(o, f.geometry);
        if (!o.shown) {
            Sdl().SDL_ShowWindow(o.window);
            o.shown = true;
        }
        WindowObjects clearOnly;
        clearOnly.renderer = o.renderer;
        DrawFrame(uploaded ? o : clearOnly, f.src, f.dst, f.clear, set.backW, set.backH);
        Sdl().SDL_RenderPresent(o.renderer);
        if (!f.log.empty()) {
            for (int n : f.numbers) detail::LogPresent(f.log, n);
        }
    }

    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    Stage stage_ = Stage::Starting;
    bool requested_ = false;
    bool letGo_ = false;
    bool joining_ = false;
    bool toClose_ = false;  // joined to close the window: the chores left are skipped
    bool held_ = false;
    bool reading_ = false;    // the thread is copying a handed picture's pixels
    bool readEarly_ = false;  // monitors_ was read from the X server before SDL loaded
    // A handed picture copied before the thread took it: copied on the game thread, so its 3.7 MB
    // come in whole 2 MB pages rather than ~900 fresh 4 KB ones.
    std::vector<uint32_t, BlockAllocator<uint32_t>> kept_;
    Settings request_;
    std::string error_;
    std::vector<Rect> monitors_;
    std::optional<HandedFrame> frame_;
    WindowObjects objects_;
};

std::unique_ptr<DisplaySetUp> g_setUp;
bool g_holdSetUp = false;

std::vector<Rect> SetUpMonitors() {
    return g_setUp->Monitors();
}

enum class JoinFor { Use, Shutdown };
void JoinDisplay(JoinFor why = JoinFor::Use);

// The gate of every SDL call from the main thread while the set-up runs: it is taken over first
// (or, asked for no window yet, let go: its SDL start is undone).
void SdlGate() {
    if (g_rt.setUpPending)
        JoinDisplay();
    else if (g_setUp) {
        SetSdlGate(nullptr);
        g_setUp->LetGo();
        g_setUp.reset();
    }
}

// The join: the set-up's window becomes the main thread's, with what the game set since it was
// asked for, and the rest of the interactive start (cursor, text input, pads, sound) follows;
// at shutdown only the window is taken, to be closed. A set-up that failed after Init returned
// leaves no window: the failure is reported as Init would have, the window counts as closed from
// then on (PumpEvents is false) and DisplayFailed says so.
void JoinDisplay(JoinFor why) {
    if (!g_rt.setUpPending) return;
    g_rt.setUpPending = false;
    SetSdlGate(nullptr);
    WindowObjects o = g_setUp->Join(why == JoinFor::Shutdown);
    if (g_rt.handWatch) {
        g_rt.handWatch = false;
        gfx::WatchPixels(-1, nullptr);
    }
    const std::string error = g_setUp->Error();
    g_rt.monitors = g_setUp->Monitors();
    g_setUp.reset();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        g_rt.failed = true;
        g_rt.closed = true;
        return;
    }
    g_rt.window = o.window;
    g_rt.renderer = o.renderer;
    g_rt.texture = o.texture;
    g_rt.textureW = o.textureW;
    g_rt.textureH = o.textureH;
    std::copy(std::begin(o.cursors), std::end(o.cursors), g_rt.cursors);
    g_rt.shown = o.shown;
    if (why == JoinFor::Shutdown) return;
    ApplyGeometry(o, Geometry{g_set, g_rt.windowRect, g_rt.placed});
    if (g_set.iconPath != g_rt.requestedIcon) ApplyIcon();
    ApplyCursor();
    Sdl().SDL_ShowCursor(g_set.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    Sdl().SDL_StopTextInput();
    g_rt.textInputOn = false;
    OpenFirstPad();
    detail::SetMessageBoxParent(g_rt.window, [](const SDL_Event& e) { HandleEvent(e); });
    detail::AudioInit(false);
}

// Lets the game write a picture handed to the set-up (the pixel watch calls it first).
void ReleaseHandedPixels(bool) {
    g_rt.handWatch = false;
    if (g_setUp) g_setUp->Release();
}

void ReleaseHand() {
    if (!g_rt.handWatch) return;
    gfx::WatchPixels(-1, nullptr);
    ReleaseHandedPixels(false);
}

// Hands the last presented picture to the set-up; false when it has finished (join instead).
// The picture is read in place: the pixel watch holds back any write to it until it is copied.
bool HandPresent() {
    ReleaseHand();
    HandedFrame f;
    if (const gfx::Surface* s = g_rt.presented >= 0 ? gfx::LookupSurface(g_rt.presented) : nullptr) {
        f.pixels = s->pixels;
        f.pitch = s->stride * 4;
        f.w = s->width;
        f.h = s->height;
        f.src = g_rt.presentedSrc;
        f.dst = g_rt.presentedDst;
    }
    f.clear = gfx::State().clearColor;
    f.geometry = Geometry{g_set, g_rt.windowRect, g_rt.placed};
    f.numbers.push_back(g_rt.presentCount + 1);
    f.log = Options.presentLog;
    const bool hasPixels = f.pixels != nullptr;
    if (!g_setUp->Hand(std::move(f))) return false;
    if (hasPixels) {
        gfx::WatchPixels(g_rt.presented, &ReleaseHandedPixels);
        g_rt.handWatch = true;
    }
    return true;
}

// Start-up of the window on the main thread's side: today's synchronous set-up when nothing
// started it early.
int InitInteractive() {
    const bool early = g_setUp != nullptr;
    if (!early) {
        g_setUp = std::make_unique<DisplaySetUp>();
        g_setUp->Start();
    }
    std::string error;
    if (!g_setUp->Request(g_set, &error, &g_rt.monitors)) {
        SetSdlGate(nullptr);
        g_setUp->Join();
        g_setUp.reset();
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    g_rt.setUpPending = true;
    g_rt.requestedIcon = g_set.iconPath;
    const Rect mon = g_rt.monitors.front();
    const int w = ClientW(), h = ClientH();
    const int x = mon.left + (mon.Width() - w) / 2;
    const int y = mon.top + (mon.Height() - h) / 2;
    g_rt.windowRect = Rect{x, y, x + w, y + h};
    if (!early) {
        JoinDisplay();
        if (g_rt.failed) return -1;
    }
    return 0;
}

void ShutdownInteractive() {
    detail::SetMessageBoxParent(nullptr, nullptr);
    ClosePad();
    for (SDL_Cursor*& c : g_rt.cursors) {
        if (c) Sdl().SDL_FreeCursor(c);
        c = nullptr;
    }
    if (g_rt.texture) Sdl().SDL_DestroyTexture(g_rt.texture);
    if (g_rt.logTexture) Sdl().SDL_DestroyTexture(g_rt.logTexture);
    g_rt.logTexture = nullptr;
    if (g_rt.renderer) Sdl().SDL_DestroyRenderer(g_rt.renderer);
    if (g_rt.window) Sdl().SDL_DestroyWindow(g_rt.window);
    g_rt.texture = nullptr;
    g_rt.renderer = nullptr;
    g_rt.window = nullptr;
    Sdl().SDL_QuitSubSystem(kSubsystems);
}

// The last lines of the on-screen log, white on a translucent black box at the top left of
// the back buffer (interactive only, so frame dumps never show it).
void DrawScreenLog() {
    std::vector<SjisString> lines = ScreenLogLines();
    g_rt.shownLog = lines;
    if (lines.empty()) return;
    int font = DefaultFont();
    if (font < 0) return;
    const int lineH = std::max(1, FontLineHeight(font));
    int textW = 0;
    for (const SjisString& l : lines)
        textW = std::max(textW, GetTextWidth(l.data(), static_cast<int>(l.size()), font));
    const int w = std::clamp(textW + 8, 1, g_set.backW);
    const int h = std::clamp(static_cast<int>(lines.size()) * lineH + 8, 1, g_set.backH);
    int iw = 0, ih = 0;
    if (GetImageSize(g_rt.logImage, &iw, &ih) != 0 || iw != w || ih != h) {
        DeleteImage(g_rt.logImage);
        g_rt.logImage = CreateTarget(w, h, false);
        if (g_rt.logImage < 0) return;
    }
    // Draw without disturbing the game's render state.
    const gfx::RenderState saved = gfx::State();
    SetRenderTarget(g_rt.logImage);
    SetClearColor(0, 0, 0);
    ClearTarget();
    SetBlendMode(BlendMode::Alpha, 255);
    SetTint(255, 255, 255);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(4, 4 + static_cast<int>(i) * lineH, lines[i], 0xFFFFFF, font);
    gfx::State() = saved;
    const gfx::Surface* s = gfx::LookupSurface(g_rt.logImage);
    if (!s) return;
    int tw = 0, th = 0;
    if (g_rt.logTexture) Sdl().SDL_QueryTexture(g_rt.logTexture, nullptr, nullptr, &tw, &th);
    if (!g_rt.logTexture || tw != w || th != h) {
        if (g_rt.logTexture) Sdl().SDL_DestroyTexture(g_rt.logTexture);
        g_rt.logTexture = Sdl().SDL_CreateTexture(g_rt.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!g_rt.logTexture) return;
        Sdl().SDL_SetTextureBlendMode(g_rt.logTexture, SDL_BLENDMODE_BLEND);
        Sdl().SDL_SetTextureAlphaMod(g_rt.logTexture, 200);
    }
    Sdl().SDL_UpdateTexture(g_rt.logTexture, nullptr, s->pixels, s->stride * 4);
    SDL_Rect dr{0, 0, w, h};
    Sdl().SDL_RenderCopy(g_rt.renderer, g_rt.logTexture, nullptr, &dr);
}

// A frame's dump, and a line "<frame> presented" or "<frame> kept" (not presented: the picture
// shown already) in frames.txt beside it.
void DumpFrameIfAsked(bool kept = false) {
    const std::vector<int>& frames = Options.dumpFrames;
    if (std::find(frames.begin(), frames.end(), g_rt.presentCount) == frames.end()) return;
    detail::LogDumpedFrame(Options.dumpDir, g_rt.presentCount, !kept);
    const gfx::Surface* s = gfx::LookupSurface(g_rt.presented);
    if (!s) {
        std::fprintf(stderr, "[display] frame %d not dumped: nothing presented\n", g_rt.presentCount);
        return;
    }
    std::string error;
    if (!detail::WriteFrameDump(Options.dumpDir, g_rt.presentCount, *s, &error))
        std::fprintf(stderr, "[display] frame %d not dumped: %s\n", g_rt.presentCount, error.c_str());
}

}  // namespace

// ---- life cycle ----

int Init() {
    if (g_rt.initialised) return 0;
    if (!g_optionsPinned) LoadOptionsFromEnvironment();
    g_rt = Runtime{};
    g_rt.headless = Options.headless;
    detail::ResetInput();
    if (g_rt.headless) {
        Rect mon = Monitors().front();
        int w = ClientW(), h = ClientH();
        int x = mon.left + (mon.Width() - w) / 2;
        int y = mon.top + (mon.Height() - h) / 2;
        g_rt.windowRect = Rect{x, y, x + w, y + h};
        LoadInputScript();
    } else if (InitInteractive() != 0) {
        g_rt = Runtime{};
        return -1;
    }
    g_rt.initialised = true;
    // A window's sound starts at the join, after the set-up's last SDL call.
    if (g_rt.headless) detail::AudioInit(true);
    return 0;
}

void KeepThreadInCLocale() {
    // One locale object for the process, never freed: threads may hold it until they end.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (classic != locale_t(0)) uselocale(classic);
}

void PrepareDisplay() {
    if (!g_optionsPinned) LoadOptionsFromEnvironment();
    if (Options.headless || g_setUp || g_rt.initialised) return;
    KeepThreadInCLocale();
    // Before the set-up thread (and any other the start makes): it sets an environment variable.
    detail::UseX11ComposeCache();
    g_setUp = std::make_unique<DisplaySetUp>();
    g_setUp->Hold(g_holdSetUp);
    g_setUp->Start();
    SetSdlGate(&SdlGate);
}

void Shutdown() {
    if (g_shutdownHook) g_shutdownHook();
    ShowPending(false);  // the program ends: a frame left to be shown is not
    // A set-up still running is taken over (its window then closed below) or let go.
    if (g_rt.setUpPending)
        JoinDisplay(JoinFor::Shutdown);
    else
        SdlGate();
    gfx::queue::StopFrames();
    gfx::StopDrawThreads();
    detail::MovieShutdown();
    detail::AudioShutdown();
    detail::FontShutdown();
    DeleteAllImages();
    if (g_rt.window) ShutdownInteractive();
    g_rt = Runtime{};
    g_set = Settings{};
    g_optionsPinned = false;
    detail::ResetInput();
}

bool IsInitialised() {
    return g_rt.initialised;
}

bool DisplayFailed() {
    return g_rt.failed;
}

// ---- settings ----

void SetWindowTitle(const SjisString& title) {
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
    if (!g_rt.initialised) g_set.windowed = windowed;
}

bool SetGraphMode(int w, int h, int bpp, int hz) {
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
    if (!g_rt.initialised) return Rect{0, 0, ClientW(), ClientH()};
    return g_set.windowed ? g_rt.windowRect : MonitorOf(g_rt.windowRect);
}

void GetScreenState(int* w, int* h, int* bpp) {
    if (w) *w = g_set.backW;
    if (h) *h = g_set.backH;
    if (bpp) *bpp = g_set.bpp;
}

bool SetWindowScale(double scale) {
    if (!(scale >= 0.1 && scale <= 16.0)) return false;
    g_set.windowScale = scale;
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

// ---- events and present ----

bool PumpEvents() {
    if (!g_rt.initialised) return false;
    if (g_rt.closed) return false;
    ++g_rt.pumpCount;
    ReapChildProcesses();
    // The window's events are the main thread's from the join on, as soon as the set-up is over.
    if (g_rt.setUpPending && g_setUp->Done()) JoinDisplay();
    if (g_rt.headless) {
        while (g_rt.scriptPos < g_rt.script.size() && g_rt.script[g_rt.scriptPos].pump <= g_rt.pumpCount)
            ApplyScriptEvent(g_rt.script[g_rt.scriptPos++]);
        detail::ApplyQueuedInput();
    } else if (Interactive()) {
        PumpInteractive();
    }
    // A shape the program set lasts until the mouse moves.
    if (detail::TakeMouseMoved() && g_set.cursor != CursorShape::Arrow) SetCursorShape(CursorShape::Arrow);
    if (g_rt.quitRequested) g_rt.closed = true;
    if (Options.maxFrames > 0 && g_rt.presentCount >= Options.maxFrames) g_rt.closed = true;
    return !g_rt.closed;
}

bool IsWindowActive() {
    if (Interactive()) return (Sdl().SDL_GetWindowFlags(g_rt.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    return g_rt.active;
}

bool PresentSurface(int img, const Rect& src, const Rect& dst) {
    if (g_rt.pending) FinishPresent();  // shown in the order they were asked for
    const gfx::Surface* s = gfx::LookupSurface(img);
    if (!s || src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return false;
    Rect dr = dst;
    Rect sr = detail::ClipPresentSource(src, s->width, s->height, &dr);
    if (sr.Width() <= 0 || sr.Height() <= 0 || dr.Width() <= 0 || dr.Height() <= 0) return false;
    g_rt.presented = img;
    g_rt.presentedSrc = sr;
    g_rt.presentedDst = dr;
    if (!Interactive()) return true;
    return ShowPresented(*s);
}

namespace {

// The SDL side of PresentSurface: the presented picture onto the renderer, then the on-screen log.
bool ShowPresented(const gfx::Surface& s) {
    WindowObjects o;
    o.renderer = g_rt.renderer;
    o.texture = g_rt.texture;
    o.textureW = g_rt.textureW;
    o.textureH = g_rt.textureH;
    const bool ok = UploadFrame(o, s.pixels, s.width, s.height, s.stride * 4);
    g_rt.texture = o.texture;
    g_rt.textureW = o.textureW;
    g_rt.textureH = o.textureH;
    if (!ok) return false;
    DrawFrame(o, g_rt.presentedSrc, g_rt.presentedDst, gfx::State().clearColor, g_set.backW, g_set.backH);
    DrawScreenLog();
    return true;
}

}  // namespace

void Flip() {
    if (g_rt.pending) FinishPresent();
    if (!g_rt.initialised) return;
    if (g_rt.setUpPending) {
        // Before the join the set-up shows the frame; once it is over, the main thread does.
        if (!g_setUp->Done() && HandPresent()) {
            ++g_rt.presentCount;
            DumpFrameIfAsked();
            return;
        }
        JoinDisplay();
        const gfx::Surface* s = g_rt.presented >= 0 ? gfx::LookupSurface(g_rt.presented) : nullptr;
        if (s && Interactive()) ShowPresented(*s);
    }
    if (Interactive()) {
        Sdl().SDL_RenderPresent(g_rt.renderer);
        if (!g_rt.shown) {
            Sdl().SDL_ShowWindow(g_rt.window);
            g_rt.shown = true;
        }
    }
    ++g_rt.presentCount;
    g_rt.mustPresent = false;
    if (!Options.presentLog.empty()) detail::LogPresent(Options.presentLog, g_rt.presentCount);
    DumpFrameIfAsked();
}

namespace {

// Whether presenting img's src at dst would show what the window shows already.
bool SameAsShown(int img, const Rect& src, const Rect& dst) {
    if (g_rt.presented != img || g_rt.mustPresent || g_rt.setUpPending || !g_rt.initialised) return false;
    const gfx::Surface* s = gfx::PeekSurface(img);
    Rect dr = dst;
    const Rect sr = detail::ClipPresentSource(src, s->width, s->height, &dr);
    auto same = [](const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (!same(sr, g_rt.presentedSrc) || !same(dr, g_rt.presentedDst)) return false;
    return !Interactive() || (g_rt.shown && ScreenLogLines() == g_rt.shownLog);
}

void ShowPending(bool show) {
    if (!g_rt.pending) return;
    g_rt.pending = false;
    if (g_rt.pendingKept) {
        // The picture is the one the window shows: the frame counts, nothing is presented.
        g_rt.pendingKept = false;
        if (!show) return;
        ++g_rt.presentCount;
        ++g_rt.keptCount;
        DumpFrameIfAsked(true);
        return;
    }
    gfx::WatchPixels(-1, nullptr);
    if (!show) return;
    PresentSurface(g_rt.pendingImg, g_rt.pendingSrc, g_rt.pendingDst);
    Flip();
}

}  // namespace

bool PresentWhenDrawn(int img, const Rect& src, const Rect& dst) {
    // Before anything draws the frame: its draws are dropped when they would leave the picture
    // as it is.
    const gfx::Surface* s = gfx::PeekSurface(img);
    const bool unchanged = s && gfx::queue::EndFrame(s);
    FinishPresent();
    ReleaseHand();  // the watch below takes the place of the hand-over's
    if (!s || src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return false;
    if (unchanged && SameAsShown(img, src, dst)) {
        g_rt.pending = true;
        g_rt.pendingKept = true;
        return true;
    }
    g_rt.pending = true;
    g_rt.pendingImg = img;
    g_rt.pendingSrc = src;
    g_rt.pendingDst = dst;
    gfx::WatchPixels(img, &ShowPending);
    gfx::LeaveDrawsToThreads();  // they finish the frame while the game goes on
    return true;
}

void FinishPresent() {
    ShowPending(true);
}

int PresentCount() {
    return g_rt.presentCount;
}

// ---- test hooks ----

namespace test {

bool PresentLeftPending() {
    return g_rt.pending;
}

int KeptFrames() {
    return g_rt.keptCount;
}

void HoldDisplaySetUp(bool hold) {
    g_holdSetUp = hold;
    if (g_setUp) g_setUp->Hold(hold);
}

bool DisplaySetUpPending() {
    return g_rt.setUpPending;
}

void RefuseFullScreen(bool refuse) {
    g_refuseFullScreen = refuse;
}

void FailWindowCreation(bool fail) {
    g_failWindow = fail;
}

bool LastPresent(int* img, Rect* src, Rect* dst) {
    if (g_rt.presented < 0) return false;
    if (img) *img = g_rt.presented;
    if (src) *src = g_rt.presentedSrc;
    if (dst) *dst = g_rt.presentedDst;
    return true;
}

bool ShownPixels(std::vector<uint32_t>* pixels, int* w, int* h) {
    if (!Interactive()) return false;
    Sdl().SDL_GetWindowSize(g_rt.window, w, h);
    pixels->assign(static_cast<size_t>(*w) * static_cast<size_t>(*h), 0);
    return Sdl().SDL_RenderReadPixels(g_rt.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                                      *w * 4) == 0;
}

void SetOptions(const PlatformOptions& options) {
    Options = options;
    g_optionsPinned = true;
}

void RequestQuit() {
    g_rt.quitRequested = true;
}
void SetShutdownHook(void (*hook)()) {
    g_shutdownHook = hook;
}
int PumpCount() {
    return g_rt.pumpCount;
}
const std::string& InputScriptError() {
    return g_rt.scriptError;
}

void SetKey(int code, bool down) {
    if (code < 1 || code > 255) return;
    uint8_t keys[256];
    GetKeyStates(keys);
    if (down && !keys[code] && detail::IsTextInputActive()) {
        char c = detail::TextControlCode(code);
        if (c) detail::AppendText(std::string_view(&c, 1));
    }
    detail::SetKey(code, down);
}

void SetMouse(int x, int y, int buttons) {
    detail::SetMousePosition(x, y);
    detail::SetMouseButtons(buttons);
}

void SetMouseWindowPoint(int wx, int wy) {
    int bx = 0, by = 0;
    detail::WindowToBackBuffer(CurrentLetterbox(), wx, wy, &bx, &by);
    detail::SetMousePosition(bx, by);
}

void ResizeWindow(int w, int h) {
    if (w < 1 || h < 1) return;
    g_rt.windowRect.right = g_rt.windowRect.left + w;
    g_rt.windowRect.bottom = g_rt.windowRect.top + h;
}

void TurnWheel(float notches) {
    detail::AddWheel(notches);
}

void TypeText(const std::string& utf8) {
    if (detail::IsTextInputActive()) detail::AppendText(detail::TypedTextToCp932(utf8));
}

void SetPadConnected(bool connected) {
    if (connected)
        detail::Pad().connected = true;
    else
        detail::Pad() = detail::PadSnapshot{};
}

void SetPadButton(int n, bool down) {
    if (n < 1 || n > pad::MaxButtons) return;
    detail::PadSnapshot& p = detail::Pad();
    p.connected = true;
    if (down)
        p.buttons |= 1u << (n - 1);
    else
        p.buttons &= ~(1u << (n - 1));
}

void SetPadStick(int rawX, int rawY) {
    detail::PadSnapshot& p = detail::Pad();
    p.connected = true;
    p.axisX = std::clamp(rawX, -32768, 32767);
    p.axisY = std::clamp(rawY, -32768, 32767);
}

void SetPadDirections(uint32_t dirs) {
    detail::PadSnapshot& p = detail::Pad();
    p.connected = true;
    p.dirs = dirs & 0xF;
}

void SetWindowActive(bool active) {
    g_rt.active = active;
}

}  // namespace test

}  // namespace plat
