#include "platform/sys/sdl_library.h"

#include <atomic>

#include "platform/sys/large_block.h"

namespace plat {

namespace {

const SdlLibrary& Loaded() {
    static const SdlLibrary sdl = [] {
        SdlLibrary f;
        const char* file = VG_SDL_LIBRARY;
        void* lib = OpenLazyLibrary(file, &f.error);
        VG_SDL_FUNCTIONS(VG_LAZY_LOAD)
        // SDL's blocks of a megabyte or more (the window's frame texture, 3.7 MB at 1280x720) in
        // whole 2 MB pages, as the game's own pictures: set before any other call into SDL, so
        // that every block it frees is one of these.
        if (f.error.empty())
            f.SDL_SetMemoryFunctions(&AllocateSizedBlock, &AllocateZeroedSizedBlock, &ReallocateSizedBlock,
                                     &FreeSizedBlock);
        return f;
    }();
    return sdl;
}

std::atomic<void (*)()> g_gate{nullptr};
thread_local bool t_setUpThread = false;

}  // namespace

const SdlLibrary& Sdl() {
    if (!t_setUpThread) {
        if (void (*gate)() = g_gate.load(std::memory_order_acquire)) gate();
    }
    return Loaded();
}

void SetSdlGate(void (*gate)()) {
    g_gate.store(gate, std::memory_order_release);
}

void MarkSdlSetUpThread() {
    t_setUpThread = true;
}

}  // namespace plat
