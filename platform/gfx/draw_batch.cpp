// Batches of picture draws (see draw_batch.h).
#include "platform/gfx/draw_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_internal.h"

namespace plat::gfx {
namespace {

// What a queued batch holds first, in a slot of its own before its draws.
struct Header {
    BatchedState state;
    int count;
};
static_assert(sizeof(Header) <= sizeof(BatchedDraw));

// Coordinates far beyond any target: boxes are worked out in doubles held within these.
constexpr double kFarCoord = 1 << 30;

// The draws gathered on a thread, with the state they share and the box they may write.
struct Gathered {
    std::vector<BatchedDraw> draws;         // slot 0 left for the header
    std::vector<const uint32_t*> pictures;  // the pixels of each picture read (once each)
    ImageEntry* target = nullptr;
    int clipL = 0, clipT = 0, clipR = 0, clipB = 0;
    int tintR = 255, tintG = 255, tintB = 255;
    Sampling sampling = Sampling::Nearest;
    double left = 0, top = 0, right = 0, bottom = 0;

    bool SameState(const RenderState& st) const {
        return st.targetEntry == target && st.clipL == clipL && st.clipT == clipT && st.clipR == clipR &&
               st.clipB == clipB && st.tintR == tintR && st.tintG == tintG && st.tintB == tintB &&
               st.sampling == sampling;
    }
    void Grow(double l, double t, double r, double b) {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

thread_local Gathered tGathered;

// The rows and columns a draw may write, widened by a pixel or two beyond the drawing routine's own
// (which rounds its corners' floors); false when it draws nothing whatever the state.
bool DrawBox(const BatchedDraw& d, double& l, double& t, double& r, double& b) {
    const double* v = d.v;
    switch (d.kind) {
        case BatchedDraw::kAxis:
            l = std::min(v[0], v[2]), r = std::max(v[0], v[2]);
            t = std::min(v[1], v[3]), b = std::max(v[1], v[3]);
            return true;
        case BatchedDraw::kRotated: {
            const double scale = v[4];
            if (!std::isfinite(v[5]) || !std::isfinite(scale) || scale == 0) return false;
            // Every corner lies within this distance of the pivot's landing point in x and in y.
            const double reach = std::fabs(scale) * (std::max(std::fabs(v[2]), std::fabs(d.src.w - v[2])) +
                                                     std::max(std::fabs(v[3]), std::fabs(d.src.h - v[3])));
            l = v[0] - reach, r = v[0] + reach, t = v[1] - reach, b = v[1] + reach;
            break;
        }
        case BatchedDraw::kQuad:
            l = std::min({v[0], v[1], v[2], v[3]}), r = std::max({v[0], v[1], v[2], v[3]});
            t = std::min({v[4], v[5], v[6], v[7]}), b = std::max({v[4], v[5], v[6], v[7]});
            break;
        default:
            return false;
    }
    if (!(std::isfinite(l) && std::isfinite(r) && std::isfinite(t) && std::isfinite(b))) return false;
    l = std::floor(l) - 2, t = std::floor(t) - 2, r = std::floor(r) + 3, b = std::floor(b) + 3;
    return true;
}

int Held(double v) {
    return int(std::clamp(v, -kFarCoord, kFarCoord));
}

// Draws a batch's draws within `band`, each under its own blend.
void DrawAll(const Header& h, const BatchedDraw* draws, Band band) {
    BatchedState st = h.state;
    st.band = band;
    // The thread that gathers may be the one replaying (finishing the queue): drawn, not gathered.
    const bool gathering = batch::tGathering;
    batch::tGathering = false;
    batch::tDrawing = &st;
    for (int i = 0; i < h.count; ++i) {
        st.mode = draws[i].mode;
        st.param = draws[i].param;
        DrawBatched(draws[i]);
    }
    batch::tDrawing = nullptr;
    batch::tGathering = gathering;
}

void Replay(const void* cmd, Band band) {
    const BatchedDraw* slots = static_cast<const BatchedDraw*>(cmd);
    Header h;
    std::memcpy(static_cast<void*>(&h), slots, sizeof h);
    DrawAll(h, slots + 1, band);
}

}  // namespace

namespace batch {

void Take(BatchedDraw& d) {
    const RenderState& st = State();
    Gathered& g = tGathered;
    if (g.draws.size() > 1 && !g.SameState(st)) Close();
    if (!st.targetEntry) return;  // no target: the draw would draw nothing
    if (g.draws.size() <= 1) {
        g.draws.resize(1);
        g.pictures.clear();
        g.target = st.targetEntry;
        g.clipL = st.clipL, g.clipT = st.clipT, g.clipR = st.clipR, g.clipB = st.clipB;
        g.tintR = st.tintR, g.tintG = st.tintG, g.tintB = st.tintB;
        g.sampling = st.sampling;
        g.left = g.top = kFarCoord;
        g.right = g.bottom = -kFarCoord;
    }
    d.mode = st.mode;
    d.param = st.param;
    g.draws.push_back(d);
    double l, t, r, b;
    if (DrawBox(d, l, t, r, b)) g.Grow(l, t, r, b);
    if (std::find(g.pictures.begin(), g.pictures.end(), d.img.pixels) == g.pictures.end())
        g.pictures.push_back(d.img.pixels);
}

void Close() {
    Gathered& g = tGathered;
    if (g.draws.size() <= 1) return;
    const bool gathering = tGathering;
    tGathering = false;  // what is drawn now is not gathered again
    Surface* dst = &g.target->surf;
    ++g.target->cache->writes;
    const Header h{BatchedState{dst, g.clipL, g.clipT, g.clipR, g.clipB, g.tintR, g.tintG, g.tintB,
                                g.sampling, BlendMode::None, 255, Band{}},
                   int(g.draws.size() - 1)};
    std::memcpy(static_cast<void*>(&g.draws[0]), &h, sizeof h);
    // Each picture read is told to the queue (one that is the target's own memory finishes the queue
    // and has the batch drawn now).
    bool queued = true;
    for (const uint32_t* pixels : g.pictures) {
        const BatchedDraw* first = &g.draws[1];
        while (first->img.pixels != pixels) ++first;
        if (!queue::Begin(dst, &first->img)) {
            queued = false;
            break;
        }
    }
    if (queued && g.left < g.right && g.top < g.bottom) {
        queue::Record(Held(g.left), Held(g.top), Held(g.right), Held(g.bottom), &Replay, g.draws.data(),
                      g.draws.size() * sizeof(BatchedDraw), alignof(BatchedDraw));
    } else if (!queued) {
        DrawAll(h, g.draws.data() + 1, Band{});
    }
    g.draws.resize(1);
    g.pictures.clear();
    tGathering = gathering;
}

}  // namespace batch
}  // namespace plat::gfx

namespace plat {

PictureBatch::PictureBatch() {
    // Nothing to gather for one thread, nor while the game's thread draws the queue alone.
    if (gfx::batch::tGathering || !gfx::queue::Threaded()) return;
    gfx::batch::tGathering = true;
    open_ = true;
}

PictureBatch::~PictureBatch() {
    if (!open_) return;
    gfx::batch::Close();
    gfx::batch::tGathering = false;
}

}  // namespace plat

namespace plat {

using gfx::BatchedState;
using gfx::Surface;

// What a band draw's queued bytes hold first: then its pictures, then the caller's bytes.
struct BandDrawerAccess {
    BatchedState state;
    BandDrawFn run;
    int pictures;
    uint32_t cmdAt;

