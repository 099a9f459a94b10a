/*
 * Poses a skeleton instance built over its SkeletonData. The constructor links each bone to its
 * parent and each slot to its bone by index, then resets the setup pose. UpdateWorldTransform
 * walks the bones in array order. It composes each local transform with the parent's unflipped
 * y-up transform (da..dy), then derives the screen-space one (a..worldY) by mirroring and adding
 * the skeleton position. ComputeRegionCorners and ComputeWorldVertices read only those
 * screen-space fields, so they give current positions only after UpdateWorldTransform has run for
 * the pose. Bounds::Update turns bounding-box vertices into polygons, which ContainsPoint
 * hit-tests.
 */
#include "platform/skel/skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace plat::skel {

namespace {

// Degrees-to-radians factor, applied in double so the trigonometry is done before narrowing to
// float.
constexpr double kDegRad = 3.14159265358979323846 / 180.0;

// The linear part of a 2D transform, rows (a b; c d): a point (x, y) maps to (a x + b y, c x + d
// y).
struct Mat {
    double a, b, c, d;
};

// The x axis is turned by rotation + shearX and scaled by scaleX; the y axis is turned a further
// 90 degrees plus shearY and scaled by scaleY. Example: rotation 90, no shear, scale 1 gives (0
// -1; 1 0), which sends (1, 0) to (0, 1).
Mat LocalMatrix(const Bone& bn) {
    double rx = (double(bn.rotation) + bn.shearX) * kDegRad,
           ry = (double(bn.rotation) + 90.0 + bn.shearY) * kDegRad;
    return {std::cos(rx) * bn.scaleX, std::cos(ry) * bn.scaleY, std::sin(rx) * bn.scaleX,
            std::sin(ry) * bn.scaleY};
}

// Product p·l: a point is transformed by l first, then by p.
Mat Mul(const Mat& p, const Mat& l) {
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c, p.c * l.b + p.d * l.d};
}

// The parent's rotation without its scale: its x axis normalised, and the y axis a quarter turn
// from it (mirrored when the parent reflects and the reflection is kept).
Mat RotationOnly(const Mat& p, bool keepReflection) {
    double len = std::hypot(p.a, p.c);
    // A near-zero x axis falls back to the unrotated direction (1, 0), so there is no division by
    // zero. A negative determinant means the parent reflects.
    double ux = len > 1e-12 ? p.a / len : 1.0, uy = len > 1e-12 ? p.c / len : 0.0;
    double s = keepReflection && (p.a * p.d - p.b * p.c) < 0 ? -1.0 : 1.0;
    return {ux, -uy * s, uy, ux * s};
}

}  // namespace

void Bone::SetToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

void Slot::SetAttachment(const Attachment* a) {
    // Setting the same pointer again returns early, so its deform offsets survive.
    if (a == attachment) return;
    attachment = a;
    deform.clear();
}

// Parent and slot-bone links are raw pointers into the bones vector, so bones and slots must never
// be resized after construction. The reader only accepts an earlier bone as a parent, which gives
// the parent-first order the transform pass relies on.
Skeleton::Skeleton(SkeletonData& d) : data(d) {
    bones.resize(d.bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d.bones[i];
        if (d.bones[i].parent >= 0) bones[i].parent = &bones[size_t(d.bones[i].parent)];
    }
    slots.resize(d.slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &d.slots[i];
        slots[i].bone = &bones[size_t(d.slots[i].bone)];
    }
    SetToSetupPose();
}

Bone* Skeleton::FindBone(const SjisString& name) {
    // The data's bone and slot indices equal positions in bones and slots, because both vectors
    // are built in data order.
    int i = data.FindBone(name);
    return i < 0 ? nullptr : &bones[size_t(i)];
}

Slot* Skeleton::FindSlot(const SjisString& name) {
    int i = data.FindSlot(name);
    return i < 0 ? nullptr : &slots[size_t(i)];
}

