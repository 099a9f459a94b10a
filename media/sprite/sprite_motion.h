// One part-animation motion of a profile sprite: owns the motion data of one motion file, maps
// game frames (60 a second) to the shown frame with looping and a frame range, and holds the
// per-frame work of the player: baked part values and the per-frame draw order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/anim/motion_data.h"
#include "media/anim/motion_eval.h"

struct SpriteHitBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // relative to the sprite's draw position
};

// What a sprite's step (the player's pass that only collects hit boxes and loop points) gave for
// each shown frame of a motion, kept once worked out: thousands of bullets of one sprite are stepped
// each frame only to read their hit boxes, and a frame already seen then copies them instead of
// placing every part again. A step depends only on the motion's data, the shown frame, the draw
// order setting and which of the sprite's picture slots hold a picture; whatever changes the data
// or the draw order tables forgets what was kept.
class MotionSteps {
public:
    struct Step {
        int32_t firstBox = -1;  // in the kept boxes; -1: not worked out
        uint8_t count = 0;
        uint8_t marksLoopStart = 0;  // the step sets the loop start to the current frame
    };
    // Motions of more shown frames are stepped in full each time.
    static constexpr int kMostFrames = 1 << 16;

    // The step kept for `frame` of `data` (with the picture slots and draw order setting given),
    // or null when it has not been worked out since they last changed.
    const Step* Find(const void* data, int frame, uint32_t pictures, uint8_t drawOrder) const {
        if (data != from_ || pictures != pictures_ || drawOrder != drawOrder_) return nullptr;
        if (frame < 0 || static_cast<size_t>(frame) >= steps_.size()) return nullptr;
        const Step& s = steps_[static_cast<size_t>(frame)];
        return s.firstBox >= 0 ? &s : nullptr;
    }
    const SpriteHitBox* Boxes(const Step& s) const { return boxes_.data() + s.firstBox; }
    // Keeps the step of `frame` of `data` (of `frames` shown frames).
    void Keep(const void* data, int frames, int frame, uint32_t pictures, uint8_t drawOrder,
              const SpriteHitBox* boxes, int count, bool marksLoopStart);
    void Forget();

private:
    const void* from_ = nullptr;
    uint32_t pictures_ = 0;
    uint8_t drawOrder_ = 0;
    std::vector<Step> steps_;  // by shown frame
    std::vector<SpriteHitBox> boxes_;
};

// The drawing order of one frame: part identifiers and their priorities, indexed like the part
// records (element 0 unused), and the record each identifier names (the first from record 1).
struct MotionDrawOrder {
    std::vector<int32_t> ids;
    std::vector<int32_t> priorities;
    std::vector<int32_t> records;

    bool operator==(const MotionDrawOrder&) const = default;
};

// What the player reads of one part at one frame, packed together so that a frame of a baked
// motion is read from one short run of memory. Values are entries (1/divisor); absent tracks hold
// their neutral values.
struct PartPose {
    int32_t posX = 0, posY = 0, angle = 0, scaleX = 1000, scaleY = 1000, alpha = 0;  // alpha: divisor
    int32_t imgX = 0, imgY = 0, imgW = 0, imgH = 0, orgX = 0, orgY = 0;
    int32_t vertex[8] = {};
    int32_t userFrame = -1;       // the user entry of the frame (-1: none)
    int32_t firstUserFrame = -1;  // the user entry of entry 0
    uint8_t userNumber = 0;
    uint8_t hidden = 0, flipH = 0, flipV = 0, vertexMode = 0;

    bool operator==(const PartPose&) const = default;
};

// Builds the poses of every part at entry e of evaluated data into out (one per part).
void ReadPartPoses(const CMotionData& data, size_t e, PartPose* out);

// How far the picture parts of a frame may draw from a sprite's place, to bound the rows a draw may
// write before its parts are placed: each part's place lies within [low, high] times the draw's y
// scale below the sprite's y, and what the part draws within byScaleY * |y scale| + byScaleX *
// |x scale| + pixels rows of that place.
struct FrameReach {
    double low, high, byScaleY, byScaleX, pixels;
};

