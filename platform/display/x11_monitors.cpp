#include "platform/display/x11_monitors.h"

// Compiled alone, never in a unity group: X's headers define macros such as None, Bool and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/sys/lazy_library.h"

namespace plat::detail {

namespace {

#define VG_X11_FUNCTIONS(X) \
    X(XInitThreads)         \
    X(XOpenDisplay)         \
    X(XCloseDisplay)        \
    X(XSetErrorHandler)     \
    X(XSync)                \
    X(XMatchVisualInfo)

#define VG_XRANDR_FUNCTIONS(X)      \
    X(XRRQueryExtension)            \
    X(XRRQueryVersion)              \
    X(XRRGetOutputPrimary)          \
    X(XRRGetScreenResourcesCurrent) \
    X(XRRFreeScreenResources)       \
    X(XRRGetOutputInfo)             \
    X(XRRFreeOutputInfo)            \
    X(XRRGetCrtcInfo)               \
    X(XRRFreeCrtcInfo)

struct X11Library {
    std::string error;
    VG_X11_FUNCTIONS(VG_LAZY_POINTER)
    VG_XRANDR_FUNCTIONS(VG_LAZY_POINTER)
};

const X11Library& X11() {
    static const X11Library x = [] {
        X11Library f;
        {
            const char* file = "libX11.so.6";
            void* lib = OpenLazyLibrary(file, &f.error);
            VG_X11_FUNCTIONS(VG_LAZY_LOAD)
        }
        {
            const char* file = "libXrandr.so.2";
            void* lib = OpenLazyLibrary(file, &f.error);
            VG_XRANDR_FUNCTIONS(VG_LAZY_LOAD)
        }
        return f;
    }();
    return x;
}

// Set by the error handler while the monitors are read: the list is then not trusted.
std::atomic<bool> g_xError{false};

int NoteXError(Display*, XErrorEvent*) {
    g_xError.store(true, std::memory_order_relaxed);
    return 0;
}

// SDL reads its video driver and these settings from the environment too: with any of them the
// list is SDL's to make.
bool EnvironmentLeavesItToSdl() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return true;
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver) {
        if (strncasecmp(driver, "x11", 3) != 0 || (driver[3] != '\0' && driver[3] != ',')) return true;
    }
    for (const char* name : {"SDL_VIDEO_X11_XRANDR", "SDL_VIDEO_X11_VISUALID"}) {
        if (std::getenv(name)) return true;
    }
    return false;
}

// The outputs of one screen that SDL makes displays of, in the server's order: connected (or of
// unknown connection) and driven by a CRTC, at the CRTC's place with the size of its mode (turned
// a quarter for a CRTC rotated by 90 or 270 degrees; the CRTC's own size when the mode is not
// listed). only: just that output; skip: every output but that one. False on a CRTC or output
// that cannot be read.
bool AddOutputs(const X11Library& x, Display* dpy, XRRScreenResources* res, RROutput only, RROutput skip,
                std::vector<Rect>* out) {
    for (int i = 0; i < res->noutput; ++i) {
        const RROutput id = res->outputs[i];
        if ((only != 0 && id != only) || (skip != 0 && id == skip)) continue;
        XRROutputInfo* output = x.XRRGetOutputInfo(dpy, res, id);
        if (!output) return false;
        const RRCrtc crtcId = output->crtc;
        const bool shown = crtcId != 0 && output->connection != RR_Disconnected;
        x.XRRFreeOutputInfo(output);
        if (!shown) continue;
        XRRCrtcInfo* crtc = x.XRRGetCrtcInfo(dpy, res, crtcId);
        if (!crtc) return false;
        int w = static_cast<int>(crtc->width), h = static_cast<int>(crtc->height);
        for (int m = 0; m < res->nmode; ++m) {
            const XRRModeInfo& mode = res->modes[m];
            if (mode.id != crtc->mode) continue;
            const bool turned = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            w = static_cast<int>(turned ? mode.height : mode.width);
            h = static_cast<int>(turned ? mode.width : mode.height);
            break;
        }
        out->push_back(Rect{crtc->x, crtc->y, crtc->x + w, crtc->y + h});
        x.XRRFreeCrtcInfo(crtc);
    }
    return true;
}

bool ReadFrom(const X11Library& x, Display* dpy, std::vector<Rect>* out) {
    int major = 1, minor = 3;
    int eventBase = 0, errorBase = 0;
    if (!x.XRRQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return false;
    if (!x.XRRQueryExtension(dpy, &eventBase, &errorBase)) return false;
    const int screens = ScreenCount(dpy);
    const int defaultScreen = DefaultScreen(dpy);
    const RROutput primary = x.XRRGetOutputPrimary(dpy, RootWindow(dpy, defaultScreen));
    // The primary output first (when there is one), then each screen's outputs in order, the
    // default screen's without the primary.
    for (int pass = 0; pass < 2; ++pass) {
        for (int screen = 0; screen < screens; ++screen) {
            if (pass == 0 && (screen != defaultScreen || primary == 0)) continue;
            // A screen without a visual of true colour at its depth would be left out by SDL, or
            // given a palette format it refuses.
            XVisualInfo visual;
            if (!x.XMatchVisualInfo(dpy, screen, DefaultDepth(dpy, screen), TrueColor, &visual)) return false;
            // The outputs as the server last saw them; an empty list would make SDL probe the
            // hardware for them, which can take long.
            XRRScreenResources* res = x.XRRGetScreenResourcesCurrent(dpy, RootWindow(dpy, screen));
            if (!res || res->noutput == 0) {
                if (res) x.XRRFreeScreenResources(res);
                return false;
            }
            const RROutput only = pass == 0 ? primary : 0;
            const RROutput skip = pass == 1 && screen == defaultScreen ? primary : 0;
            const bool ok = AddOutputs(x, dpy, res, only, skip, out);
            x.XRRFreeScreenResources(res);
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

void X11Connection::Close() {
    if (display_) X11().XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
}

bool ReadX11Monitors(std::vector<Rect>* out, int max, X11Connection* connection) {
    connection->Close();
    if (EnvironmentLeavesItToSdl()) return false;
    const X11Library& x = X11();
    if (!x.error.empty()) return false;
    // SDL's X11 driver asks for Xlib's locking before its first connection; this connection comes
    // first now, so it asks first (asking again later does nothing).
    x.XInitThreads();
    Display* dpy = x.XOpenDisplay(nullptr);
    if (!dpy) return false;
    connection->display_ = dpy;
    // No other Xlib connection is open in the program yet (SDL is not loaded): an error here is
    // noted rather than ending the program, as Xlib's own handler would.
    g_xError.store(false, std::memory_order_relaxed);
    auto* const previous = x.XSetErrorHandler(&NoteXError);
    std::vector<Rect> found;
    bool ok = ReadFrom(x, dpy, &found);
    x.XSync(dpy, False);
    x.XSetErrorHandler(previous);
    ok = ok && !g_xError.load(std::memory_order_relaxed) && !found.empty();
    if (!ok) return false;
    if (static_cast<int>(found.size()) > max) found.resize(static_cast<size_t>(std::max(max, 0)));
    *out = std::move(found);
    return true;
}

std::string UseX11ComposeCache() {
    if (std::getenv("XCOMPOSECACHE")) return {};
    std::string dir;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        dir = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        dir = std::string(home) + "/.cache";
    } else {
        return {};
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Each level made in turn; one that exists already is fine.
    for (const char* part : {"", "/vestrigal", "/x11-compose"}) {
        dir += part;
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (setenv("XCOMPOSECACHE", dir.c_str(), 0) != 0) return {};
    return dir;
}

}  // namespace plat::detail
