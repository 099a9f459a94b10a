// The part-animation player's drawing: a motion's parts in draw order, each cut from one of the
// sprite's pictures and placed by its evaluated values, collecting hit boxes and loop points.
#include <algorithm>
#include <cmath>
#include <optional>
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
    plat::Rect src, dst;
    float g[8];
    double alpha;

    void Draw() const {
        switch (call) {
            case kQuad:
                picture->DrawQuad(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], src, alpha, kind);
                break;
            case kRotated:
                picture->DrawRotatedSub(g[0], g[1], src, g[2], g[3], g[4], g[5], static_cast<float>(alpha),
                                        kind);
                break;
            case kRect:
                picture->DrawRect(static_cast<float>(alpha), dst, src, kind);
                break;
        }
    }
};

// Places a part (a hit box is recorded at once); true when it draws, its call in `out`.
bool PlacePart(CSprite& sprite, const MotionPart& part, const PartPose& pose, CSurface* picture,
               const PartDraw& d, PartCall& out) {
    const double px = d.rootX + pose.posX * 0.001;
    const double py = d.rootY + pose.posY * 0.001;
    const double angle = d.angle + pose.angle * 0.001;
    const double sx = d.scaleX * (pose.scaleX * 0.001);
    const double sy = d.scaleY * (pose.scaleY * 0.001);
    if (sx == 0 || sy == 0) return false;
    double alpha = static_cast<double>(pose.alpha) / d.divisor * d.alpha;
    if (alpha > 1) alpha = 1;
    if (!(alpha > 0) || pose.hidden) return false;

    plat::Rect src{part.area[0], part.area[1], part.area[2], part.area[3]};
    int32_t ox = part.originX, oy = part.originY;
    // Most parts move neither their picture rectangle nor their origin: no divisions for them.
    if (pose.imgX | pose.imgY | pose.imgW | pose.imgH | pose.orgX | pose.orgY) {
        src = plat::Rect{part.area[0] + pose.imgX / 1000, part.area[1] + pose.imgY / 1000,
                         part.area[2] + pose.imgW / 1000 + pose.imgX / 1000,
                         part.area[3] + pose.imgH / 1000 + pose.imgY / 1000};
        ox = part.originX + pose.orgX / 1000, oy = part.originY + pose.orgY / 1000;
    }

    int32_t left = Nearest((px - ox) * d.scaleX + d.x);
    int32_t top = Nearest((py - oy) * d.scaleY + d.y);
    int32_t right = left + (src.right - src.left);
    int32_t bottom = top + (src.bottom - src.top);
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
    const int kind = PartBlendKind(d.blendKind, part.blendType);

    if (part.type == kPartHitBox) {
        // The first ten hit boxes in draw order count.
        if (sprite.hitBoxCount < CSprite::kMaxHitBoxes) {
            sprite.hitBoxes[sprite.hitBoxCount++] =
                SpriteHitBox{left - d.x, top - d.y, right - d.x, bottom - d.y};
        }
        return false;
    }
    if (part.type != kPartPicture || !picture) return false;
    if (pose.flipH || sx < 0) std::swap(left, right);
    if (pose.flipV || sy < 0) std::swap(top, bottom);
    out.kind = kind;
    out.picture = picture;
    out.src = src;
    if (pose.vertexMode) {
        const int32_t* k = pose.vertex;
        const int32_t xy[8] = {left, top, right, top, right, bottom, left, bottom};
        for (int c = 0; c < 8; ++c) out.g[c] = static_cast<float>(int64_t{xy[c]} + k[c]);
        out.call = PartCall::kQuad;
        out.alpha = alpha;
    } else if (angle != 0) {
        out.g[0] = static_cast<float>(Truncated(ox * std::fabs(sx)) + left);
        out.g[1] = static_cast<float>(top + Truncated(oy * std::fabs(sy)));
        out.g[2] = static_cast<float>(-angle);
        out.g[3] = static_cast<float>(ox);
        out.g[4] = static_cast<float>(oy);
        out.g[5] = static_cast<float>(sx);
        out.call = PartCall::kRotated;
        out.alpha = static_cast<float>(alpha);
    } else {
        out.dst = plat::Rect{left, top, right, bottom};
        out.call = PartCall::kRect;
        out.alpha = static_cast<float>(alpha);
    }
    return true;
}

// Single-frame evaluation of unbaked motions reuses these between draws (the player runs on the
// main thread only).
struct EvaluationScratch {
    CMotionData frame, zero;
    std::vector<PartPose> poses;
};

EvaluationScratch& Scratch() {
    static EvaluationScratch scratch;
    return scratch;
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
        // The frame's poses and the parts' heads are read in draw order, not one after another:
        // ask for all of that memory at once rather than waiting for each part in turn.
        const char* bytes = reinterpret_cast<const char*>(poses);
        for (size_t at = 0; at < parts * sizeof(PartPose); at += 64) __builtin_prefetch(bytes + at);
        for (const MotionPart& part : data.parts) {
            __builtin_prefetch(&part.type);
            __builtin_prefetch(&part.blendType);
        }
    } else {
        EvaluationScratch& scratch = Scratch();
        if (!EvaluateMotionFrameInto(data, frame, scratch.frame, scratch.zero)) return;
        scratch.poses.resize(parts);
        ReadPartPoses(scratch.frame, 0, scratch.poses.data());
        poses = scratch.poses.data();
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
    // With several drawing threads the parts' draws are queued together, each set up and drawn by the
    // drawing threads within their bands rather than set up here one by one.
    std::optional<plat::PictureBatch> batch;
    if (!prepass) batch.emplace();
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
}
