// The general-purpose allocator: block integrity under churn, alignment, growth, direct mappings,
// in-place resizing, release of a space, and Lua running on the main space.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory/allocator.h"

namespace {

// One block handed out by the allocator under test: its address, the size asked for, and the byte
// written over all of it, so any byte that no longer equals the tag shows damage.
struct Block {
    unsigned char* p;
    size_t size;
    unsigned char tag;
};

// Called after every allocation and resize, so each later Intact check covers the block's whole
// current size.
void Fill(const Block& b) {
    std::memset(b.p, b.tag, b.size);
}
// Scans every byte; a block of size 0 would count as intact, though RandomSize never returns 0.
bool Intact(const Block& b) {
    for (size_t i = 0; i < b.size; ++i) {
        if (b.p[i] != b.tag) return false;
    }
    return true;
}

size_t RandomSize(std::mt19937& rng) {
    // Mostly small, some medium, a few large (direct-mapping range).
    uint32_t r = rng() % 100;
    // r in 0..69 (70 in 100) gives 1..256 bytes; r in 70..94 (25 in 100) gives 256..16639; r in
    // 95..99 (5 in 100) gives 200000..599999.
    if (r < 70) return 1 + rng() % 256;
    if (r < 95) return 256 + rng() % 16384;
    return 200000 + rng() % 400000;
}

// Blocks never overlap and keep their bytes through random allocation, freeing and resizing.
TEST(Allocator, ChurnKeepsEveryBlockIntactAndAligned) {
    // A fixed seed makes every run take the same steps, so a failing step repeats.
    std::mt19937 rng(1234);
    MemorySpace* space = CreateMemorySpace(4 * 1024 * 1024);
    ASSERT_NE(space, nullptr);
    std::vector<Block> mainBlocks, spaceBlocks;
    unsigned char tag = 1;
    for (int step = 0; step < 20000; ++step) {
        uint32_t op = rng() % 10;
        bool inSpace = rng() % 2 == 0;
        auto& blocks = inSpace ? spaceBlocks : mainBlocks;
        // op 0..4 allocates, 5..7 frees and 8..9 resizes; an empty list always allocates, since
        // there is nothing to free or resize.
        if (op < 5 || blocks.empty()) {
            size_t n = RandomSize(rng);
            void* p = inSpace ? AllocateInSpace(space, n) : AllocateMemory(n);
            ASSERT_NE(p, nullptr);
            // Blocks from the space are checked against kSpaceAlignment, main-space blocks against
            // 16 bytes.
            uintptr_t align = inSpace ? kSpaceAlignment : 16;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << n;
            Block b{static_cast<unsigned char*>(p), n, tag++};
            // The tag wraps from 255 to 0 and skips 0, so every tag stays in 1..255.
            if (tag == 0) tag = 1;
            Fill(b);
            blocks.push_back(b);
        } else {
            size_t i = rng() % blocks.size();
            Block b = blocks[i];
            // The chosen block is checked before it is freed or resized, so damage done by any
            // earlier step is caught here.
            ASSERT_TRUE(Intact(b)) << "block of " << b.size << " damaged";
            if (op < 8) {
                if (inSpace)
                    FreeInSpace(space, b.p);
                else
                    FreeMemory(b.p);
                // Swap-remove: the last block takes slot i, so the order is lost but each removal
                // is constant time.
                blocks[i] = blocks.back();
                blocks.pop_back();
            } else {
                size_t n = RandomSize(rng);
                void* q = inSpace ? ReallocateInSpace(space, b.p, n) : ReallocateMemory(b.p, n);
                ASSERT_NE(q, nullptr);
                // Only the first min(n, old size) bytes are required to survive the move; for
                // example, 300 -> 100 checks 100 bytes and 100 -> 300 checks 100. The size is then
                // set to n and the whole block refilled with the same tag.
                Block nb{static_cast<unsigned char*>(q), std::min(n, b.size), b.tag};
                ASSERT_TRUE(Intact(nb)) << "contents lost in resize " << b.size << " -> " << n;
                nb.size = n;
                Fill(nb);
                blocks[i] = nb;
            }
        }
    }
    for (const Block& b : mainBlocks) {
        EXPECT_TRUE(Intact(b));
        FreeMemory(b.p);
    }
    // After the main blocks are freed, the space's own count of blocks in use must equal the
    // number the test still holds.
    EXPECT_EQ(GetMemorySpaceStats(space).inUseBlocks, spaceBlocks.size());
    for (const Block& b : spaceBlocks) EXPECT_TRUE(Intact(b));
    ReleaseMemorySpace(space);  // with blocks still in use
}

TEST(Allocator, RequestsNearTheSizeLimitFailAndKeepTheOldBlock) {
    // A size so close to SIZE_MAX that the allocator cannot serve it must give nullptr rather than
    // a block smaller than asked.
    EXPECT_EQ(AllocateMemory(SIZE_MAX), nullptr);
    EXPECT_EQ(AllocateMemory(SIZE_MAX - 15), nullptr);
    void* p = AllocateMemory(32);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 32);
    // A failed reallocation returns nullptr and leaves p usable with its bytes; byte 31 is checked
    // still 0xAB before p is freed.
    EXPECT_EQ(ReallocateMemory(p, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(p)[31], 0xAB);
    FreeMemory(p);
    // Freeing a null pointer must do nothing.
    FreeMemory(nullptr);
    MemorySpace* space = CreateMemorySpace(1 << 20);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(AllocateInSpace(space, SIZE_MAX - 100), nullptr);
    EXPECT_EQ(CreateMemorySpace(SIZE_MAX), nullptr);
    ReleaseMemorySpace(space);
}

#ifndef VG_SYSTEM_MALLOC  // the internals of our own spaces

TEST(AllocatorSpace, GrowsBySegmentsAndReleaseReturnsEverything) {
    AllocatorSystemStats before = GetAllocatorSystemStats();
    MemorySpace* space = CreateMemorySpace(kTaskHeapCapacity);
    ASSERT_NE(space, nullptr);
    // Creating the space maps at least its capacity at once.
    EXPECT_GE(GetAllocatorSystemStats().mappedBytes - before.mappedBytes, kTaskHeapCapacity);
    EXPECT_EQ(GetMemorySpaceStats(space).segments, 1u);
    // 60 MiB in 4 KiB blocks: past the first segment.
    std::vector<void*> blocks;
    // 60 * 256 = 15360 blocks of 4000 bytes; writing byte 3999 touches the last byte of each
    // block.
    for (int i = 0; i < 60 * 256; ++i) {
        void* p = AllocateInSpace(space, 4000);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % kSpaceAlignment, 0u);
        static_cast<char*>(p)[3999] = 1;
        blocks.push_back(p);
    }
    MemorySpaceStats grown = GetMemorySpaceStats(space);
    EXPECT_GT(grown.segments, 1u);
    EXPECT_EQ(grown.inUseBlocks, blocks.size());
    // A freed block is reused by the next request of its size.
    FreeInSpace(space, blocks[100]);
    EXPECT_EQ(AllocateInSpace(space, 4000), blocks[100]);
    ReleaseMemorySpace(space);
    // Releasing the space returns every mapping it made, including the extra segments, so the
    // system totals are back where they started.
    AllocatorSystemStats after = GetAllocatorSystemStats();
    EXPECT_EQ(after.mappedBytes, before.mappedBytes);
    EXPECT_EQ(after.mappings, before.mappings);
}

