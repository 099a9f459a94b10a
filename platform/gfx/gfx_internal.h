// State shared by the image table, the rasteriser and the filters (platform-internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

namespace plat::gfx {

// Pixel memory starts on a cache line, so the vector kernels' rows of a picture whose width is a
// multiple of 16 never straddle two lines (a plain large allocation starts 16 bytes past a page).
template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
};
using PixelBuffer = std::vector<uint32_t, CacheLineAllocator<uint32_t>>;

struct ImageEntry {
    std::shared_ptr<PixelBuffer> buffer;  // shared by derived views
    Surface surf{};
    bool isTarget = false;
};

struct RenderState {
    int target = -1;
    int clipL = 0, clipT = 0, clipR = 0, clipB = 0;  // exclusive right/bottom
    BlendMode mode = BlendMode::None;
    int param = 255;
    int tintR = 255, tintG = 255, tintB = 255;
    Sampling sampling = Sampling::Nearest;
    uint32_t clearColor = 0;  // 0x00RRGGBB
};
RenderState& State();

// The current target's surface, or nullptr.
Surface* TargetSurface();
ImageEntry* LookupEntry(int handle);
// New image entries; -1 on a bad size or a full table.
int AddImage(int w, int h, bool alpha, uint32_t fill, bool isTarget);
int AddDecoded(DecodedImage&& img);
void DeleteAllSoftImages();

}  // namespace plat::gfx
