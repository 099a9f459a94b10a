// Large blocks: every block starts on a cache line and holds its whole length, large ones start on
// a 2 MB boundary, and vectors keep their elements when they grow or shrink across the large size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
#if !defined(__SANITIZE_ADDRESS__)
        if (bytes >= kLarge) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHuge, 0u) << bytes;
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

}  // namespace
