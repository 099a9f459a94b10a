// The display's events: the event pump, the window's events and the game pads (interactive), the
// scripted input of headless runs, and the input test hooks.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/input/input_state.h"
#include "platform/input/keycodes.h"
#include "platform/plat_test_display.h"
#include "platform/sys/sdl_library.h"
#include "platform/sys/sys.h"
#include "platform/sys/sys_internal.h"
#include "platform/text/text_input.h"

namespace plat::display {

namespace {

void ReadPad();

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
    // Linear search of kPadButtonOrder, where index i gives pad button i + 1; for example
    // SDL_CONTROLLER_BUTTON_X sits at index 2, so it becomes button 3. The d-pad buttons are not
    // in the table, so they give 0.
    for (size_t i = 0; i < std::size(kPadButtonOrder); ++i)
        if (kPadButtonOrder[i] == controllerButton) return static_cast<int>(i) + 1;
    return 0;
}

// Maps the four d-pad buttons to pad direction bits. Any other button gives 0, which HandleEvent
// uses to tell a d-pad event from an ordinary button.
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

// Each set hat bit adds its direction, so a diagonal gives two; for example SDL_HAT_UP |
// SDL_HAT_RIGHT gives pad::Up | pad::Right.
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
    // The snapshot is cleared first, so with no pad open it is left with connected false and all
    // buttons, directions and axes at zero.
    p = detail::PadSnapshot{};
    g_rt.padDirs = 0;
    if (g_rt.controller) {
        SDL_GameController* gc = g_rt.controller;
        p.connected = true;
        for (size_t i = 0; i < std::size(kPadButtonOrder); ++i) {
            // Bit i holds pad button i + 1, the same numbering as PadButtonOf and as
            // test::SetPadButton (button n is bit n - 1).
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
        // Raw buttons at or past pad::MaxButtons are not read, the same limit the button events in
        // HandleEvent keep.
        int buttons = std::min(Sdl().SDL_JoystickNumButtons(js), pad::MaxButtons);
        for (int i = 0; i < buttons; ++i) {
            if (Sdl().SDL_JoystickGetButton(js, i)) p.buttons |= 1u << i;
        }
        // Only the first hat gives directions, as HatDirs is used for hat 0 alone in HandleEvent.
        if (Sdl().SDL_JoystickNumHats(js) > 0) p.dirs = HatDirs(Sdl().SDL_JoystickGetHat(js, 0));
        // Axes 0 and 1 are taken as the stick only when both exist; otherwise both axes stay 0
        // from the reset above.
        if (Sdl().SDL_JoystickNumAxes(js) >= 2) {
            p.axisX = Sdl().SDL_JoystickGetAxis(js, 0);
            p.axisY = Sdl().SDL_JoystickGetAxis(js, 1);
        }
    }
    // padDirs starts from the d-pad as read here, so later controller d-pad events add to and
    // remove from the pad's real state.
    g_rt.padDirs = p.dirs;
}

// Window coordinates are turned into back-buffer pixels through the current letterbox before being
// queued, so every queued move is in back-buffer pixels.
void QueueMouseAt(int wx, int wy) {
    detail::InputChange c;
    c.kind = detail::InputChange::Kind::MouseMove;
    detail::WindowToBackBuffer(CurrentLetterbox(), wx, wy, &c.x, &c.y);
    detail::QueueInput(c);
}

// One queued change; the queue is applied in order by ApplyQueuedInput once the pump's events are
// handled.
void QueuePress(detail::InputChange::Kind kind, int code, bool down) {
    detail::InputChange c;
    c.kind = kind;
    c.code = code;
    c.down = down;
    detail::QueueInput(c);
}

// The mouse's position when no change waits: SDL's own, through the present's current letterbox
// (which a resize changes without a move).
void RefreshInteractiveInput() {
    // While changes still wait in the queue, the position they carry is kept instead of being
    // overwritten by SDL's.
    if (detail::QueuedInputCount() != 0) return;
    int wx = 0, wy = 0;
    Sdl().SDL_GetMouseState(&wx, &wy);
    int bx = 0, by = 0;
    detail::WindowToBackBuffer(CurrentLetterbox(), wx, wy, &bx, &by);
    detail::SetMousePosition(bx, by);
}

// Only a shown window can get the focus back: before the first Flip it is still hidden.
bool MustWaitForFocus() {
    // All conditions must hold: a shown window, full screen, run-while-inactive off, not closed,
    // and no input focus. The closed check lets a close event end the wait.
    return g_rt.shown && !g_set.windowed && !g_set.runWhileInactive && !g_rt.closed &&
           !(Sdl().SDL_GetWindowFlags(g_rt.window) & SDL_WINDOW_INPUT_FOCUS);
}

void PumpInteractive() {
    // SDL's text input is started or stopped only when the input side's state differs from the
    // last one mirrored, so each change makes one call.
    if (detail::IsTextInputActive() != g_rt.textInputOn) {
        g_rt.textInputOn = detail::IsTextInputActive();
        if (g_rt.textInputOn)
            Sdl().SDL_StartTextInput();
        else
            Sdl().SDL_StopTextInput();
    }
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) HandleEvent(e);
    // While focus is missing, SDL_WaitEvent blocks until an event arrives, and the rest are then
    // drained. Gaining focus or a close event ends the loop.
    while (MustWaitForFocus()) {
        if (Sdl().SDL_WaitEvent(&e)) HandleEvent(e);
        while (Sdl().SDL_PollEvent(&e)) HandleEvent(e);
    }
    // Queued changes are applied only after every event of this pump, so a press and its release
    // within one pump are both seen.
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
            // A key going down while text input is active also appends the control character
            // TextControlCode gives, if any, as a window's key does.
            if (ev.down && detail::IsTextInputActive()) {
                char c = detail::TextControlCode(ev.a);
                if (c) detail::AppendText(std::string_view(&c, 1));
            }
            QueuePress(C::Key, ev.a, ev.down);
            break;
        case K::Mouse: {
            detail::InputChange move;
            move.kind = C::MouseMove;
            // The script's coordinates are queued as they stand, in back-buffer pixels, without
            // the letterbox conversion QueueMouseAt makes.
            move.x = ev.a;
            move.y = ev.b;
            detail::QueueInput(move);
            // Each of the three buttons is queued with its state from the mask ev.c, so a button
            // missing from the mask is queued as released; for example c = MouseLeft queues left
            // down, right up and middle up.
            for (int bit : {MouseLeft, MouseRight, MouseMiddle})
                QueuePress(C::MouseButton, bit, (ev.c & bit) != 0);
            break;
        }
        case K::Wheel:
            // Wheel turns skip the queue and are added at once.
            detail::AddWheel(ev.value);
            break;
        case K::Text:
            // Goes through the test hook, so the text is appended only while text input is active.
            test::TypeText(ev.text);
            break;
        case K::PadButton:
            // Every pad event marks the pad connected before its change is queued.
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
            // ev.a carries the whole set of directions, queued with down false, as the hat events
            // in HandleEvent are.
            QueuePress(C::PadDirs, ev.a, false);
            break;
        case K::PadConnect:
            // A connect only sets the flag; a disconnect clears the whole snapshot, including
            // buttons, directions and axes.
            if (ev.down)
                p.connected = true;
            else
                p = detail::PadSnapshot{};
            break;
        case K::Quit:
            // The request becomes closed at the end of PumpEvents.
            g_rt.quitRequested = true;
            break;
    }
}

}  // namespace

