// Memory for large blocks (pictures, the game's save record): cache-line aligned, and from
// kLargeBlock up whole 2 MB pages where the system offers them (transparent huge pages). A
// 1280x720 picture is then touched with two page faults instead of about 900, which on a virtual
// machine made up most of the time to make a screen target, decode a picture or reset a save
// record. A block is freed with the byte count it was made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace plat {

constexpr size_t kLargeBlock = size_t(1) << 20;  // from here up: whole 2 MB pages
constexpr size_t kHugePage = size_t(2) << 20;
void* AllocateBlock(size_t bytes);
void FreeBlock(void* p, size_t bytes);

// Blocks that keep their own size, for a library that frees by pointer alone (SDL's memory
// functions): malloc, calloc, realloc and free over AllocateBlock, so that a library's large
// blocks are whole 2 MB pages too. Each answers nullptr where the C library's would.
void* AllocateSizedBlock(size_t bytes);
void* AllocateZeroedSizedBlock(size_t count, size_t size);
void* ReallocateSizedBlock(void* p, size_t bytes);
void FreeSizedBlock(void* p);

// A vector allocator over AllocateBlock. Growing a vector without a value (resize(n)) leaves the
// new elements unset: a writer that sets every element pays no clearing first.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { FreeBlock(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }
};

}  // namespace plat
