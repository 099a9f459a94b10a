// Large blocks: every block starts on a cache line and holds its whole length, large ones start on
// a 2 MB boundary, and vectors keep their elements when they grow or shrink across the large size.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/sys/large_block.h"

namespace {

TEST(LargeBlock, BlocksOfEverySizeAreAlignedAndWholeAndFreeCleanly) {
    const size_t kLarge = plat::kLargeBlock, kHuge = plat::kHugePage;
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t bytes : {size_t(4), size_t(4096), kLarge - 64, kLarge, kLarge + 4, kHuge, kHuge + 4,
                         size_t(1280) * 720 * 4, 3 * kHuge, 3 * kHuge + 64}) {
        void* p = plat::AllocateBlock(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << bytes;
#if !defined(VG_SANITIZE)
        if (bytes >= kLarge) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHuge, 0u) << bytes;
        }
#endif
        // Every byte is writable and keeps what was written, also while other blocks are made.
        std::memset(p, int(bytes & 0x7F), bytes);
        blocks.emplace_back(p, bytes);
    }
    for (const auto& [p, bytes] : blocks) {
        const auto* b = static_cast<const uint8_t*>(p);
        EXPECT_EQ(b[0], uint8_t(bytes & 0x7F)) << bytes;
        EXPECT_EQ(b[bytes / 2], uint8_t(bytes & 0x7F)) << bytes;
        EXPECT_EQ(b[bytes - 1], uint8_t(bytes & 0x7F)) << bytes;
    }
    for (const auto& [p, bytes] : blocks) plat::FreeBlock(p, bytes);
    plat::FreeBlock(nullptr, kHuge);
}

// A large block is whole 2 MB pages, every one of them mapped while it lives, and freeing it gives
// all of them back (a page left mapped would be address space lost for as long as the game runs).
TEST(LargeBlock, ALargeBlockHoldsWholeHugePagesAndGivesThemAllBack) {
#if defined(VG_SANITIZE)
    GTEST_SKIP() << "sanitizer builds keep every block on the heap";
#else
    const size_t kHuge = plat::kHugePage, kPage = 4096;
    for (size_t bytes : {plat::kLargeBlock, kHuge + 4, 3 * kHuge + 64}) {
        char* p = static_cast<char*>(plat::AllocateBlock(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        const size_t whole = (bytes + kHuge - 1) / kHuge * kHuge;
        // msync fails with ENOMEM on a range that is not wholly mapped.
        EXPECT_EQ(msync(p, whole, MS_ASYNC), 0) << bytes << ": the block's last 2 MB page is not all its own";
        plat::FreeBlock(p, bytes);
        for (const size_t at : {size_t(0), whole / 2, whole - kPage}) {
            errno = 0;
            EXPECT_EQ(msync(p + at, kPage, MS_ASYNC), -1) << bytes << ": page at " << at << " still mapped";
            EXPECT_EQ(errno, ENOMEM) << bytes << " at " << at;
        }
    }
#endif
}

TEST(LargeBlock, VectorsKeepTheirElementsAcrossTheLargeSize) {
    using Buffer = std::vector<uint32_t, plat::BlockAllocator<uint32_t>>;
    const size_t small = plat::kLargeBlock / sizeof(uint32_t) / 2;
    Buffer buffer(small);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint32_t(i * 2654435761u);
    buffer.resize(small * 5, 0xFF000000u);  // grows into a large block
    for (size_t i = 0; i < small; ++i) ASSERT_EQ(buffer[i], uint32_t(i * 2654435761u)) << i;
    for (size_t i = small; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xFF000000u) << i;
    Buffer copy = buffer;
    buffer.resize(small);
    buffer.shrink_to_fit();  // back to a small block
    for (size_t i = 0; i < small; ++i) ASSERT_EQ(buffer[i], uint32_t(i * 2654435761u)) << i;
    EXPECT_EQ(copy.size(), small * 5);
    EXPECT_EQ(copy.back(), 0xFF000000u);
}

// A library's blocks (SDL's, freed by pointer alone) keep their bytes when reallocated from small
// to large and back, are zeroed when asked, large ones sit in whole 2 MB pages, and sizes that
// overflow are refused as the C library refuses them.
TEST(LargeBlock, SizedBlocksKeepTheirBytesAcrossTheLargeSizeBothWays) {
    const size_t kLarge = plat::kLargeBlock;
    auto fill = [](void* p, size_t n, uint8_t seed) {
        for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = uint8_t(seed + i * 131);
    };
    auto holds = [](const void* p, size_t n, uint8_t seed) {
        for (size_t i = 0; i < n; ++i)
            if (static_cast<const uint8_t*>(p)[i] != uint8_t(seed + i * 131)) return false;
        return true;
    };
    // Each step reallocates the last block to the next size; the bytes both sizes share stay.
    const size_t steps[] = {1,    100, kLarge - 65, kLarge - 64, kLarge * 3 + 5, kLarge * 3 + 5,
                            4096, 12,  kLarge};
    void* p = plat::ReallocateSizedBlock(nullptr, steps[0]);
    ASSERT_NE(p, nullptr);
    fill(p, steps[0], 7);
    for (size_t i = 1; i < std::size(steps); ++i) {
        void* q = plat::ReallocateSizedBlock(p, steps[i]);
        ASSERT_NE(q, nullptr) << steps[i];
        EXPECT_TRUE(holds(q, std::min(steps[i - 1], steps[i]), 7)) << steps[i - 1] << " -> " << steps[i];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u) << steps[i];
        fill(q, steps[i], 7);
        p = q;
    }
    plat::FreeSizedBlock(p);
    plat::FreeSizedBlock(nullptr);

    for (size_t n : {size_t(3), kLarge / 4 + 1}) {
        auto* z = static_cast<uint8_t*>(plat::AllocateZeroedSizedBlock(n, 4));
        ASSERT_NE(z, nullptr) << n;
        EXPECT_TRUE(std::all_of(z, z + n * 4, [](uint8_t b) { return b == 0; })) << n;
        plat::FreeSizedBlock(z);
    }
#if !defined(VG_SANITIZE)
    void* large = plat::AllocateSizedBlock(size_t(1280) * 720 * 4);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(large) - 64) % plat::kHugePage, 0u);
    plat::FreeSizedBlock(large);
#endif
    EXPECT_EQ(plat::AllocateZeroedSizedBlock(SIZE_MAX / 2, 3), nullptr);
    EXPECT_EQ(plat::AllocateSizedBlock(SIZE_MAX - 8), nullptr);
}

}  // namespace
