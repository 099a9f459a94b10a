#include "core/memory/allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef VG_SYSTEM_MALLOC
#include <malloc.h>
#endif

#include "platform/plat.h"

#if defined(__SANITIZE_ADDRESS__)
#define VG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VG_ASAN 1
#endif
#endif

#if defined(VG_ASAN) && !defined(VG_SYSTEM_MALLOC)
#include <sanitizer/asan_interface.h>
#define VG_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VG_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VG_POISON(p, n) ((void)(p), (void)(n))
#define VG_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

AllocatorSystemStats g_System;

}  // namespace

AllocatorSystemStats GetAllocatorSystemStats() {
    return g_System;
}

#ifndef VG_SYSTEM_MALLOC

// ---------------------------------------------------------------------------------------------
// Layout. A chunk starts with two words: prevFoot and head. head holds the chunk size (a multiple
// of 16) and flags. prevFoot holds the size of the previous chunk when that one is free, else the
// space's integrity mark (checked when this chunk's predecessor is freed). A free chunk keeps its
// bin links in the first two payload words. Each segment ends in a fence header of size 0 that
// is always "in use", so coalescing never runs off a segment.
// ---------------------------------------------------------------------------------------------

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;
constexpr size_t kMinChunk = 32;
constexpr size_t kPInUse = 1;  // previous chunk in use
constexpr size_t kCInUse = 2;  // this chunk in use
constexpr size_t kMapped = 4;  // direct mapping
constexpr size_t kFirst = 8;   // first chunk of a segment
constexpr size_t kFlagMask = 15;
constexpr size_t kFreeKeep = 32;  // bytes of a free chunk never poisoned (header and links)

constexpr int kSmallBins = 64;  // exact sizes 16 * i below 1024
constexpr int kBins = 512;
constexpr size_t kInitialSegment = 1024 * 1024;
constexpr size_t kGrowthHeadroomFrom = 64 * 1024;
constexpr size_t kMaxSegmentStep = 32 * 1024 * 1024;
// Bounds of the cache of freed direct mappings (per space).
constexpr size_t kMappingCacheEntries = kMappingCacheMaxEntries;
constexpr size_t kMappingCacheBytes = kMappingCacheMaxBytes;

}  // namespace

// The records a space's state links to: named, as the space itself is outside this file.
namespace memory_layout {

struct Chunk {
    size_t prevFoot;
    size_t head;
    Chunk* fd;  // free chunks only
    Chunk* bk;
};

struct Segment {
    Segment* prev;
    Segment* next;
    char* base;   // start of the mapping
    size_t size;  // size of the mapping
};

struct MapHeader {  // in front of a directly mapped chunk
    MapHeader* prev;
    MapHeader* next;
    size_t mapSize;
    size_t mark;
};

}  // namespace memory_layout

namespace {

using memory_layout::Chunk;
using memory_layout::MapHeader;
using memory_layout::Segment;

static_assert(sizeof(Segment) % kAlign == 0);
static_assert(sizeof(MapHeader) % kAlign == 0);

inline size_t SizeOf(const Chunk* c) {
    return c->head & ~kFlagMask;
}
inline Chunk* At(void* p, size_t offset) {
    return reinterpret_cast<Chunk*>(static_cast<char*>(p) + offset);
}
inline Chunk* Next(Chunk* c) {
    return At(c, SizeOf(c));
}
inline void* Payload(Chunk* c) {
    return reinterpret_cast<char*>(c) + kHeader;
}
inline Chunk* FromPayload(const void* p) {
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(p)) - kHeader);
}
inline size_t AlignUp(size_t n, size_t a) {
    return (n + a - 1) & ~(a - 1);
}

[[noreturn]] void Corrupted(const void* p) {
    std::fprintf(stderr, "memory: damaged block header at %p\n", p);
    std::abort();
}

size_t g_PageSize = 0;
size_t g_Granularity = 0;
size_t g_Magic = 0;

