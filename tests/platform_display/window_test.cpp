// A real window on a private X display (Xvfb, started by the test; skipped where it is missing):
// what a player's start sets up and what the window shows.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/message_window.h"
#include "platform/display/x11_monitors.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/input/input_state.h"
#include "platform/plat_test.h"
#include "platform/sys/sdl_library.h"
#include "platform/text/font.h"

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Rounds of waiting 5 ms for what the window, the X server or another thread is to do: 30 s, a
// hang guard, not a time bound (the set-up loads SDL and makes the window, slow under the
// sanitizers on a busy machine).
constexpr int kHangGuardRounds = 6000;

// An Xvfb server on the first free display, ended with the test.
class PrivateDisplay {
public:
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // ":N" once the server listens, "" when it did not start within 10 s. Each size ("640x480x24")
    // is a screen of its own.
    std::string Start(const std::vector<std::string>& screens = {"640x480x24"}) {
        int fds[2];
        if (pipe(fds) != 0) return "";
        // Made before the fork: the child only execs.
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
        for (size_t i = 0; i < screens.size(); ++i)
            args.insert(args.end(), {"-screen", std::to_string(i), screens[i]});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // 30 s for the server to start: a hang guard, not a time bound.
        while (pid_ > 0 && poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() || c != '\n' ? "" : ":" + number;
    }

private:
    pid_t pid_ = -1;
};

// Shared objects mapped into this process whose file name contains part.
std::vector<std::string> MappedLibraries(const std::string& part) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        std::string file = line.substr(slash + 1);
        if (file.find(part) != std::string::npos && (found.empty() || found.back() != file))
            found.push_back(file);
    }
    return found;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        const std::string display = server_.Start(screens_);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        plat::PlatformOptions o;
        o.headless = false;
        plat::test::SetOptions(o);
    }
    void TearDown() override {
        plat::Shutdown();
        plat::test::HoldDisplaySetUp(false);
        plat::test::RefuseFullScreen(false);
        plat::test::FailWindowCreation(false);
    }
    std::vector<std::string> screens_ = {"640x480x24"};
    PrivateDisplay server_;
};

// An X server of two screens (Xvfb gives each one RandR output, at 0,0 of its own screen).
class RealWindowOnTwoScreens : public RealWindow {
protected:
    RealWindowOnTwoScreens() { screens_ = {"640x480x24", "800x600x24"}; }
};

// The monitors as GetMonitors gives them: left, top, width, height each.
std::vector<std::array<int, 4>> Monitors() {
    plat::Rect r[plat::kMaxMonitors];
    std::vector<std::array<int, 4>> out;
    for (int i = 0, n = plat::GetMonitors(r, plat::kMaxMonitors); i < n; ++i)
        out.push_back({r[i].left, r[i].top, r[i].Width(), r[i].Height()});
    return out;
}

// A picture whose every pixel differs from its neighbours, drawn straight into the surface.
void FillPattern(int img, uint32_t salt) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x)
            s->pixels[y * s->stride + x] = 0xFF000000u | (uint32_t(x & 255) << 16) |
                                           (uint32_t(y & 255) << 8) | (uint32_t((x ^ y) + salt) & 255);
    }
    plat::gfx::NoteWrite(img);
}

// A screen-sized target filled by FillPattern with `salt`, presented and flipped; its image.
int PresentPattern(uint32_t salt) {
    int w = 0, h = 0;
    plat::GetScreenState(&w, &h, nullptr);
    const int screen = plat::CreateTarget(w, h, false);
    FillPattern(screen, salt);
    EXPECT_TRUE(plat::PresentSurface(screen, plat::Rect{0, 0, w, h}, plat::Rect{0, 0, w, h}));
    plat::Flip();
    return screen;
}

// Pixels of the window that differ from the picture img (which has the window's size).
int DifferingFromShown(int img) {
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    if (!plat::test::ShownPixels(&shown, &w, &h)) return -1;
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    if (!s || w != s->width || h != s->height) return -1;
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            differing += (shown[y * w + x] | 0xFF000000u) != s->pixels[y * s->stride + x];
    }
    return differing;
}

// Pumps until the display's set-up has been joined (it joins once the set-up is over); false if
// that never happens within a generous bound.
bool PumpUntilJoined() {
    for (int i = 0; i < kHangGuardRounds && plat::test::DisplaySetUpPending(); ++i) {
        if (!plat::PumpEvents()) return false;
        usleep(5000);
    }
    return !plat::test::DisplaySetUpPending();
}

