// Image loading from untrusted bytes: the content sniffing front, our BMP reader, and the PNG,
// JPEG and TIFF decoders behind it; a decoded picture also goes through the image table and a draw.
// A PNG our own reader takes must decode to libpng's pixels.
#include <cstddef>
#include <cstdint>

#include "platform/plat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bmp = plat::gfx::DecodeBmp(data, size);
    if (bmp.ok() && bmp.value.pixels.size() != size_t(bmp.value.width) * size_t(bmp.value.height))
        __builtin_trap();
    plat::gfx::DecodedImage direct;
    if (plat::gfx::DecodePngDirect(data, size, &direct)) {
        auto png = plat::gfx::DecodePngWithLibpng(data, size);
        if (!png.ok() || png.value.width != direct.width || png.value.height != direct.height ||
            png.value.hasAlpha != direct.hasAlpha || png.value.pixels != direct.pixels)
            __builtin_trap();
    }
    int img = plat::LoadImageFromMemory(data, size);
    if (img > 0) {
        static int target = plat::CreateTarget(64, 64, true);
        plat::SetRenderTarget(target);
        plat::SetSampling(plat::Sampling::Bilinear);
        plat::DrawImageRotated(32, 32, 0.7, 0.5, img, true);
        plat::DeleteImage(img);
    }
    int soft = plat::LoadSoftImageFromMemory(data, size);
    if (soft > 0) {
        int r, g, b, a;
        plat::GetSoftPixel(soft, 0, 0, &r, &g, &b, &a);
        plat::DeleteSoftImage(soft);
    }
    return 0;
}