void InitParameters() {
    if (g_Granularity != 0) return;
    size_t page = plat::PageSize();
    size_t gran = plat::AllocGranularity();
    if (page == 0 || (page & (page - 1)) != 0 || gran == 0 || (gran & (gran - 1)) != 0) {
        std::fprintf(stderr, "memory: page size %zu or granularity %zu is not a power of two\n", page, gran);
        std::abort();
    }
    if (gran < page) gran = page;
    g_PageSize = page;
    g_Granularity = gran;
    uint64_t t = static_cast<uint64_t>(plat::Ticks());
    g_Magic = static_cast<size_t>((t * 0x9E3779B97F4A7C15ull) ^ 0x5A3C96E1D2B4F087ull) | 8u;
}

void* MapSystem(size_t size) {
    void* p = plat::ReserveCommit(size);
    if (p == nullptr) return nullptr;
    g_System.mappedBytes += size;
    g_System.mappings += 1;
    g_System.mapCalls += 1;
    return p;
}

void UnmapSystem(void* p, size_t size) {
    VG_UNPOISON(p, size);
    plat::Release(p, size);
    g_System.mappedBytes -= size;
    g_System.mappings -= 1;
    g_System.unmapCalls += 1;
}

int BinIndex(size_t size) {
    if (size < 1024) return static_cast<int>(size >> 4);
    int fl = 63 - __builtin_clzll(static_cast<unsigned long long>(size));
    int sl = static_cast<int>((size >> (fl - 3)) & 7);
    return kSmallBins + (fl - 10) * 8 + sl;
}

}  // namespace

// A freed direct mapping kept for reuse: its pages stay resident, so a later large request of a
// similar size costs neither a system call nor page faults.
struct CachedMapping {
    char* base;
    size_t size;
};

struct MemorySpace {
    Chunk* bins[kBins];
    uint64_t binMap[kBins / 64];
    Chunk* top;
    size_t topSize;
    Segment* segments;     // newest first
    Segment* baseSegment;  // holds this state for a separate space; never released on its own
    MapHeader* mappings;
    Segment* spare;  // a whole free segment kept back from the system
    size_t mark;
    size_t nextSegmentSize;
    MemorySpaceStats stats;
    bool separate;
    CachedMapping cache[kMappingCacheEntries];  // oldest first
    size_t cacheCount;
    size_t cacheBytes;
};

