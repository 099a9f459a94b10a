// Loading pictures into the image table, soft (CPU) images and rule images.
#include <cstring>

#include "platform/files/files.h"
#include "platform/gfx/filters.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/handle_table.h"
#include "platform/video/movie.h"
#include "platform/video/movie_file.h"

namespace plat::gfx {
namespace {

constexpr int kSoftKind = 2;
constexpr size_t kMaxImageFile = size_t(256) << 20;

HandleTable<DecodedImage>& SoftImages() {
    static HandleTable<DecodedImage> table(kSoftKind);
    return table;
}

Result<DecodedImage> DecodeFile(const SjisString& path) {
    auto bytes = ReadWholeFile(path, kMaxImageFile);
    if (!bytes.ok()) return Result<DecodedImage>::Fail(bytes.error);
    return DecodeImage(bytes.value.data(), bytes.value.size());
}

}  // namespace

void DeleteAllSoftImages() {
    SoftImages().Clear();
}

}  // namespace plat::gfx

namespace plat {

using namespace gfx;

int LoadImageFromMemory(const void* bytes, size_t n) {
    // Movie content is an image whose pixels follow the playing frame.
    if (bytes && video::LooksLikeMovie(static_cast<const uint8_t*>(bytes), n))
        return detail::MovieLoadMemory(static_cast<const uint8_t*>(bytes), n);
    auto img = DecodeImage(static_cast<const uint8_t*>(bytes), n);
    return img.ok() ? AddDecoded(std::move(img.value)) : -1;
}

int LoadImage(const SjisString& path) {
    auto bytes = ReadWholeFile(path, kMaxImageFile);
    return bytes.ok() ? LoadImageFromMemory(bytes.value.data(), bytes.value.size()) : -1;
}

int LoadSoftImageFromMemory(const void* bytes, size_t n) {
    auto img = DecodeImage(static_cast<const uint8_t*>(bytes), n);
    if (!img.ok()) return -1;
    return SoftImages().Add(std::make_unique<DecodedImage>(std::move(img.value)));
}

int LoadSoftImage(const SjisString& path) {
    auto img = DecodeFile(path);
    if (!img.ok()) return -1;
    return SoftImages().Add(std::make_unique<DecodedImage>(std::move(img.value)));
}

bool GetSoftPixel(int h, int x, int y, int* r, int* g, int* b, int* a) {
    const DecodedImage* img = SoftImages().Get(h);
    uint32_t p = 0;
    bool ok = img && x >= 0 && y >= 0 && x < img->width && y < img->height;
    if (ok) p = img->pixels[size_t(y) * size_t(img->width) + size_t(x)];
    if (r) *r = int((p >> 16) & 255);
    if (g) *g = int((p >> 8) & 255);
    if (b) *b = int(p & 255);
    if (a) *a = int(p >> 24);
    return ok;
}

int GetSoftImageSize(int h, int* w, int* hgt) {
    const DecodedImage* img = SoftImages().Get(h);
    if (!img) return -1;
    if (w) *w = img->width;
    if (hgt) *hgt = img->height;
    return 0;
}

void DeleteSoftImage(int h) {
    SoftImages().Remove(h);
}

// A rule image is a grey picture: every pixel holds its luminance in all three channels.
static int MakeRule(Result<DecodedImage> img) {
    if (!img.ok()) return -1;
    for (uint32_t& p : img.value.pixels) {
        uint32_t l = (77 * ((p >> 16) & 255) + 150 * ((p >> 8) & 255) + 29 * (p & 255)) >> 8;
        p = 0xFF000000u | l << 16 | l << 8 | l;
    }
    img.value.hasAlpha = false;
    return AddDecoded(std::move(img.value));
}

int LoadRuleImage(const SjisString& path) {
    return MakeRule(DecodeFile(path));
}

int LoadRuleImageFromMemory(const void* bytes, size_t n) {
    return MakeRule(DecodeImage(static_cast<const uint8_t*>(bytes), n));
}

}  // namespace plat
