// The part-animation player's drawing: a motion's parts in draw order, each cut from one of the
// sprite's pictures and placed by its evaluated values, collecting hit boxes and loop points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "media/anim/motion_eval.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/gfx/draw_batch.h"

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

[[gnu::always_inline]] inline PartBox PlaceBox(const PartShape& part, const PartPose& pose,
                                               const PartLook& look, const PartDraw& d) {
    const double px = d.rootX + pose.posX * 0.001;
    const double py = d.rootY + pose.posY * 0.001;
    const double sx = look.sx, sy = look.sy;
    PartBox b;
    b.src = PartRect{part.area[0], part.area[1], part.area[2], part.area[3]};
    b.ox = part.originX, b.oy = part.originY;
    // Most parts move neither their picture rectangle nor their origin: no divisions for them.
    if (pose.imgX | pose.imgY | pose.imgW | pose.imgH | pose.orgX | pose.orgY) {
        b.src = PartRect{part.area[0] + pose.imgX / 1000, part.area[1] + pose.imgY / 1000,
                         part.area[2] + pose.imgW / 1000 + pose.imgX / 1000,
                         part.area[3] + pose.imgH / 1000 + pose.imgY / 1000};
        b.ox = part.originX + pose.orgX / 1000, b.oy = part.originY + pose.orgY / 1000;
    }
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
void CallOf(PartBox b, const PartPose& pose, const PartLook& look, PartCall& out) {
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

// A sprite's part draws queued as one draw while several threads draw (plat::QueueBandDraw): here,
// in draw order, each part is placed and its blend set as its surface's draw sets it, and the rows it
// may write are bounded; the drawing threads make each call that reaches their band as the surface's
// draw would make it, within that band.
class QueuedParts {
public:
    // The parts of a sprite about to be placed (at most `parts`), caller's blend kind blendKind. One
    // sprite at a time: the player runs on the main thread only.
    static QueuedParts& Start(int blendKind, size_t parts) {
        static QueuedParts q;
        q.head_ = Head{DrawOffsetX(), DrawOffsetY(), static_cast<double>(TaskViewOffsetX()),
                       static_cast<double>(TaskViewOffsetY()), 0};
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
        Entry& e = Entries(bytes_.data())[head_.count];
        e.call = call.call;
        e.mode = mode_;
        e.param = param_;
        const int image = quad ? s->images[0] : s->CurrentImage();
        size_t k = 0;
        while (k < images_.size() && images_[k] != image) ++k;
        if (k == images_.size()) images_.push_back(image);
        e.picture = static_cast<uint8_t>(k);
        e.trans = quad || s->transparent;
        e.src = call.src;
        const PartRect& src = call.src;
        const PartRect& dst = call.dst;
        e.whole = call.call == PartCall::kRect && src.left == 0 && src.top == 0 && src.right == s->width &&
                  src.bottom == s->height && dst.Width() == s->width && dst.Height() == s->height;
        if (call.call == PartCall::kRect) {
            e.dst = dst;
        } else {
            std::memcpy(e.g, call.g, sizeof e.g);
        }
        plat::gfx::BatchedDraw d;
        ToBatched(e, head_, s->width, s->height, d);
        double l, t, r, b;
        Reach(d, l, t, r, b);
        e.top = Held(t);
        e.bottom = Held(b);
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
    struct Head {
        int offsetX, offsetY;  // the screen draw offset
        double viewX, viewY;   // the task view's (quads)
        int count;             // entries
    };
    // A placed part's call with its renderer state, and the rows it may write.
    struct Entry {
        int32_t top, bottom;
        int32_t param;
        PartCall::Kind call;
        plat::BlendMode mode;
        uint8_t picture;  // of images_
        bool trans, whole;
        PartRect src;
        union {
            PartRect dst;  // kRect
            float g[8];
        };
    };
    static size_t Slots(size_t bytes) { return (bytes + 7) / 8; }
    // The entries after the head.
    static Entry* Entries(uint64_t* slots) { return reinterpret_cast<Entry*>(slots + Slots(sizeof(Head))); }
    static const Entry* Entries(const uint64_t* slots) {
        return reinterpret_cast<const Entry*>(slots + Slots(sizeof(Head)));
    }
    static int Held(double v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); }

    // The picture draw of an entry as the surface's draw makes it; w x h the picture's size.
    static void ToBatched(const Entry& e, const Head& head, int w, int h, plat::gfx::BatchedDraw& d) {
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
    static void Reach(const plat::gfx::BatchedDraw& d, double& l, double& t, double& r, double& b) {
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

    // The parts that reach the replaying thread's band drawn as the surfaces' draws make them.
    static void Replay(const void* cmd, const plat::BandDrawer& drawer) {
        const auto* slots = static_cast<const uint64_t*>(cmd);
        Head head;
        std::memcpy(&head, slots, sizeof head);
        const Entry* entries = Entries(slots);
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

    Head head_;
    int blendKind_;
    // The renderer's blend mode and parameter, and SetBlend's kind and alpha they were read with.
    plat::BlendMode mode_;
    int param_, kind_, alpha_;
    double left_, top_, right_, bottom_;  // the box the draws may write
    std::vector<uint64_t> bytes_;
    std::vector<int> images_;
};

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
    if (motion.table && motion.table->poses.size() == static_cast<size_t>(data.frameCount + 1) * parts) {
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
    QueuedParts* queued = nullptr;
    if (!prepass && count > kFewParts && plat::BandDrawsWanted())
        queued = &QueuedParts::Start(blendKind, count);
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
        if (queued) {
            // Placed here, drawn by the drawing threads.
            if (PlacePart(*this, part, pose, surfaces[part.picture], draw, calls[0]))
                queued->Add(part, calls[0], surfaces[part.picture]);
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
    if (queued) queued->Queue();
}
