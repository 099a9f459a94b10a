// The part-animation player's drawing: a motion's parts in draw order, each cut from one of the
// sprite's pictures and placed by its evaluated values, collecting hit boxes and loop points.
#include <algorithm>
#include <cmath>
#include <utility>

#include "media/anim/motion_eval.h"
#include "media/sprite.h"
#include "media/surface.h"

namespace {

// Rounding half away from zero.
int32_t Nearest(double v) {
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

template <class Key>
const Key* EntryAt(const MotionTrack<Key>& track, size_t e) {
    return e < track.keys.size() ? &track.keys[e] : nullptr;
}

const MotionValueKey* ValueEntry(const MotionPart& part, int track, size_t e) {
    return EntryAt(part.values[track], e);
}

bool FlagSet(const MotionTrack<MotionFlagKey>& track, size_t e) {
    const MotionFlagKey* k = EntryAt(track, e);
    return k && k->flag != 0;
}

int32_t ValueOr(const MotionPart& part, int track, size_t e, int32_t def) {
    const MotionValueKey* k = ValueEntry(part, track, e);
    return k ? k->value : def;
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

struct PartDraw {
    const CMotionData* data;
    size_t e;  // entry of the frame
    int32_t rootX, rootY;
    int blendKind;
    int x, y;
    float alpha, scaleX, scaleY, angle;
};

}  // namespace

namespace {

void DrawPart(CSprite& sprite, const MotionPart& part, CSurface* picture, const PartDraw& d) {
    const size_t e = d.e;
    const int32_t divisor = d.data->divisor;
    const MotionValueKey* posX = ValueEntry(part, kTrackPosX, e);
    const MotionValueKey* posY = ValueEntry(part, kTrackPosY, e);
    const MotionValueKey* ang = ValueEntry(part, kTrackAngle, e);
    const MotionValueKey* scx = ValueEntry(part, kTrackScaleX, e);
    const MotionValueKey* scy = ValueEntry(part, kTrackScaleY, e);
    const MotionValueKey* tran = ValueEntry(part, kTrackAlpha, e);

    const double px = d.rootX + (posX ? posX->value * 0.001 : 0.0);
    const double py = d.rootY + (posY ? posY->value * 0.001 : 0.0);
    const double angle = d.angle + (ang ? ang->value * 0.001 : 0.0);
    const double sx = d.scaleX * (scx ? scx->value * 0.001 : 1.0);
    const double sy = d.scaleY * (scy ? scy->value * 0.001 : 1.0);
    if (sx == 0 || sy == 0) return;
    double alpha = (tran ? static_cast<double>(tran->value) / divisor : 1.0) * d.alpha;
    if (alpha > 1) alpha = 1;
    if (!(alpha > 0) || FlagSet(part.hide, e)) return;
    const bool flipH = FlagSet(part.flipH, e), flipV = FlagSet(part.flipV, e);
    const MotionVertexKey* vert = EntryAt(part.vertex, e);
    bool vertexMode = false;
    if (vert) {
        for (int32_t o : vert->offsets) vertexMode = vertexMode || o != 0;
    }
    const int32_t imgX = ValueOr(part, kTrackImgX, e, 0) / 1000,
                  imgY = ValueOr(part, kTrackImgY, e, 0) / 1000;
    const int32_t imgW = ValueOr(part, kTrackImgW, e, 0) / 1000,
                  imgH = ValueOr(part, kTrackImgH, e, 0) / 1000;
    const int32_t orfX = ValueOr(part, kTrackOrgX, e, 0) / 1000,
                  orfY = ValueOr(part, kTrackOrgY, e, 0) / 1000;

    const plat::Rect src{part.area[0] + imgX, part.area[1] + imgY, part.area[2] + imgW + imgX,
                         part.area[3] + imgH + imgY};
    const int32_t ox = part.originX + orfX, oy = part.originY + orfY;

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
        return;
    }
    if (part.type != kPartPicture || !picture) return;
    if (flipH || sx < 0) std::swap(left, right);
    if (flipV || sy < 0) std::swap(top, bottom);
    const float a = static_cast<float>(alpha);
    if (vertexMode) {
        const int32_t* k = vert->offsets;
        picture->DrawQuad(static_cast<float>(left + k[0]), static_cast<float>(top + k[1]),
                          static_cast<float>(right + k[2]), static_cast<float>(top + k[3]),
                          static_cast<float>(right + k[4]), static_cast<float>(bottom + k[5]),
                          static_cast<float>(left + k[6]), static_cast<float>(bottom + k[7]), src, alpha,
                          kind);
    } else if (angle != 0) {
        const float drawX = static_cast<float>(static_cast<int32_t>(ox * std::fabs(sx)) + left);
        const float drawY = static_cast<float>(top + static_cast<int32_t>(oy * std::fabs(sy)));
        picture->DrawRotatedSub(drawX, drawY, src, static_cast<float>(-angle), static_cast<float>(ox),
                                static_cast<float>(oy), static_cast<float>(sx), a, kind);
    } else {
        picture->DrawRect(a, plat::Rect{left, top, right, bottom}, src, kind);
    }
}

}  // namespace

void CSprite::DrawMotion(CSpriteMotion& motion, int blendKind, int x, int y, float alpha, float scaleX,
                         float scaleY, float angle, bool prepass) {
    hitBoxCount = 0;
    if (!motion.data || !surfaces[0] || motion.currentFrame < 0) return;
    const CMotionData& source = *motion.data;
    const int frame = std::min(motion.ShownFrame(), source.frameCount);

    // Unbaked data (and data whose bake failed) is evaluated for this frame alone.
    std::unique_ptr<CMotionData> single;
    const CMotionData* data = &source;
    if (source.form != CMotionData::kBaked) {
        single = EvaluateMotionFrame(source, frame);
        if (!single) return;
        data = single.get();
    }
    const size_t e = data->EntryIndex(frame);
    if (data->parts.empty() || data->divisor == 0) return;

    int32_t rootX = 0, rootY = 0;
    float a = std::clamp(alpha, 0.0f, 1.0f);
    const MotionPart& root = data->parts[0];
    if (root.type == kPartRoot) {
        rootX = ValueOr(root, kTrackPosX, e, 0) / data->divisor;
        rootY = ValueOr(root, kTrackPosY, e, 0) / data->divisor;
        if (FlagSet(root.hide, e)) return;
        a = std::clamp(a * static_cast<float>(ValueOr(root, kTrackAlpha, e, data->divisor)) /
                           static_cast<float>(data->divisor),
                       0.0f, 1.0f);
    }

    MotionDrawOrder computed;
    const MotionDrawOrder* order = nullptr;
    if (motion.drawOrderFlag) {
        if (static_cast<size_t>(frame) >= motion.drawOrder.size()) return;  // the table could not be made
        order = &motion.drawOrder[static_cast<size_t>(frame)];
    } else {
        SortPartsForFrame(computed, source, frame);
        order = &computed;
    }
    if (!(a > 0)) return;

    const PartDraw draw{data, e, rootX, rootY, blendKind, x, y, a, scaleX, scaleY, angle};
    const size_t parts = std::min(data->parts.size(), order->ids.size());
    for (size_t i = 1; i < parts; ++i) {
        const size_t l =
            i < order->records.size() && static_cast<size_t>(order->records[i]) < data->parts.size()
                ? static_cast<size_t>(order->records[i])
                : i;
        const MotionPart& part = data->parts[l];
        if (FlagSet(part.hide, e)) continue;
        // A picture number outside the sprite's slots draws nothing.
        if (part.picture < 0 || part.picture >= kSurfaceSlots || !surfaces[part.picture]) continue;
        DrawPart(*this, part, prepass ? nullptr : surfaces[part.picture], draw);
        if (!prepass) continue;
        // A user key numbered 1 exactly on this frame marks the loop start.
        const MotionUserKey* user = EntryAt(part.user, e);
        const MotionUserKey* first = EntryAt(part.user, 0);
        if (user && user->frame >= 0 && user->frame == frame && user->number == 1 && first &&
            first->frame != -1) {
            motion.loopStart = motion.currentFrame;
        }
    }
}