TEST(AllocatorSpace, LargeRequestsWithoutRoomAreMappedOnTheirOwnAndKeptForReuse) {
    MemorySpace* space = CreateMemorySpace(1 << 20);
    ASSERT_NE(space, nullptr);
    // The filler leaves only 4096 bytes of the 1 MiB space, so each case below finds no room in
    // the existing segment.
    void* filler = AllocateInSpace(space, (1 << 20) - 4096);
    ASSERT_NE(filler, nullptr);
    struct Case {
        size_t size;
        bool mapped;
    } cases[] = {{kDirectMapThreshold, true}, {3 << 20, true}, {100000, false}};
    for (const auto& c : cases) {
        MemorySpaceStats sb = GetMemorySpaceStats(space);
        void* p = AllocateInSpace(space, c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kSpaceAlignment, 0u);
        std::memset(p, 0x5A, c.size);
        MemorySpaceStats sa = GetMemorySpaceStats(space);
        EXPECT_EQ(sa.directMappings - sb.directMappings, c.mapped ? 1u : 0u) << c.size;
        EXPECT_EQ(sa.segments - sb.segments, c.mapped ? 0u : 1u) << c.size;
        AllocatorSystemStats before = GetAllocatorSystemStats();
        FreeInSpace(space, p);
        // Whichever path served the request, freeing it leaves no direct mapping counted as in
        // use.
        EXPECT_EQ(GetMemorySpaceStats(space).directMappings, 0u);
        if (!c.mapped) continue;
        // The freed mapping stays with the space; the same request takes it again, with no call to
        // the system; trimming gives it back.
        EXPECT_EQ(GetAllocatorSystemStats().unmapCalls, before.unmapCalls) << c.size;
        EXPECT_EQ(GetMappingCacheStats(space).mappings, 1u) << c.size;
        void* again = AllocateInSpace(space, c.size);
        EXPECT_EQ(again, p) << c.size;
        EXPECT_EQ(GetAllocatorSystemStats().mapCalls, before.mapCalls) << c.size;
        FreeInSpace(space, again);
        // Trimming hands the one cached mapping back with exactly one unmap call, lowering the
        // mapped total below what it was with the block live.
        TrimMemory(space);
        AllocatorSystemStats after = GetAllocatorSystemStats();
        EXPECT_EQ(after.unmapCalls - before.unmapCalls, 1u) << c.size;
        EXPECT_LT(after.mappedBytes, before.mappedBytes) << c.size;
        EXPECT_EQ(GetMappingCacheStats(space).mappings, 0u);
    }
    ReleaseMemorySpace(space);
}

