// The image table: creation, derived views, deletion, render target and capture.
#include <algorithm>
#include <cstring>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/handle_table.h"
#include "platform/gfx/kernels.h"
#include "platform/video/movie.h"

namespace plat::gfx {
namespace {

constexpr int kImageKind = 1;

bool SizeOk(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && int64_t(w) * h <= kMaxImagePixels;
}

// n pixels of value v from p on. On x86-64 by string stores (rep stosd): over a run as long as a
// whole picture the processor may write whole cache lines without reading them first, which makes a
// full-screen clear about a tenth faster than vector stores row by row. A long run is stored in
// pieces from its end back to its start, so that what the caches still hold afterwards is its first
// rows, the ones the draws after a clear mostly reach first (stored from the start on, a picture
// larger than the caches would have its first rows pushed out by the time they are drawn).
void FillPixels(uint32_t* p, size_t n, uint32_t v) {
#if defined(__x86_64__)
    constexpr size_t kPiece = 65536;  // pixels (256 KB)
    while (n > kPiece) {
        const size_t k = (n - 1) % kPiece + 1;  // the last piece
        n -= k;
        uint32_t* q = p + n;
        size_t c = k;
        __asm__ volatile("rep stosl" : "+D"(q), "+c"(c) : "a"(v) : "memory");
    }
    __asm__ volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(v) : "memory");
#else
    std::fill_n(p, n, v);
#endif
}

}  // namespace

ImageTable::ImageTable() : HandleTable<ImageEntry>(kImageKind) {}
ImageTable::~ImageTable() {
    RetireDraws();
}

ImageEntry* LookupEntry(int handle) {
    if (g_pixelWatch.show) [[unlikely]]
        if (const ImageEntry* w = Images().Get(handle)) BeforeWriting(w->surf.pixels);
    FlushDraws();
    if (!MakeWritable(handle)) return nullptr;
    ImageEntry* e = Images().Get(handle);
    if (e) {
        ++e->cache->writes;
        queue::NoteWrite(e->surf);
    }
    return e;
}

void NoteWrite(int handle) {
    LookupEntry(handle);
}

const ImageEntry* FindEntry(int handle) {
    return Images().Get(handle);
}

const uint32_t* WeighedPixels(const ImageEntry& e) {
    PixelCache& c = *e.cache;
    if (c.weighedAt != c.writes) {
        if (c.addDrawsAt != c.writes) {
            c.addDrawsAt = c.writes;
            c.addDraws = 0;
        }
        if (++c.addDraws < 2) return nullptr;
        const PixelBuffer& px = *e.buffer;
        // Adding onto black (alpha 0) leaves exactly the weighed colour.
        c.weighed.assign(px.size(), 0);
        BlendSpan(BlendOp{BlendMode::Add, 255, true, false}, px.data(), c.weighed.data(), int(px.size()));
        c.weighedAt = c.writes;
    }
    return c.weighed.data() + (e.surf.pixels - e.buffer->data());
}

const Surface* LookupSurface(int handle) {
    FlushDraws();
    return PeekSurface(handle);
}

Surface* LookupSurfaceForWriting(int handle) {
    ImageEntry* e = LookupEntry(handle);
    return e ? &e->surf : nullptr;
}

Surface* TargetSurface() {
    ImageEntry* e = LookupEntry(State().target);
    return e ? &e->surf : nullptr;
}

int AddImage(int w, int h, bool alpha, uint32_t fill, bool isTarget) {
    if (!SizeOk(w, h)) return -1;
    auto e = std::make_unique<ImageEntry>();
    e->buffer = std::make_shared<PixelBuffer>(size_t(w) * size_t(h), fill);
    e->cache = std::make_shared<PixelCache>();
    e->surf = Surface{e->buffer->data(), w, h, w, alpha};
    e->isTarget = isTarget;
    return Images().Add(std::move(e));
}

void WatchPixels(int img, void (*show)(bool)) {
    g_pixelWatch = PixelWatch{};
    const ImageEntry* e = Images().Get(img);
    if (!e || !show) return;
    // The whole buffer, so a draw onto a view derived from the picture is seen too.
    g_pixelWatch = PixelWatch{e->buffer->data(), e->buffer->data() + e->buffer->size(), show, img};
}

void ShowWatchedPixels(bool show) {
    void (*fn)(bool) = g_pixelWatch.show;
    g_pixelWatch = PixelWatch{};
    if (fn) fn(show);
}

}  // namespace plat::gfx

