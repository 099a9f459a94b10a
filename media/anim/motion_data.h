// Part-animation motion data: the in-memory form of an "SSAD" motion file (a tree of parts, each
// cutting a rectangle out of one of the sprite's source pictures, with key tracks), and the same
// layout holding evaluated per-frame entries instead of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A value key; as an evaluated entry the value is the result (in 1/divisor) and interp is 0.
struct MotionValueKey {
    int32_t frame = 0;       // signed 16 bits in the file
    int32_t value = 0;       // in units of 1/divisor
    uint8_t interp = 0;      // 0 hold, 1 linear, 2 Hermite, 3 cubic Bezier
    int32_t params[4] = {};  // thousandths

    bool operator==(const MotionValueKey&) const = default;
};

struct MotionFlagKey {
    int32_t frame = 0;  // unsigned 16 bits in the file
    uint8_t flag = 0;

    bool operator==(const MotionFlagKey&) const = default;
};

struct MotionVertexKey {
    int32_t frame = 0;        // unsigned 16 bits in the file
    int32_t offsets[8] = {};  // top-left x, y, top-right x, y, bottom-right x, y, bottom-left x, y
    uint8_t interp = 0;
    int32_t params[4] = {};

    bool operator==(const MotionVertexKey&) const = default;
};

// A user key; as an entry, frame -1 means "no user data at this frame".
struct MotionUserKey {
    int32_t frame = -1;  // signed 16 bits in the file
    uint8_t number = 0;

    bool operator==(const MotionUserKey&) const = default;
};

struct MotionTrackHeader {
    uint8_t inherit = 0;  // non-zero: the attribute is inherited from the parent
    uint16_t rate = 0;    // 10000 means fully

    bool operator==(const MotionTrackHeader&) const = default;
};

template <class Key>
struct MotionTrack {
    MotionTrackHeader header;
    std::vector<Key> keys;  // keys in file order, or evaluated entries

    bool operator==(const MotionTrack&) const = default;
};

// Value tracks in the order of the part record.
enum MotionValueTrack : int {
    kTrackPrio,
    kTrackPosX,
    kTrackPosY,
    kTrackAngle,
    kTrackScaleX,
    kTrackScaleY,
    kTrackAlpha,
    kTrackImgX,
    kTrackImgY,
    kTrackImgW,
    kTrackImgH,
    kTrackOrgX,
    kTrackOrgY,
    kValueTrackCount
};

enum MotionPartType : uint8_t { kPartPicture = 0, kPartRoot = 1, kPartHitBox = 3 };

struct MotionPart {
    uint8_t type = kPartPicture;
    int32_t area[4] = {};  // source rectangle left, top, right, bottom
    int16_t originX = 0, originY = 0;
    int32_t id = 0;
    int32_t parentId = 0;  // 0 when the file gives none, -1 for none
    std::vector<int32_t> children;
    int32_t picture = 0;      // the sprite's surface slot
    uint8_t inheritMode = 0;  // 1 own inheritance flags; 0 those of the nearest ancestor with mode 1
    uint8_t blendType = 0;    // 0 normal, 1 multiply, 2 add, 3 subtract
    MotionTrack<MotionValueKey> values[kValueTrackCount];
    MotionTrack<MotionFlagKey> hide, flipH, flipV;
    MotionTrack<MotionUserKey> user;
    MotionTrack<MotionVertexKey> vertex;

    bool operator==(const MotionPart&) const = default;
};

struct CMotionData {
    enum Form : uint8_t { kKeys = 0, kSingleFrame = 1, kBaked = 2 };

    int32_t partCount = 0;
    int32_t divisor = 1000;
    int32_t fps = 30;
    int32_t frameCount = 0;
    Form form = kKeys;
    std::vector<MotionPart> parts;

    // Equal data plays and bakes alike: every field and key compared.
    bool operator==(const CMotionData&) const = default;

    // The entry of frame f in an evaluated track: f for baked data, 0 for single-frame data.
    size_t EntryIndex(int f) const { return form == kBaked ? static_cast<size_t>(f) : 0; }
};

// Result codes of the reader.
enum MotionLoadResult : int { kMotionRefused = 0, kMotionAccepted = 1, kMotionTooOld = -1 };

// Parses motion bytes. Returns the data and `code` kMotionAccepted, or nothing with the reason in
// `code` and a sentence in `error` (when given). Every count and index is bounded by the bytes.
std::unique_ptr<CMotionData> ParseMotionData(const uint8_t* bytes, size_t size, int& code,
                                             std::string* error = nullptr);
// Reads a whole motion file through the file layer (path as the engine writes it) and parses it.
std::unique_ptr<CMotionData> LoadMotionData(const char* path, int& code, std::string* error = nullptr);

// Gives every part whose inheritance mode is 0 the inherit flags and rates of the nearest ancestor
// (by record index parent + 1) whose mode is 1. The walk is bounded: a parent chain that loops or
// leaves the part array changes nothing.
void InheritFlagsFromAncestor(CMotionData& data);