// The game draws every picture itself and only hands the window a finished frame; asking for
// software rendering (as the game's start does) must not load and start an OpenGL driver for
// that, which made most of a windowed start; and the window shows the frame's very pixels.
TEST_F(RealWindow, SoftwareRenderingShowsTheFrameWithoutLoadingOpenGl) {
    constexpr int kW = 320, kH = 240;
    plat::SetSoftwareRendering(true);
    ASSERT_TRUE(plat::SetGraphMode(kW, kH, 32, 60));
    ASSERT_EQ(plat::Init(), 0);
    const int screen = plat::CreateTarget(kW, kH, false);
    ASSERT_GT(screen, 0);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(screen);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            s->pixels[y * s->stride + x] =
                0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 255);
    }
    plat::gfx::NoteWrite(screen);
    ASSERT_TRUE(plat::PumpEvents());
    ASSERT_TRUE(plat::PresentSurface(screen, plat::Rect{0, 0, kW, kH}, plat::Rect{0, 0, kW, kH}));
    plat::Flip();

    EXPECT_EQ(MappedLibraries("libGL"), std::vector<std::string>{});
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::test::ShownPixels(&shown, &w, &h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    int differing = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            differing += (shown[y * kW + x] | 0xFF000000u) != s->pixels[y * s->stride + x];
    }
    EXPECT_EQ(differing, 0);
}

// The display's set-up started early runs alongside the game's start: Init returns once the
// window exists, and until the join the game thread makes no SDL call. Window changes made in
// between are the window's when it shows, the frame presented in between is the one the set-up
// shows (read where it was, yet a draw onto the picture after the present does not reach it).
TEST_F(RealWindow, StartMadeEarlyHandsTheWindowOverWithWhatTheGameSetMeanwhile) {
    constexpr int kW = 200, kH = 150;
    plat::SetSoftwareRendering(true);
    ASSERT_TRUE(plat::SetGraphMode(kW, kH, 32, 60));
    plat::test::HoldDisplaySetUp(true);
    plat::PrepareDisplay();
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_TRUE(plat::test::DisplaySetUpPending());

    // Before the join: the window is still virtual, as in a headless run.
    EXPECT_TRUE(plat::PlaceWindow(30, 40, kW, kH, false));
    plat::SetWindowTitle("early");
    const int screen = plat::CreateTarget(kW, kH, false);
    FillPattern(screen, 0);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(screen);
    const std::vector<uint32_t> presented(s->pixels, s->pixels + s->stride * kH);
    ASSERT_TRUE(plat::PresentSurface(screen, plat::Rect{0, 0, kW, kH}, plat::Rect{0, 0, kW, kH}));
    plat::Flip();
    EXPECT_EQ(plat::PresentCount(), 1);
    EXPECT_TRUE(plat::PumpEvents());
    std::vector<uint32_t> none;
    int w = 0, h = 0;
    EXPECT_FALSE(plat::test::ShownPixels(&none, &w, &h)) << "the game thread has no window before the join";
    EXPECT_TRUE(plat::test::DisplaySetUpPending()) << "nothing before the join may take SDL over";
    // The next frame's drawing, while the set-up has not yet taken the last one.
    ASSERT_EQ(plat::SetRenderTarget(screen), 0);
    plat::FillRect(0, 0, kW / 2, kH, 0xFF2080C0u);
    ASSERT_NE(plat::gfx::LookupSurface(screen), nullptr);  // the draw done, not just queued

    plat::test::HoldDisplaySetUp(false);
    ASSERT_TRUE(PumpUntilJoined());
    // What the set-up does once the window exists is done by the join: the pads among it.
    EXPECT_EQ(plat::Sdl().SDL_WasInit(SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_GAMECONTROLLER));
    const plat::Rect placed = plat::GetWindowRect();
    EXPECT_EQ(std::vector<int>({placed.left, placed.top, placed.right, placed.bottom}),
              std::vector<int>({30, 40, 30 + kW, 40 + kH}));
    // The window shows the frame as it was presented, not as drawn over since.
    const int drawnOver = plat::CreateTarget(kW, kH, false);
    std::copy(presented.begin(), presented.end(), plat::gfx::LookupSurface(drawnOver)->pixels);
    plat::gfx::NoteWrite(drawnOver);
    EXPECT_EQ(DifferingFromShown(drawnOver), 0);

    // From the join on the game thread shows its frames itself.
    ASSERT_TRUE(plat::PresentSurface(screen, plat::Rect{0, 0, kW, kH}, plat::Rect{0, 0, kW, kH}));
    plat::Flip();
    EXPECT_EQ(plat::PresentCount(), 2);
    EXPECT_EQ(DifferingFromShown(screen), 0);
}

// SDL reached from the game thread before the join (a message box, say) takes the set-up over
// first: the accessor is the one way to SDL, so no SDL call runs beside the set-up.
TEST_F(RealWindow, SdlAskedForBeforeTheJoinWaitsForTheSetUp) {
    plat::SetSoftwareRendering(true);  // as the game asks (an OpenGL driver keeps memory to the end)
    plat::test::HoldDisplaySetUp(true);
    plat::PrepareDisplay();
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_TRUE(plat::test::DisplaySetUpPending());
    const int screen = PresentPattern(5);  // handed to the set-up, which is held
    EXPECT_TRUE(plat::test::DisplaySetUpPending());
    EXPECT_TRUE(plat::Sdl().error.empty());
    EXPECT_FALSE(plat::test::DisplaySetUpPending());
    // The join let the set-up show the frame it held first.
    EXPECT_EQ(DifferingFromShown(screen), 0);
}