namespace {

constinit MemorySpace g_MainSpace{};
bool g_MainReady = false;

void InitState(MemorySpace* s, bool separate) {
    InitParameters();
    std::memset(static_cast<void*>(s), 0, sizeof(MemorySpace));
    s->mark = reinterpret_cast<size_t>(s) ^ g_Magic;
    s->nextSegmentSize = kInitialSegment;
    s->separate = separate;
}

MemorySpace* Main() {
    if (!g_MainReady) {
        InitState(&g_MainSpace, false);
        g_MainReady = true;
    }
    return &g_MainSpace;
}

// --- bins ---

void BinInsert(MemorySpace* s, Chunk* c) {
    int i = BinIndex(SizeOf(c));
    c->bk = nullptr;
    c->fd = s->bins[i];
    if (c->fd) c->fd->bk = c;
    s->bins[i] = c;
    s->binMap[i >> 6] |= uint64_t{1} << (i & 63);
    VG_POISON(reinterpret_cast<char*>(c) + kFreeKeep, SizeOf(c) - kFreeKeep);
}

void BinRemove(MemorySpace* s, Chunk* c) {
    VG_UNPOISON(c, SizeOf(c));
    int i = BinIndex(SizeOf(c));
    if (c->bk) {
        c->bk->fd = c->fd;
    } else {
        if (s->bins[i] != c) Corrupted(c);
        s->bins[i] = c->fd;
        if (!c->fd) s->binMap[i >> 6] &= ~(uint64_t{1} << (i & 63));
    }
    if (c->fd) c->fd->bk = c->bk;
}

// First non-empty bin at or above i; -1 when none.
int FindBin(const MemorySpace* s, int i) {
    int word = i >> 6;
    uint64_t bits = s->binMap[word] & (~uint64_t{0} << (i & 63));
    for (;;) {
        if (bits) return (word << 6) + __builtin_ctzll(bits);
        if (++word >= kBins / 64) return -1;
        bits = s->binMap[word];
    }
}

// A free chunk of at least `size` bytes taken out of the bins, or null.
Chunk* TakeFromBins(MemorySpace* s, size_t size) {
    int i = BinIndex(size);
    if (i >= kSmallBins) {
        // A large bin spans a range of sizes: look a few entries deep for one that fits.
        int steps = 0;
        for (Chunk* c = s->bins[i]; c && steps < 16; c = c->fd, ++steps) {
            if (SizeOf(c) >= size) {
                BinRemove(s, c);
                return c;
            }
        }
        ++i;  // every chunk of the bins above fits
    }
    if (i >= kBins) return nullptr;
    int found = FindBin(s, i);
    if (found < 0) return nullptr;
    Chunk* c = s->bins[found];
    BinRemove(s, c);
    return c;
}

// --- chunk states ---

// Marks c (size bytes) in use with its previous-in-use and first flags kept from `flags`.
void SetInUse(MemorySpace* s, Chunk* c, size_t size, size_t flags) {
    c->head = size | kCInUse | (flags & (kPInUse | kFirst));
    Chunk* n = At(c, size);
    n->prevFoot = s->mark;
    n->head |= kPInUse;
}

// Marks c free (no binning); its successor learns its size.
void SetFree(Chunk* c, size_t size, size_t flags) {
    c->head = size | (flags & (kPInUse | kFirst));
    Chunk* n = At(c, size);
    n->prevFoot = size;
    n->head &= ~kPInUse;
}

bool IsFence(const Chunk* c) {
    return SizeOf(c) == 0;
}

Segment* SegmentOfFirst(Chunk* c) {
    return reinterpret_cast<Segment*>(reinterpret_cast<char*>(c) - sizeof(Segment));
}

void UnlinkSegment(MemorySpace* s, Segment* seg) {
    if (seg->prev)
        seg->prev->next = seg->next;
    else
        s->segments = seg->next;
    if (seg->next) seg->next->prev = seg->prev;
    s->stats.segments -= 1;
    s->stats.segmentBytes -= seg->size;
}

Chunk* FirstChunkOf(Segment* seg) {
    return At(seg, sizeof(Segment));
}

void ReleaseSegment(MemorySpace* s, Segment* seg) {
    UnlinkSegment(s, seg);
    UnmapSystem(seg->base, seg->size);
}

// A free chunk that covers a whole segment other than the base segment goes back to the system,
// unless it is the top chunk and the top is not above the trim threshold. One such segment, the
// largest, is kept as a spare so that a space whose use swings up and down does not map and
// fault in the same memory again and again.
bool MaybeReleaseSegment(MemorySpace* s, Chunk* c, bool isTop) {
    if (!(c->head & kFirst) || !IsFence(Next(c))) return false;
    Segment* seg = SegmentOfFirst(c);
    if (seg == s->baseSegment || (seg->prev == nullptr && seg->next == nullptr)) return false;
    if (isTop && SizeOf(c) <= kTrimThreshold) return false;
    if (s->spare == nullptr || s->spare == seg) {
        s->spare = seg;
        return false;
    }
    if (s->spare->size < seg->size) {
        Segment* old = s->spare;
        Chunk* oc = FirstChunkOf(old);
        if (oc == s->top) {
            s->top = nullptr;
            s->topSize = 0;
        } else {
            BinRemove(s, oc);
        }
        ReleaseSegment(s, old);
        s->spare = seg;
        return false;
    }
    if (isTop) {
        s->top = nullptr;
        s->topSize = 0;
    }
    ReleaseSegment(s, seg);
    return true;
}

// Called for every chunk taken for use: a spare segment is spare no longer.
inline void Claimed(MemorySpace* s, Chunk* c) {
    if (s->spare && (c->head & kFirst) && SegmentOfFirst(c) == s->spare) s->spare = nullptr;
}

void SetTop(MemorySpace* s, Chunk* c, size_t size, size_t flags) {
    SetFree(c, size, flags);
    s->top = c;
    s->topSize = size;
    s->stats.topBytes = size;
    VG_POISON(reinterpret_cast<char*>(c) + kFreeKeep, size - kFreeKeep);
}

// Returns a chunk that is in use (or was just split off) to the free structures, coalescing with
// free neighbours and the top.
void ReleaseChunk(MemorySpace* s, Chunk* c) {
    size_t size = SizeOf(c);
    size_t flags = c->head;
    if (!(flags & kPInUse)) {
        Chunk* prev = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(c) - c->prevFoot);
        if ((prev->head & kCInUse) || SizeOf(prev) != c->prevFoot) Corrupted(c);
        BinRemove(s, prev);
        size += SizeOf(prev);
        flags = prev->head;
        c = prev;
    }
    Chunk* n = At(c, size);
    if (n == s->top) {
        VG_UNPOISON(n, s->topSize);
        size += s->topSize;
        SetTop(s, c, size, flags);
        MaybeReleaseSegment(s, c, true);
        return;
    }
    if (!IsFence(n) && !(n->head & kCInUse)) {
        BinRemove(s, n);
        size += SizeOf(n);
    }
    SetFree(c, size, flags);
    if (MaybeReleaseSegment(s, c, false)) return;
    BinInsert(s, c);
}