void Skeleton::UpdateWorldTransform() {
    // Example: a root with y = 10, no flip and skeleton y = 100 gets dy = 10 and worldY = -10 +
    // 100 = 90, i.e. above the skeleton origin on a y-down screen.
    double fx = flipX ? -1.0 : 1.0, fy = flipY ? 1.0 : -1.0;  // y-down mirror, unless flipped back
    for (Bone& bn : bones) {                                  // parents come before their children
        Mat l = LocalMatrix(bn), m = l;
        double ox, oy;
        if (!bn.parent) {
            m = l;
            ox = bn.x;
            oy = bn.y;
        } else {
            const Bone& p = *bn.parent;
            // Children compose with the parent's unflipped y-up transform, so the flip and the
            // skeleton position are applied once per bone at the end rather than compounding level
            // by level.
            Mat pm{p.da, p.db, p.dc, p.dd};
            // The bone's origin is its local (x, y) carried through the parent's full transform,
            // whatever the mode; modes only change the linear part.
            ox = pm.a * bn.x + pm.b * bn.y + p.dx;
            oy = pm.c * bn.x + pm.d * bn.y + p.dy;
            switch (bn.data->mode) {
                case TransformMode::Normal:
                    m = Mul(pm, l);
                    break;
                // Only the origin follows the parent; the linear part stays the bone's own local
                // matrix.
                case TransformMode::OnlyTranslation:
                    break;
                case TransformMode::NoRotationOrReflection: {
                    // Scales the local matrix's first row by the length of the parent's x column
                    // and its second row by the length of its y column, dropping the parent's
                    // rotation and reflection.
                    double sx = std::hypot(pm.a, pm.c), sy = std::hypot(pm.b, pm.d);
                    m = {sx * l.a, sx * l.b, sy * l.c, sy * l.d};
                    break;
                }
                case TransformMode::NoScale:
                    m = Mul(RotationOnly(pm, true), l);
                    break;
                case TransformMode::NoScaleOrReflection:
                    m = Mul(RotationOnly(pm, false), l);
                    break;
            }
        }
        // Kept unflipped and without the skeleton position for this bone's children to compose
        // with.
        bn.da = float(m.a), bn.db = float(m.b), bn.dc = float(m.c), bn.dd = float(m.d);
        bn.dx = float(ox), bn.dy = float(oy);
        // fx mirrors the first row and fy the second, so flips act on screen coordinates after all
        // composition.
        bn.a = float(fx * m.a), bn.b = float(fx * m.b), bn.c = float(fy * m.c), bn.d = float(fy * m.d);
        bn.worldX = float(fx * ox + x), bn.worldY = float(fy * oy + y);
    }
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& bn : bones) bn.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    // Draw order is rebuilt as plain slot index order.
    drawOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        drawOrder.push_back(&s);
        s.color = s.data->color;
        // Looked up through GetAttachment, so a current skin's attachment for the setup key wins
        // over the default skin's.
        s.SetAttachment(s.data->hasAttachment ? GetAttachment(int(i), s.data->attachment) : nullptr);
    }
}

const Attachment* Skeleton::GetAttachment(int slot, const SjisString& key) const {
    if (skin)
        if (const Attachment* a = skin->Find(slot, key)) return a;
    return data.defaultSkin ? data.defaultSkin->Find(slot, key) : nullptr;
}

void Skeleton::SetSkin(const Skin* newSkin) {
    if (newSkin) {
        if (skin) {
            // Only a slot still showing the old skin's attachment for that key is changed, and
            // only when the new skin has the key. Slots showing anything else keep it.
            for (const auto& [key, att] : skin->attachments) {
                Slot& s = slots[size_t(key.first)];
                if (s.attachment == att)
                    if (const Attachment* a = newSkin->Find(key.first, key.second)) s.SetAttachment(a);
            }
        } else {
            // With no previous skin, each slot's setup key is looked up in the new skin; a key it
            // lacks leaves the slot's current attachment.
            for (size_t i = 0; i < slots.size(); ++i) {
                const SlotData& sd = *slots[i].data;
                if (!sd.hasAttachment) continue;
                if (const Attachment* a = newSkin->Find(int(i), sd.attachment)) slots[i].SetAttachment(a);
            }
        }
    }
    // A null newSkin changes no attachment and only clears skin.
    skin = newSkin;
}