// ---- game pads (interactive) ----

void ClosePad() {
    if (g_rt.controller) Sdl().SDL_GameControllerClose(g_rt.controller);
    if (g_rt.joystick) Sdl().SDL_JoystickClose(g_rt.joystick);
    g_rt.controller = nullptr;
    g_rt.joystick = nullptr;
    // With padId at -1, the device checks in HandleEvent match no device until a pad is opened
    // again.
    g_rt.padId = -1;
    g_rt.padDirs = 0;
    detail::Pad() = detail::PadSnapshot{};
}

// Opens the first pad when none is open and takes its state as it is now.
void OpenFirstPad() {
    // An open pad is kept; a device added later does not replace it.
    if (g_rt.controller || g_rt.joystick) return;
    int n = Sdl().SDL_NumJoysticks();
    // The loop stops at the first device that opens, and a device that fails to open is passed
    // over. A device with a controller mapping is opened as a controller, any other as a raw
    // joystick.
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
    // Runs even when nothing was opened; the snapshot is then reset to disconnected.
    ReadPad();
}

// ---- event handling (interactive) ----

void HandleEvent(const SDL_Event& e) {
    using K = detail::InputChange::Kind;
    switch (e.type) {
        case SDL_QUIT:
            g_rt.closed = true;
            break;
        case SDL_WINDOWEVENT:
            // A window close ends the pump's run like SDL_QUIT; every window event, closing or
            // not, forces the next frame to be presented.
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_rt.closed = true;
            g_rt.mustPresent = true;  // exposed, moved, resized: the next frame is presented
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A scancode with no key code gives 0, which is never queued below.
            const int code = detail::ScancodeToKeyCode(e.key.keysym.scancode);
            // This check ignores key repeat, so a held key keeps appending its control character
            // while it repeats, though the press is queued only once.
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
            // A button other than the three gives bit 0: its position is still queued, but no
            // press.
            const int bit = e.button.button == SDL_BUTTON_LEFT     ? MouseLeft
                            : e.button.button == SDL_BUTTON_RIGHT  ? MouseRight
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseMiddle
                                                                   : 0;
            // The position is queued before the press, so the press is applied at the point of the
            // click.
            QueueMouseAt(e.button.x, e.button.y);
            if (bit) QueuePress(K::MouseButton, bit, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_TEXTINPUT:
            // Committed text is converted and appended, and the composition is cleared either way.
            if (detail::IsTextInputActive()) detail::AppendText(detail::TypedTextToCp932(e.text.text));
            detail::TextInputSetComposition({});
            break;
        case SDL_TEXTEDITING:
            if (detail::IsTextInputActive())
                detail::TextInputSetComposition(detail::TypedTextToCp932(e.edit.text));
            break;
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            // A flipped wheel is negated, so the same physical turn gives the same sign under
            // either setting.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            detail::AddWheel(y);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // Events from any pad other than the open controller are ignored.
            if (!g_rt.controller || e.cbutton.which != g_rt.padId) break;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (const uint32_t dir = PadDirOf(e.cbutton.button)) {
                // The kept set is updated and the queued change carries all of it; for example Up
                // held and then Left pressed queues Up | Left with down true.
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
                // Code 0 is the X axis and 1 the Y axis, the same codes the raw joystick axes 0
                // and 1 give below.
                c.code = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
                c.x = e.caxis.value;
                detail::QueueInput(c);
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            // SDL numbers raw buttons from 0; they become pad buttons from 1.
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
        // OpenFirstPad returns at once while a pad is open, so repeated add events change nothing.
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED:
            OpenFirstPad();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED:
            // The removal of any other device is ignored; when the open pad goes, the next
            // available one is opened in its place.
            if (e.jdevice.which == g_rt.padId) {
                ClosePad();
                OpenFirstPad();
            }
            break;
        default:
            break;
    }
}

void LoadInputScript() {
    // Earlier script state is cleared first, so an empty path or a refused file leaves no script
    // to run.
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
        // A size that cannot be told (negative) or one above kMaxInputScriptBytes refuses the
        // script.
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
        // The parsed script is kept only on success; any error leaves the script empty with
        // scriptError set.
        if (parsed.ok())
            g_rt.script = std::move(parsed.value);
        else
            g_rt.scriptError = path + ": " + parsed.error;
    }
    if (!g_rt.scriptError.empty())
        std::fprintf(stderr, "[input] scripted input ignored: %s\n", g_rt.scriptError.c_str());
}

}  // namespace plat::display

