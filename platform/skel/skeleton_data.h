// Skeleton data: the setup pose, skins, attachments and animations read from a skeleton JSON
// file (the 3.x export; older and newer attachment type names are accepted as aliases).
//
// The data is per loaded file and writable: the engine poses a skeleton by writing its root
// bone's setup values. Attachments point into the atlas they were resolved against, so the
// atlas must outlive the data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/skel/atlas.h"
#include "platform/types.h"

namespace plat::skel {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

enum class TransformMode : uint8_t {
    Normal,
    OnlyTranslation,
    NoRotationOrReflection,
    NoScale,
    NoScaleOrReflection
};
enum class BlendKind : uint8_t { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

struct BoneData {
    SjisString name;
    int index = 0;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode mode = TransformMode::Normal;
};

struct SlotData {
    SjisString name;
    int index = 0;
    int bone = 0;
    Color color;
    SjisString attachment;  // setup attachment key
    bool hasAttachment = false;
    BlendKind blend = BlendKind::Normal;
};

enum class AttachmentType : uint8_t { Region, Mesh, BoundingBox };

struct Attachment {
    AttachmentType type = AttachmentType::Region;
    SjisString name;  // the attachment's own name (its key unless "name" says otherwise)
    SjisString path;  // atlas region name
    Color color;
    const AtlasRegion* region = nullptr;  // region and mesh

    // Region: placement relative to the bone, and the four corners (bottom-left, top-left,
    // top-right, bottom-right) relative to the attachment with their page coordinates.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};
    float regionUVs4[8] = {};

    // Mesh and bounding box. Unweighted: `vertices` holds x, y per vertex in bone space.
    // Weighted: `bones` holds, per vertex, a count followed by that many bone indices, and
    // `vertices` holds x, y, weight per (vertex, bone).
    std::vector<int> bones;
    std::vector<float> vertices;
    int worldVerticesLength = 0;   // 2 x vertex count
    std::vector<float> regionUVs;  // mesh: 0..1 of the region, image orientation
    std::vector<float> uvs;        // mesh: 0..1 of the page
    std::vector<uint16_t> triangles;
    // A linked mesh that takes its parent's deform: the parent mesh, whose deform timelines
    // deform this mesh too (null: only timelines of this mesh).
    const Attachment* deformParent = nullptr;

    bool Weighted() const { return !bones.empty(); }
    // Length of the deform offsets of this attachment: one (x, y) per vertex, or per
    // (vertex, bone) pair when weighted.
    size_t DeformLength() const { return Weighted() ? vertices.size() / 3 * 2 : vertices.size(); }
    // Whether a deform timeline of `target` applies to this attachment.
    bool TakesDeformOf(const Attachment* target) const { return target == this || (target && target == deformParent); }
};

struct Skin {
    SjisString name;
    std::map<std::pair<int, SjisString>, Attachment*> attachments;  // (slot, key)
    Attachment* Find(int slot, const SjisString& key) const {
        auto it = attachments.find({slot, key});
        return it == attachments.end() ? nullptr : it->second;
    }
};

// A curve between one key and the next: linear, stepped, or a cubic Bezier from (0,0) to (1,1)
// sampled at ten equal parameter steps.
struct Curve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float xs[9] = {}, ys[9] = {};  // the inner sample points of a Bezier
    float Percent(float p) const;
    static Curve MakeBezier(float cx1, float cy1, float cx2, float cy2);
};

enum class TimelineType : uint8_t { Rotate, Translate, Scale, Shear, Color, Attachment, Deform, DrawOrder };

struct Timeline {
    TimelineType type = TimelineType::Rotate;
    int target = 0;  // bone index, or slot index (slot timelines)
    std::vector<float> times;
    std::vector<float> values;                 // per key: 1 (rotate), 2 (translate, scale, shear), 4 (colour)
    std::vector<Curve> curves;                 // per key but the last
    std::vector<SjisString> names;             // attachment: per key
    std::vector<uint8_t> hasName;              // attachment: 0 = clear the slot
    const Attachment* attachment = nullptr;    // deform
    std::vector<std::vector<float>> deforms;   // deform: per key, DeformLength() offsets
    std::vector<std::vector<int>> drawOrders;  // per key: slot per draw position (empty: setup)
};

struct Animation {
    SjisString name;
    float duration = 0;
    std::vector<Timeline> timelines;
};

struct SkeletonData {
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Attachment>> attachments;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<Animation> animations;
    float width = 0, height = 0;
    // What the file uses that this runtime reads and leaves out (constraints, events, ...), once
    // each, for the caller to log.
    std::vector<SjisString> skipped;

    int FindBone(const SjisString& name) const;
    int FindSlot(const SjisString& name) const;
    Skin* FindSkin(const SjisString& name) const;
    Animation* FindAnimation(const SjisString& name);
};

// Limits of what a skeleton file may hold.
constexpr size_t kMaxSkeletonJsonBytes = size_t(32) << 20;
constexpr int kMaxJsonDepth = 64;
constexpr size_t kMaxBones = 4096;
constexpr size_t kMaxSlots = 4096;
constexpr size_t kMaxMeshVertices = 65535;
constexpr size_t kMaxKeys = 1 << 20;
constexpr size_t kMaxNameBytes = 1024;

// Parses skeleton JSON text against an atlas. Names are converted from UTF-8 to Shift-JIS.
// Every damaged, hostile or out-of-range input gives an error text, never a crash.
Result<std::unique_ptr<SkeletonData>> ParseSkeletonJson(const uint8_t* text, size_t n, const Atlas& atlas,
                                                        float scale = 1.0f);

}  // namespace plat::skel