// The cache keeps at most 16 mappings and 64 MiB, giving the oldest back first; a mapping larger
// than the whole cache goes back at once; a small request never takes a far larger mapping.
TEST(AllocatorSpace, MappingCacheStaysWithinItsBounds) {
    MemorySpace* space = CreateMemorySpace(1 << 20);
    ASSERT_NE(space, nullptr);
    AllocateInSpace(space, (1 << 20) - 4096);
    std::vector<void*> blocks;
    // Twenty 1 MiB mappings are freed, more than the cache may keep, so it ends holding
    // kMappingCacheMaxEntries.
    for (int i = 0; i < 20; ++i) blocks.push_back(AllocateInSpace(space, 1 << 20));
    for (void* b : blocks) FreeInSpace(space, b);
    EXPECT_EQ(GetMappingCacheStats(space).mappings, kMappingCacheMaxEntries);
    blocks.clear();
    // Six 12 MiB mappings come to 72 MiB, past kMappingCacheMaxBytes; the cache drops the oldest
    // until it fits, and at least five (60 MiB) remain.
    for (int i = 0; i < 6; ++i) blocks.push_back(AllocateInSpace(space, 12 << 20));
    for (void* b : blocks) FreeInSpace(space, b);
    EXPECT_LE(GetMappingCacheStats(space).bytes, kMappingCacheMaxBytes);
    EXPECT_GE(GetMappingCacheStats(space).mappings, 5u);

    const AllocatorSystemStats before = GetAllocatorSystemStats();
    FreeInSpace(space, AllocateInSpace(space, 100 << 20));
    EXPECT_EQ(GetAllocatorSystemStats().mappedBytes, before.mappedBytes) << "too large to keep";
    void* small = AllocateInSpace(space, kDirectMapThreshold);
    // Two map calls are expected: one for the 100 MiB block and a fresh one for the small request,
    // which passes over the cached 12 MiB mappings.
    EXPECT_EQ(GetAllocatorSystemStats().mapCalls, before.mapCalls + 2) << "no 12 MiB mapping for 256 KiB";
    FreeInSpace(space, small);
    ReleaseMemorySpace(space);
    EXPECT_LT(GetAllocatorSystemStats().mappedBytes, before.mappedBytes) << "released with the space";
}