// A program that ends while the set-up still has work left for the window (its pads, say) skips
// that work, but the frame it was handed is still shown and noted in the present log, as a frame
// presented last before the end always was.
TEST_F(RealWindow, EndedBeforeTheSetUpIsOverStillShowsTheFrameHandedToIt) {
    char dir[] = "/tmp/vg-window-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string log = std::string(dir) + "/presents.log";
    plat::PlatformOptions o;
    o.headless = false;
    o.presentLog = log;
    plat::test::SetOptions(o);
    plat::SetSoftwareRendering(true);
    plat::test::HoldDisplaySetUp(true);
    plat::PrepareDisplay();
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_GE(PresentPattern(9), 0);
    ASSERT_TRUE(plat::test::DisplaySetUpPending());
    plat::Shutdown();
    EXPECT_FALSE(plat::IsInitialised());
    std::ifstream in(log);
    int number = 0;
    long long micros = 0;
    EXPECT_TRUE(in >> number >> micros) << "the handed frame was never shown";
    EXPECT_EQ(number, 1);
    std::remove(log.c_str());
    rmdir(dir);
}

// Keys pressed on the X server as a keyboard would (the XTest extension, loaded at run time), with
// a spare key made the Compose key. Empty name(): the libraries are missing.
class FakeKeyboard {
public:
    FakeKeyboard() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xtst_) return;
        openDisplay_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"));
        keycodes_ = reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(x11_, "XDisplayKeycodes"));
        toKeycode_ =
            reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
        remap_ = reinterpret_cast<int (*)(void*, int, int, unsigned long*, int)>(
            dlsym(x11_, "XChangeKeyboardMapping"));
        key_ =
            reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeButtonEvent"));
        if (openDisplay_ && closeDisplay_ && sync_ && keycodes_ && toKeycode_ && remap_ && key_ && motion_ &&
            button_)
            display_ = openDisplay_(nullptr);
        if (!display_) return;
        int low = 0, high = 0;
        keycodes_(display_, &low, &high);
        unsigned long compose = 0xFF20;  // Multi_key
        composeKey_ = high;
        remap_(display_, composeKey_, 1, &compose, 1);
        sync_(display_, 0);
    }
    ~FakeKeyboard() {
        if (display_) closeDisplay_(display_);
    }
    bool Ready() const { return display_ != nullptr; }
    void PointAt(int x, int y) {
        motion_(display_, -1, x, y, 0);
        sync_(display_, 0);
    }
    // Presses and releases each key: a keysym, or 0 for the Compose key.
    void Type(const std::vector<unsigned long>& keysyms) {
        for (unsigned long k : keysyms) {
            const unsigned code = k ? toKeycode_(display_, k) : unsigned(composeKey_);
            key_(display_, code, 1, 0);
            key_(display_, code, 0, 0);
        }
        sync_(display_, 0);
    }
    // Presses and releases a mouse button (1 left, 2 middle, 3 right) at once.
    void Click(unsigned button) {
        button_(display_, button, 1, 0);
        button_(display_, button, 0, 0);
        sync_(display_, 0);
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    int composeKey_ = 0;
    void* (*openDisplay_)(const char*) = nullptr;
    int (*closeDisplay_)(void*) = nullptr;
    int (*sync_)(void*, int) = nullptr;
    int (*keycodes_)(void*, int*, int*) = nullptr;
    unsigned char (*toKeycode_)(void*, unsigned long) = nullptr;
    int (*remap_)(void*, int, int, unsigned long*, int) = nullptr;
    int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

// In a UTF-8 locale (a player's) the window opened by the set-up thread still takes composed
// characters: the Compose key then x x types a multiplication sign, which name entry gets in
// CP932, after a plain letter.
TEST_F(RealWindow, ComposedCharactersReachTextInputInAUtf8Locale) {
    FakeKeyboard keyboard;
    if (!keyboard.Ready()) GTEST_SKIP() << "libX11 or libXtst is missing";
    struct Lang {
        const char* old = std::getenv("LANG");
        const std::string saved = old ? old : "";
        Lang() { setenv("LANG", "C.UTF-8", 1); }
        ~Lang() { old ? setenv("LANG", saved.c_str(), 1) : unsetenv("LANG"); }
    } utf8;
    plat::SetSoftwareRendering(true);
    plat::PrepareDisplay();
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_GE(PresentPattern(3), 0);
    ASSERT_TRUE(PumpUntilJoined());
    plat::Flip();  // shown
    plat::detail::SetTextInputActive(true);
    ASSERT_TRUE(plat::PumpEvents());
    const plat::Rect r = plat::GetWindowRect();
    keyboard.PointAt(r.left + r.Width() / 2, r.top + r.Height() / 2);
    keyboard.Type({'a', 0, 'x', 'x'});
    std::string typed;
    for (int i = 0; i < kHangGuardRounds && typed.size() < 3; ++i) {
        ASSERT_TRUE(plat::PumpEvents());
        typed += plat::detail::TakeTextInput();
        usleep(5000);
    }
    EXPECT_EQ(typed, "a\x81\x7e");
    plat::detail::SetTextInputActive(false);
}

// SDL's own calls the platform does not make, for a test to feed the event queue.
struct SdlEventFeed {
    SdlEventFeed() {
        lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return;
        pump = reinterpret_cast<void (*)()>(dlsym(lib, "SDL_PumpEvents"));
        peep = reinterpret_cast<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>(
            dlsym(lib, "SDL_PeepEvents"));
        push = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(lib, "SDL_PushEvent"));
        attach = reinterpret_cast<int (*)(SDL_JoystickType, int, int, int)>(
            dlsym(lib, "SDL_JoystickAttachVirtual"));
        detach = reinterpret_cast<int (*)(int)>(dlsym(lib, "SDL_JoystickDetachVirtual"));
        instance = reinterpret_cast<SDL_JoystickID (*)(int)>(dlsym(lib, "SDL_JoystickGetDeviceInstanceID"));
    }
    ~SdlEventFeed() {
        if (lib) dlclose(lib);
    }
    bool Ready() const { return pump && peep && push && attach && detach && instance; }
    // Waits (bounded) until SDL has an event of the type queued, reading the X server's.
    bool WaitFor(Uint32 type) {
        SDL_Event e;
        for (int i = 0; i < kHangGuardRounds; ++i) {
            pump();
            if (peep(&e, 1, SDL_PEEKEVENT, type, type) == 1) return true;
            usleep(5000);
        }
        return false;
    }
    // A pad of SDL's own making, found by the display as a player's would be: its device index, or
    // -1 when it could not be made or the display did not open it (bounded wait).
    int AttachPad() {
        const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        if (index < 0) return -1;
        for (int i = 0; i < kHangGuardRounds && !plat::GetPadAnalog(nullptr, nullptr); ++i) {
            if (!plat::PumpEvents()) return -1;
            usleep(5000);
        }
        return plat::GetPadAnalog(nullptr, nullptr) ? index : -1;
    }
    void* lib = nullptr;
    void (*pump)() = nullptr;
    int (*peep)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32) = nullptr;
    int (*push)(SDL_Event*) = nullptr;
    int (*attach)(SDL_JoystickType, int, int, int) = nullptr;
    int (*detach)(int) = nullptr;
    SDL_JoystickID (*instance)(int) = nullptr;
};