namespace plat {

using display::ApplyScriptEvent;
using display::CurrentLetterbox;
using display::g_rt;
using display::g_set;
using display::Interactive;
using display::JoinDisplay;
using display::PumpInteractive;
using display::SetUpFinished;

// ---- events ----

bool PumpEvents() {
    // Before Init or after a close the call returns false without counting a pump.
    if (!g_rt.initialised) return false;
    if (g_rt.closed) return false;
    // The first pump counts as 1, so a script event with pump 3 applies at the third call, and one
    // with pump 0 or 1 at the first.
    ++g_rt.pumpCount;
    ReapChildProcesses();
    // The window's events are the main thread's from the join on, as soon as the set-up is over.
    if (g_rt.setUpPending && SetUpFinished()) JoinDisplay();
    if (g_rt.headless) {
        // The loop stops at the first event whose pump is still ahead, so events run in script
        // order.
        while (g_rt.scriptPos < g_rt.script.size() && g_rt.script[g_rt.scriptPos].pump <= g_rt.pumpCount)
            ApplyScriptEvent(g_rt.script[g_rt.scriptPos++]);
        detail::ApplyQueuedInput();
    } else if (Interactive()) {
        PumpInteractive();
    }
    // A shape the program set lasts until the mouse moves.
    if (detail::TakeMouseMoved() && g_set.cursor != CursorShape::Arrow) SetCursorShape(CursorShape::Arrow);
    if (g_rt.quitRequested) g_rt.closed = true;
    // Once presentCount reaches a positive maxFrames the window counts as closed; for example with
    // 100, the pump after the 100th Flip returns false. A value of 0 or less sets no limit.
    if (Options.maxFrames > 0 && g_rt.presentCount >= Options.maxFrames) g_rt.closed = true;
    return !g_rt.closed;
}

bool IsWindowActive() {
    // A joined real window reports SDL's input focus; otherwise the flag test::SetWindowActive
    // sets is used.
    if (Interactive()) return (Sdl().SDL_GetWindowFlags(g_rt.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    return g_rt.active;
}

// ---- test hooks ----

namespace test {

void RequestQuit() {
    g_rt.quitRequested = true;
}
int PumpCount() {
    return g_rt.pumpCount;
}
const std::string& InputScriptError() {
    return g_rt.scriptError;
}

void SetKey(int code, bool down) {
    // Codes outside 1..255 are ignored, which keeps the index inside keys.
    if (code < 1 || code > 255) return;
    uint8_t keys[256];
    GetKeyStates(keys);
    // The control character is appended only when the key goes from up to down, so repeating
    // SetKey(code, true) types nothing more.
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
    // n runs from 1 to pad::MaxButtons and is stored at bit n - 1; for example n = 1 is bit 0.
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
    // Values are clamped to the signed 16-bit range SDL's axes report.
    p.axisX = std::clamp(rawX, -32768, 32767);
    p.axisY = std::clamp(rawY, -32768, 32767);
}

void SetPadDirections(uint32_t dirs) {
    detail::PadSnapshot& p = detail::Pad();
    p.connected = true;
    // Bits above the low four are dropped.
    p.dirs = dirs & 0xF;
}

void SetWindowActive(bool active) {
    // Read by IsWindowActive only when there is no joined real window.
    g_rt.active = active;
}

}  // namespace test

}  // namespace plat
