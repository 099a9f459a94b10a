// One part-animation motion of a profile sprite: owns the motion data of one motion file, maps
// game frames (60 a second) to the shown frame with looping and a frame range, and owns the
// per-frame work of the player: baked part values and the per-frame draw order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/anim/motion_data.h"

// The drawing order of one frame: part identifiers and their priorities, indexed like the part
// records (element 0 unused), and the record each identifier names (the first from record 1).
struct MotionDrawOrder {
    std::vector<int32_t> ids;
    std::vector<int32_t> priorities;
    std::vector<int32_t> records;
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
};

// Builds the poses of every part at entry e of evaluated data into out (one per part).
void ReadPartPoses(const CMotionData& data, size_t e, PartPose* out);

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
    // Makes the draw-order table (an entry a frame) when the draw-order flag is set.
    void AllocFrames(const CMotionData& data);
    // The draw order of a motion frame, sorted from the active data when first asked for; null
    // without data or table, or for a frame outside it.
    const MotionDrawOrder* OrderAt(int frame);
    void SetFrame(int t);
    // Builds the per-frame data (bakes) when the bake flag is set.
    void Activate();
    // Frees the (baked) per-frame data.
    void Deactivate();

    // The motion frame shown for the current game frame.
    int ShownFrame() const { return ticks > 0 ? currentFrame / ticks : currentFrame; }
    bool HasData() const { return data != nullptr; }

    int32_t loopStart = 0;
    std::unique_ptr<CMotionData> data;   // active data (baked when the bake flag is set)
    std::unique_ptr<CMotionData> spare;  // two-buffer mode: the unbaked data while not active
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
    int32_t bakeCount = 0;                   // bakes done by Activate (for tests and diagnostics)
    std::vector<PartPose> poses;             // baked: (frame count + 1) x part count, frame-major
    std::vector<MotionDrawOrder> drawOrder;  // frame count + 2 entries, each sorted on first use
};