// A key tapped, a mouse button clicked and a pad button tapped, each pressed and released before
// one frame's pump (a touchpad's tap, a quick key): that frame sees every press and the next one
// sees them released. Before, the window's input was read by its state once a frame and such a
// press was never seen.
TEST_F(RealWindow, PressesReleasedWithinOneFrameAreSeenInThatFrame) {
    FakeKeyboard keyboard;
    if (!keyboard.Ready()) GTEST_SKIP() << "libX11 or libXtst is missing";
    plat::SetSoftwareRendering(true);
    ASSERT_EQ(plat::Init(), 0);
    PresentPattern(5);
    ASSERT_TRUE(PumpUntilJoined());
    plat::Flip();
    SdlEventFeed sdl;
    ASSERT_TRUE(sdl.Ready());
    const int padIndex = sdl.AttachPad();
    ASSERT_GE(padIndex, 0) << "the virtual pad was not opened";
    const SDL_JoystickID pad = sdl.instance(padIndex);
    const plat::Rect r = plat::GetWindowRect();
    keyboard.PointAt(r.left + 10, r.top + 20);
    ASSERT_TRUE(sdl.WaitFor(SDL_MOUSEMOTION));
    ASSERT_TRUE(plat::PumpEvents());
    usleep(50000);  // SDL drops a click within 10 ms of the window taking the focus
    plat::BindKeysToPadBit(16, {plat::key::Z});

    keyboard.Type({'z'});
    keyboard.Click(1);
    ASSERT_TRUE(sdl.WaitFor(SDL_KEYUP));
    ASSERT_TRUE(sdl.WaitFor(SDL_MOUSEBUTTONUP));
    for (Uint32 type : {Uint32(SDL_CONTROLLERBUTTONDOWN), Uint32(SDL_CONTROLLERBUTTONUP)}) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = pad;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_B;  // the pad's button 2
        e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(sdl.push(&e), 1);
    }
    ASSERT_TRUE(plat::PumpEvents());
    uint8_t keys[256];
    plat::GetKeyStates(keys);
    EXPECT_TRUE(keys[plat::key::Z]);
    EXPECT_EQ(plat::GetMouseButtons(), plat::MouseLeft);
    EXPECT_EQ(plat::GetPadState(true), 16u | plat::pad::ButtonBit(2));
    ASSERT_TRUE(plat::PumpEvents());
    plat::GetKeyStates(keys);
    EXPECT_FALSE(keys[plat::key::Z]);
    EXPECT_EQ(plat::GetMouseButtons(), 0);
    EXPECT_EQ(plat::GetPadState(true), 0u);
    sdl.detach(padIndex);
}