// Every frame of a motion, baked once and shared by all the motions whose data is equal: the data
// it was baked from, the baked data, each frame's poses, each frame's draw order (sorted when
// the frame is first drawn) and reach. A frame's poses then lie in memory every sprite of that
// motion reads.
struct BakedMotion {
    CMotionData source;
    CMotionData frames;
    std::vector<PartPose> poses;             // (frame count + 1) x part count, frame-major
    std::vector<MotionDrawOrder> drawOrder;  // frame count + 2 entries
    std::vector<FrameReach> reach;           // frame count + 1 entries, once drawn on several threads
};

// The baked form of `source`: the one a live motion already holds when its source data is equal
// (every field and key; a motion freed lets go of its share), else a new bake. Null when the data
// has no parts or frames. Motions are loaded, drawn and freed on the main thread only.
std::shared_ptr<BakedMotion> ShareBakedMotion(const CMotionData& source);

// One frame of unbaked data evaluated for the player, kept shaped like that data between draws; data
// without a part hierarchy is posed directly (the poser), other data evaluated whole.
struct EvaluatedFrame {
    const CMotionData* from = nullptr;  // the data `frame` and `zero` are shaped from
    CMotionData frame, zero;
    MotionPoser poser;
    std::vector<PartPose> poses;
    int posed = -1;  // the frame the poser posed into `poses` (-1: none)
};

class CSpriteMotion {
public:
    CSpriteMotion() = default;
    virtual ~CSpriteMotion();
    CSpriteMotion(const CSpriteMotion&) = delete;
    CSpriteMotion& operator=(const CSpriteMotion&) = delete;

    // Reads and checks a motion file (full path). False keeps what the motion had; a file whose
    // frame rate is above 60 is refused (a shown frame would need a tick count of 0).
    bool Load(bool bake, bool twoBuffer, const char* path);
    // As Load, from data already parsed (takes it over).
    bool Adopt(bool bake, bool twoBuffer, std::unique_ptr<CMotionData> data);
    void Release();
    void SetTiming(const CMotionData& data);
    // Makes the draw-order table of unbaked data (an entry a frame) when the draw-order flag is set.
    void AllocFrames(const CMotionData& data);
    // The draw order of a motion frame, sorted from the active data when first asked for; null
    // without data or table, or for a frame outside it.
    const MotionDrawOrder* OrderAt(int frame);
    void SetFrame(int t);
    // Takes the baked per-frame data (baking it unless a motion of equal data holds it) when the
    // bake flag is set; a motion too large to bake plays its data unbaked instead.
    void Activate();
    // Lets go of the baked per-frame data.
    void Deactivate();

    // The motion frame shown for the current game frame.
    int ShownFrame() const { return ticks > 0 ? currentFrame / ticks : currentFrame; }
    // The data the motion plays: baked frames, or its own data when not baked (in two-buffer mode
    // the spare data of an active motion too large to bake).
    const CMotionData* Active() const {
        if (table) return &table->frames;
        return data ? data.get() : unbaked ? spare.get() : nullptr;
    }
    bool HasData() const { return Active() != nullptr; }

    int32_t loopStart = 0;
    std::unique_ptr<CMotionData> data;   // own data while not baked
    std::unique_ptr<CMotionData> spare;  // two-buffer mode: the unbaked data, kept while baked too
    std::shared_ptr<BakedMotion> table;  // the baked frames, shared with motions of equal data
    int32_t currentFrame = 0;
    int32_t startFrame = 0;
    int32_t endFrame = 100;
    int32_t fps = 30;
    int32_t divisor = 10000;
    int32_t ticks = 1;  // game frames per motion frame
    uint8_t loop = 1;
    uint8_t drawOrderFlag = 1;
    uint8_t bake = 1;
    uint8_t twoBuffer = 0;
    uint8_t baked = 0;
    uint8_t unbaked = 0;   // two-buffer mode: active, too large to bake, playing its spare data
    uint8_t tooLarge = 0;  // found too large to bake (reported once)
    int32_t bakeCount = 0;                   // baked frames taken by Activate (for tests and diagnostics)
    std::vector<MotionDrawOrder> drawOrder;  // own data: frame count + 2 entries, each sorted on first use
    std::unique_ptr<EvaluatedFrame> evaluated;  // the player's frame of unbaked data, freed with the data

    // The sprite's steps of the active data, by shown frame.
    MotionSteps steps;
};
