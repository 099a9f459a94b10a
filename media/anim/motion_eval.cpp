/*
 * Turns parsed motion keys into per-frame values in three ways. BakeMotionFrame fills one entry
 * per frame for every track, EvaluateMotionFrameInto fills a single entry for one frame, and
 * MotionPoser::Build flattens a hierarchy-free motion's keys so that Pose can write PartPose
 * records directly. All three share the same curve evaluation, per-track clamping from kRanges and
 * defaults before the first key. When parts have parents, ApplyInheritance then rewrites each
 * child's position, angle, scale, opacity and flags from its parent's entries and from reference
 * values at frame 0. SortPartsForFrame orders the non-root parts by priority for drawing.
 */
#include "media/anim/motion_eval.h"

#include <algorithm>
#include <cmath>

#include "core/util/fastmath.h"
#include "media/sprite/sprite_motion.h"

namespace {

// Part-frames above which a motion is not baked: a bake holds every track of every part for every
// frame (a few hundred bytes a part-frame), so a header of 999 parts and 9998 frames would ask
// for gigabytes. Such a motion is evaluated at each draw instead.
constexpr int64_t kMaxPartFrames = int64_t{1} << 18;

// The range of each value track and its value without keys, in hundredths.
struct TrackRange {
    int32_t min, max, def;
};
// Rows follow MotionValueTrack order and hold hundredths. Opacity {0, 100, 100} means 0 to 1, with
// 1 before any key, and scale defaults to 1.
constexpr TrackRange kRanges[kValueTrackCount] = {
    {-12800, 12700, 0},   {-999999, 999999, 0}, {-999999, 999999, 0}, {-999999, 999999, 0},
    {-9999, 9999, 100},   {-9999, 9999, 100},   {0, 100, 100},        {-999999, 999999, 0},
    {-999999, 999999, 0}, {-999999, 999999, 0}, {-999999, 999999, 0}, {-999999, 999999, 0},
    {-999999, 999999, 0}};

// The root part carries only its position and opacity.
bool RootCarries(int track) {
    return track == kTrackPosX || track == kTrackPosY || track == kTrackAlpha;
}

// Truncation toward zero into 32 bits, saturating instead of overflowing.
int32_t Trunc(double v) {
    // NaN fails v == v and becomes 0.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Rounding half away from zero, saturating.
int32_t Nearest(double v) {
    // 2.5 gives 3 and -2.5 gives -3.
    return Trunc(v < 0 ? v - 0.5 : v + 0.5);
}

double Clamp01(double t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

double Bezier(double g, const double c[4]) {
    const double h = 1 - g;
    return h * h * h * c[0] + 3 * h * h * g * c[1] + 3 * h * g * g * c[2] + g * g * g * c[3];
}

// The curve of interpolation kinds 1-3 between (x0, y0) and (x1, y1); kind 0 gives y0. Frame
// handles are in thousandths of a frame; value handles are multiplied by `valueScale` into the unit
// of y. Value keys are evaluated in their own unit (thousandths of the "x 0.001" unit), which
// gives the same curve without the round trip through x 0.001 and x 1000 that would lose a unit.
double CurveValue(int frame, int x0, int x1, double y0, double y1, uint8_t interp, const int32_t params[4],
                  double valueScale) {
    // A kind above 3 yields 0. A zero-length interval gives s = 0, the start value, and s is
    // clamped so that frames outside the keys hold the nearer end. Hermite handles are absolute
    // values, turned into tangents by subtracting the key values. Bezier handles are offsets from
    // the keys, and the curve's y is found at the frame's x.
    if (interp == 0) return y0;
    if (interp > 3) return 0;
    const double p1 = params[0] * 0.001, p2 = params[1] * valueScale;
    const double p3 = params[2] * 0.001, p4 = params[3] * valueScale;
    const double t = x0 == x1 ? 0.0 : static_cast<double>(frame - x0) / static_cast<double>(x1 - x0);
    const double s = Clamp01(t);
    if (interp == 1) return y0 + (y1 - y0) * s;
    if (interp == 2) return HermiteValue(s, y0, y1, p2 - y0, p4 - y1);
    const double xs[4] = {static_cast<double>(x0), x0 + p1, x1 + p3, static_cast<double>(x1)};
    const double ys[4] = {y0, y0 + p2, y1 + p4, y1};
    return FindBezierParam(x0 + (x1 - x0) * s, xs, ys);
}

template <class Key>
const Key* EntryAt(const MotionTrack<Key>& track, size_t e) {
    return e < track.keys.size() ? &track.keys[e] : nullptr;
}

// An entry's value in its own unit (the "x 0.001" unit times 1000); `def` when it has none.
double Raw(const MotionPart& part, int track, size_t e, double def) {
    const MotionValueKey* k = EntryAt(part.values[track], e);
    return k ? static_cast<double>(k->value) : def;
}

bool FlagAt(const MotionTrack<MotionFlagKey>& track, size_t e) {
    const MotionFlagKey* k = EntryAt(track, e);
    return k && k->flag != 0;
}

// The part record at index parent + 1, when that is a part after the root.
const MotionPart* ParentByIndex(const CMotionData& data, const MotionPart& part) {
    // Index parent + 1 is at least 1, so the root record is never returned. A negative parentId or
    // an index past the end gives null.
    if (part.parentId < 0) return nullptr;
    const int64_t at = static_cast<int64_t>(part.parentId) + 1;
    return at < static_cast<int64_t>(data.parts.size()) ? &data.parts[static_cast<size_t>(at)] : nullptr;
}

bool GetInheritedFlip(const CMotionData& data, size_t index, int frame, double& position, bool horizontal) {
    const MotionPart& part = data.parts[index];
    const size_t e = data.EntryIndex(frame);
    const MotionTrack<MotionFlagKey>& own = horizontal ? part.flipH : part.flipV;
    const bool ownFlip = FlagAt(own, e);
    const MotionValueKey* pos = EntryAt(part.values[horizontal ? kTrackPosX : kTrackPosY], e);
    // The own position divided by the divisor (whole units), in the entry unit.
    const double ownPos = pos && data.divisor != 0 ? 1000.0 * (pos->value / data.divisor) : 0.0;
    // When the flip does not inherit, the position is left as the caller passed it. ownPos is
    // truncated to whole units by the integer division: value 2500 with divisor 1000 gives 2000.
    if (!own.header.inherit) return ownFlip;
    const MotionPart* parent = ParentByIndex(data, part);
    if (!parent) {
        if (ownFlip) position = ownPos;
        return ownFlip;
    }
    const bool c = FlagAt(horizontal ? parent->flipH : parent->flipV, e);
    // A flipped parent mirrors the position, and the flips combine as exclusive or: a flipped
    // parent with an unflipped part gives true and -ownPos.
    position = c ? -ownPos : ownPos;
    return c != ownFlip;
}

struct RefValues {
    // The defaults are those of a part with no keys, where 1000 is a ratio of 1 in the entry unit.
    double x = 0, y = 0, angle = 0, scaleX = 1000, scaleY = 1000, alpha = 1000;
};

RefValues ReadRef(const MotionPart* part, size_t e) {
    RefValues r;
    if (!part) return r;
    r.x = Raw(*part, kTrackPosX, e, 0);
    r.y = Raw(*part, kTrackPosY, e, 0);
    r.angle = Raw(*part, kTrackAngle, e, 0);
    r.scaleX = Raw(*part, kTrackScaleX, e, 1000);
    r.scaleY = Raw(*part, kTrackScaleY, e, 1000);
    r.alpha = Raw(*part, kTrackAlpha, e, 1000);
    return r;
}

// The parent factor of a ratio attribute (scale, opacity) from its reference values r0 and rf at
// the rate w: (rf - r0) w when r0 is 0, else ((rf / r0 - 1) w + 1) r0, in the "x 0.001" unit.
double RatioFactor(double r0, double rf, double w) {
    // Example: r0 1000, rf 2000 and w 0.5 give ((2 - 1) x 0.5 + 1) x 1 = 1.5.
    return r0 == 0 ? (rf - r0) * w * 0.001 : ((rf / r0 - 1) * w + 1) * r0 * 0.001;
}

double Rate(const MotionTrackHeader& h) {
    // A rate of 10000 gives 1, and 5000 gives 0.5.
    return h.rate / 10000.0;
}

// Rounds a value of the entry unit to whole "x 0.001" units.
double NearestUnit(double raw) {
    // 1499 gives 1000, and 1500 gives 2000.
    return 1000.0 * Nearest(raw / 1000.0);
}

// Shapes `out` like `src` with `entries` entries in every track that the part type carries (and
// none in the others), reusing what `out` already holds.
void ShapeEvaluated(CMotionData& out, const CMotionData& src, size_t entries, CMotionData::Form form) {
    out.partCount = src.partCount;
    out.divisor = src.divisor;
    out.fps = src.fps;
    out.frameCount = src.frameCount;
    out.form = form;
    // resize keeps existing storage, so reshaping an out that already has this shape allocates
    // nothing. Old entries stay until evaluation overwrites them.
    out.parts.resize(src.parts.size());
    for (size_t i = 0; i < src.parts.size(); ++i) {
        const MotionPart& s = src.parts[i];
        MotionPart& d = out.parts[i];
        d.type = s.type;
        for (int j = 0; j < 4; ++j) d.area[j] = s.area[j];
        d.originX = s.originX;
        d.originY = s.originY;
        d.id = s.id;
        d.parentId = s.parentId;
        d.children = s.children;
        d.picture = s.picture;
        d.inheritMode = s.inheritMode;
        d.blendType = s.blendType;
        // Roots keep only the position and opacity value tracks and get no flip or vertex entries.
        // Hide and user entries are made for every part.
        const bool root = s.type == kPartRoot;
        for (int t = 0; t < kValueTrackCount; ++t) {
            d.values[t].header = s.values[t].header;
            const bool carried = !root || RootCarries(t);
            d.values[t].keys.resize(carried ? entries : 0);
        }
        d.hide.header = s.hide.header;
        d.hide.keys.resize(entries);
        d.user.header = s.user.header;
        d.user.keys.resize(entries);
        d.flipH.header = s.flipH.header;
        d.flipV.header = s.flipV.header;
        d.vertex.header = s.vertex.header;
        d.flipH.keys.resize(root ? 0 : entries);
        d.flipV.keys.resize(root ? 0 : entries);
        d.vertex.keys.resize(root ? 0 : entries);
    }
}

std::unique_ptr<CMotionData> MakeEvaluated(const CMotionData& src, size_t entries, CMotionData::Form form) {
    auto out = std::make_unique<CMotionData>();
    ShapeEvaluated(*out, src, entries, form);
    return out;
}

// A bound of a track's values in 1/divisor. The bounds are taken from hundredths so that D x 9999.99
// is exact where it is whole.
double Bound(int32_t divisor, double m) {
    // Example: divisor 1000 and 9999.99 give 1000 x 999999 / 100 = 9999990. Rounding m x 100
    // recovers the whole hundredths that m lost in binary.
    return static_cast<double>(divisor) * std::round(m * 100) / 100;
}

// A keyed track's value at a frame not before its first key, clamped into [lo, hi].
int32_t KeyedValue(int frame, const MotionValueKey* keys, size_t count, double lo, double hi) {
    // The value is clamped before Trunc, so the result lies within the bounds rounded toward zero.
    const KeyInterval r = FindKeyInterval(frame, keys, count);
    double v = InterpolateKey(frame, keys[r.k], keys[r.next]);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return Trunc(v);
}

// A flag track's flag at a frame: `before` before its first key (and without keys).
uint8_t FlagValue(int frame, const MotionFlagKey* keys, size_t count, uint8_t before) {
    if (count == 0 || frame < keys[0].frame) return before;
    // The flag is taken from the key at the start of the interval, with no blending.
    return keys[FindKeyInterval(frame, keys, count).k].flag;
}

// The user entry of a frame: the key on that frame, if any; entry 0 always carries the track's first
// key, which the loop-point rule asks for.
MotionUserKey UserEntry(const std::vector<MotionUserKey>& keys, int frame, bool entryZero) {
    MotionUserKey u;
    // The keys are sorted by frame, so lower_bound finds the first key on the frame, which is the
    // earliest in file order when several share it. For entry 0 with no key on frame 0, the first
    // key is used whatever its frame.
    auto at = std::lower_bound(keys.begin(), keys.end(), frame,
                               [](const MotionUserKey& k, int f) { return k.frame < f; });
    if (at != keys.end() && at->frame == frame) u = *at;
    if (u.frame == -1 && entryZero && !keys.empty()) u = keys[0];
    return u;
}

// The corner offsets' entry of a frame (none before the first key).
MotionVertexKey VertexEntry(const std::vector<MotionVertexKey>& keys, int frame) {
    MotionVertexKey v;
    v.frame = frame;
    // The offsets stay zero before the first key. v.frame is the requested frame, not a key's
    // frame.
    if (!keys.empty() && frame >= keys[0].frame) {
        const KeyInterval r = FindKeyInterval(frame, keys.data(), keys.size());
        InterpolateVertexKey(frame, keys[r.k], keys[r.next], v.offsets);
    }
    return v;
}

void EvaluateFlag(int frame, const MotionTrack<MotionFlagKey>& track, MotionFlagKey& out, uint8_t before) {
    out.frame = frame;
    out.flag = FlagValue(frame, track.keys.data(), track.keys.size(), before);
}

void ApplyToAll(CMotionData& data, const CMotionData* reference, bool ownReference, int frame) {
    // Record order matters: each part reads its parent's entry from data as already rewritten, so
    // a parent stored before its child passes on its inherited values.
    for (size_t p = 1; p < data.parts.size(); ++p) {
        const MotionPart& part = data.parts[p];
        if (part.type == kPartRoot || part.parentId == -1) continue;
        ApplyInheritance(data, reference, p, frame, ownReference);
    }
}

}  // namespace

// Cubic Hermite basis on s in [0, 1]: s = 0 gives y0 and s = 1 gives y1.
double HermiteValue(double s, double y0, double y1, double tangent0, double tangent1) {
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * y0 + (3 * s2 - 2 * s3) * y1 + (s3 - 2 * s2 + s) * tangent0 +
           (s3 - s2) * tangent1;
}

double FindBezierParam(double f, const double x[4], const double y[4]) {
    // Bisection on the curve parameter. It starts at 0.25 or 0.75 by comparing f with x at
    // parameter 0.5 (weights 1/8, 3/8, 3/8, 1/8), then takes seven steps from 1/8 down to 1/512.
    // The y curve is read at the parameter found.
    double g = (0.125 * x[0] + 0.375 * x[1] + 0.375 * x[2] + 0.125 * x[3]) > f ? 0.25 : 0.75;
    for (double step = 0.125; step >= 1.0 / 512; step *= 0.5) {
        if (f < Bezier(g, x)) {
            g -= step;
        } else {
            g += step;
        }
    }
    return Bezier(g, y);
}

int32_t InterpolateKey(int frame, const MotionValueKey& k0, const MotionValueKey& k1) {
    return Trunc(CurveValue(frame, k0.frame, k1.frame, k0.value, k1.value, k0.interp, k0.params, 1.0));
}

void InterpolateVertexKey(int frame, const MotionVertexKey& k0, const MotionVertexKey& k1, int32_t out[8]) {
    // The curve runs from 0 to 1, with value handles scaled by 0.001, and gives a blend weight.
    // Linear at halfway blends offsets 10 and 20 to 15.
    const double u = CurveValue(frame, k0.frame, k1.frame, 0.0, 1.0, k0.interp, k0.params, 0.001);
    for (int i = 0; i < 8; ++i) out[i] = Nearest(k0.offsets[i] * (1 - u) + k1.offsets[i] * u);
}

void EvaluateKeyTrack(int frame, int32_t divisor, const MotionTrack<MotionValueKey>& track,
                      MotionValueKey& out, double min, double max, double def) {
    // Every field is reset, so a reused entry carries nothing over from before.
    out = MotionValueKey{};
    out.frame = frame;
    const std::vector<MotionValueKey>& keys = track.keys;
    if (keys.empty() || frame < keys[0].frame) {
        // Before the first key, or when there are no keys, the default applies. For example, scale
        // 1 with divisor 1000 gives 1000.
        out.value = Nearest(divisor * def);
        return;
    }
    out.value = KeyedValue(frame, keys.data(), keys.size(), Bound(divisor, min), Bound(divisor, max));
}

void EvaluatePartTracks(MotionPart& out, size_t entry, const MotionPart& src, int frame, int32_t divisor,
                        bool withPriority) {
    const bool root = src.type == kPartRoot;
    for (int t = 0; t < kValueTrackCount; ++t) {
        // Tracks not sized for this entry are skipped, which covers the root's uncarried tracks.
        // Priority is evaluated only when withPriority is set.
        if (entry >= out.values[t].keys.size()) continue;
        if (root && !RootCarries(t)) continue;
        if (t == kTrackPrio && !withPriority) continue;
        const TrackRange& r = kRanges[t];
        EvaluateKeyTrack(frame, divisor, src.values[t], out.values[t].keys[entry], r.min / 100.0,
                         r.max / 100.0, r.def / 100.0);
    }
    // Parts are hidden (1) before their first hide key, while flips default to 0.
    if (entry < out.hide.keys.size()) EvaluateFlag(frame, src.hide, out.hide.keys[entry], 1);
    if (entry < out.user.keys.size()) out.user.keys[entry] = UserEntry(src.user.keys, frame, entry == 0);
    // Roots have no flip or vertex tracks in the evaluated shape.
    if (root) return;
    if (entry < out.flipH.keys.size()) EvaluateFlag(frame, src.flipH, out.flipH.keys[entry], 0);
    if (entry < out.flipV.keys.size()) EvaluateFlag(frame, src.flipV, out.flipV.keys[entry], 0);
    if (entry < out.vertex.keys.size()) out.vertex.keys[entry] = VertexEntry(src.vertex.keys, frame);
}

bool GetInheritedFlipH(const CMotionData& data, size_t part, int frame, double& position) {
    return GetInheritedFlip(data, part, frame, position, true);
}

bool GetInheritedFlipV(const CMotionData& data, size_t part, int frame, double& position) {
    return GetInheritedFlip(data, part, frame, position, false);
}

bool GetInheritedHide(const CMotionData& data, size_t part, int frame) {
    const size_t e = data.EntryIndex(frame);
    const MotionPart* at = &data.parts[part];
    // A part is hidden if it, or any ancestor reached through inheriting hide headers, is hidden.
    // The walk stops at the first part whose hide track does not inherit.
    bool hidden = FlagAt(at->hide, e);
    // The walk follows parent + 1 indices, which a damaged file can make loop: at most P steps.
    for (size_t steps = 0; steps < data.parts.size() && !hidden; ++steps) {
        if (!at->hide.header.inherit) break;
        const MotionPart* parent = ParentByIndex(data, *at);
        if (!parent) break;
        at = parent;
        hidden = FlagAt(at->hide, e);
    }
    return hidden;
}

InheritedValues InheritPartValues(const CMotionData& data, const CMotionData* reference, size_t index,
                                  int frame, bool ownReference) {
    const MotionPart& part = data.parts[index];
    const size_t e = data.EntryIndex(frame);
    if (!reference) ownReference = true;

    // 1. The parent by identifier, and its current values.
    const MotionPart* parent = nullptr;
    size_t parentIndex = 0;
    // A part naming itself as parent has none. Roots are never chosen, and the first record with
    // the identifier wins.
    if (part.parentId != -1 && part.parentId != part.id) {
        for (size_t i = 1; i < data.parts.size(); ++i) {
            if (data.parts[i].type != kPartRoot && data.parts[i].id == part.parentId) {
                parent = &data.parts[i];
                parentIndex = i;
                break;
            }
        }
    }
    const RefValues q = ReadRef(parent, e);

    // 2. Reference values of the parent record at frame 0 and at the frame. Without a parent found
    // by identifier the record at index parent identifier stands in, when there is one.
    const MotionPart* refAt0 = nullptr;
    const MotionPart* refAtF = nullptr;
    // Frame-0 values come from the separate reference when one is given, otherwise from this data
    // at entry 0.
    const CMotionData& ref0 = ownReference ? data : *reference;
    size_t refIndex = parentIndex;
    bool haveRef = parent != nullptr;
    // Here parentId itself is the record index, whereas ParentByIndex uses parentId + 1.
    if (!haveRef && part.parentId >= 0) {
        refIndex = static_cast<size_t>(part.parentId);
        haveRef = refIndex < data.parts.size();
    }
    if (haveRef) {
        // The reference data may have fewer records. In that case the frame-0 values fall back to
        // the defaults of ReadRef.
        if (refIndex < ref0.parts.size()) refAt0 = &ref0.parts[refIndex];
        refAtF = &data.parts[refIndex];
    }
    const RefValues r0 = ReadRef(refAt0, 0);
    const RefValues rf = ReadRef(refAtF, e);

    // 3. Own position, flips and hiding.
    InheritedValues out;
    double a = Raw(part, kTrackPosX, e, 0);
    double b = Raw(part, kTrackPosY, e, 0);
    // The flip helpers may replace a and b with the own position truncated to whole units, negated
    // when the parent is flipped.
    out.flipH = GetInheritedFlipH(data, index, frame, a);
    out.flipV = GetInheritedFlipV(data, index, frame, b);
    out.hidden = GetInheritedHide(data, index, frame);

    const MotionTrackHeader& hx = part.values[kTrackPosX].header;
    const MotionTrackHeader& hy = part.values[kTrackPosY].header;
    const MotionTrackHeader& hAngle = part.values[kTrackAngle].header;
    const MotionTrackHeader& hsx = part.values[kTrackScaleX].header;
    const MotionTrackHeader& hsy = part.values[kTrackScaleY].header;
    const MotionTrackHeader& hAlpha = part.values[kTrackAlpha].header;

    // 4. The parent's scale stretches the offset; 5. its angle (radians) turns it.
    const double qsx = q.scaleX * 0.001, qsy = q.scaleY * 0.001;
    // Each stretch, and the rotation, rounds to whole units of the x 0.001 scale before the next
    // step.
    if (qsx != 1 && hsx.inherit) a = NearestUnit(qsx * a);
    if (qsy != 1 && hsy.inherit) b = NearestUnit(qsy * b);
    if (q.angle != 0 && hAngle.inherit) {
        const float turn = static_cast<float>(-q.angle * 0.001);
        const double s = FastSin(turn), c = FastCos(turn);
        const double na = NearestUnit(c * a - s * b);
        const double nb = NearestUnit(c * b + s * a);
        a = na;
        b = nb;
    }

    // 6. Position.
    out.x = hx.inherit ? Rate(hx) * (rf.x - r0.x) + r0.x + a : Raw(part, kTrackPosX, e, 0);
    out.y = hy.inherit ? Rate(hy) * (rf.y - r0.y) + r0.y + b : Raw(part, kTrackPosY, e, 0);

    // 7. Ratios.
    const double ownSx = Raw(part, kTrackScaleX, e, 1000);
    const double ownSy = Raw(part, kTrackScaleY, e, 1000);
    const double ownAlpha = Raw(part, kTrackAlpha, e, 1000);
    // Example: a factor of 1.5 from RatioFactor times an own scale of 1000 gives 1500.
    out.scaleX = hsx.inherit ? RatioFactor(r0.scaleX, rf.scaleX, Rate(hsx)) * ownSx : ownSx;
    out.scaleY = hsy.inherit ? RatioFactor(r0.scaleY, rf.scaleY, Rate(hsy)) * ownSy : ownSy;
    out.alpha = hAlpha.inherit ? ownAlpha * RatioFactor(r0.alpha, rf.alpha, Rate(hAlpha)) : ownAlpha;

    // 8. Angle; a mirrored part turns the other way.
    const double ownAngle = Raw(part, kTrackAngle, e, 0);
    if (hAngle.inherit) {
        // Mirroring needs a parent found by identifier, a flip header that inherits and a
        // resulting flip.
        const bool mirrored =
            parent && (part.flipH.header.inherit || part.flipV.header.inherit) && (out.flipH || out.flipV);
        out.angle = Rate(hAngle) * (rf.angle - r0.angle) + r0.angle + (mirrored ? -ownAngle : ownAngle);
    } else {
        out.angle = ownAngle;
    }
    return out;
}

void ApplyInheritance(CMotionData& data, const CMotionData* reference, size_t index, int frame,
                      bool ownReference) {
    const InheritedValues v = InheritPartValues(data, reference, index, frame, ownReference);
    MotionPart& part = data.parts[index];
    const size_t e = data.EntryIndex(frame);
    const double values[6] = {v.x, v.y, v.angle, v.scaleX, v.scaleY, v.alpha};
    const int tracks[6] = {kTrackPosX, kTrackPosY, kTrackAngle, kTrackScaleX, kTrackScaleY, kTrackAlpha};
    for (int i = 0; i < 6; ++i) {
        // Only entries that the evaluated shape holds are written. The callers in this file never
        // pass roots or parentless parts here.
        if (e < part.values[tracks[i]].keys.size()) part.values[tracks[i]].keys[e].value = Trunc(values[i]);
    }
    if (e < part.hide.keys.size()) part.hide.keys[e].flag = v.hidden ? 1 : 0;
    if (e < part.flipH.keys.size()) part.flipH.keys[e].flag = v.flipH ? 1 : 0;
    if (e < part.flipV.keys.size()) part.flipV.keys[e].flag = v.flipV ? 1 : 0;
}

bool HasPartHierarchy(const CMotionData& data) {
    for (const MotionPart& p : data.parts) {
        // parentId 0, which is kept when the file names no parent, counts as a parent here. Only
        // -1 in every part together with no child lists means no hierarchy.
        if (p.parentId != -1 || !p.children.empty()) return true;
    }
    return false;
}

std::unique_ptr<CMotionData> BakeMotionFrame(const CMotionData& data, bool withPriority) {
    if (data.partCount <= 0 || data.frameCount <= 0 || data.parts.empty()) return nullptr;
    // Entries run from frame 0 to frameCount inclusive, so a motion of 10 frames gets 11.
    const int64_t frames = static_cast<int64_t>(data.frameCount) + 1;
    if (!MotionFitsBake(data)) return nullptr;
    auto out = MakeEvaluated(data, static_cast<size_t>(frames), CMotionData::kBaked);
    for (size_t p = 0; p < data.parts.size(); ++p) {
        for (int j = 0; j < frames; ++j) {
            EvaluatePartTracks(out->parts[p], static_cast<size_t>(j), data.parts[p], j, data.divisor,
                               withPriority);
        }
    }
    if (HasPartHierarchy(data)) {
        // Inheritance comes after every part has its own values, because it reads other parts'
        // entries. The baked data serves as its own frame-0 reference.
        for (size_t p = 1; p < out->parts.size(); ++p) {
            const MotionPart& part = out->parts[p];
            if (part.type == kPartRoot || part.parentId == -1) continue;
            for (int j = 0; j < frames; ++j) ApplyInheritance(*out, nullptr, p, j, true);
        }
    }
    return out;
}

bool EvaluateMotionFrameInto(const CMotionData& data, int frame, CMotionData& out, CMotionData& zero,
                             bool shaped) {
    if (frame < 0 || frame > data.frameCount || data.parts.empty()) return false;
    // shaped true means out, and zero when there is a hierarchy, already have this data's
    // single-entry shape from an earlier call, so nothing is reallocated.
    if (!shaped) ShapeEvaluated(out, data, 1, CMotionData::kSingleFrame);
    for (size_t p = 0; p < data.parts.size(); ++p) {
        EvaluatePartTracks(out.parts[p], 0, data.parts[p], frame, data.divisor, false);
    }
    if (HasPartHierarchy(data)) {
        if (!shaped) ShapeEvaluated(zero, data, 1, CMotionData::kSingleFrame);
        for (size_t p = 0; p < data.parts.size(); ++p) {
            EvaluatePartTracks(zero.parts[p], 0, data.parts[p], 0, data.divisor, false);
        }
        // zero is first made relative to its parents against itself, then serves as the frame-0
        // reference for out.
        ApplyToAll(zero, nullptr, true, 0);
        ApplyToAll(out, &zero, false, frame);
    }
    return true;
}

std::unique_ptr<CMotionData> EvaluateMotionFrame(const CMotionData& data, int frame) {
    auto out = std::make_unique<CMotionData>();
    CMotionData zero;
    // Null for a frame outside 0 to frameCount or for a motion without parts.
    if (!EvaluateMotionFrameInto(data, frame, *out, zero)) return nullptr;
    return out;
}

void SortPartsForFrame(MotionDrawOrder& out, const CMotionData& data, int frame) {
    const size_t n = data.parts.size();
    out.ids.assign(n, 0);
    out.priorities.assign(n, 0);
    for (size_t i = 1; i < n; ++i) {
        const MotionPart& part = data.parts[i];
        out.ids[i] = part.id;
        int32_t prio = 0;
        if (part.type == kPartHitBox) {
            // With a positive divisor, hit boxes get 128 x divisor, which is above the largest
            // clamped priority of 127 x divisor, so they sort after every drawn part. Record 0
            // keeps id and priority 0 and is not sorted.
            prio = static_cast<int32_t>(std::min<int64_t>(int64_t{data.divisor} * 128, INT32_MAX));
        } else if (data.form == CMotionData::kBaked) {
            const size_t e = data.EntryIndex(frame);
            if (e < part.values[kTrackPrio].keys.size()) prio = part.values[kTrackPrio].keys[e].value;
        } else if (data.form == CMotionData::kKeys && !part.values[kTrackPrio].keys.empty()) {
            MotionValueKey v;
            EvaluateKeyTrack(frame, data.divisor, part.values[kTrackPrio], v, -128, 127, 0);
            prio = v.value;
        }
        out.priorities[i] = prio;
    }
    // Exchange sort into ascending priority over records 1 to n - 1.
    for (size_t i = 1; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (out.priorities[j] < out.priorities[i]) {
                std::swap(out.priorities[i], out.priorities[j]);
                std::swap(out.ids[i], out.ids[j]);
            }
        }
    }
    // The record of each identifier: the first record from 1 that carries it.
    std::vector<std::pair<int32_t, int32_t>> byId;
    byId.reserve(n);
    // Sorting the pairs by identifier lets lower_bound find, for each id, the lowest record index
    // that carries it: records 3 and 5 that both have id 7 map to 3.
    for (size_t i = 1; i < n; ++i) byId.emplace_back(data.parts[i].id, static_cast<int32_t>(i));
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.records.assign(n, 0);
    for (size_t i = 1; i < n; ++i) {
        auto at = std::lower_bound(byId.begin(), byId.end(), out.ids[i],
                                   [](const auto& p, int32_t id) { return p.first < id; });
        out.records[i] = at != byId.end() && at->first == out.ids[i] ? at->second : static_cast<int32_t>(i);
    }
}

// Example: 100 parts fit up to 2621 entries, which is a frameCount of 2620, since 100 x 2621 =
// 262100 <= 2^18 = 262144.
bool MotionFitsBake(const CMotionData& data) {
    return (static_cast<int64_t>(data.frameCount) + 1) * static_cast<int64_t>(data.parts.size()) <=
           kMaxPartFrames;
}

namespace {

// The pose member of each value track (none for the priority).
using PoseValue = int32_t PartPose::*;
// Indexed by MotionValueTrack. The null priority member is never used, because Build starts at
// kTrackPosX.
constexpr PoseValue kPoseValues[kValueTrackCount] = {
    nullptr,           &PartPose::posX,  &PartPose::posY, &PartPose::angle, &PartPose::scaleX,
    &PartPose::scaleY, &PartPose::alpha, &PartPose::imgX, &PartPose::imgY,  &PartPose::imgW,
    &PartPose::imgH,   &PartPose::orgX,  &PartPose::orgY};
using PoseFlag = uint8_t PartPose::*;
// The index matches the which argument of addFlags: 0 hide, 1 horizontal flip, 2 vertical flip.
constexpr PoseFlag kPoseFlags[3] = {&PartPose::hidden, &PartPose::flipH, &PartPose::flipV};

}  // namespace

bool MotionPoser::Build(const CMotionData& data) {
    from_ = &data;
    ready_ = false;
    base_.clear();
    values_.clear();
    keys_.clear();
    flags_.clear();
    flagKeys_.clear();
    userParts_.clear();
    vertexParts_.clear();
    // Motions with any hierarchy are refused, leaving ready_ false, since the poser applies no
    // inheritance.
    if (data.parts.empty() || HasPartHierarchy(data)) return false;
    const int32_t divisor = data.divisor;
    base_.resize(data.parts.size());
    const auto addFlags = [this](uint32_t part, uint8_t which, const std::vector<MotionFlagKey>& keys,
                                 uint8_t before) {
        if (keys.empty()) return;
        flags_.push_back(FlagTrack{part, which, before, static_cast<uint32_t>(flagKeys_.size()),
                                   static_cast<uint32_t>(keys.size())});
        flagKeys_.insert(flagKeys_.end(), keys.begin(), keys.end());
    };
    for (uint32_t p = 0; p < data.parts.size(); ++p) {
        const MotionPart& part = data.parts[p];
        PartPose& pose = base_[p];
        const bool root = part.type == kPartRoot;
        for (int t = kTrackPosX; t < kValueTrackCount; ++t) {
            if (root && !RootCarries(t)) continue;
            const TrackRange& r = kRanges[t];
            // The default before any key, in 1/divisor, is both the base pose value and the value
            // track's before.
            const int32_t before = Nearest(divisor * (r.def / 100.0));
            pose.*kPoseValues[t] = before;
            const std::vector<MotionValueKey>& keys = part.values[t].keys;
            if (keys.empty()) continue;
            values_.push_back(ValueTrack{p, static_cast<uint8_t>(t), static_cast<uint32_t>(keys_.size()),
                                         static_cast<uint32_t>(keys.size()), before,
                                         Bound(divisor, r.min / 100.0), Bound(divisor, r.max / 100.0)});
            keys_.insert(keys_.end(), keys.begin(), keys.end());
        }
        pose.hidden = 1;  // until a key shows the part
        addFlags(p, 0, part.hide.keys, 1);
        if (!part.user.keys.empty()) userParts_.push_back(p);
        if (root) continue;
        addFlags(p, 1, part.flipH.keys, 0);
        addFlags(p, 2, part.flipV.keys, 0);
        if (!part.vertex.keys.empty()) vertexParts_.push_back(p);
    }
    ready_ = true;
    return true;
}

void MotionPoser::Pose(int frame, PartPose* out) const {
    // out must hold one PartPose per part. The data given to Build must still exist, since user
    // and vertex keys are read from it.
    std::copy(base_.begin(), base_.end(), out);
    for (const ValueTrack& t : values_) {
        const MotionValueKey* keys = keys_.data() + t.at;
        out[t.part].*kPoseValues[t.track] =
            frame < keys[0].frame ? t.before : KeyedValue(frame, keys, t.count, t.lo, t.hi);
    }
    for (const FlagTrack& t : flags_)
        out[t.part].*kPoseFlags[t.which] =
            FlagValue(frame, flagKeys_.data() + t.at, t.count, t.before) ? 1 : 0;
    for (uint32_t p : userParts_) {
        const MotionUserKey u = UserEntry(from_->parts[p].user.keys, frame, true);
        // entryZero is passed as true for every frame, so a frame with no user key gets the first
        // key rather than -1.
        out[p].userFrame = out[p].firstUserFrame = u.frame;
        out[p].userNumber = u.number;
    }
    for (uint32_t p : vertexParts_) {
        const MotionVertexKey v = VertexEntry(from_->parts[p].vertex.keys, frame);
        for (int k = 0; k < 8; ++k) {
            out[p].vertex[k] = v.offsets[k];
            // vertexMode is set once any corner offset is non-zero, and is otherwise left at its
            // base value.
            if (v.offsets[k] != 0) out[p].vertexMode = 1;
        }
    }
}