    // Runs the caller's draw within `band`.
    void Run(const Surface* surfaces, const void* cmd, gfx::Band band) const {
        BatchedState st = state;
        st.band = band;
        const bool gathering = gfx::batch::tGathering;
        gfx::batch::tGathering = false;
        gfx::batch::tDrawing = &st;
        BandDrawer drawer;
        drawer.state_ = &st;
        drawer.pictures_ = surfaces;
        run(cmd, drawer);
        gfx::batch::tDrawing = nullptr;
        gfx::batch::tGathering = gathering;
    }
    static void Replay(const void* cmd, gfx::Band band) {
        const auto* bytes = static_cast<const std::byte*>(cmd);
        BandDrawerAccess h;
        std::memcpy(static_cast<void*>(&h), bytes, sizeof h);
        h.Run(reinterpret_cast<const Surface*>(bytes + sizeof h), bytes + h.cmdAt, band);
    }
};
static_assert(sizeof(BandDrawerAccess) % alignof(Surface) == 0 && sizeof(Surface) % 8 == 0);

void BandDrawer::Draw(const gfx::BatchedDraw& d) const {
    state_->mode = d.mode;
    state_->param = d.param;
    gfx::DrawBatched(d);
}

bool BandDrawsWanted() {
    return gfx::queue::Threaded();
}

void QueueBandDraw(int left, int top, int right, int bottom, const int* images, int count, BandDrawFn run,
                   const void* cmd, size_t size, int64_t pixels, bool cmdSaysAll) {
    using namespace gfx;
    if (batch::Gathering()) batch::Close();
    const RenderState& st = State();
    ImageEntry* target = st.targetEntry;
    if (!target) return;
    Surface* dst = &target->surf;
    const size_t cmdAt = sizeof(BandDrawerAccess) + size_t(count) * sizeof(Surface), total = cmdAt + size;
    thread_local std::vector<uint64_t> buf;
    buf.resize((total + 7) / 8);
    auto* bytes = reinterpret_cast<std::byte*>(buf.data());
    auto* pictures = reinterpret_cast<Surface*>(bytes + sizeof(BandDrawerAccess));
    // Each picture read is told to the queue; one that is the target's own memory finishes the queue
    // and has the draw run now, as does one drawing thread.
    bool queued = queue::Begin(dst, nullptr);
    for (int k = 0; k < count; ++k) {
        const Surface* s = PeekSurface(images[k]);
        pictures[k] = s ? *s : Surface{nullptr, 0, 0, 0, false};
        if (s && queued) queued = queue::Begin(dst, s);
    }
    std::memcpy(bytes + cmdAt, cmd, size);
    const BandDrawerAccess h{BatchedState{dst, st.clipL, st.clipT, st.clipR, st.clipB, st.tintR, st.tintG,
                                          st.tintB, st.sampling, BlendMode::None, 255, Band{}},
                             run, count, uint32_t(cmdAt)};
    std::memcpy(static_cast<void*>(bytes), &h, sizeof h);
    ++target->cache->writes;
    if (queued) {
        queue::Record(Held(left), Held(top), Held(right), Held(bottom), &BandDrawerAccess::Replay, bytes,
                      total, alignof(uint64_t), nullptr, pixels);
        if (!cmdSaysAll) queue::Note(nullptr, 0);
    } else
        h.Run(pictures, bytes + cmdAt, Band{});
}

}  // namespace plat