// A still page whose frames are kept (nothing presented while nothing changes) is presented again
// once the window was exposed, moved or resized: what the window showed may be gone. The frames
// after that are kept again.
TEST_F(RealWindow, AStillPageIsPresentedAgainOnceTheWindowIsExposed) {
    plat::SetSoftwareRendering(true);
    ASSERT_EQ(plat::Init(), 0);
    const int screen = PresentPattern(9);
    ASSERT_TRUE(PumpUntilJoined());
    SdlEventFeed sdl;
    ASSERT_TRUE(sdl.Ready());
    int w = 0, h = 0;
    plat::GetScreenState(&w, &h, nullptr);
    const plat::Rect all{0, 0, w, h};
    // One frame of the page: the same draws every time. 'K' kept, 'P' presented.
    auto frame = [&] {
        EXPECT_TRUE(plat::PumpEvents());
        plat::SetRenderTarget(screen);
        plat::SetBlendMode(plat::BlendMode::None, 255);
        plat::FillRect(0, 0, w, h, 0x336699);
        plat::FillRect(20, 20, w / 2, h / 2, 0xCC9933);
        const int kept = plat::test::KeptFrames(), presented = plat::PresentCount();
        EXPECT_TRUE(plat::PresentWhenDrawn(screen, all, all));
        plat::FinishPresent();
        EXPECT_EQ(plat::PresentCount(), presented + 1) << "every frame counts";
        return plat::test::KeptFrames() > kept ? 'K' : 'P';
    };
    std::string frames;
    for (int i = 0; i < 5; ++i) frames += frame();
    EXPECT_EQ(frames.substr(3), "KK") << frames;
    for (Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_RESIZED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        ASSERT_EQ(sdl.push(&e), 1);
        std::string after;
        for (int i = 0; i < 3; ++i) after += frame();
        EXPECT_EQ(after, "PKK") << "window event " << int(event);
    }
    EXPECT_EQ(DifferingFromShown(screen), 0);
    plat::DeleteImage(screen);
}

// A message box in a real window: a window of its own over the game's, holding the picture of the
// decoded Japanese text (which the X server's own fonts garbled), answered through the X server by
// the keys (Right, then Enter once the box has been up a moment), by a pad (right on its d-pad,
// then A) and by a click on はい. The
// game sees none of the presses once the box is gone.
TEST_F(RealWindow, MessageBoxIsAWindowOfItsOwnThatKeysPadAndMouseAnswer) {
    FakeKeyboard keyboard;
    if (!keyboard.Ready()) GTEST_SKIP() << "libX11 or libXtst is missing";
    plat::SetSoftwareRendering(true);
    ASSERT_EQ(plat::Init(), 0);
    PresentPattern(5);
    ASSERT_TRUE(PumpUntilJoined());
    plat::Flip();
    SdlEventFeed sdl;
    ASSERT_TRUE(sdl.Ready());
    const int padIndex = sdl.AttachPad();
    ASSERT_GE(padIndex, 0) << "the virtual pad was not opened";
    const SDL_JoystickID pad = sdl.instance(padIndex);

    const std::string text =
        "ステージ関数「StageMain」が見つかりません。\n/home/プレイヤー/ゲーム/data/stage01.lua";
    const std::string caption = "スクリプトエラー";
    const int font = plat::CreateFont("ＭＳ ゴシック", 16, 4, plat::kFontTypeAntialiased);
    ASSERT_GT(font, 0);
    const plat::detail::BoxLayout layout =
        plat::detail::LayOutBox(text, caption, plat::MsgButtons::YesNo, font);
    const plat::Rect game = plat::GetWindowRect();
    const int boxX = game.left + (game.Width() - layout.width) / 2;
    const int boxY = game.top + (game.Height() - layout.height) / 2;
    const plat::Rect yes = layout.buttons[0].rect;
    plat::test::ClearMessageBoxes();
    auto padButton = [&](SDL_GameControllerButton b) {
        for (Uint32 type : {Uint32(SDL_CONTROLLERBUTTONDOWN), Uint32(SDL_CONTROLLERBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.which = pad;
            e.cbutton.button = static_cast<Uint8>(b);
            e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            sdl.push(&e);
        }
    };
    // A key or pad button decides only once the box has been up for a moment (an arrow moves the
    // focus at once).
    auto waitOutGuard = [] { usleep((plat::detail::kBoxKeyGuardMs + 100) * 1000); };
    // Each case is a player's steps: each but the last is waited on until the box's window shows
    // the look it leads to (the focus moved, the button under the pointer lit); the last answers.
    struct Step {
        std::function<void()> act;
        plat::detail::BoxState shows;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        plat::MsgResult result;
    } cases[] = {
        {"keys",
         {{[&] { keyboard.PointAt(boxX + 4, boxY + 4); }, {0, -1, -1}},
          {[&] { keyboard.Type({0xFF53}); }, {1, -1, -1}},  // Right
          {[&] {
               waitOutGuard();
               keyboard.Type({0xFF0D});  // Return
           },
           {}}},
         plat::MsgResult::No},
        {"pad",
         {{[] {}, {0, -1, -1}},
          {[&] { padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); }, {1, -1, -1}},
          {[&] {
               waitOutGuard();
               padButton(SDL_CONTROLLER_BUTTON_A);
           },
           {}}},
         plat::MsgResult::No},
        {"mouse",
         {{[&] { keyboard.PointAt(boxX + (yes.left + yes.right) / 2, boxY + (yes.top + yes.bottom) / 2); },
           {0, 0, -1}},
          {[&] {
               usleep(50000);  // SDL drops a click within 10 ms of the window taking the focus
               keyboard.Click(1);
           },
           {}}},
         plat::MsgResult::Yes},
    };
    for (const auto& c : cases) {
        // The player acts from a thread of its own; the game's thread waits in the box.
        std::vector<bool> shown(c.steps.size(), false);
        bool rescued = false;
        std::vector<std::vector<uint32_t>> looks;  // drawn here: the fonts are the game thread's
        for (const Step& step : c.steps) looks.push_back(plat::detail::DrawBox(layout, step.shows));
        std::thread player([&] {
            for (int i = 0; i < kHangGuardRounds && !plat::detail::MessageWindowOpen(); ++i) usleep(5000);
            for (size_t s = 0; s < c.steps.size(); ++s) {
                c.steps[s].act();
                if (s + 1 == c.steps.size()) break;
                for (int i = 0; i < kHangGuardRounds && !shown[s]; ++i) {
                    shown[s] = plat::detail::LastMessageWindowPicture().pixels == looks[s];
                    if (!shown[s]) usleep(5000);
                }
            }
            // A box the steps did not answer is closed by a pushed Esc, so the test fails rather
            // than hangs.
            for (int i = 0; i < kHangGuardRounds && plat::detail::MessageWindowOpen(); ++i) usleep(5000);
            if (!plat::detail::MessageWindowOpen()) return;
            rescued = true;
            for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
                SDL_Event e{};
                e.type = type;
                e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                sdl.push(&e);
            }
        });
        const plat::MsgResult result = plat::MessageBox(text, caption, plat::MsgButtons::YesNo);
        player.join();
        EXPECT_FALSE(rescued) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        for (size_t s = 0; s + 1 < c.steps.size(); ++s) EXPECT_TRUE(shown[s]) << c.name << " step " << s;
        ASSERT_TRUE(plat::PumpEvents());  // the game's next frame: none of the box's presses in it
        uint8_t keys[256];
        plat::GetKeyStates(keys);
        EXPECT_EQ(std::count(std::begin(keys), std::end(keys), 0), 256) << c.name;
        EXPECT_EQ(plat::GetMouseButtons(), 0) << c.name;
        EXPECT_EQ(plat::GetPadState(true), 0u) << c.name;
    }
    ASSERT_EQ(plat::test::MessageBoxes().size(), 3u);
    EXPECT_EQ(plat::test::MessageBoxes()[0].text, text);
    plat::DeleteFont(font);
    sdl.detach(padIndex);
}