// Cuts c down to `size` bytes (c in use) and frees the rest when it makes a chunk.
void TrimChunk(MemorySpace* s, Chunk* c, size_t size) {
    size_t have = SizeOf(c);
    if (have - size < kMinChunk) return;
    SetInUse(s, c, size, c->head);
    Chunk* rest = At(c, size);
    SetInUse(s, rest, have - size, kPInUse);
    ReleaseChunk(s, rest);
}

// --- growth ---

void* MapSystemOrRelease(MemorySpace* s, size_t size);

bool AddSegment(MemorySpace* s, size_t need) {
    size_t overhead = sizeof(Segment) + kHeader;  // segment record and fence
    size_t size = need + overhead;
    if (size < s->nextSegmentSize) size = s->nextSegmentSize;
    size = AlignUp(size, g_Granularity);
    char* base = static_cast<char*>(MapSystemOrRelease(s, size));
    if (base == nullptr) return false;
    if (s->nextSegmentSize < kMaxSegmentStep) s->nextSegmentSize *= 2;
    Segment* seg = reinterpret_cast<Segment*>(base);
    seg->base = base;
    seg->size = size;
    seg->prev = nullptr;
    seg->next = s->segments;
    if (s->segments) s->segments->prev = seg;
    s->segments = seg;
    s->stats.segments += 1;
    s->stats.segmentBytes += size;
    // The old top joins the bins; the new segment's area becomes the top.
    if (s->top) {
        Chunk* old = s->top;
        s->top = nullptr;
        s->topSize = 0;
        VG_UNPOISON(old, SizeOf(old));
        BinInsert(s, old);
    }
    Chunk* first = At(base, sizeof(Segment));
    size_t chunkBytes = size - sizeof(Segment) - kHeader;
    Chunk* fence = At(first, chunkBytes);
    fence->head = kCInUse;
    first->prevFoot = 0;
    SetTop(s, first, chunkBytes, kPInUse | kFirst);
    return true;
}

// --- the cache of freed direct mappings ---

void DropCachedMapping(MemorySpace* s, size_t i) {
    s->cacheBytes -= s->cache[i].size;
    for (size_t k = i + 1; k < s->cacheCount; ++k) s->cache[k - 1] = s->cache[k];
    s->cacheCount -= 1;
}

void ReleaseMappingCache(MemorySpace* s) {
    while (s->cacheCount > 0) {
        const CachedMapping m = s->cache[0];
        DropCachedMapping(s, 0);
        UnmapSystem(m.base, m.size);
    }
}

// The smallest cached mapping of at least mapSize bytes and at most four times that, taken out of the
// cache; null when none fits.
char* TakeCachedMapping(MemorySpace* s, size_t mapSize, size_t* gotSize) {
    size_t best = s->cacheCount;
    for (size_t i = 0; i < s->cacheCount; ++i) {
        const size_t size = s->cache[i].size;
        if (size >= mapSize && size / 4 <= mapSize && (best == s->cacheCount || size < s->cache[best].size))
            best = i;
    }
    if (best == s->cacheCount) return nullptr;
    char* base = s->cache[best].base;
    *gotSize = s->cache[best].size;
    DropCachedMapping(s, best);
    VG_UNPOISON(base, *gotSize);
    return base;
}

