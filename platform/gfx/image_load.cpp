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

HandleTable<DecodedPicture>& SoftImages() {
    static HandleTable<DecodedPicture> table(kSoftKind);
    return table;
}

struct LastFailure {
    ImageLoadFailure kind = ImageLoadFailure::kNone;
    std::string error;
};
thread_local LastFailure g_last;

void NoteFailure(ImageLoadFailure kind, const std::string& error) {
    g_last.kind = kind;
    g_last.error = error;
}

// Notes why the decoding failed (or that it did not) for LastImageLoadFailure.
template <typename T>
const Result<T>& Noted(const Result<T>& r) {
    if (r.ok())
        NoteFailure(ImageLoadFailure::kNone, {});
    else if (r.error == kNoRoomForPicture)
        NoteFailure(ImageLoadFailure::kNoRoom, r.error);
    else if (r.error == kNotAPictureFormat)
        NoteFailure(ImageLoadFailure::kNotAPicture, r.error);
    else
        NoteFailure(ImageLoadFailure::kDamaged, r.error);
    return r;
}

// A file that did not read, noted.
template <typename T, typename U>
Result<T> FileFailed(const Result<U>& read) {
    NoteFailure(
        read.error == "file not found" ? ImageLoadFailure::kFileMissing : ImageLoadFailure::kFileUnreadable,
        read.error);
    return Result<T>::Fail(read.error);
}

// The picture of the file: shared with the loads that hold it, else read and decoded (and kept for
// the next loads). Movie content fails, unless movieBytes takes it (then nothing is decoded).
Result<DecodedPicture> PictureOfFile(const SjisString& path, std::vector<uint8_t>* movieBytes = nullptr) {
    using R = Result<DecodedPicture>;
    DecodedPicture picture;
    if (FindPicture(path, &picture)) return Noted(R::Ok(std::move(picture)));
    auto bytes = ReadWholeFile(path, kMaxImageFile);
    if (!bytes.ok()) return FileFailed<DecodedPicture>(bytes);
    if (movieBytes && video::LooksLikeMovie(bytes.value.data(), bytes.value.size())) {
        *movieBytes = std::move(bytes.value);
        return R::Fail("movie");
    }
    return Noted(DecodePicture(path, bytes.value.data(), bytes.value.size()));
}

// Pixels decoded from memory (or a file's bytes the cache is not to keep).
Result<DecodedPicture> PictureOfBytes(const void* bytes, size_t n) {
    return Noted(DecodePicture({}, static_cast<const uint8_t*>(bytes), n));
}

int AddSoft(Result<DecodedPicture>&& picture) {
    if (!picture.ok()) return -1;
    return SoftImages().Add(std::make_unique<DecodedPicture>(std::move(picture.value)));
}

}  // namespace

void DeleteAllSoftImages() {
    SoftImages().Clear();
}

}  // namespace plat::gfx

namespace plat {

using namespace gfx;

bool LastImageLoadHadNoRoom() {
    return g_last.kind == ImageLoadFailure::kNoRoom;
}

ImageLoadFailure LastImageLoadFailure() {
    return g_last.kind;
}

const std::string& LastImageLoadError() {
    return g_last.error;
}

namespace {

// Movie content is an image whose pixels follow the playing frame.
int LoadMovie(const uint8_t* bytes, size_t n) {
    const int img = detail::MovieLoadMemory(bytes, n);
    if (img < 0)
        NoteFailure(ImageLoadFailure::kDamaged, "a movie whose first frame does not decode");
    else
        NoteFailure(ImageLoadFailure::kNone, {});
    return img;
}

}  // namespace

int LoadImageFromMemory(const void* bytes, size_t n) {
    if (bytes && video::LooksLikeMovie(static_cast<const uint8_t*>(bytes), n))
        return LoadMovie(static_cast<const uint8_t*>(bytes), n);
    auto picture = PictureOfBytes(bytes, n);
    return picture.ok() ? AddPicture(picture.value, false) : -1;
}

int LoadImage(const SjisString& path) {
    std::vector<uint8_t> movie;
    auto picture = PictureOfFile(path, &movie);
    if (picture.ok()) return AddPicture(picture.value, true);
    if (movie.empty()) return -1;
    return LoadMovie(movie.data(), movie.size());
}

int LoadSoftImageFromMemory(const void* bytes, size_t n) {
    return AddSoft(PictureOfBytes(bytes, n));
}

int LoadSoftImage(const SjisString& path) {
    return AddSoft(PictureOfFile(path));
}

bool GetSoftPixel(int h, int x, int y, int* r, int* g, int* b, int* a) {
    const DecodedPicture* img = SoftImages().Get(h);
    uint32_t p = 0;
    bool ok = img && x >= 0 && y >= 0 && x < img->width && y < img->height;
    if (ok) p = (*img->pixels)[size_t(y) * size_t(img->width) + size_t(x)];
    if (r) *r = int((p >> 16) & 255);
    if (g) *g = int((p >> 8) & 255);
    if (b) *b = int(p & 255);
    if (a) *a = int(p >> 24);
    return ok;
}

int GetSoftImageSize(int h, int* w, int* hgt) {
    const DecodedPicture* img = SoftImages().Get(h);
    if (!img) return -1;
    if (w) *w = img->width;
    if (hgt) *hgt = img->height;
    return 0;
}

void DeleteSoftImage(int h) {
    SoftImages().Remove(h);
}

// A rule image is a grey picture: every pixel holds its luminance in all three channels. Its pixels
// are its own (never the cache's), so they are changed in place.
static int MakeRule(Result<DecodedPicture> picture) {
    if (!picture.ok()) return -1;
    for (uint32_t& p : *picture.value.pixels) {
        uint32_t l = (77 * ((p >> 16) & 255) + 150 * ((p >> 8) & 255) + 29 * (p & 255)) >> 8;
        p = 0xFF000000u | l << 16 | l << 8 | l;
    }
    picture.value.hasAlpha = false;
    return AddPicture(picture.value, false);
}

int LoadRuleImage(const SjisString& path) {
    auto bytes = ReadWholeFile(path, kMaxImageFile);
    if (!bytes.ok()) {
        FileFailed<DecodedPicture>(bytes);
        return -1;
    }
    return MakeRule(PictureOfBytes(bytes.value.data(), bytes.value.size()));
}

int LoadRuleImageFromMemory(const void* bytes, size_t n) {
    return MakeRule(PictureOfBytes(bytes, n));
}

}  // namespace plat
