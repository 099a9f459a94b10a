// The part-animation player's drawing: a motion's parts in draw order, each cut from one of the
// sprite's pictures and placed by its evaluated values, collecting hit boxes and loop points.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "media/anim/motion_eval.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/gfx/draw_batch.h"
#include "platform/gfx/simd_intrinsics.h"

namespace {

// Places and sizes are held within +-kFar pixels (far outside any screen), so that the sums of a
// few of them a part's placing adds stay inside int32 however large a script's place or scale is.
constexpr double kFar = 536870912.0;  // 2^29

// Rounding half away from zero; NaN gives 0, values past +-kFar its ends.
[[gnu::always_inline]] inline int32_t Nearest(double v) {
#if defined(__SSE2__)
    // Without branches: NaN passes the clamps and is ruled out after the truncation.
    const double r = std::max(std::min(v + std::copysign(0.5, v), kFar), -kFar);
    const int32_t i = _mm_cvttsd_si32(_mm_set_sd(r));
    return r == r ? i : 0;
#else
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (!(r == r)) return 0;
    if (r >= kFar) return static_cast<int32_t>(kFar);
    if (r <= -kFar) return -static_cast<int32_t>(kFar);
    return static_cast<int32_t>(r);
#endif
}

// Truncation toward zero, held within +-kFar as Nearest is.
int32_t Truncated(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -kFar, kFar));
}

// The blend kind of a part: the caller's additive and subtractive kinds stand; with the caller's
// kind 0 the part's own blend type chooses.
int PartBlendKind(int callerKind, uint8_t blendType) {
    if (callerKind == 1 || callerKind == 2) return callerKind;
    if (callerKind != 0) return 0;
    switch (blendType) {
        case 1:
            return kBlendMultiply;
        case 2:
            return kBlendAdd;
        case 3:
            return kBlendSub;
        default:
            return kBlendNormal;
    }
}

// A rectangle of ints with nothing to construct: arrays of the records holding it are left as they are.
struct PartRect {
    int32_t left, top, right, bottom;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    plat::Rect Plat() const { return plat::Rect{left, top, right, bottom}; }
};

// The caller's side of a draw.
struct PartDraw {
    int32_t divisor;
    int32_t rootX, rootY;
    int blendKind;
    int x, y;
    float alpha, scaleX, scaleY, angle;
};

// One part's draw, placed: which call it makes and with what.
struct PartCall {
    enum Kind : uint8_t { kQuad, kRotated, kRect } call;
    int kind;
    CSurface* picture;
    PartRect src, dst;
    float g[8];
    double alpha;

    void Draw() const {
        switch (call) {
            case kQuad:
                picture->DrawQuad(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], src.Plat(), alpha, kind);
                break;
            case kRotated:
                picture->DrawRotatedSub(g[0], g[1], src.Plat(), g[2], g[3], g[4], g[5],
                                        static_cast<float>(alpha), kind);
                break;
            case kRect:
                picture->DrawRect(static_cast<float>(alpha), dst.Plat(), src.Plat(), kind);
                break;
        }
    }
};

// What a part's draw is before it is placed: its scales, angle, alpha and blend kind.
struct PartLook {
    double sx, sy, angle, alpha;
};

// False when the part neither draws nor counts as a hit box (scaled to nothing, hidden or faded out).
bool LookOf(const PartPose& pose, const PartDraw& d, PartLook& out) {
    out.angle = d.angle + pose.angle * 0.001;
    out.sx = d.scaleX * (pose.scaleX * 0.001);
    out.sy = d.scaleY * (pose.scaleY * 0.001);
    if (out.sx == 0 || out.sy == 0) return false;
    out.alpha = static_cast<double>(pose.alpha) / d.divisor * d.alpha;
    if (out.alpha > 1) out.alpha = 1;
    return out.alpha > 0 && !pose.hidden;
}

// What placing needs of a part's record.
struct PartShape {
    int32_t area[4];
    int32_t originX, originY;
};

// A placed part's rectangle (before flips) and picture rectangle.
struct PartBox {
    int32_t left, top, right, bottom;
    int32_t ox, oy;
    PartRect src;
};

// A part's picture rectangle and origin as its pose moves them, into b.
[[gnu::always_inline]] inline void ShapeAt(const PartShape& part, const PartPose& pose, PartBox& b) {
    b.src = PartRect{part.area[0], part.area[1], part.area[2], part.area[3]};
    b.ox = part.originX, b.oy = part.originY;
    // Most parts move neither their picture rectangle nor their origin: no divisions for them.
    if (pose.imgX | pose.imgY | pose.imgW | pose.imgH | pose.orgX | pose.orgY) {
        b.src = PartRect{part.area[0] + pose.imgX / 1000, part.area[1] + pose.imgY / 1000,
                         part.area[2] + pose.imgW / 1000 + pose.imgX / 1000,
                         part.area[3] + pose.imgH / 1000 + pose.imgY / 1000};
        b.ox = part.originX + pose.orgX / 1000, b.oy = part.originY + pose.orgY / 1000;
    }
}