// Full screen asked for while the display is still being set up gets the display's own answer
// there and then, as the caller acts on it (the game shows its notice and stays in a window): a
// display that refuses it leaves a window that says so, one that gives it a full-screen one.
TEST_F(RealWindow, FullScreenAskedForBeforeTheJoinGetsTheDisplaysAnswer) {
    constexpr int kW = 200, kH = 150;
    plat::PlatformOptions window;
    window.headless = false;
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "given");
        plat::test::SetOptions(window);
        plat::SetSoftwareRendering(true);
        ASSERT_TRUE(plat::SetGraphMode(kW, kH, 32, 60));
        plat::test::HoldDisplaySetUp(true);
        plat::PrepareDisplay();
        ASSERT_EQ(plat::Init(), 0);
        ASSERT_TRUE(plat::test::DisplaySetUpPending());
        plat::test::RefuseFullScreen(refused);
        EXPECT_EQ(plat::SetWindowed(false), !refused);
        EXPECT_EQ(plat::IsWindowed(), refused);
        EXPECT_FALSE(plat::test::DisplaySetUpPending()) << "the answer is SDL's, so it joins";
        if (refused) {
            const plat::Rect r = plat::GetWindowRect();
            EXPECT_EQ(std::vector<int>({r.Width(), r.Height()}), std::vector<int>({kW, kH}));
        }
        EXPECT_TRUE(plat::SetWindowed(true));
        EXPECT_TRUE(plat::IsWindowed());
        plat::Shutdown();
        plat::test::RefuseFullScreen(false);
    }
}

