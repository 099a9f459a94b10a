// Evaluation of part-animation motion data: key interpolation (hold, linear, Hermite, cubic
// Bezier), per-frame part values, parent inheritance, baking every frame or evaluating one, and
// the per-frame draw order of the parts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/anim/motion_data.h"

struct MotionDrawOrder;
struct PartPose;

// The pair of keys around a frame: k is the last key whose frame is not after it (0 before the
// first key), next the key after k, or key 0 when k is the last.
struct KeyInterval {
    size_t k = 0;
    size_t next = 0;
};

// Keys are in ascending frame order (the reader sorts them).
template <class Key>
KeyInterval FindKeyInterval(int frame, const Key* keys, size_t count) {
    KeyInterval r;
    const Key* after =
        std::upper_bound(keys, keys + count, frame, [](int f, const Key& key) { return f < key.frame; });
    r.k = after == keys ? 0 : static_cast<size_t>(after - keys) - 1;
    r.next = r.k + 1 < count ? r.k + 1 : 0;
    return r;
}

// The value curve between two keys at a frame, in key units, truncated.
int32_t InterpolateKey(int frame, const MotionValueKey& k0, const MotionValueKey& k1);
double HermiteValue(double s, double y0, double y1, double tangent0, double tangent1);
// Bezier value for the frame f on the curve with frame controls x[4] and value controls y[4],
// found by bisection on the frame curve (start 0.25 or 0.75, steps 1/8 down to 1/512).
double FindBezierParam(double f, const double x[4], const double y[4]);
// The eight corner offsets at a frame.
void InterpolateVertexKey(int frame, const MotionVertexKey& k0, const MotionVertexKey& k1, int32_t out[8]);

// One value track at a frame into `out`: the default (times the divisor) without keys or before
// the first key, else the interpolated value clamped into [min, max] times the divisor.
void EvaluateKeyTrack(int frame, int32_t divisor, const MotionTrack<MotionValueKey>& track,
                      MotionValueKey& out, double min, double max, double def);

// Every track of part `src` at `frame` into entry `entry` of `out` (whose tracks are sized).
void EvaluatePartTracks(MotionPart& out, size_t entry, const MotionPart& src, int frame, int32_t divisor,
                        bool withPriority);

// Inherited values of a part at a frame, in the unit of the entries (1000 for a scale of 1).
struct InheritedValues {
    double x = 0, y = 0, angle = 0, scaleX = 1000, scaleY = 1000, alpha = 1000;
    bool hidden = false, flipH = false, flipV = false;
};

// Flip and hide inheritance (parent at record index parent + 1); `position` (entry unit) is
// replaced as the flip rule says. The parent walk of GetInheritedHide is bounded by the part count.
bool GetInheritedFlipH(const CMotionData& data, size_t part, int frame, double& position);
bool GetInheritedFlipV(const CMotionData& data, size_t part, int frame, double& position);
bool GetInheritedHide(const CMotionData& data, size_t part, int frame);

// A part's values combined with its parent's. Reference values at frame 0 come from `data` itself
// when `ownReference` is set, else from `reference` (single-frame data of frame 0); those at
// `frame` always come from `data`.
InheritedValues InheritPartValues(const CMotionData& data, const CMotionData* reference, size_t part,
                                  int frame, bool ownReference);
// Writes the inherited values into the part's entries of that frame.
void ApplyInheritance(CMotionData& data, const CMotionData* reference, size_t part, int frame,
                      bool ownReference);

bool HasPartHierarchy(const CMotionData& data);

// Every frame of every part (frames 0..F); nothing without parts or frames.
std::unique_ptr<CMotionData> BakeMotionFrame(const CMotionData& data, bool withPriority);
// One frame (0..F) as single-frame data; nothing for other frames.
std::unique_ptr<CMotionData> EvaluateMotionFrame(const CMotionData& data, int frame);
// The same into `out`, reusing its memory (`zero` holds frame 0 for a hierarchy); false for
// frames outside 0..F. `shaped`: out and zero were filled from this same data before (their shape
// is kept, only the values are evaluated again).
bool EvaluateMotionFrameInto(const CMotionData& data, int frame, CMotionData& out, CMotionData& zero,
                             bool shaped = false);

// Unbaked data without a part hierarchy laid out for posing one frame at a time: every keyed track
// with its keys side by side, and each part's values that no frame changes, so that a frame is posed
// from one short run of memory rather than from every part's tracks. The poses are those
// EvaluateMotionFrameInto and ReadPartPoses give.
class MotionPoser {
public:
    // Lays out `data` (kept by address, unchanged while posed); false, with nothing to pose, when
    // its parts inherit from one another.
    bool Build(const CMotionData& data);
    // The data last laid out, and whether it can be posed.
    const CMotionData* From() const { return from_; }
    bool Ready() const { return ready_; }
    // Every part's pose at `frame` (0..frame count) into out, one a part.
    void Pose(int frame, PartPose* out) const;

private:
    struct ValueTrack {
        uint32_t part;
        uint8_t track;
        uint32_t at, count;  // of keys_
        int32_t before;      // the value before the first key
        double lo, hi;
    };
    struct FlagTrack {
        uint32_t part;
        uint8_t which;  // hidden, flipH, flipV
        uint8_t before;
        uint32_t at, count;  // of flagKeys_
    };
    const CMotionData* from_ = nullptr;
    bool ready_ = false;
    std::vector<PartPose> base_;  // every part's values where no key sets them
    std::vector<ValueTrack> values_;
    std::vector<MotionValueKey> keys_;
    std::vector<FlagTrack> flags_;
    std::vector<MotionFlagKey> flagKeys_;
    std::vector<uint32_t> userParts_, vertexParts_;  // parts with user or corner keys (read from the data)
};

// Draw order of parts 1..P-1 at a frame: identifiers sorted by priority (hit-box parts on top) with
// an exchange sort, whose order for equal priorities decides which part draws on top.
void SortPartsForFrame(MotionDrawOrder& out, const CMotionData& data, int frame);

// Whether a motion is small enough for baking (every track of every part for every frame).
bool MotionFitsBake(const CMotionData& data);