namespace plat {

using namespace gfx;

int CreateTarget(int w, int h, bool alpha) {
    return AddImage(w, h, alpha, alpha ? 0u : 0xFF000000u, true);
}

int CreateImage(int w, int h) {
    return AddImage(w, h, false, 0xFF000000u, false);
}

int DeriveImage(int img, int x, int y, int w, int h) {
    ImageEntry* p = Images().Get(img);
    if (!p || w <= 0 || h <= 0 || x < 0 || y < 0 || x > p->surf.width - w || y > p->surf.height - h)
        return -1;
    auto e = std::make_unique<ImageEntry>();
    e->buffer = p->buffer;
    e->cache = p->cache;
    e->surf =
        Surface{p->surf.pixels + ptrdiff_t(y) * p->surf.stride + x, w, h, p->surf.stride, p->surf.hasAlpha};
    e->isTarget = p->isTarget;
    e->sharedLoad = p->sharedLoad;
    return Images().Add(std::move(e));
}

int GetImageSize(int img, int* w, int* h) {
    const Surface* s = PeekSurface(img);
    if (!s) return -1;
    if (w) *w = s->width;
    if (h) *h = s->height;
    return 0;
}

uint64_t GetImageWrites(int img) {
    const ImageEntry* e = FindEntry(img);
    return e && e->cache ? e->cache->writes : 0;
}

bool GetImagePixel(int img, int x, int y, uint32_t* argb) {
    const Surface* s = LookupSurface(img);
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) {
        if (argb) *argb = 0;
        return false;
    }
    uint32_t p = s->pixels[ptrdiff_t(y) * s->stride + x];
    if (!s->hasAlpha) p |= 0xFF000000u;
    if (argb) *argb = p;
    return true;
}

bool IsImageValid(int img) {
    return PeekSurface(img) != nullptr;
}

void DeleteImage(int img) {
    FlushDraws();
    if (g_pixelWatch.show && img == g_pixelWatch.img) [[unlikely]]
        ShowWatchedPixels(false);
    if (!Images().Remove(img)) return;
    if (State().target == img) {
        State().target = -1;
        State().targetEntry = nullptr;
    }
    plat::detail::MovieImagesDeleted();
}

void DeleteAllImages() {
    FlushDraws();
    if (g_pixelWatch.show) ShowWatchedPixels(false);
    Images().Clear();
    DeleteAllSoftImages();
    State().target = -1;
    State().targetEntry = nullptr;
    plat::detail::MovieImagesDeleted();
}

int SetRenderTarget(int img) {
    const Surface* s = PeekSurface(img);
    // A picture shared with other loads of its file is drawn into through a copy of its own.
    if (!s || !MakeWritable(img)) return -1;
    RenderState& st = State();
    st.target = img;
    st.targetEntry = Images().Get(img);
    st.clipL = 0;
    st.clipT = 0;
    st.clipR = s->width;
    st.clipB = s->height;
    return 0;
}

int GetRenderTarget() {
    return PeekSurface(State().target) ? State().target : -1;
}

void SetClearColor(int r, int g, int b) {
    State().clearColor = MakeColor(r, g, b);
}

// A pixel filled costs about this fraction of one blended (the queue weighs its draws by blends).
constexpr int kFillsPerBlend = 8;

void ClearTarget() {
    Surface* s = DrawTarget();
    if (!s) return;
    uint32_t v = s->hasAlpha ? (State().clearColor & 0xFFFFFF) : (State().clearColor | 0xFF000000u);
    QueueDraw(queue::Begin(s, nullptr), 0, 0, s->width, s->height, [s, v](Band b) {
        const int top = std::max(b.top, 0), bottom = std::min(b.bottom, s->height);
        if (top >= bottom) return;
        if (s->stride == s->width) {  // the rows are one run
            FillPixels(s->pixels + ptrdiff_t(top) * s->stride, size_t(bottom - top) * size_t(s->width), v);
            return;
        }
        for (int y = top; y < bottom; ++y)
            FillPixels(s->pixels + ptrdiff_t(y) * s->stride, size_t(s->width), v);
    },
              nullptr, int64_t(s->width) * s->height / kFillsPerBlend);
}

int CaptureRegion(int x1, int y1, int x2, int y2, int dstImg) {
    Surface* src = TargetSurface();
    ImageEntry* dst = LookupEntry(dstImg);
    if (!src || !dst) return -1;
    // Source rectangle clipped to the target, kept at its offset inside dst.
    int sx1 = std::max(x1, 0), sy1 = std::max(y1, 0);
    int sx2 = std::min({x2, src->width, x1 + dst->surf.width});
    int sy2 = std::min({y2, src->height, y1 + dst->surf.height});
    for (int y = sy1; y < sy2; ++y) {
        const uint32_t* s = src->pixels + ptrdiff_t(y) * src->stride;
        uint32_t* d = dst->surf.pixels + ptrdiff_t(y - y1) * dst->surf.stride - x1;
        for (int x = sx1; x < sx2; ++x) d[x] = s[x] | 0xFF000000u;
    }
    return 0;
}

}  // namespace plat