// Keeps a freed mapping, giving the oldest ones back when the cache would exceed its bounds;
// a mapping larger than the whole cache goes back at once.
void CacheOrUnmap(MemorySpace* s, char* base, size_t size) {
    if (size > kMappingCacheBytes) {
        UnmapSystem(base, size);
        return;
    }
    while (s->cacheCount > 0 &&
           (s->cacheCount == kMappingCacheEntries || s->cacheBytes + size > kMappingCacheBytes)) {
        const CachedMapping old = s->cache[0];
        DropCachedMapping(s, 0);
        UnmapSystem(old.base, old.size);
    }
    VG_POISON(base, size);
    s->cache[s->cacheCount++] = CachedMapping{base, size};
    s->cacheBytes += size;
}

// Memory from the system; when it refuses, the cached mappings go back first and it is asked
// once more.
void* MapSystemOrRelease(MemorySpace* s, size_t size) {
    void* p = MapSystem(size);
    if (p == nullptr && s->cacheCount > 0) {
        ReleaseMappingCache(s);
        p = MapSystem(size);
    }
    return p;
}

void* MapDirect(MemorySpace* s, size_t chunkSize) {
    size_t mapSize = AlignUp(chunkSize + sizeof(MapHeader) + kAlign, g_Granularity);
    if (mapSize < chunkSize) return nullptr;
    size_t cachedSize = 0;
    char* base = TakeCachedMapping(s, mapSize, &cachedSize);
    if (base != nullptr) {
        mapSize = cachedSize;
    } else {
        base = static_cast<char*>(MapSystemOrRelease(s, mapSize));
    }
    if (base == nullptr) return nullptr;
    MapHeader* h = reinterpret_cast<MapHeader*>(base);
    h->prev = nullptr;
    h->next = s->mappings;
    if (h->next) h->next->prev = h;
    s->mappings = h;
    h->mapSize = mapSize;
    h->mark = s->mark;
    Chunk* c = At(base, sizeof(MapHeader));
    c->prevFoot = sizeof(MapHeader);  // offset back to the mapping header
    c->head = (mapSize - sizeof(MapHeader) - kAlign) | kMapped | kCInUse;
    s->stats.directMappings += 1;
    s->stats.directBytes += mapSize;
    return Payload(c);
}

MapHeader* HeaderOfMapped(Chunk* c) {
    return reinterpret_cast<MapHeader*>(reinterpret_cast<char*>(c) - c->prevFoot);
}

void UnmapDirect(MemorySpace* s, Chunk* c) {
    MapHeader* h = HeaderOfMapped(c);
    if (h->mark != s->mark) Corrupted(c);
    if (h->prev)
        h->prev->next = h->next;
    else
        s->mappings = h->next;
    if (h->next) h->next->prev = h->prev;
    s->stats.directMappings -= 1;
    s->stats.directBytes -= h->mapSize;
    CacheOrUnmap(s, reinterpret_cast<char*>(h), h->mapSize);
}

size_t RequestSize(size_t n) {
    size_t s = AlignUp(n + kHeader, kAlign);
    return s < kMinChunk ? kMinChunk : s;
}

void* Allocate(MemorySpace* s, size_t n) {
    if (n > kMaxAllocation) return nullptr;
    size_t size = RequestSize(n);
    Chunk* c = TakeFromBins(s, size);
    if (c) {
        Claimed(s, c);
        SetInUse(s, c, SizeOf(c), c->head);
        TrimChunk(s, c, size);
    } else {
        if (!(s->top && s->topSize >= size + kMinChunk)) {
            if (size >= kDirectMapThreshold) {
                void* p = MapDirect(s, size);
                if (p) {
                    s->stats.inUseBlocks += 1;
                    s->stats.inUseBytes += SizeOf(FromPayload(p));
                }
                return p;
            }
            if (!AddSegment(s, size + kMinChunk)) return nullptr;
        }
        c = s->top;
        Claimed(s, c);
        size_t flags = c->head;
        size_t rest = s->topSize - size;
        VG_UNPOISON(c, size + kFreeKeep);
        s->top = nullptr;
        SetInUse(s, c, size, flags);
        SetTop(s, At(c, size), rest, kPInUse);
    }
    s->stats.inUseBlocks += 1;
    s->stats.inUseBytes += SizeOf(c);
    return Payload(c);
}

