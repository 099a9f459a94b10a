// The headless application fixture with a data folder of generated pictures and an opaque
// draw target for pixel checks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "media/surface.h"
#include "platform/display/frame_dump.h"
#include "tests/core_app/app_fixture.h"

namespace mediatest {

class MediaTest : public apptest::AppTest {
protected:
    static constexpr int kTargetW = 320;
    static constexpr int kTargetH = 240;
    static constexpr uint32_t kBackground = 0xFF102030u;

    void SetUp() override {
        AppTest::SetUp();
        g_DataFolder = dir_.path() + "/data\\";
        config_->letterboxX = config_->letterboxY = 0;
        ResetBlend();
        target_ = plat::CreateTarget(kTargetW, kTargetH, false);
        ASSERT_GT(target_, 0);
        ClearTarget();
        plat::SetRenderTarget(target_);
    }

    void TearDown() override {
        plat::DeleteImage(target_);
        g_DataFolder.clear();
        AppTest::TearDown();
    }

    // Writes a PNG of w x h whose pixel (x, y) is pixel(x, y) (0xAARRGGBB) into the data folder;
    // name may hold '\' folders.
    void WritePicture(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = pixel(x, y);
        plat::gfx::Surface s{px.data(), w, h, w, true};
        std::vector<uint8_t> png = plat::detail::EncodePng(s);
        ASSERT_FALSE(png.empty());
        std::string disk = DataDiskPath(name);
        vgtest::WriteBytes(disk, std::string(png.begin(), png.end()));
    }

    std::string DataDiskPath(std::string name) const {
        for (char& c : name)
            if (c == '\\') c = '/';
        return dir_.path() + "/data/" + name;
    }

    void ClearTarget() {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target_);
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) s->pixels[y * s->stride + x] = kBackground;
    }

    uint32_t At(int x, int y) const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target_);
        return s->pixels[y * s->stride + x];
    }

    bool Drawn(int x, int y) const { return At(x, y) != kBackground; }

    // The drawn box of pixels that differ from the background (right and bottom 0 when none).
    plat::Rect Bounds() const {
        plat::Rect r{kTargetW, kTargetH, 0, 0};
        for (int y = 0; y < kTargetH; ++y)
            for (int x = 0; x < kTargetW; ++x)
                if (Drawn(x, y)) {
                    r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }

    int target_ = -1;
};

// A picture whose pixel (x, y) tells where it came from: 0xFF00yyxx.
inline uint32_t Coord(int x, int y) {
    return 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

}  // namespace mediatest