TEST(AllocatorSpace, ResizeStaysInPlaceWhenTheTopOrANeighbourHasRoom) {
    MemorySpace* space = CreateMemorySpace(1 << 20);
    ASSERT_NE(space, nullptr);
    char* a = static_cast<char*>(AllocateInSpace(space, 1000));
    std::memset(a, 7, 1000);
    // a is the only block, so the free top of the segment lies right behind it.
    ASSERT_EQ(ReallocateInSpace(space, a, 5000), a) << "grows into the top";
    char* b = static_cast<char*>(AllocateInSpace(space, 1000));  // behind a
    ASSERT_EQ(ReallocateInSpace(space, a, 100), a) << "shrinks in place";
    // Shrinking to 100 freed the tail up to b; 3000 bytes fit inside the 5000 that a held before.
    ASSERT_EQ(ReallocateInSpace(space, a, 3000), a) << "grows into its freed tail";
    // 200000 bytes cannot fit before b, so the block moves; only the first 100 bytes are checked,
    // since the shrink to 100 kept no more than that.
    char* moved = static_cast<char*>(ReallocateInSpace(space, a, 200000));
    EXPECT_NE(moved, a);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], 7);
    FreeInSpace(space, b);
    FreeInSpace(space, moved);
    EXPECT_EQ(GetMemorySpaceStats(space).inUseBlocks, 0u);
    ReleaseMemorySpace(space);

    // The main space: growing the last block by a few bytes keeps its address.
    void* big = AllocateMemory(200000);  // fresh from the top of the main space
    ASSERT_NE(big, nullptr);
    void* last = AllocateMemory(5000);
    // last was taken after big at the top of the main space, so growing it by 40 bytes extends
    // into the top without a move.
    EXPECT_EQ(ReallocateMemory(last, 5040), last);
    FreeMemory(last);
    FreeMemory(big);
}

TEST(AllocatorDeathTest, DamagedHeaderAborts) {
    // EXPECT_DEATH runs the block in a child process; FreeMemory must find the overwritten mark
    // beyond the 48 bytes and abort with that message.
    EXPECT_DEATH(
        {
            char* p = static_cast<char*>(AllocateMemory(48));
            std::memset(p, 0, 48 + 8);  // runs over into the next header's mark
            FreeMemory(p);
        },
        "damaged block header");
}

#if defined(__SANITIZE_ADDRESS__)
// Built with ASan but on our own spaces: freed memory is poisoned.
TEST(AllocatorDeathTest, FreedMemoryIsPoisonedForAsan) {
    // Writing into the freed block must trip ASan's poison check in the child process.
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(AllocateMemory(4096));
            FreeMemory(const_cast<char*>(p));
            p[2000] = 1;
        },
        "use-after-poison");
}
#endif

#endif  // VG_SYSTEM_MALLOC

// Lua's allocation contract on the main space: size 0 frees, a failed resize keeps the block.
void* LuaAlloc(void*, void* ptr, size_t, size_t nsize) {
    // Lua asks for a free with nsize 0 and expects nullptr back.
    if (nsize == 0) {
        FreeMemory(ptr);
        return nullptr;
    }
    // Lua passes a null ptr for a new block, so this relies on ReallocateMemory(nullptr, n)
    // allocating; on failure it returns nullptr and leaves the old block, as Lua requires.
    return ReallocateMemory(ptr, nsize);
}

TEST(Allocator, LuaGarbageCollectorStressRunsOnTheMainSpace) {
    lua_State* L = lua_newstate(LuaAlloc, nullptr);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // The script builds tables, strings and closures each round, keeps every seventh table until
    // more than 3000 are held, and steps the collector, so frees and resizes interleave with
    // allocation.
    const char* script = R"(
        local keep = {}
        local total = 0
        for round = 1, 40 do
            local t = {}
            for i = 1, 2000 do
                t[i] = { i, tostring(i) .. string.rep("x", i % 97), function() return i end }
            end
            for i = 1, #t, 7 do keep[#keep + 1] = t[i] end
            if #keep > 3000 then keep = {} end
            local s = {}
            for i = 1, 300 do s[#s + 1] = string.rep("ab", round + i) end
            total = total + #table.concat(s) + t[2000][3]()
            collectgarbage("step", 200)
        end
        collectgarbage("collect")
        return total
    )";
    ASSERT_EQ(luaL_loadstring(L, script), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    // Each round adds the lengths of 300 strings of 2 * (round + i) bytes, plus 2000 from the last
    // closure. Round 1 gives 2 * (300 + 45150) + 2000 = 92900.
    double expected = 0;
    for (int round = 1; round <= 40; ++round) {
        for (int i = 1; i <= 300; ++i) expected += 2.0 * (round + i);
        expected += 2000;
    }
    // Every term is an integer well within a double's exact range, so exact equality holds.
    EXPECT_EQ(lua_tonumber(L, -1), expected);
    lua_close(L);
}

}  // namespace
