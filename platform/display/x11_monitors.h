// The monitors of an X display as SDL's X11 video driver lists them, read from the X server
// without SDL (libX11 and libXrandr loaded at run time), so that a windowed start knows them before
// SDL has loaded and started its video.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::detail {

// The connection the monitors were read through, kept open until closed or destroyed: an X server
// may refuse a connection made just after another one closed (Xvfb refuses about one in six made
// straight after a close), so it stays open until SDL has made its own.
class X11Connection {
public:
    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection() { Close(); }
    void Close();

private:
    friend bool ReadX11Monitors(std::vector<Rect>* out, int max, X11Connection* connection);
    void* display_ = nullptr;
};

// Fills *out with the rectangles of up to max monitors in SDL's order: the default screen's primary
// output first, then every screen's connected outputs that show a picture, screen by screen, each
// output's place and the size of the mode it shows. False, with *out left as it was, wherever that
// cannot be known without SDL: no DISPLAY, another video driver or a visual or RandR setting asked
// of SDL by the environment, no libX11 or libXrandr, a RandR older than 1.3, a default visual
// SDL would not take, an output list that needs a fresh probe of the hardware, any X error or an
// empty list. The caller then waits for SDL's own list. The connection used is kept in
// *connection (closed first if it held one).
bool ReadX11Monitors(std::vector<Rect>* out, int max, X11Connection* connection);

// Points Xlib's cache of the locale's Compose table at a folder of the user's cache
// ($XDG_CACHE_HOME, else ~/.cache, then vestrigal/x11-compose, made if missing): a window's start
// in a UTF-8 locale opens X's input method, which otherwise parses the whole Compose file (5,726
// lines for en_US.UTF-8, 15-25 ms here) on every start. Xlib writes the cache on the first start and
// maps it from then on (it keeps none for root). A cache the user chose (XCOMPOSECACHE set) is left
// alone, and nothing is set without an absolute home or cache folder. It sets an environment
// variable, so it runs before the program starts any other thread. The folder set, or "" for none.
std::string UseX11ComposeCache();

}  // namespace plat::detail