void ComputeRegionCorners(const Bone& bn, const Attachment& r, float out[8]) {
    // Each corner offset, relative to the bone, is carried through the bone's screen transform.
    for (int i = 0; i < 8; i += 2) {
        float ox = r.offset[i], oy = r.offset[i + 1];
        out[i] = ox * bn.a + oy * bn.b + bn.worldX;
        out[i + 1] = ox * bn.c + oy * bn.d + bn.worldY;
    }
}

namespace {

// A weighted vertex of two bones (x, y, weight for each at v, offsets dx, dy for each at df unless
// null) to out[0..1]: both bones' terms side by side, each operation as the general loop does it
// for either bone, so the sums are the same bits.
void TwoBoneVertex(const Bone& b0, const Bone& b1, const float* v, const float* df, float* out) {
    using F4 = float __attribute__((vector_size(16)));
    using F2 = float __attribute__((vector_size(8)));
    // The 16-byte loads from &a and &worldX need a..d and worldX, worldY, da, db to be contiguous,
    // so both loads stay inside the Bone.
    static_assert(offsetof(Bone, b) == offsetof(Bone, a) + 4 &&
                  offsetof(Bone, worldY) == offsetof(Bone, a) + 20 &&
                  offsetof(Bone, db) == offsetof(Bone, worldY) + 8);
    F4 m0, m1, w0, w1, first, last;  // (a, b, c, d) and (worldX, worldY, ...) of each bone; v[0..5]
    std::memcpy(&m0, &b0.a, 16);
    std::memcpy(&m1, &b1.a, 16);
    std::memcpy(&w0, &b0.worldX, 16);
    std::memcpy(&w1, &b1.worldX, 16);
    std::memcpy(&first, v, 16);
    std::memcpy(&last, v + 2, 16);
    // first is v[0..3] and last is v[2..5], so lanes 5 and 6 are v[3] and v[4]: bone 1's x and y.
    F4 xy = __builtin_shufflevector(first, last, 0, 1, 5, 6);  // x0, y0, x1, y1
    if (df) {
        F4 off;
        std::memcpy(&off, df, 16);
        xy += off;
    }
    // (x a, y b, x c, y d) of each bone, then its x a + y b and x c + y d.
    const F4 p0 = __builtin_shufflevector(xy, xy, 0, 1, 0, 1) * m0,
             p1 = __builtin_shufflevector(xy, xy, 2, 3, 2, 3) * m1;
    // Lanes are (bone 0 x, bone 0 y, bone 1 x, bone 1 y). The multiplier takes weight 0 from
    // first[2] = v[2] and weight 1 from last[3] = v[5].
    const F4 t = (__builtin_shufflevector(p0, p1, 0, 2, 4, 6) + __builtin_shufflevector(p0, p1, 1, 3, 5, 7) +
                  __builtin_shufflevector(w0, w1, 0, 1, 4, 5)) *
                 __builtin_shufflevector(first, last, 2, 2, 7, 7);
    // Starting from zero, then adding bone 0's term and then bone 1's term, matches the general
    // loop's order of addition.
    const F2 sum = (F2{0, 0} + __builtin_shufflevector(t, t, 0, 1)) + __builtin_shufflevector(t, t, 2, 3);
    std::memcpy(out, &sum, 8);
}

}  // namespace

