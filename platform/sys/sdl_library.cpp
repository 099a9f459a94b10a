#include "platform/sys/sdl_library.h"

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

void PreloadSdl() {
    std::thread([] { Sdl(); }).detach();
}

}  // namespace plat
