// Pixel memory: every block starts on a cache line and holds its whole length, large ones start on
// a 2 MB boundary, and buffers keep their pixels when they grow or shrink across that size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/image.h"

namespace {

TEST(PixelMemory, BlocksOfEverySizeAreAlignedAndWholeAndFreeCleanly) {
    const size_t kLarge = plat::gfx::kLargePixelBlock;
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t bytes : {size_t(4), size_t(4096), kLarge - 64, kLarge, kLarge + 4, size_t(1280) * 720 * 4,
                         3 * kLarge, 3 * kLarge + 64}) {
        void* p = plat::gfx::AllocatePixelMemory(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << bytes;
#if !defined(__SANITIZE_ADDRESS__)
        if (bytes >= kLarge) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kLarge, 0u) << bytes;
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
    for (const auto& [p, bytes] : blocks) plat::gfx::FreePixelMemory(p, bytes);
    plat::gfx::FreePixelMemory(nullptr, kLarge);
}

TEST(PixelMemory, BuffersKeepTheirPixelsAcrossTheLargeSize) {
    const size_t small = plat::gfx::kLargePixelBlock / sizeof(uint32_t) / 2;
    plat::gfx::PixelBuffer buffer(small);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint32_t(i * 2654435761u);
    buffer.resize(small * 5, 0xFF000000u);  // grows into a large block
    for (size_t i = 0; i < small; ++i) ASSERT_EQ(buffer[i], uint32_t(i * 2654435761u)) << i;
    for (size_t i = small; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xFF000000u) << i;
    plat::gfx::PixelBuffer copy = buffer;
    buffer.resize(small);
    buffer.shrink_to_fit();  // back to a small block
    for (size_t i = 0; i < small; ++i) ASSERT_EQ(buffer[i], uint32_t(i * 2654435761u)) << i;
    EXPECT_EQ(copy.size(), small * 5);
    EXPECT_EQ(copy.back(), 0xFF000000u);
}

}  // namespace