void ComputeWorldVertices(const Skeleton& sk, const Slot& slot, const Attachment& at, float* out) {
    // Deform offsets apply only while this attachment is the slot's own and their length matches
    // DeformLength; otherwise they are ignored.
    const float* df =
        slot.attachment == &at && slot.deform.size() == at.DeformLength() ? slot.deform.data() : nullptr;
    if (!at.Weighted()) {
        const Bone& bn = *slot.bone;
        // out must hold vertices.size() floats.
        for (size_t i = 0; i + 1 < at.vertices.size(); i += 2) {
            float vx = at.vertices[i], vy = at.vertices[i + 1];
            if (df) vx += df[i], vy += df[i + 1];
            out[i] = vx * bn.a + vy * bn.b + bn.worldX;
            out[i + 1] = vx * bn.c + vy * bn.d + bn.worldY;
        }
        return;
    }
    // (The vectors' data are read once: the stores to out could alias them.)
    const int* bones = at.bones.data();
    const float* vs = at.vertices.data();
    const Bone* all = sk.bones.data();
    size_t bi = 0, vi = 0, di = 0;
    // One output vertex per iteration. bi walks the count-then-indices list, vi advances three
    // floats per (vertex, bone) and di two.
    for (int w = 0; w * 2 < at.worldVerticesLength; ++w) {
        const int count = bones[bi++];
        // Two-bone vertices take the vector path. The advances (one count plus two indices, six
        // vertex floats, four deform floats) equal what the general loop would make for count 2.
        if (count == 2) {
            TwoBoneVertex(all[bones[bi]], all[bones[bi + 1]], vs + vi, df ? df + di : nullptr, out + w * 2);
            bi += 2, vi += 6, di += 4;
            continue;
        }
        float wx = 0, wy = 0;
        for (int k = 0; k < count; ++k, vi += 3, di += 2) {
            const Bone& bn = all[bones[bi++]];
            float vx = vs[vi], vy = vs[vi + 1], weight = vs[vi + 2];
            if (df) vx += df[di], vy += df[di + 1];
            wx += (vx * bn.a + vy * bn.b + bn.worldX) * weight;
            wy += (vx * bn.c + vy * bn.d + bn.worldY) * weight;
        }
        out[w * 2] = wx;
        out[w * 2 + 1] = wy;
    }
}

// Rebuilt from scratch each call, walking slots in index order rather than draw order.
void Bounds::Update(const Skeleton& sk) {
    boxes.clear();
    polygons.clear();
    minX = minY = std::numeric_limits<float>::infinity();
    maxX = maxY = -std::numeric_limits<float>::infinity();
    for (const Slot& s : sk.slots) {
        const Attachment* a = s.attachment;
        if (!a || a->type != AttachmentType::BoundingBox) continue;
        // One polygon of worldVerticesLength floats per box, in screen space.
        std::vector<float> poly(size_t(a->worldVerticesLength));
        ComputeWorldVertices(sk, s, *a, poly.data());
        for (size_t i = 0; i + 1 < poly.size(); i += 2) {
            minX = std::min(minX, poly[i]);
            maxX = std::max(maxX, poly[i]);
            minY = std::min(minY, poly[i + 1]);
            maxY = std::max(maxY, poly[i + 1]);
        }
        boxes.push_back(a);
        polygons.push_back(std::move(poly));
    }
}

const Attachment* Bounds::ContainsPoint(float px, float py) const {
    // The box around all polygons rejects far points before any edge is tested.
    if (!AabbContains(px, py)) return nullptr;
    for (size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<float>& p = polygons[k];
        size_t n = p.size() / 2;
        bool inside = false;
        // j starts at the last vertex, so the closing edge is tested. For an empty polygon the
        // body never runs and the wrapped j is unused.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
            // Counts edge crossings of a ray going right from the point. The straddle test
            // guarantees yj != yi before the division. Example: square (0,0)-(2,2) and point (1,
            // 1): only the edge at x = 2 crosses, so the result is inside.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
        }
        // The first containing box in slot order wins, even if later ones overlap.
        if (inside) return boxes[k];
    }
    return nullptr;
}

}  // namespace plat::skel
