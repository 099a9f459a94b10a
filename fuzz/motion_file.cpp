// Part-animation files from untrusted bytes: the reader bounds every count and index, and what it
// accepts can be baked, evaluated at any frame and sorted without reading outside its arrays or
// looping on a parent cycle.
#include <cstdint>
#include <cstdlib>

#include "media/anim/motion_data.h"
#include "media/anim/motion_eval.h"
#include "media/sprite/sprite_motion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int code = 0;
    std::unique_ptr<CMotionData> motion = ParseMotionData(data, size, code);
    if (!motion) return 0;
    if (code != kMotionAccepted || motion->parts.empty() || motion->parts[0].type != kPartRoot) std::abort();
    // Evaluate a few frames only: a hostile header asks for up to 9998 of them.
    const int last = motion->frameCount;
    // Frames 0 .. frame count exist; a legal motion may have 0 frames (only frame 0).
    for (int f : {0, 1, last / 2, last}) {
        if (f > last) continue;
        if (!EvaluateMotionFrame(*motion, f)) std::abort();
        MotionDrawOrder order;
        SortPartsForFrame(order, *motion, f);
    }
    if (static_cast<int64_t>(last + 1) * static_cast<int64_t>(motion->parts.size()) <= 4096) {
        std::unique_ptr<CMotionData> baked = BakeMotionFrame(*motion, true);
        if (last > 0 && !baked) std::abort();
    }
    return 0;
}
