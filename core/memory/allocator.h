// The engine's general-purpose allocator: boundary-tagged chunks in size-ordered bins, a top
// chunk per space, segments obtained from the platform, direct mappings for large requests and
// independent spaces. The main space serves whole files, save and replay buffers, the curve table
// and Lua; a separate space (the task heap) serves the tasks with 128-byte aligned blocks.
//
// Policy on exhaustion: every allocation returns null when the system refuses memory; callers
// test the result. A damaged block header aborts the program with a message.
//
// Built with VG_SYSTEM_MALLOC (the sanitizer build), every space routes to the C library
// allocator so that the sanitizers see each block; a separate space then tracks its blocks so that
// releasing it still frees them all.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemorySpace;

constexpr size_t kDirectMapThreshold = 256 * 1024;  // requests from here on may get a mapping of their own
constexpr size_t kTrimThreshold = 2 * 1024 * 1024;  // free top memory beyond this returns to the system
constexpr size_t kTaskHeapCapacity = 52428800;      // initial capacity of the task heap (50 MiB)
constexpr size_t kSpaceAlignment = 128;             // alignment of AllocateInSpace blocks
constexpr size_t kMaxAllocation = SIZE_MAX / 4;     // larger requests fail
// Freed direct mappings are kept for reuse by later large requests (a whole-file load of a
// megabyte file then costs no fresh mapping and no page faults), up to these bounds per space;
// TrimMemory, memory pressure (a refused system request) and releasing the space give them back.
constexpr size_t kMappingCacheMaxEntries = 16;
constexpr size_t kMappingCacheMaxBytes = 64 * 1024 * 1024;

// Main space.
void* AllocateMemory(size_t size);
void FreeMemory(void* p);  // null is ignored; a direct mapping goes to the mapping cache
// Resizes in place when it can (shrinking, growing into a free neighbour or the top chunk),
// else moves the contents. Null with the old block kept when memory runs out. A null p
// allocates; a size of 0 keeps a minimal block.
void* ReallocateMemory(void* p, size_t size);
// The same for a block of a separate space (made by AllocateInSpace); the result then keeps only
// the space's ordinary 16-byte alignment.
void* ReallocateInSpace(MemorySpace* space, void* p, size_t size);

// A separate space with the given initial capacity (one mapping). Null when the system refuses.
MemorySpace* CreateMemorySpace(size_t capacity = kTaskHeapCapacity);
// 128-byte aligned block from the space (the main space for MainMemorySpace() or null).
void* AllocateInSpace(MemorySpace* space, size_t size);
void FreeInSpace(MemorySpace* space, void* p);
// Returns every segment and mapping of a separate space to the system in one step, without
// freeing the blocks one by one. The space handle is invalid afterwards.
void ReleaseMemorySpace(MemorySpace* space);
MemorySpace* MainMemorySpace();

// Gives the cached mappings of a space (the main space for null) back to the system.
void TrimMemory(MemorySpace* space = nullptr);
struct MappingCacheStats {
    size_t mappings = 0;
    size_t bytes = 0;
};
MappingCacheStats GetMappingCacheStats(const MemorySpace* space = nullptr);

// Bytes a main-space block from AllocateMemory/ReallocateMemory can hold (at least what was asked).
size_t UsableSize(const void* p);

struct MemorySpaceStats {
    size_t segments = 0;  // segments obtained from the system
    size_t segmentBytes = 0;
    size_t directMappings = 0;  // blocks mapped on their own
    size_t directBytes = 0;
    size_t inUseBlocks = 0;
    size_t inUseBytes = 0;  // chunk bytes of blocks in use (headers included)
    size_t topBytes = 0;    // free bytes at the top chunk
};
MemorySpaceStats GetMemorySpaceStats(const MemorySpace* space);

// Everything the allocator holds from the system right now, over all spaces.
struct AllocatorSystemStats {
    size_t mappedBytes = 0;
    size_t mappings = 0;
    uint64_t mapCalls = 0;
    uint64_t unmapCalls = 0;
};
AllocatorSystemStats GetAllocatorSystemStats();

// Whether the build routes spaces to the C library allocator.
constexpr bool kUsesSystemMalloc =
#ifdef VG_SYSTEM_MALLOC
    true;
#else
    false;
#endif