// A display that cannot be opened is reported by Init as it always was, whether the set-up was
// started early or by Init itself; a start that ends before Init lets the early set-up go.
TEST(DisplaySetUp, FailureIsReportedByInitAndAnEarlyStartEndsCleanly) {
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string saved = oldDisplay ? oldDisplay : "";
    setenv("DISPLAY", ":65000", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    plat::PlatformOptions o;
    o.headless = false;
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "started early" : "started by Init");
        plat::test::SetOptions(o);
        if (early) plat::PrepareDisplay();
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::Init(), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[display] SDL start failed"), std::string::npos) << err;
        EXPECT_FALSE(plat::IsInitialised());
        plat::Shutdown();
    }
    {
        SCOPED_TRACE("ended before Init");
        plat::test::SetOptions(o);
        plat::PrepareDisplay();
        plat::Shutdown();
        EXPECT_FALSE(plat::IsInitialised());
    }
    {
        SCOPED_TRACE("headless");
        plat::PlatformOptions headless;
        headless.headless = true;
        plat::test::SetOptions(headless);
        plat::PrepareDisplay();
        ASSERT_EQ(plat::Init(), 0);
        EXPECT_FALSE(plat::test::DisplaySetUpPending());
        plat::Shutdown();
    }
    unsetenv("SDL_VIDEODRIVER");
    if (oldDisplay)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// SDL's video start sets the process's locale to the player's while it opens X's input method,
// on the set-up thread while the game thread reads its data: the game thread must not follow it.
TEST(DisplaySetUp, TheGameThreadKeepsItsOwnCLocaleWhileTheSetUpRuns) {
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string saved = oldDisplay ? oldDisplay : "";
    setenv("DISPLAY", ":65000", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    uselocale(LC_GLOBAL_LOCALE);  // as a thread starts, whatever an earlier start here left
    plat::PlatformOptions o;
    o.headless = false;
    plat::test::SetOptions(o);
    plat::PrepareDisplay();
    const locale_t mine = uselocale(locale_t(0));
    EXPECT_NE(mine, LC_GLOBAL_LOCALE) << "the game thread follows the process's locale";
    EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, mine), ".");
    // Another thread switching the process's locale leaves this thread's numbers alone.
    std::thread([] { std::setlocale(LC_ALL, "C.UTF-8"); }).join();
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    std::setlocale(LC_ALL, "C");
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::Init(), -1);
    testing::internal::GetCapturedStderr();
    plat::Shutdown();
    uselocale(LC_GLOBAL_LOCALE);
    unsetenv("SDL_VIDEODRIVER");
    if (oldDisplay)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// The monitors are read from the X server before SDL loads, so that Init returns while SDL loads
