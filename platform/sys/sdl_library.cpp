#include "platform/sys/sdl_library.h"

#include <atomic>
#include <thread>

namespace plat {

const SdlLibrary& Sdl() {
    static const SdlLibrary sdl = [] {
        SdlLibrary f;
        const char* file = VG_SDL_LIBRARY;
        void* lib = OpenLazyLibrary(file, &f.error);
        VG_SDL_FUNCTIONS(VG_LAZY_LOAD)
        return f;
    }();
    return sdl;
}

namespace {
std::atomic<bool> g_preloading{false};
}  // namespace

void PreloadSdl() {
    if (g_preloading.exchange(true)) return;
    std::thread([] {
        Sdl();
        g_preloading = false;
        g_preloading.notify_all();
    }).detach();
}

void WaitForSdlPreload() {
    g_preloading.wait(true);
}

}  // namespace plat
