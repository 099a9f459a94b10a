#include "platform/sys/sdl_library.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sys/large_block.h"

namespace plat {

namespace {

// SDL's memory: its blocks of a megabyte or more (the window's frame texture, 3.7 MB at
// 1280x720) are large blocks of whole 2 MB pages, like the game's own pictures: touched for the
// first time with two page faults instead of about 900, which on a virtual machine took 10-20 ms
// on the way to the first frame. Every block carries its size and kind just before it, as SDL's
// free and realloc give only the pointer.
struct alignas(16) BlockHead {
    size_t bytes;
    size_t large;
};
constexpr size_t kLargePrefix = 64;  // keeps a large block's memory on a cache line

BlockHead* HeadOf(void* p) {
    return static_cast<BlockHead*>(p) - 1;
}

void* SdlMalloc(size_t bytes) {
    if (bytes > SIZE_MAX - kHugePage - kLargePrefix) return nullptr;
    if (bytes + kLargePrefix >= kLargeBlock) {
        void* block = nullptr;
        try {
            block = AllocateBlock(bytes + kLargePrefix);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* p = static_cast<char*>(block) + kLargePrefix;
        *HeadOf(p) = BlockHead{bytes, 1};
        return p;
    }
    void* block = std::malloc(bytes + sizeof(BlockHead));
    if (!block) return nullptr;
    void* p = static_cast<BlockHead*>(block) + 1;
    *HeadOf(p) = BlockHead{bytes, 0};
    return p;
}

void SdlFree(void* p) {
    if (!p) return;
    const BlockHead head = *HeadOf(p);
    if (head.large)
        FreeBlock(static_cast<char*>(p) - kLargePrefix, head.bytes + kLargePrefix);
    else
        std::free(HeadOf(p));
}

void* SdlCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = SdlMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* SdlRealloc(void* p, size_t bytes) {
    if (!p) return SdlMalloc(bytes);
    const BlockHead head = *HeadOf(p);
    if (!head.large && bytes + kLargePrefix < kLargeBlock) {
        void* block = std::realloc(HeadOf(p), bytes + sizeof(BlockHead));
        if (!block) return nullptr;
        void* q = static_cast<BlockHead*>(block) + 1;
        HeadOf(q)->bytes = bytes;
        return q;
    }
    void* q = SdlMalloc(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(bytes, head.bytes));
    SdlFree(p);
    return q;
}

const SdlLibrary& Loaded() {
    static const SdlLibrary sdl = [] {
        SdlLibrary f;
        const char* file = VG_SDL_LIBRARY;
        void* lib = OpenLazyLibrary(file, &f.error);
        VG_SDL_FUNCTIONS(VG_LAZY_LOAD)
        // Before any other call into SDL, so that every block it frees is one of these.
        if (f.error.empty()) f.SDL_SetMemoryFunctions(&SdlMalloc, &SdlCalloc, &SdlRealloc, &SdlFree);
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