[[gnu::always_inline]] inline PartBox PlaceBox(const PartShape& part, const PartPose& pose,
                                               const PartLook& look, const PartDraw& d) {
    const double px = d.rootX + pose.posX * 0.001;
    const double py = d.rootY + pose.posY * 0.001;
    const double sx = look.sx, sy = look.sy;
    PartBox b;
    ShapeAt(part, pose, b);
    const int32_t ox = b.ox, oy = b.oy;
    int32_t left = Nearest((px - ox) * d.scaleX + d.x);
    int32_t top = Nearest((py - oy) * d.scaleY + d.y);
    int32_t right = left + (b.src.right - b.src.left);
    int32_t bottom = top + (b.src.bottom - b.src.top);
    if (sx != 1 || sy != 1) {
        const int32_t mx = Nearest(ox * static_cast<double>(d.scaleX));
        const int32_t my = Nearest(oy * static_cast<double>(d.scaleY));
        left += mx;
        right += mx;
        top += my;
        bottom += my;
        right = Nearest((right - left) * sx + left);
        bottom = Nearest((bottom - top) * sy + top);
        const int32_t nx = Nearest(-ox * sx), ny = Nearest(-oy * sy);
        left += nx;
        right += nx;
        top += ny;
        bottom += ny;
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    b.left = left, b.top = top, b.right = right, b.bottom = bottom;
    return b;
}

// The call of a placed picture part.
[[gnu::always_inline]] inline void CallOf(PartBox b, const PartPose& pose, const PartLook& look,
                                          PartCall& out) {
    if (pose.flipH || look.sx < 0) std::swap(b.left, b.right);
    if (pose.flipV || look.sy < 0) std::swap(b.top, b.bottom);
    out.src = b.src;
    if (pose.vertexMode) {
        const int32_t* k = pose.vertex;
        const int32_t xy[8] = {b.left, b.top, b.right, b.top, b.right, b.bottom, b.left, b.bottom};
        for (int c = 0; c < 8; ++c) out.g[c] = static_cast<float>(int64_t{xy[c]} + k[c]);
        out.call = PartCall::kQuad;
        out.alpha = look.alpha;
    } else if (look.angle != 0) {
        out.g[0] = static_cast<float>(Truncated(b.ox * std::fabs(look.sx)) + b.left);
        out.g[1] = static_cast<float>(b.top + Truncated(b.oy * std::fabs(look.sy)));
        out.g[2] = static_cast<float>(-look.angle);
        out.g[3] = static_cast<float>(b.ox);
        out.g[4] = static_cast<float>(b.oy);
        out.g[5] = static_cast<float>(look.sx);
        out.call = PartCall::kRotated;
        out.alpha = static_cast<float>(look.alpha);
    } else {
        out.dst = PartRect{b.left, b.top, b.right, b.bottom};
        out.call = PartCall::kRect;
        out.alpha = static_cast<float>(look.alpha);
    }
}

PartShape ShapeOf(const MotionPart& part) {
    return PartShape{{part.area[0], part.area[1], part.area[2], part.area[3]}, part.originX, part.originY};
}

// Records a hit box part's box (the first ten in draw order count).
void AddHitBox(CSprite& sprite, const MotionPart& part, const PartPose& pose, const PartLook& look,
               const PartDraw& d) {
    if (sprite.hitBoxCount >= CSprite::kMaxHitBoxes) return;
    const PartBox b = PlaceBox(ShapeOf(part), pose, look, d);
    sprite.hitBoxes[sprite.hitBoxCount++] =
        SpriteHitBox{b.left - d.x, b.top - d.y, b.right - d.x, b.bottom - d.y};
}

// Places a part (a hit box is recorded at once); true when it draws, its call in `out`.
bool PlacePart(CSprite& sprite, const MotionPart& part, const PartPose& pose, CSurface* picture,
               const PartDraw& d, PartCall& out) {
    PartLook look;
    if (!LookOf(pose, d, look)) return false;
    if (part.type == kPartHitBox) {
        AddHitBox(sprite, part, pose, look, d);
        return false;
    }
    if (part.type != kPartPicture || !picture) return false;
    CallOf(PlaceBox(ShapeOf(part), pose, look, d), pose, look, out);
    out.kind = PartBlendKind(d.blendKind, part.blendType);
    out.picture = picture;
    return true;
}

// A picture slot of a sprite as its surface stood when the sprite's parts were queued: what the
// surface's draws read of it.
struct SlotPicture {
    bool draws;           // loaded, with a current image
    bool trans;           // the surface's transparency flag
    uint8_t plain, quad;  // of the queued draw's pictures: the current image, the first image (quads)
    int32_t width, height;
};

// The blend kind and alpha SetBlend last took and the renderer's mode and parameter, followed
// through SetBlend calls without making them.
struct BlendFollow {
    int kind, alpha;
    plat::BlendMode mode;
    int param;

    static BlendFollow Now() {
        return BlendFollow{g_BlendMode, g_BlendAlpha, plat::GetBlendMode(), plat::GetBlendParam()};
    }
    void Set(int k, int a) {
        a = std::clamp(a, 0, 255);
        if (k == kind && a == alpha) return;
        kind = k, alpha = a;
        plat::BlendMode m;
        int p;
        if (RendererBlendOf(k, a, m, p)) mode = m, param = std::clamp(p, 0, 255);
    }
    // Whether the renderer holds what SetBlend set for the kind and alpha it last took: then a run of
    // SetBlend calls leaves it as the last of them alone would.
    bool Settled() const {
        plat::BlendMode m;
        int p;
        return RendererBlendOf(kind, alpha, m, p) && m == mode && std::clamp(p, 0, 255) == param;
    }
};

// A sprite's part draws queued as one draw while several threads draw (plat::QueueBandDraw): each
// part placed and its blend set as its surface's draw sets it, and the rows it may write bounded;
// the drawing threads make each call that reaches their band as the surface's draw would make it,
// within that band.
namespace queued {

struct Head {
    int offsetX, offsetY;  // the screen draw offset
    double viewX, viewY;   // the task view's (quads)
    int count;             // entries
};

Head HeadNow() {
    return Head{DrawOffsetX(), DrawOffsetY(), static_cast<double>(TaskViewOffsetX()),
                static_cast<double>(TaskViewOffsetY()), 0};
}

// A placed part's call with its renderer state, and the rows it may write.
struct Entry {
    int32_t top, bottom;
    int32_t param;
    PartCall::Kind call;
    plat::BlendMode mode;
    uint8_t picture;  // of the queued draw's pictures
    bool trans, whole;
    PartRect src;
    union {
        PartRect dst;  // kRect
        float g[8];
    };
};

int Held(double v) {
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// The picture draw of an entry as the surface's draw makes it; w x h the picture's size.
void ToBatched(const Entry& e, const Head& head, int w, int h, plat::gfx::BatchedDraw& d) {
    const PartRect& src = e.src;
    switch (e.call) {
        case PartCall::kRect: {
            const PartRect& dst = e.dst;
            d.kind = plat::gfx::BatchedDraw::kAxis;
            if (e.whole) {
                // The whole picture: drawn at the corner, placed by a sum in floats.
                const int x = static_cast<int>(head.offsetX + static_cast<float>(dst.left));
                const int y = static_cast<int>(head.offsetY + static_cast<float>(dst.top));
                d.src = plat::SrcRect{0, 0, w, h};
                d.v[0] = x, d.v[1] = y, d.v[2] = x + w, d.v[3] = y + h;
            } else {
                const int dx = dst.left + head.offsetX, dy = dst.top + head.offsetY;
                d.src = plat::SrcRect{src.left, src.top, src.Width(), src.Height()};
                d.v[0] = dx, d.v[1] = dy;
                if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
                    d.v[2] = dx + src.Width(), d.v[3] = dy + src.Height();
                } else {
                    d.v[2] = dst.right + head.offsetX, d.v[3] = dst.bottom + head.offsetY;
                }
            }
            break;
        }
        case PartCall::kRotated:
            d.kind = plat::gfx::BatchedDraw::kRotated;
            d.src = plat::SrcRect{src.left, src.top, src.Width(), src.Height()};
            d.v[0] = e.g[0] + head.offsetX, d.v[1] = e.g[1] + head.offsetY;
            d.v[2] = e.g[3], d.v[3] = e.g[4], d.v[4] = e.g[5], d.v[5] = e.g[2];
            break;
        case PartCall::kQuad:
            d.kind = plat::gfx::BatchedDraw::kQuad;
            d.src = plat::SrcRect{src.left, src.top, src.Width(), src.Height()};
            for (int k = 0; k < 4; ++k) {
                d.v[k] = e.g[2 * k] + head.viewX;
                d.v[4 + k] = e.g[2 * k + 1] + head.viewY;
            }
            break;
    }
}

// The columns [l, r) and rows [t, b) a picture draw may write: beyond its corners by the pixels
// its drawing routine may round them out by, and more. Everything when a value is not a number.
void Reach(const plat::gfx::BatchedDraw& d, double& l, double& t, double& r, double& b) {
    const double* v = d.v;
    switch (d.kind) {
        case plat::gfx::BatchedDraw::kAxis:
            l = std::min(v[0], v[2]), r = std::max(v[0], v[2]);
            t = std::min(v[1], v[3]), b = std::max(v[1], v[3]);
            break;
        case plat::gfx::BatchedDraw::kRotated: {
            // Every corner lies within this distance of where the pivot lands, in x and in y.
            const double reach = std::fabs(v[4]) * (std::max(std::fabs(v[2]), std::fabs(d.src.w - v[2])) +
                                                    std::max(std::fabs(v[3]), std::fabs(d.src.h - v[3])));
            l = v[0] - reach, r = v[0] + reach, t = v[1] - reach, b = v[1] + reach;
            break;
        }
        case plat::gfx::BatchedDraw::kQuad:
            l = std::min({v[0], v[1], v[2], v[3]}), r = std::max({v[0], v[1], v[2], v[3]});
            t = std::min({v[4], v[5], v[6], v[7]}), b = std::max({v[4], v[5], v[6], v[7]});
            break;
    }
    if (!(std::isfinite(l) && std::isfinite(r) && std::isfinite(t) && std::isfinite(b))) {
        l = t = -kFar, r = b = kFar;
        return;
    }
    l = std::floor(l) - 3, t = std::floor(t) - 3, r = std::floor(r) + 4, b = std::floor(b) + 4;
}

// Entry e of a part placed by `call`, drawn from picture `pic` under renderer mode and parameter;
// the columns and rows it may write in l, t, r, b.
void Fill(Entry& e, const PartCall& call, const SlotPicture& pic, plat::BlendMode mode, int param,
          const Head& head, double& l, double& t, double& r, double& b) {
    const bool quad = call.call == PartCall::kQuad;
    e.call = call.call;
    e.mode = mode;
    e.param = param;
    e.picture = quad ? pic.quad : pic.plain;
    e.trans = quad || pic.trans;
    e.src = call.src;
    const PartRect& src = call.src;
    const PartRect& dst = call.dst;
    e.whole = call.call == PartCall::kRect && src.left == 0 && src.top == 0 && src.right == pic.width &&
              src.bottom == pic.height && dst.Width() == pic.width && dst.Height() == pic.height;
    if (call.call == PartCall::kRect) {
        e.dst = dst;
    } else {
        std::memcpy(e.g, call.g, sizeof e.g);
    }
    plat::gfx::BatchedDraw d;
    ToBatched(e, head, pic.width, pic.height, d);
    Reach(d, l, t, r, b);
    e.top = Held(t);
    e.bottom = Held(b);
}

// The entries that reach the replaying thread's band drawn as the surfaces' draws make them.
void DrawEntries(const Head& head, const Entry* entries, const plat::BandDrawer& drawer) {
    for (int i = 0; i < head.count; ++i) {
        const Entry& e = entries[i];
        if (!drawer.Reaches(e.top, e.bottom)) continue;
        plat::gfx::BatchedDraw d;
        d.img = drawer.Picture(e.picture);
        if (!d.img.pixels) continue;
        d.trans = e.trans;
        d.parallelogram = false;
        d.weighed = nullptr;
        d.mode = e.mode;
        d.param = e.param;
        ToBatched(e, head, d.img.width, d.img.height, d);
        drawer.Draw(d);
    }
}

size_t Slots(size_t bytes) {
    return (bytes + 7) / 8;
}

// The parts of one sprite placed here, on the thread that records, as they are handed over.
class PlacedHere {
public:
    // The parts of a sprite about to be placed (at most `parts`), caller's blend kind blendKind. One
    // sprite at a time: the player runs on the main thread only.
    static PlacedHere& Start(int blendKind, size_t parts) {
        static PlacedHere q;
        q.head_ = HeadNow();
        q.blendKind_ = blendKind;
        q.bytes_.resize(Slots(sizeof(Head)) + Slots(parts * sizeof(Entry)));
        q.images_.clear();
        q.mode_ = plat::GetBlendMode();
        q.param_ = plat::GetBlendParam();
        q.kind_ = g_BlendMode, q.alpha_ = g_BlendAlpha;
        q.left_ = q.top_ = kFar;
        q.right_ = q.bottom_ = -kFar;
        return q;
    }

    // Part `part`, placed by `call`, drawn from surface s.
    void Add(const MotionPart& part, const PartCall& call, CSurface* s) {
        if (!s->loaded || s->CurrentImage() == -1) return;  // the surface draws nothing, sets no blend
        const bool quad = call.call == PartCall::kQuad;
        SetBlend(PartBlendKind(blendKind_, part.blendType),
                 quad ? static_cast<int>(call.alpha * 255.0) : AlphaToBlend(static_cast<float>(call.alpha)));
        if (g_BlendMode != kind_ || g_BlendAlpha != alpha_) {
            // SetBlend changes the renderer's blend only when its own kind or alpha change.
            mode_ = plat::GetBlendMode();
            param_ = plat::GetBlendParam();
            kind_ = g_BlendMode, alpha_ = g_BlendAlpha;
        }
        const SlotPicture pic{true,     s->transparent, Picture(s->CurrentImage()), Picture(s->images[0]),
                              s->width, s->height};
        double l, t, r, b;
        Fill(Entries()[head_.count], call, pic, mode_, param_, head_, l, t, r, b);
        left_ = std::min(left_, l);
        top_ = std::min(top_, t);
        right_ = std::max(right_, r);
        bottom_ = std::max(bottom_, b);
        ++head_.count;
    }

    void Queue() {
        if (!head_.count) return;
        std::memcpy(bytes_.data(), &head_, sizeof head_);
        const size_t slots = Slots(sizeof(Head)) + Slots(size_t(head_.count) * sizeof(Entry));
        plat::QueueBandDraw(Held(left_), Held(top_), Held(right_), Held(bottom_), images_.data(),
                            static_cast<int>(images_.size()), &Replay, bytes_.data(),
                            slots * sizeof(uint64_t));
    }

private:
    Entry* Entries() { return reinterpret_cast<Entry*>(bytes_.data() + Slots(sizeof(Head))); }
    // The index of `image` among the draw's pictures (added when new).
    uint8_t Picture(int image) {
        size_t k = 0;
        while (k < images_.size() && images_[k] != image) ++k;
        if (k == images_.size()) images_.push_back(image);
        return static_cast<uint8_t>(k);
    }

    static void Replay(const void* cmd, const plat::BandDrawer& drawer) {
        const auto* slots = static_cast<const uint64_t*>(cmd);
        Head head;
        std::memcpy(&head, slots, sizeof head);
        DrawEntries(head, reinterpret_cast<const Entry*>(slots + Slots(sizeof(Head))), drawer);
    }

    Head head_;
    int blendKind_;
    // The renderer's blend mode and parameter, and SetBlend's kind and alpha they were read with.
    plat::BlendMode mode_;
    int param_, kind_, alpha_;
    double left_, top_, right_, bottom_;  // the box the draws may write
    std::vector<uint64_t> bytes_;
    std::vector<int> images_;
};

// What placing a sprite's parts made: the entries, and the rows they may write all together.
struct Placed {
    int count, top, bottom;
};

// A sprite whose parts the drawing threads place: what placing reads, set on the recording thread
// before the sprite is queued (the poses, parts and draw order of a baked motion, which its table
// keeps while the sprite is queued), and the entries placing makes, once, on the first thread that
// needs them.
struct ToPlace {
    enum State : int { kWaiting, kPlacing, kPlaced };
    const MotionPart* parts;
    const PartPose* poses;
    const int32_t* records;
    size_t recordCount, partCount, count;
    PartDraw draw;
    int blendKind;
    BlendFollow blend;  // before the sprite's first part
    Head head;
    uint32_t slots;  // the sprite's slots with a surface, as bits
    SlotPicture pictures[CSprite::kSurfaceSlots];
    // Written by the thread placing, on lines of their own.
    alignas(64) std::atomic<int> state;
    Entry* entries;  // room for count - 1
    Placed placed;
};

// The record part i of a sprite's draw order names.
[[gnu::always_inline]] inline size_t RecordOf(size_t i, const int32_t* records, size_t recordCount,
                                              size_t parts) {
    return i < recordCount && static_cast<size_t>(records[i]) < parts ? static_cast<size_t>(records[i]) : i;
}

// Places the parts of p into `out` (room for p.count - 1 entries) as PlacedHere places them one by
// one.
Placed Place(const ToPlace& p, Entry* out) {
    // The lines of `out` were read by other threads a frame ago: they are asked for all at once, as
    // each write to one would otherwise wait for it in turn.
    const char* bytes = reinterpret_cast<const char*>(out);
    for (size_t at = 0; at < (p.count - 1) * sizeof(Entry); at += 64) plat::gfx::FetchForWrite(bytes + at);
    BlendFollow blend = p.blend;
    int n = 0, top = static_cast<int>(kFar), bottom = -static_cast<int>(kFar);
    for (size_t i = 1; i < p.count; ++i) {
        const size_t l = RecordOf(i, p.records, p.recordCount, p.partCount);
        const MotionPart& part = p.parts[l];
        const PartPose& pose = p.poses[l];
        if (pose.hidden || part.type != kPartPicture) continue;
        if (part.picture < 0 || part.picture >= CSprite::kSurfaceSlots || !(p.slots >> part.picture & 1))
            continue;
        const SlotPicture& pic = p.pictures[part.picture];
        if (!pic.draws) continue;
        PartLook look;
        if (!LookOf(pose, p.draw, look)) continue;
        PartCall call;
        CallOf(PlaceBox(ShapeOf(part), pose, look, p.draw), pose, look, call);
        blend.Set(PartBlendKind(p.blendKind, part.blendType),
                  call.call == PartCall::kQuad ? static_cast<int>(look.alpha * 255.0)
                                               : AlphaToBlend(static_cast<float>(look.alpha)));
        double l0, t0, r0, b0;
        Entry e;
        Fill(e, call, pic, blend.mode, blend.param, p.head, l0, t0, r0, b0);
        out[n++] = e;
        top = std::min(top, e.top);
        bottom = std::max(bottom, e.bottom);
    }
    return Placed{n, top, bottom};
}

// The sprites queued for the drawing threads to place since the queue was last finished, in the
// order they were queued, with the memory they take and the baked motions they read. A thread that
// needs a sprite another thread is placing places the next ones nobody has taken meanwhile.
class ToPlaceList {
public:
    // Made once and never freed: drawing threads may replay queued sprites while the program ends.
    static ToPlaceList& Get() {
        static ToPlaceList* list = new ToPlaceList;
        return *list;
    }

    // Room for a sprite of `count` parts read from `table`, or nullptr when the list is full. Once
    // the queue has been finished since the last sprite was queued, everything is given back first.
    ToPlace* Start(size_t count, const std::shared_ptr<BakedMotion>& table) {
        if (plat::gfx::queue::KeptGeneration() != generation_) Clear();
        if (n_ == kMax || sizeof(ToPlace) + count * sizeof(Entry) > kBlock) return nullptr;
        if (!list_) list_ = std::make_unique<ToPlace*[]>(kMax);
        if (held_.empty() || held_.back() != table) held_.push_back(table);
        void* at = Alloc(sizeof(ToPlace) + count * sizeof(Entry));
        ToPlace* p = new (at) ToPlace;
        p->state.store(ToPlace::kWaiting, std::memory_order_relaxed);
        p->entries = reinterpret_cast<Entry*>(static_cast<char*>(at) + sizeof(ToPlace));
        return p;
    }
    // p is set: the drawing threads may place it from now on.
    void Publish(ToPlace* p) {
        list_[n_] = p;
        written_.store(++n_, std::memory_order_release);
    }
    // The sprite last published is queued (or drawn).
    void Queued() { generation_ = plat::gfx::queue::KeptGeneration(); }

    // The entries of p and what they reach: p's own, placed here when nobody has taken it; while another
    // thread places it, the sprites after it nobody has taken are placed here, and once none is left,
    // p is placed again into this thread's own `spare` (the same entries) rather than waited for: the
    // thread placing it may have lost its core.
    const Entry* Entries(ToPlace& p, std::vector<Entry>& spare, Placed& placed) {
        if (p.state.load(std::memory_order_acquire) != ToPlace::kPlaced && !Take(p)) {
            while (p.state.load(std::memory_order_acquire) != ToPlace::kPlaced) {
                if (PlaceNext()) continue;
                if (spare.size() < p.count) spare.resize(p.count);
                placed = Place(p, spare.data());
                return spare.data();
            }
        }
        placed = p.placed;
        return p.entries;
    }

private:
    static constexpr uint32_t kMax = 1 << 16;
    static constexpr size_t kBlock = size_t(1) << 18;

    // Places p unless another thread has taken it; false when it had.
    static bool Take(ToPlace& p) {
        int waiting = ToPlace::kWaiting;
        if (!p.state.compare_exchange_strong(waiting, ToPlace::kPlacing, std::memory_order_acquire))
            return false;
        p.placed = Place(p, p.entries);
        p.state.store(ToPlace::kPlaced, std::memory_order_release);
        return true;
    }

    // Places the next published sprite nobody has taken from the list; false when none is left.
    // Only by a thread replaying one of the sprites (the queue is then not finished: the list lasts).
    bool PlaceNext() {
        uint32_t at = next_.load(std::memory_order_relaxed);
        do {
            if (at >= written_.load(std::memory_order_acquire)) return false;
        } while (!next_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed));
        Take(*list_[at]);
        return true;
    }

    // No thread reads the list or its memory: the queue that replayed its sprites is finished.
    void Clear() {
        held_.clear();
        n_ = 0;
        written_.store(0, std::memory_order_relaxed);
        next_.store(0, std::memory_order_relaxed);
        block_ = 0;
        used_ = 0;
    }
    // Memory on cache lines of its own (the recording thread writes the next sprite while drawing
    // threads place the last one); n at most a block.
    void* Alloc(size_t n) {
        n = (n + 63) & ~size_t(63);
        if (block_ < blocks_.size() && used_ + n > kBlock) ++block_, used_ = 0;
        if (block_ == blocks_.size()) blocks_.push_back(Block(new (std::align_val_t(64)) std::byte[kBlock]));
        void* p = blocks_[block_].get() + used_;
        used_ += n;
        return p;
    }

    struct AlignedDelete {
        void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    using Block = std::unique_ptr<std::byte[], AlignedDelete>;

    // The recording thread's own.
    uint64_t generation_ = ~uint64_t{0};
    uint32_t n_ = 0;
    std::vector<Block> blocks_;
    size_t block_ = 0, used_ = 0;
    std::vector<std::shared_ptr<BakedMotion>> held_;
    std::unique_ptr<ToPlace*[]> list_;
    alignas(64) std::atomic<uint32_t> written_{0};  // published sprites
    alignas(64) std::atomic<uint32_t> next_{0};     // the first sprite nobody took from the list
};

void ReplayToPlace(const void* cmd, const plat::BandDrawer& drawer) {
    ToPlace* p;
    std::memcpy(&p, cmd, sizeof p);
    thread_local std::vector<Entry> spare;
    Placed placed;
    const Entry* entries = ToPlaceList::Get().Entries(*p, spare, placed);
    // Most sprites reach one band of those the rows bounded for them: the others read no entry.
    if (!placed.count || !drawer.Reaches(placed.top, placed.bottom)) return;
    Head head = p->head;
    head.count = placed.count;
    DrawEntries(head, entries, drawer);
}

}  // namespace queued

// The reach of every frame of a baked motion (FrameReach), following PlaceBox, CallOf and the
// entries' rows. Of a part placed at y + py * S (S the y scale, sx and sy the part's scales in all):
// its box lies within |oy| (|S| + |sy|) + |h| (1 + |sy|) + 2 rows, a turned part within |oy sy| +
// |sx| (|ox| + |w| + |oy| + |h|) rows of its box, its corner offsets move it by their largest, and
// its entry's rows reach 4 further (the rest of the 8 spare covers picture places held as floats).
void MakeReach(BakedMotion& table) {
    const CMotionData& data = table.frames;
    const size_t parts = data.parts.size();
    table.reach.assign(static_cast<size_t>(data.frameCount) + 1, FrameReach{});
    for (size_t f = 0; f < table.reach.size(); ++f) {
        const PartPose* poses = &table.poses[f * parts];
        const double rootY =
            data.parts[0].type == kPartRoot && data.divisor ? poses[0].posY / data.divisor : 0;
        FrameReach r{HUGE_VAL, -HUGE_VAL, 0, 0, 0};
        for (size_t l = 0; l < parts; ++l) {
            const MotionPart& part = data.parts[l];
            const PartPose& pose = poses[l];
            if (part.type != kPartPicture || pose.hidden) continue;
            PartBox b;
            ShapeAt(ShapeOf(part), pose, b);
            const double py = rootY + pose.posY * 0.001;
            const double psx = std::fabs(pose.scaleX * 0.001), psy = std::fabs(pose.scaleY * 0.001);
            const double w = std::fabs(double(b.src.right) - b.src.left),
                         h = std::fabs(double(b.src.bottom) - b.src.top);
            const double ox = std::fabs(double(b.ox)), oy = std::fabs(double(b.oy));
            double k = 0;
            for (int c = 1; c < 8; c += 2) k = std::max(k, std::fabs(double(pose.vertex[c])));
            r.low = std::min(r.low, py);
            r.high = std::max(r.high, py);
            r.byScaleY = std::max(r.byScaleY, oy * (1 + 2 * psy) + h * psy);
            r.byScaleX = std::max(r.byScaleX, psx * (ox + w + oy + h));
            r.pixels = std::max(r.pixels, h + 2 + k);
        }
        if (r.low > r.high) r.low = r.high = 0;
        table.reach[f] = r;
    }
}

// The rows [top, bottom) the parts of a baked motion's frame drawn by `draw` may write (FrameReach),
// or false when that bound is out of reckoning.
bool ReachRows(BakedMotion& table, int frame, const PartDraw& draw, const queued::Head& head, int& top,
               int& bottom) {
    if (table.reach.size() != static_cast<size_t>(table.frames.frameCount) + 1) MakeReach(table);
    const FrameReach& r = table.reach[static_cast<size_t>(frame)];
    const double sy = draw.scaleY, sx = draw.scaleX;
    const double low = sy >= 0 ? sy * r.low : sy * r.high, high = sy >= 0 ? sy * r.high : sy * r.low;
    const double spare = std::fabs(sy) * r.byScaleY + std::fabs(sx) * r.byScaleX + r.pixels + 8;
    const double t = draw.y + std::min<double>(head.offsetY, head.viewY) + low - spare;
    const double b = draw.y + std::max<double>(head.offsetY, head.viewY) + high + spare;
    // Far from any screen the places' floats are coarse: everything, rather than reckon with them.
    constexpr double kReckoned = 1 << 22;
    if (!(t > -kReckoned && b < kReckoned)) return false;
    top = static_cast<int>(std::floor(t));
    bottom = static_cast<int>(std::ceil(b)) + 1;
    return true;
}

// Queues the parts of a baked motion's frame for the drawing threads to place and draw (see
// queued::ToPlace), records its hit boxes here and leaves the blend as drawing its parts one by one
// leaves it. False, with nothing done, when the renderer's blend is not the one SetBlend last set
// (so that the last part's blend alone would not leave it as they all do) or no room is left.
bool QueueToPlace(CSprite& sprite, const std::shared_ptr<BakedMotion>& table, int frame,
                  const PartPose* poses, const MotionDrawOrder& order, const PartDraw& draw, size_t count) {
    using namespace queued;
    const BlendFollow blend = BlendFollow::Now();
    if (!blend.Settled()) return false;
    ToPlaceList& list = ToPlaceList::Get();
    ToPlace* p = list.Start(count, table);
    if (!p) return false;
    const CMotionData& data = table->frames;
    const MotionPart* parts = data.parts.data();
    const size_t partCount = data.parts.size();
    const int32_t* records = order.records.data();
    const size_t recordCount = order.records.size();
    p->parts = parts;
    p->poses = poses;
    p->records = records;
    p->recordCount = recordCount;
    p->partCount = partCount;
    p->count = count;
    p->draw = draw;
    p->blendKind = draw.blendKind;
    p->blend = blend;
    p->head = HeadNow();
    p->slots = 0;
    int images[2 * CSprite::kSurfaceSlots];
    int imageCount = 0;
    const auto picture = [&](int image) {
        int k = 0;
        while (k < imageCount && images[k] != image) ++k;
        if (k == imageCount) images[imageCount++] = image;
        return static_cast<uint8_t>(k);
    };
    // The surfaces as they are now, the hit boxes, and the parts' pictures' area.
    double area = 0;
    for (size_t i = 1; i < count; ++i) {
        const size_t l = RecordOf(i, records, recordCount, partCount);
        const MotionPart& part = parts[l];
        if (part.picture < 0 || part.picture >= CSprite::kSurfaceSlots || !sprite.surfaces[part.picture])
            continue;
        const uint32_t bit = uint32_t{1} << part.picture;
        if (!(p->slots & bit)) {
            p->slots |= bit;
            const CSurface& s = *sprite.surfaces[part.picture];
            SlotPicture& pic = p->pictures[part.picture];
            pic.draws = s.loaded && s.CurrentImage() != -1;
            pic.trans = s.transparent;
            pic.width = s.width;
            pic.height = s.height;
            pic.plain = pic.quad = 0;
            if (pic.draws) pic.plain = picture(s.CurrentImage()), pic.quad = picture(s.images[0]);
        }
        if (part.type == kPartPicture)
            area += std::fabs(double(part.area[2] - part.area[0]) * double(part.area[3] - part.area[1]));
        const PartPose& pose = poses[l];
        PartLook look;
        if (part.type == kPartHitBox && !pose.hidden && LookOf(pose, draw, look))
            AddHitBox(sprite, part, pose, look, draw);
    }
    // The blend the last part drawn sets.
    for (size_t i = count; i-- > 1;) {
        const size_t l = RecordOf(i, records, recordCount, partCount);
        const MotionPart& part = parts[l];
        const PartPose& pose = poses[l];
        if (pose.hidden || part.type != kPartPicture) continue;
        if (part.picture < 0 || part.picture >= CSprite::kSurfaceSlots || !(p->slots >> part.picture & 1))
            continue;
        PartLook look;
        if (!p->pictures[part.picture].draws || !LookOf(pose, draw, look)) continue;
        SetBlend(PartBlendKind(draw.blendKind, part.blendType),
                 pose.vertexMode ? static_cast<int>(look.alpha * 255.0)
                                 : AlphaToBlend(static_cast<float>(look.alpha)));
        break;
    }
    list.Publish(p);
    // The parts' rows are bounded by the frame's reach (their columns are not), and they cover about
    // their pictures' area at the caller's scale.
    constexpr int kEverywhere = 1 << 29;
    int top = -kEverywhere, bottom = kEverywhere;
    ReachRows(*table, frame, draw, p->head, top, bottom);
    const double pixels = area * std::fabs(double(draw.scaleX) * draw.scaleY);
    plat::QueueBandDraw(-kEverywhere, top, kEverywhere, bottom, images, imageCount, &ReplayToPlace, &p,
                        sizeof p, pixels < kFar ? static_cast<int64_t>(pixels) : static_cast<int64_t>(kFar),
                        /*cmdSaysAll=*/false);  // the published pose is read through p
    list.Queued();
    return true;
}

// The parts are read in draw order, not one after another: ask for what placing reads of each
// (its type, rectangle, origin, picture and blend type) at once rather than waiting for each in turn.
void PrefetchPartHeads(const CMotionData& data) {
    for (const MotionPart& part : data.parts) {
        __builtin_prefetch(&part.type);
        __builtin_prefetch(&part.blendType);
    }
}

}  // namespace

