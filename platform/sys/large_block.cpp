// Large blocks: cache-line aligned, and whole 2 MB pages from kLargeBlock up.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

namespace {

// A sized block's size and kind, just before its first byte.
struct alignas(16) SizedHead {
    size_t bytes;
    size_t large;
};
constexpr size_t kLargePrefix = 64;  // keeps a large block's memory on a cache line

SizedHead* HeadOf(void* p) {
    return static_cast<SizedHead*>(p) - 1;
}

}  // namespace

void* AllocateSizedBlock(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage - kLargePrefix) return nullptr;
    if (bytes + kLargePrefix >= kLargeBlock) {
        void* block = nullptr;
        try {
            block = AllocateBlock(bytes + kLargePrefix);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* p = static_cast<char*>(block) + kLargePrefix;
        *HeadOf(p) = SizedHead{bytes, 1};
        return p;
    }
    void* block = std::malloc(bytes + sizeof(SizedHead));
    if (!block) return nullptr;
    void* p = static_cast<SizedHead*>(block) + 1;
    *HeadOf(p) = SizedHead{bytes, 0};
    return p;
}

void* AllocateZeroedSizedBlock(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = AllocateSizedBlock(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* ReallocateSizedBlock(void* p, size_t bytes) {
    if (!p) return AllocateSizedBlock(bytes);
    const SizedHead head = *HeadOf(p);
    if (!head.large && bytes + kLargePrefix < kLargeBlock) {
        void* block = std::realloc(HeadOf(p), bytes + sizeof(SizedHead));
        if (!block) return nullptr;
        void* q = static_cast<SizedHead*>(block) + 1;
        HeadOf(q)->bytes = bytes;
        return q;
    }
    void* q = AllocateSizedBlock(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(bytes, head.bytes));
    FreeSizedBlock(p);
    return q;
}

void FreeSizedBlock(void* p) {
    if (!p) return;
    const SizedHead head = *HeadOf(p);
    if (head.large)
        FreeBlock(static_cast<char*>(p) - kLargePrefix, head.bytes + kLargePrefix);
    else
        std::free(HeadOf(p));
}

}  // namespace plat
