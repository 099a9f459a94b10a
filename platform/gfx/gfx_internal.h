// State shared by the image table, the rasteriser and the filters (platform-internal).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/gfx/handle_table.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/video/movie.h"

namespace plat::gfx {

inline uint64_t NextPixelCacheId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// What the renderer keeps beside a picture's pixels, shared by its derived views: a count of the
// times the pixels were handed out for writing, and the colour weighed by alpha (alpha byte 0),
// made for pictures drawn additively again and again while their pixels stay as they are.
struct PixelCache {
    // Told apart from every other picture's for as long as the program runs (an address may be reused).
    uint64_t id = NextPixelCacheId();
    uint64_t writes = 0;
    uint64_t weighedAt = ~uint64_t(0);  // `writes` when `weighed` was made
    uint64_t addDrawsAt = ~uint64_t(0);
    int addDraws = 0;  // additive draws since `addDrawsAt`
    PixelBuffer weighed;
};

struct ImageEntry {
    std::shared_ptr<PixelBuffer> buffer;  // shared by derived views
    std::shared_ptr<PixelCache> cache;    // shared by derived views
    Surface surf{};
    bool isTarget = false;
    // Nonzero while the pixels are a decoded picture's that other loads of its file may share
    // (picture_cache.cpp): the number of this load, which its derived views carry too.
    uint64_t sharedLoad = 0;
};

struct RenderState {
    int target = -1;
    // The target's entry while `target` names one (set with it, cleared when it is deleted), so that
    // draws reach it without the table's look-up.
    ImageEntry* targetEntry = nullptr;
    int clipL = 0, clipT = 0, clipR = 0, clipB = 0;  // exclusive right/bottom
    BlendMode mode = BlendMode::None;
    int param = 255;
    int tintR = 255, tintG = 255, tintB = 255;
    Sampling sampling = Sampling::Nearest;
    uint32_t clearColor = 0;  // 0x00RRGGBB
};
inline RenderState& State() {
    static RenderState state;
    return state;
}

// The table of pictures. It ends with the program; draws still being replayed from the queue
// would read its pictures, so they stop first.
struct ImageTable : HandleTable<ImageEntry> {
    ImageTable();
    ~ImageTable();
};
// Inline, as are DrawTarget and PeekSurface below, which every draw calls.
inline HandleTable<ImageEntry>& Images() {
    static ImageTable table;
    return table;
}

// Every way to the pixels for writing goes through these three, which finish the queued draws and
// count the write (any cached copy of the pixels is then stale): the current target's surface, or
// nullptr; an entry; and NoteWrite for a surface found through LookupSurface. The first two give
// pixels shared with other loads of a picture's file a copy of their own first (MakeWritable) and
// answer nullptr when it cannot be made; code that writes through LookupSurface calls MakeWritable
// itself before.
Surface* TargetSurface();
ImageEntry* LookupEntry(int handle);
void NoteWrite(int handle);

// A picture whose pixels are to be shown once its queued draws are done (the display's present left
// pending while the game goes on): before anything changes them (a draw onto them begun, a lookup
// for writing) show(true) is called, so what is shown is what was drawn before; deleting the picture
// calls show(false). One picture at a time; the watch is cleared before show is called, and
// WatchPixels(-1, nullptr) clears it without calling it.
void WatchPixels(int img, void (*show)(bool));
struct PixelWatch {
    const uint32_t* lo = nullptr;  // the watched picture's pixels [lo, hi)
    const uint32_t* hi = nullptr;
    void (*show)(bool) = nullptr;
    int img = -1;
};
inline PixelWatch g_pixelWatch;
void ShowWatchedPixels(bool show);
// Called before a draw onto or a write to the pixels at p.
inline void BeforeWriting(const uint32_t* p) {
    if (g_pixelWatch.show && p >= g_pixelWatch.lo && p < g_pixelWatch.hi) [[unlikely]]
        ShowWatchedPixels(true);
}
// The entry for reading only (nothing counted).
const ImageEntry* FindEntry(int handle);
// For draws, which may be queued (draw_queue.h) and so finish nothing: the current target's
// surface (the write counted), and a picture's surface for reading or its size (a movie is
// brought to the frame of the current time).
inline Surface* DrawTarget() {
    ImageEntry* e = State().targetEntry;
    if (!e) return nullptr;
    ++e->cache->writes;
    return &e->surf;
}
inline const Surface* PeekSurface(int handle) {
    plat::detail::MovieRefresh(handle);  // a movie shows the frame of the current time
    ImageEntry* e = Images().Get(handle);
    return e ? &e->surf : nullptr;
}
// The picture's colour weighed by its alpha, laid out like its pixels (same offsets), for a
// full-strength additive or subtractive draw; nullptr until the picture has been drawn so twice
// with unchanged pixels (one-off draws never pay for the copy).
const uint32_t* WeighedPixels(const ImageEntry& e);
// New image entries; -1 on a bad size or a full table.
int AddImage(int w, int h, bool alpha, uint32_t fill, bool isTarget);
void DeleteAllSoftImages();

// ---- decoded pictures (picture_cache.cpp) ----

// A decoded picture's pixels, counted in DecodedPictureBytes while any holder lives. A picture of
// the cache is shared read-only by every load of its file; `cache` goes with the pixels, so that
// what the renderer makes of them (the weighed copy) is shared too.
struct DecodedPicture {
    std::shared_ptr<PixelBuffer> pixels;
    std::shared_ptr<PixelCache> cache;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
};
// The cache's picture of the file at path (its engine path, ASCII case and '/' or '\' aside) while
// any load of it lives, read through the same file source with no file written since; false when
// there is none.
bool FindPicture(const SjisString& path, DecodedPicture* out);
// Decodes a picture file's bytes within the room the cap leaves, counted; kept by the cache for
// later loads of path unless path is empty. Fails with kNoRoomForPicture when there is no room.
Result<DecodedPicture> DecodePicture(const SjisString& path, const uint8_t* bytes, size_t n);
// An image entry showing the picture (sharing its pixels) for one load; -1 on a full table.
int AddPicture(const DecodedPicture& picture, bool shared);
// Before any write into the image's pixels: when they are shared with other loads of the picture's
// file, this load (the image and its derived views) gets a copy of its own (or, when it is the only
// holder left, takes them over and the cache lets go of them). False on a bad handle or when the
// copy would pass the cap (then nothing may be written). Draws still queued are finished first.
bool MakeWritable(int handle);

}  // namespace plat::gfx