void CSprite::DrawMotion(CSpriteMotion& motion, int blendKind, int x, int y, float alpha, float scaleX,
                         float scaleY, float angle, bool prepass) {
    hitBoxCount = 0;
    const CMotionData* active = motion.Active();
    if (!active || !surfaces[0] || motion.currentFrame < 0) return;
    const CMotionData& data = *active;
    const int frame = std::min(motion.ShownFrame(), data.frameCount);
    const size_t parts = data.parts.size();
    if (parts == 0 || data.divisor == 0) return;

    // A baked motion reads its poses; unbaked data (or data whose bake failed) is evaluated for
    // this frame alone.
    const PartPose* poses = nullptr;
    const bool baked =
        motion.table && motion.table->poses.size() == static_cast<size_t>(data.frameCount + 1) * parts;
    if (baked) {
        poses = &motion.table->poses[static_cast<size_t>(frame) * parts];
        // The frame's poses are read in draw order too: all of them are asked for at once.
        const char* bytes = reinterpret_cast<const char*>(poses);
        for (size_t at = 0; at < parts * sizeof(PartPose); at += 64) __builtin_prefetch(bytes + at);
        PrefetchPartHeads(data);
    } else {
        // Each motion keeps its evaluated frame shaped like its data, so that only the values are
        // evaluated again at the next draw.
        if (!motion.evaluated) motion.evaluated = std::make_unique<EvaluatedFrame>();
        EvaluatedFrame& frameData = *motion.evaluated;
        if (frameData.poser.From() != &data) {
            frameData.poser.Build(data);
            frameData.posed = -1;
        }
        // Unbaked data is the motion's own, seldom in the caches: its parts' heads are fetched while
        // the frame is evaluated.
        PrefetchPartHeads(data);
        if (frameData.poser.Ready()) {
            if (frame < 0 || frame > data.frameCount) return;
            // A motion frame lasts several game frames: it is posed once.
            if (frameData.posed != frame) {
                frameData.poses.resize(parts);
                frameData.poser.Pose(frame, frameData.poses.data());
                frameData.posed = frame;
            }
        } else {
            const bool shaped = frameData.from == &data;
            frameData.from = nullptr;  // (until this evaluation has shaped it)
            if (!EvaluateMotionFrameInto(data, frame, frameData.frame, frameData.zero, shaped)) return;
            frameData.from = &data;
            frameData.poses.resize(parts);
            ReadPartPoses(frameData.frame, 0, frameData.poses.data());
        }
        poses = frameData.poses.data();
    }

    int32_t rootX = 0, rootY = 0;
    float a = std::clamp(alpha, 0.0f, 1.0f);
    if (data.parts[0].type == kPartRoot) {
        const PartPose& root = poses[0];
        rootX = root.posX / data.divisor;
        rootY = root.posY / data.divisor;
        if (root.hidden) return;
        a = std::clamp(a * static_cast<float>(root.alpha) / static_cast<float>(data.divisor), 0.0f, 1.0f);
    }

    MotionDrawOrder computed;
    const MotionDrawOrder* order = nullptr;
    if (motion.drawOrderFlag) {
        order = motion.OrderAt(frame);
        if (!order) return;  // the table could not be made
    } else {
        SortPartsForFrame(computed, data, frame);
        order = &computed;
    }
    if (!(a > 0)) return;

    const PartDraw draw{data.divisor, rootX, rootY, blendKind, x, y, a, scaleX, scaleY, angle};
    const size_t count = std::min(parts, order->ids.size());
    // The parts are placed a few at a time before their draws are made: placing one waits on its pose
    // and part, and those waits then overlap one another instead of each following a draw.
    constexpr size_t kBatch = 16;
    PartCall calls[kBatch];
    // With several drawing threads the parts' draws are queued as one draw, each set up and drawn by
    // the drawing threads within their bands rather than set up here one by one. A sprite of a part
    // or two (a bullet) queues its draws as they are: one queued draw for them costs more than it saves.
    constexpr size_t kFewParts = 3;
    // A baked motion's parts are placed by the drawing threads too, each sprite by one of them.
    queued::PlacedHere* here = nullptr;
    if (!prepass && count > kFewParts && plat::BandDrawsWanted()) {
        if (baked && motion.drawOrderFlag &&
            QueueToPlace(*this, motion.table, frame, poses, *order, draw, count))
            return;
        here = &queued::PlacedHere::Start(blendKind, count);
    }
    size_t placed = 0;
    for (size_t i = 1; i < count; ++i) {
        const size_t l = i < order->records.size() && static_cast<size_t>(order->records[i]) < parts
                             ? static_cast<size_t>(order->records[i])
                             : i;
        const MotionPart& part = data.parts[l];
        const PartPose& pose = poses[l];
        if (pose.hidden) continue;
        // A picture number outside the sprite's slots draws nothing.
        if (part.picture < 0 || part.picture >= kSurfaceSlots || !surfaces[part.picture]) continue;
        if (here) {
            // Placed here, drawn by the drawing threads.
            if (PlacePart(*this, part, pose, surfaces[part.picture], draw, calls[0]))
                here->Add(part, calls[0], surfaces[part.picture]);
            continue;
        }
        placed +=
            PlacePart(*this, part, pose, prepass ? nullptr : surfaces[part.picture], draw, calls[placed]);
        // A user key numbered 1 exactly on this frame marks the loop start.
        if (prepass && pose.userFrame >= 0 && pose.userFrame == frame && pose.userNumber == 1 &&
            pose.firstUserFrame != -1) {
            motion.loopStart = motion.currentFrame;
        }
        if (placed == kBatch) {
            for (size_t k = 0; k < placed; ++k) calls[k].Draw();
            placed = 0;
        }
    }
    for (size_t k = 0; k < placed; ++k) calls[k].Draw();
    if (here) here->Queue();
}
