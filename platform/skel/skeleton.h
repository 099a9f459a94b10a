// A posed skeleton instance: bones with local and world transforms, slots with colour,
// attachment and deform offsets, draw order; attachment world vertices and bounding boxes.
//
// Screen space is y-down: the root mirrors the data's y-up space, so a positive bone y goes up
// on screen and a positive rotation turns counter-clockwise on screen, as in the editor.
#pragma once

#include <limits>
#include <vector>

#include "platform/skel/skeleton_data.h"

namespace plat::skel {

struct Bone {
    BoneData* data = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // Screen-space world transform: world point = (a b; c d) . local + (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // The same in the data's y-up space, unflipped and without the skeleton position.
    float da = 1, db = 0, dc = 0, dd = 1, dx = 0, dy = 0;

    void SetToSetupPose();
};

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Color color;
    const Attachment* attachment = nullptr;
    std::vector<float> deform;  // offsets added to the attachment's vertices (empty: none)

    // Changing the attachment drops the deform offsets.
    void SetAttachment(const Attachment* a);
};

class Skeleton {
public:
    explicit Skeleton(SkeletonData& data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData& data;
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    const Skin* skin = nullptr;
    Color color;
    bool flipX = false, flipY = false;
    float x = 0, y = 0;
    float time = 0;

    Bone* FindBone(const SjisString& name);
    Slot* FindSlot(const SjisString& name);

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Setup colour and attachment (through the skin, then the default skin), setup draw order.
    void SetSlotsToSetupPose();
    // With a previous skin, each slot's attachment of the same key is swapped for the new
    // skin's; without one, the new skin's setup attachments are attached. Null: no skin.
    void SetSkin(const Skin* newSkin);
    // The slot's attachment of that key: the current skin's, else the default skin's.
    const Attachment* GetAttachment(int slot, const SjisString& key) const;
};

// Screen coordinates of a region attachment's four corners (bottom-left, top-left, top-right,
// bottom-right), in the order of Attachment::regionUVs4.
void ComputeRegionCorners(const Bone& bone, const Attachment& region, float out[8]);
// Screen coordinates of a mesh or bounding box's vertices (worldVerticesLength floats), with the
// slot's deform offsets when they belong to this attachment.
void ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, const Attachment& a, float* out);

// World polygons of every visible bounding-box attachment and their axis-aligned bounds. With
// no polygon the bounds are empty (min +inf, max -inf).
class Bounds {
public:
    void Update(const Skeleton& skeleton);
    bool AabbContains(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    // The bounding box containing the point (even-odd rule), or null.
    const Attachment* ContainsPoint(float x, float y) const;

    std::vector<const Attachment*> boxes;
    std::vector<std::vector<float>> polygons;
    float minX = std::numeric_limits<float>::infinity(), minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity(), maxY = -std::numeric_limits<float>::infinity();
};

}  // namespace plat::skel