// and starts: in SDL's order (screen by screen here, Xvfb setting no primary output), the very list
// SDL then gives. Where SDL's list turns out to differ (here SDL is told to leave RandR out once the
// list was read), that is noted and SDL's list is the one given from then on. (One start a server:
// Xvfb refuses some connections made just after another one closed.)
class MonitorsReadBeforeSdl : public RealWindowOnTwoScreens, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitorsReadBeforeSdl, AreSdlsOwnAndSdlsWinWhereTheyDiffer) {
    const bool differ = GetParam();
    const std::vector<std::array<int, 4>> twoScreens = {{0, 0, 640, 480}, {0, 0, 800, 600}};
    plat::SetSoftwareRendering(true);
    plat::test::HoldDisplaySetUp(true);  // held once the monitors are read, before SDL loads
    plat::PrepareDisplay();
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_TRUE(plat::test::DisplaySetUpPending());
    EXPECT_EQ(Monitors(), twoScreens);
    if (differ) setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
    testing::internal::CaptureStderr();
    plat::test::HoldDisplaySetUp(false);
    const bool joined = PumpUntilJoined();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEO_X11_XRANDR");
    ASSERT_TRUE(joined);
    if (differ) {
        EXPECT_EQ(Monitors(), (std::vector<std::array<int, 4>>{{0, 0, 640, 480}}));
        EXPECT_NE(err.find("[display] SDL's monitors (0,0 640x480) are not those read before it started "
                           "(0,0 640x480; 0,0 800x600)"),
                  std::string::npos)
            << err;
    } else {
        EXPECT_EQ(Monitors(), twoScreens);
        EXPECT_EQ(err.find("[display] SDL's monitors"), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(AsReadOrNot, MonitorsReadBeforeSdl, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SdlToldToLeaveRandROut" : "AsRead";
                         });

// Where the environment asks SDL for another video driver, a visual of its choice or no RandR, or
// names no reachable X display, only SDL can tell its list: nothing is read (and the start waits
// for SDL as it did before). Each connection stays open to the end, as the set-up keeps its own
// until SDL has connected.
TEST_F(RealWindowOnTwoScreens, MonitorsAreLeftToSdlWhereTheEnvironmentAsksItForSomethingElse) {
    const struct {
        const char* name;
        const char* value;
        bool read;
    } cases[] = {
        {"SDL_VIDEODRIVER", "x11", true},
        {"SDL_VIDEODRIVER", "X11,wayland", true},
        {"SDL_VIDEODRIVER", "", true},
        {"SDL_VIDEODRIVER", "wayland,x11", false},
        {"SDL_VIDEODRIVER", "x11x", false},
        {"SDL_VIDEODRIVER", "dummy", false},
        {"SDL_VIDEO_X11_XRANDR", "1", false},
        {"SDL_VIDEO_X11_VISUALID", "0x21", false},
        {"DISPLAY", "", false},
        {"DISPLAY", ":65000", false},
    };
    const std::vector<std::array<int, 4>> twoScreens = {{0, 0, 640, 480}, {0, 0, 800, 600}};
    const std::vector<std::array<int, 4>> untouched = {{1, 2, 2, 2}};
    plat::detail::X11Connection kept[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const char* old = std::getenv(c.name);
        const std::string saved = old ? old : "";
        setenv(c.name, c.value, 1);
        std::vector<plat::Rect> read = {plat::Rect{1, 2, 3, 4}};
        const bool ok = plat::detail::ReadX11Monitors(&read, plat::kMaxMonitors, &kept[i]);
        old ? setenv(c.name, saved.c_str(), 1) : unsetenv(c.name);
        EXPECT_EQ(ok, c.read);
        std::vector<std::array<int, 4>> got;
        for (const plat::Rect& r : read) got.push_back({r.left, r.top, r.Width(), r.Height()});
        EXPECT_EQ(got, c.read ? twoScreens : untouched);
    }
}

// Xlib's Compose cache goes to a folder of the user's cache, made where missing, unless the user
// chose one; without an absolute cache or home folder nothing is set.
TEST(DisplaySetUp, TheComposeCacheGoesToTheUsersCacheFolderUnlessOneIsChosen) {
    const std::string tmp = ::testing::TempDir() + "compose-cache-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(tmp.c_str(), 0700) == 0 || errno == EEXIST, true);
    std::ofstream(tmp + "/a-file") << "x";
    for (const char* home : {"/home", "/home2"}) mkdir((tmp + home).c_str(), 0700);
    const char* names[] = {"XCOMPOSECACHE", "XDG_CACHE_HOME", "HOME"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    const struct {
        const char* chosen;  // XCOMPOSECACHE (nullptr: unset)
        std::string cache, home;
        std::string want;  // the folder set ("" for none)
    } cases[] = {
        {nullptr, tmp + "/xdg/", tmp + "/home", tmp + "/xdg/vestrigal/x11-compose"},
        {nullptr, "relative", tmp + "/home", tmp + "/home/.cache/vestrigal/x11-compose"},
        {nullptr, "", tmp + "/home2", tmp + "/home2/.cache/vestrigal/x11-compose"},
        {"/somewhere/chosen", tmp + "/xdg", tmp + "/home", ""},
        {nullptr, "", "relative", ""},
        {nullptr, tmp + "/a-file", tmp + "/home", ""},
        {nullptr, tmp + "/missing/parent", tmp + "/home", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache + " | " + c.home);
        c.chosen ? setenv("XCOMPOSECACHE", c.chosen, 1) : unsetenv("XCOMPOSECACHE");
        setenv("XDG_CACHE_HOME", c.cache.c_str(), 1);
        setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(plat::detail::UseX11ComposeCache(), c.want);
        const char* now = std::getenv("XCOMPOSECACHE");
        EXPECT_EQ(now ? std::string(now) : std::string(), c.chosen ? c.chosen : c.want);
        struct stat st;
        if (!c.want.empty()) {
            EXPECT_TRUE(stat(c.want.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
    }
    for (int i = 0; i < 3; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
    std::error_code ignored;
    std::filesystem::remove_all(tmp, ignored);
}

// A window that cannot be made once Init has returned (the monitors were read without SDL) still
// reaches the player as a failed Init does: the reason on stderr, and the game ends, its window
// counted as closed, with DisplayFailed telling the start to end with a failure status; frames
// presented meanwhile go nowhere. Without the early set-up, Init itself still fails.
class WindowThatCannotBeMade : public RealWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowThatCannotBeMade, EndsTheGameWithTheReasonOnceInitReturned) {
    const bool early = GetParam();
    plat::SetSoftwareRendering(true);
    plat::test::FailWindowCreation(true);
    if (early) {
        plat::test::HoldDisplaySetUp(true);
        plat::PrepareDisplay();
    }
    testing::internal::CaptureStderr();
    if (!early) {
        EXPECT_EQ(plat::Init(), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[display] window creation failed: refused by the display"), std::string::npos)
            << err;
        EXPECT_FALSE(plat::IsInitialised());
        return;
    }
    ASSERT_EQ(plat::Init(), 0);
    ASSERT_TRUE(plat::test::DisplaySetUpPending());
    PresentPattern(4);  // handed to the set-up, still held
    plat::test::HoldDisplaySetUp(false);
    bool ended = false;
    for (int i = 0; i < kHangGuardRounds && !ended; ++i) {
        ended = !plat::PumpEvents();
        if (!ended) usleep(5000);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended) << "the game runs on without a window";
    EXPECT_TRUE(plat::DisplayFailed());
    EXPECT_NE(err.find("[display] window creation failed: refused by the display"), std::string::npos) << err;
    EXPECT_FALSE(plat::PumpEvents());
    PresentPattern(5);
    EXPECT_EQ(plat::PresentCount(), 2);
    std::vector<uint32_t> none;
    int w = 0, h = 0;
    EXPECT_FALSE(plat::test::ShownPixels(&none, &w, &h));
}

INSTANTIATE_TEST_SUITE_P(EarlyOrByInit, WindowThatCannotBeMade, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SetUpEarly" : "SetUpByInit";
                         });

}  // namespace