// Checks the header of a block in use and returns its chunk.
Chunk* CheckedChunk(MemorySpace* s, void* p) {
    if (reinterpret_cast<uintptr_t>(p) & (kAlign - 1)) Corrupted(p);
    Chunk* c = FromPayload(p);
    if (!(c->head & kCInUse)) Corrupted(c);
    if (c->head & kMapped) {
        if (HeaderOfMapped(c)->mark != s->mark) Corrupted(c);
        return c;
    }
    Chunk* n = Next(c);
    if (n->prevFoot != s->mark || !(n->head & kPInUse) || SizeOf(c) < kMinChunk) Corrupted(c);
    return c;
}

void Free(MemorySpace* s, void* p) {
    if (p == nullptr) return;
    Chunk* c = CheckedChunk(s, p);
    s->stats.inUseBlocks -= 1;
    s->stats.inUseBytes -= SizeOf(c);
    if (c->head & kMapped) {
        UnmapDirect(s, c);
        return;
    }
    ReleaseChunk(s, c);
}

size_t UsableOf(Chunk* c) {
    return SizeOf(c) - kHeader;
}

void* Reallocate(MemorySpace* s, void* p, size_t n) {
    if (p == nullptr) return Allocate(s, n);
    if (n > kMaxAllocation) return nullptr;
    Chunk* c = CheckedChunk(s, p);
    size_t size = RequestSize(n);
    size_t have = SizeOf(c);
    if (c->head & kMapped) {
        // Stays while it fits without wasting much: the slack within two granules, or a growth
        // headroom of at most half the block.
        if (size >= 256 && have >= size && (have - size <= 2 * g_Granularity || have - size <= size / 2))
            return p;
    } else if (have >= size) {
        s->stats.inUseBytes -= have;
        TrimChunk(s, c, size);
        s->stats.inUseBytes += SizeOf(c);
        return p;
    } else {
        Chunk* nx = Next(c);
        if (nx == s->top && have + s->topSize >= size + kMinChunk) {
            size_t total = have + s->topSize;
            VG_UNPOISON(nx, s->topSize);
            s->top = nullptr;
            SetInUse(s, c, size, c->head);
            SetTop(s, At(c, size), total - size, kPInUse);
            s->stats.inUseBytes += size - have;
            return p;
        }
        if (nx != s->top && !IsFence(nx) && !(nx->head & kCInUse) && have + SizeOf(nx) >= size) {
            BinRemove(s, nx);
            SetInUse(s, c, have + SizeOf(nx), c->head);
            TrimChunk(s, c, size);
            s->stats.inUseBytes += SizeOf(c) - have;
            return p;
        }
    }
    // A large block that has to move while growing gets half again as much headroom, so a buffer
    // that keeps growing is copied a logarithmic number of times.
    void* q = nullptr;
    if (size > have && n >= kGrowthHeadroomFrom && n <= kMaxAllocation / 2) q = Allocate(s, n + n / 2);
    if (q == nullptr) q = Allocate(s, n);
    if (q == nullptr) return nullptr;
    size_t keep = UsableOf(c);
    std::memcpy(q, p, keep < n ? keep : n);
    Free(s, p);
    return q;
}

