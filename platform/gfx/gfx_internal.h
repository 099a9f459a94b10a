// State shared by the image table, the rasteriser and the filters (platform-internal).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

namespace plat::gfx {

struct ImageEntry {
    std::shared_ptr<std::vector<uint32_t>> buffer;  // shared by derived views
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
