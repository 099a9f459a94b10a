// Decoded pictures: one decode per file shared by all its loads, every decoded pixel counted, and
// the count held under one cap.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"

namespace plat::gfx {
namespace {

std::atomic<int64_t> g_bytes{0};
std::atomic<int64_t> g_cap{kMaxDecodedPictureBytes};
std::atomic<uint64_t> g_nextLoad{1};

// What the cache keeps of a picture: nothing that keeps it alive.
struct Kept {
    std::weak_ptr<PixelBuffer> pixels;
    std::weak_ptr<PixelCache> cache;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    uint64_t sources = 0;  // FileSourceGeneration when it was read
    uint64_t files = 0;    // PathCacheGeneration when it was read
};

struct Cache {
    std::mutex lock;
    std::map<std::string, Kept> kept;  // by Key of the path
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// The path as the file sources look it up: ASCII letters in one case, '/' as '\', the second
// byte of a double-byte character kept as it is.
std::string Key(const SjisString& path) {
    std::string key;
    key.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (IsSjisLead(static_cast<uint8_t>(c)) && i + 1 < path.size()) {
            key += c;
            key += path[++i];
        } else {
            key += c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    return key;
}

// Takes room for that many bytes under the cap; false (nothing taken) when they would pass it.
bool TakeRoom(int64_t bytes) {
    int64_t now = g_bytes.load();
    do {
        if (bytes > g_cap.load() - now) return false;
    } while (!g_bytes.compare_exchange_weak(now, now + bytes));
    return true;
}

// Pixels whose room is taken: freeing them gives it back.
std::shared_ptr<PixelBuffer> Counted(PixelBuffer&& pixels) {
    const int64_t bytes = int64_t(pixels.size() * sizeof(uint32_t));
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(std::move(pixels)), [bytes](PixelBuffer* p) {
        delete p;
        g_bytes.fetch_sub(bytes);
    });
}

// Drops what the cache keeps of pictures no load holds any more, and of the one whose pixels are
// `gone` (a load took them over to write into them).
void Sweep(Cache& cache, const PixelBuffer* gone) {
    for (auto it = cache.kept.begin(); it != cache.kept.end();) {
        const std::shared_ptr<PixelBuffer> pixels = it->second.pixels.lock();
        if (!pixels || pixels.get() == gone)
            it = cache.kept.erase(it);
        else
            ++it;
    }
}

}  // namespace

bool FindPicture(const SjisString& path, DecodedPicture* out) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const auto it = cache.kept.find(Key(path));
    if (it == cache.kept.end()) return false;
    const Kept& k = it->second;
    // Another source, or a file changed since, may give other bytes for the same name.
    if (k.sources != FileSourceGeneration() || k.files != PathCacheGeneration()) return false;
    std::shared_ptr<PixelBuffer> pixels = k.pixels.lock();
    std::shared_ptr<PixelCache> pixelCache = k.cache.lock();
    if (!pixels || !pixelCache) return false;
    *out = DecodedPicture{std::move(pixels), std::move(pixelCache), k.width, k.height, k.hasAlpha};
    return true;
}

Result<DecodedPicture> DecodePicture(const SjisString& path, const uint8_t* bytes, size_t n) {
    using R = Result<DecodedPicture>;
    const int64_t room = std::max<int64_t>(0, g_cap.load() - g_bytes.load()) / int64_t(sizeof(uint32_t));
    Result<DecodedImage> img = DecodeImage(bytes, n, room);
    if (!img.ok()) return R::Fail(img.error);
    // Another thread's load may have taken the room while this one decoded.
    if (!TakeRoom(int64_t(img.value.pixels.size() * sizeof(uint32_t)))) return R::Fail(kNoRoomForPicture);
    DecodedPicture picture{Counted(std::move(img.value.pixels)), std::make_shared<PixelCache>(),
                           img.value.width, img.value.height, img.value.hasAlpha};
    if (!path.empty()) {
        Cache& cache = TheCache();
        std::lock_guard<std::mutex> hold(cache.lock);
        Sweep(cache, nullptr);
        cache.kept[Key(path)] =
            Kept{picture.pixels,   picture.cache,          picture.width,        picture.height,
                 picture.hasAlpha, FileSourceGeneration(), PathCacheGeneration()};
    }
    return R::Ok(std::move(picture));
}

int AddPicture(const DecodedPicture& picture, bool shared) {
    if (!picture.pixels || picture.pixels->size() != size_t(picture.width) * size_t(picture.height))
        return -1;
    auto e = std::make_unique<ImageEntry>();
    e->buffer = picture.pixels;
    e->cache = picture.cache;
    e->surf = Surface{e->buffer->data(), picture.width, picture.height, picture.width, picture.hasAlpha};
    e->sharedLoad = shared ? g_nextLoad.fetch_add(1) : 0;
    return Images().Add(std::move(e));
}

bool MakeWritable(int handle) {
    ImageEntry* e = Images().Get(handle);
    if (!e) return false;
    if (e->sharedLoad == 0) return true;
    // Queued draws read the pixels where they are now.
    FlushDraws();
    const uint64_t load = e->sharedLoad;
    std::vector<ImageEntry*> views;  // this load's image and its derived views
    Images().ForEach([&](int, ImageEntry& x) {
        if (x.sharedLoad == load) views.push_back(&x);
    });
    const std::shared_ptr<PixelBuffer> old = e->buffer;
    std::shared_ptr<PixelBuffer> own;
    if (old.use_count() == long(views.size()) + 1) {
        // No other load holds them (`old` is the one more): they become this load's.
        Cache& cache = TheCache();
        std::lock_guard<std::mutex> hold(cache.lock);
        Sweep(cache, old.get());
        own = old;
    } else {
        if (!TakeRoom(int64_t(old->size() * sizeof(uint32_t)))) return false;
        own = Counted(PixelBuffer(old->begin(), old->end()));
    }
    const auto pixelCache = std::make_shared<PixelCache>();
    for (ImageEntry* view : views) {
        view->surf.pixels = own->data() + (view->surf.pixels - old->data());
        view->buffer = own;
        view->cache = pixelCache;
        view->sharedLoad = 0;
    }
    return true;
}

}  // namespace plat::gfx

namespace plat {

int64_t DecodedPictureBytes() {
    return gfx::g_bytes.load();
}

namespace test {

void SetDecodedPictureCap(int64_t bytes) {
    gfx::g_cap.store(bytes > 0 ? bytes : kMaxDecodedPictureBytes);
}

}  // namespace test
}  // namespace plat