void* AllocateAligned(MemorySpace* s, size_t n) {
    if (n > kMaxAllocation) return nullptr;
    void* p = Allocate(s, n + kSpaceAlignment + kMinChunk);
    if (p == nullptr) return nullptr;
    uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = AlignUp(addr, kSpaceAlignment);
    if (aligned != addr && aligned - addr < kMinChunk) aligned += kSpaceAlignment;
    size_t gap = aligned - addr;
    Chunk* c = FromPayload(p);
    size_t need = RequestSize(n);
    if (c->head & kMapped) {
        if (gap) {
            Chunk* moved = At(c, gap);
            moved->prevFoot = c->prevFoot + gap;
            moved->head = (SizeOf(c) - gap) | kMapped | kCInUse;
            c = moved;
        }
        return Payload(c);
    }
    if (gap) {
        size_t total = SizeOf(c);
        Chunk* moved = At(c, gap);
        SetInUse(s, moved, total - gap, kPInUse);
        SetInUse(s, c, gap, c->head);
        s->stats.inUseBytes -= gap;
        ReleaseChunk(s, c);
        c = moved;
    }
    size_t have = SizeOf(c);
    TrimChunk(s, c, need);
    s->stats.inUseBytes -= have - SizeOf(c);
    return Payload(c);
}

MemorySpaceStats Stats(const MemorySpace* s) {
    MemorySpaceStats st = s->stats;
    st.topBytes = s->topSize;
    return st;
}

}  // namespace

void* AllocateMemory(size_t size) {
    return Allocate(Main(), size);
}
void FreeMemory(void* p) {
    if (p) Free(Main(), p);
}
void* ReallocateMemory(void* p, size_t size) {
    return Reallocate(Main(), p, size);
}
MemorySpace* MainMemorySpace() {
    return Main();
}

MemorySpace* CreateMemorySpace(size_t capacity) {
    InitParameters();
    size_t head = AlignUp(sizeof(MemorySpace), kAlign);
    size_t overhead = head + sizeof(Segment) + kHeader;
    if (capacity > kMaxAllocation) return nullptr;
    size_t size = AlignUp(capacity + overhead, g_Granularity);
    char* base = static_cast<char*>(MapSystem(size));
    if (base == nullptr) return nullptr;
    MemorySpace* s = new (base) MemorySpace;
    InitState(s, true);
    Segment* seg = reinterpret_cast<Segment*>(base + head);
    seg->base = base;
    seg->size = size;
    seg->prev = seg->next = nullptr;
    s->segments = s->baseSegment = seg;
    s->stats.segments = 1;
    s->stats.segmentBytes = size;
    Chunk* first = At(seg, sizeof(Segment));
    size_t chunkBytes = size - head - sizeof(Segment) - kHeader;
    Chunk* fence = At(first, chunkBytes);
    fence->head = kCInUse;
    first->prevFoot = 0;
    SetTop(s, first, chunkBytes, kPInUse | kFirst);
    return s;
}

void* AllocateInSpace(MemorySpace* space, size_t size) {
    return AllocateAligned(space ? space : Main(), size);
}

void FreeInSpace(MemorySpace* space, void* p) {
    if (p) Free(space ? space : Main(), p);
}

void* ReallocateInSpace(MemorySpace* space, void* p, size_t size) {
    return Reallocate(space ? space : Main(), p, size);
}

void ReleaseMemorySpace(MemorySpace* space) {
    if (space == nullptr || !space->separate) return;
    ReleaseMappingCache(space);
    while (space->mappings) {
        MapHeader* h = space->mappings;
        space->mappings = h->next;
        UnmapSystem(h, h->mapSize);
    }
    Segment* base = space->baseSegment;
    for (Segment* seg = space->segments; seg;) {
        Segment* next = seg->next;
        if (seg != base) UnmapSystem(seg->base, seg->size);
        seg = next;
    }
    UnmapSystem(base->base, base->size);  // the state lives here: last
}

void TrimMemory(MemorySpace* space) {
    ReleaseMappingCache(space ? space : Main());
}

MappingCacheStats GetMappingCacheStats(const MemorySpace* space) {
    const MemorySpace* s = space ? space : Main();
    return MappingCacheStats{s->cacheCount, s->cacheBytes};
}

size_t UsableSize(const void* p) {
    if (p == nullptr) return 0;
    Chunk* c = FromPayload(p);
    return SizeOf(c) - kHeader;
}

MemorySpaceStats GetMemorySpaceStats(const MemorySpace* space) {
    return Stats(space ? space : Main());
}

