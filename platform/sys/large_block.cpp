// Large blocks: cache-line aligned, and whole 2 MB pages from kLargeBlock up.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/sys/large_block.h"

namespace plat {
namespace {

size_t LargeLength(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Sanitizer builds keep every block on the heap, where overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLargeBlocksMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLargeBlocksMapped = false;
#else
constexpr bool kLargeBlocksMapped = true;
#endif
#else
constexpr bool kLargeBlocksMapped = true;
#endif

bool Mapped(size_t bytes) {
    return kLargeBlocksMapped && bytes >= kLargeBlock && bytes <= SIZE_MAX - 2 * kHugePage;
}

}  // namespace

void* AllocateBlock(size_t bytes) {
    if (!Mapped(bytes)) return ::operator new(bytes, std::align_val_t(64));
    // Mapped one huge page larger than needed, then trimmed to a run that starts on a 2 MB boundary.
    const size_t length = LargeLength(bytes);
    void* mapped =
        mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only advice: without huge pages the block is ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeBlock(void* p, size_t bytes) {
    if (!p) return;
    if (!Mapped(bytes)) {
        ::operator delete(p, std::align_val_t(64));
        return;
    }
    munmap(p, LargeLength(bytes));
}

}  // namespace plat