#else  // VG_SYSTEM_MALLOC

// Every block comes from the C library. A separate space keeps its blocks in a list behind a
// 128-byte prefix, so that releasing the space frees them all.

// The link in front of each block: named, as the space that holds the list is outside this file.
namespace memory_layout {

struct BlockLink {
    BlockLink* prev;
    BlockLink* next;
    size_t size;
};

}  // namespace memory_layout

namespace {

using memory_layout::BlockLink;
constexpr size_t kPrefix = kSpaceAlignment;
static_assert(sizeof(BlockLink) <= kPrefix);

}  // namespace

struct MemorySpace {
    BlockLink* blocks = nullptr;
    MemorySpaceStats stats;
    bool separate = false;
};

namespace {

constinit MemorySpace g_MainSpace{};

void* SpaceAllocate(MemorySpace* s, size_t n) {
    if (n > kMaxAllocation) return nullptr;
    size_t total = (n + kPrefix + kSpaceAlignment - 1) & ~(kSpaceAlignment - 1);
    void* raw = std::aligned_alloc(kSpaceAlignment, total);
    if (raw == nullptr) return nullptr;
    BlockLink* l = static_cast<BlockLink*>(raw);
    l->prev = nullptr;
    l->next = s->blocks;
    l->size = n;
    if (l->next) l->next->prev = l;
    s->blocks = l;
    s->stats.inUseBlocks += 1;
    s->stats.inUseBytes += n;
    return static_cast<char*>(raw) + kPrefix;
}

void SpaceFree(MemorySpace* s, void* p) {
    BlockLink* l = reinterpret_cast<BlockLink*>(static_cast<char*>(p) - kPrefix);
    if (l->prev)
        l->prev->next = l->next;
    else
        s->blocks = l->next;
    if (l->next) l->next->prev = l->prev;
    s->stats.inUseBlocks -= 1;
    s->stats.inUseBytes -= l->size;
    std::free(l);
}

}  // namespace

void* AllocateMemory(size_t size) {
    if (size > kMaxAllocation) return nullptr;
    return std::malloc(size ? size : 1);
}
void FreeMemory(void* p) {
    std::free(p);
}
void* ReallocateMemory(void* p, size_t size) {
    if (size > kMaxAllocation) return nullptr;
    return std::realloc(p, size ? size : 1);
}
MemorySpace* MainMemorySpace() {
    return &g_MainSpace;
}

MemorySpace* CreateMemorySpace(size_t capacity) {
    if (capacity > kMaxAllocation) return nullptr;
    MemorySpace* s = new (std::nothrow) MemorySpace;
    if (s) s->separate = true;
    return s;
}

void* AllocateInSpace(MemorySpace* space, size_t size) {
    return SpaceAllocate(space ? space : &g_MainSpace, size);
}

void FreeInSpace(MemorySpace* space, void* p) {
    if (p) SpaceFree(space ? space : &g_MainSpace, p);
}

void* ReallocateInSpace(MemorySpace* space, void* p, size_t size) {
    MemorySpace* s = space ? space : &g_MainSpace;
    if (p == nullptr) return SpaceAllocate(s, size);
    BlockLink* l = reinterpret_cast<BlockLink*>(static_cast<char*>(p) - kPrefix);
    size_t old = l->size;
    void* q = SpaceAllocate(s, size);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    SpaceFree(s, p);
    return q;
}

void TrimMemory(MemorySpace*) {}

MappingCacheStats GetMappingCacheStats(const MemorySpace*) {
    return {};
}

void ReleaseMemorySpace(MemorySpace* space) {
    if (space == nullptr || !space->separate) return;
    while (space->blocks) {
        BlockLink* l = space->blocks;
        space->blocks = l->next;
        std::free(l);
    }
    delete space;
}

size_t UsableSize(const void* p) {
    return p ? malloc_usable_size(const_cast<void*>(p)) : 0;  // main-space blocks
}

MemorySpaceStats GetMemorySpaceStats(const MemorySpace* space) {
    return (space ? space : &g_MainSpace)->stats;
}

#endif  // VG_SYSTEM_MALLOC
