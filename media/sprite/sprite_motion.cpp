/*
 * Loads motion data into a sprite motion, derives its timing, and maps game frames to a clamped,
 * looping frame position. Depending on the bake flag, it either plays its own data or swaps that
 * data for a baked form. Baked forms are shared by every motion with equal source data through a
 * fingerprint-keyed registry of weak pointers, and each is removed when its last holder lets go.
 * Draw orders are sorted lazily per frame, and step results are cached per shown frame. Adopt,
 * Activate and Deactivate move data between `data`, `spare` and `table`, and each of them clears
 * the cached steps.
 */
#include "media/sprite/sprite_motion.h"

#include <iterator>
#include <new>
#include <unordered_map>

#include "core/base/messages.h"
#include "media/anim/motion_eval.h"

CSpriteMotion::~CSpriteMotion() {
    Release();
}

bool CSpriteMotion::Load(bool bakeFlag, bool twoBufferFlag, const char* path) {
    int code = 0;
    std::string error;
    std::unique_ptr<CMotionData> loaded = LoadMotionData(path, code, &error);
    if (!loaded) {
        // A failed load still stores the new flags but leaves the data, table and timing the
        // motion had.
        plat::ErrorLog("motion \"%s\": %s", path ? path : "", error.c_str());
        bake = bakeFlag ? 1 : 0;
        twoBuffer = twoBufferFlag ? 1 : 0;
        return false;
    }
    return Adopt(bakeFlag, twoBufferFlag, std::move(loaded));
}

bool CSpriteMotion::Adopt(bool bakeFlag, bool twoBufferFlag, std::unique_ptr<CMotionData> loaded) {
    bake = bakeFlag ? 1 : 0;
    twoBuffer = twoBufferFlag ? 1 : 0;
    if (!loaded) return false;
    // A motion frame lasts 60 / fps game frames; above 60 fps that is 0 and no frame can be shown.
    if (loaded->fps > 60) {
        plat::ErrorLog("motion refused: %d frames a second is above the game's 60", loaded->fps);
        return false;
    }
    Release();
    if (twoBuffer) {
        // Played only once baked: the draw orders come with the baked frames.
        spare = std::move(loaded);
        SetTiming(*spare);
    } else {
        data = std::move(loaded);
        // Activate may bake and reset `data`, so the timing is read from Active(): the baked
        // frames, or `data` when the motion is not baked or is too large to bake.
        Activate();
        SetTiming(*Active());
        // Only unbaked data needs its own draw-order table; baked motions use the table's shared
        // one.
        if (!table) AllocFrames(*data);
    }
    SetFrame(0);
    return true;
}

namespace {

template <class Key>
const Key* EntryAt(const MotionTrack<Key>& track, size_t e) {
    return e < track.keys.size() ? &track.keys[e] : nullptr;
}

int32_t ValueOr(const MotionPart& part, int track, size_t e, int32_t def) {
    const MotionValueKey* k = EntryAt(part.values[track], e);
    return k ? k->value : def;
}

uint8_t FlagOf(const MotionTrack<MotionFlagKey>& track, size_t e) {
    const MotionFlagKey* k = EntryAt(track, e);
    return k && k->flag ? 1 : 0;
}

}  // namespace

// `out` must hold one PartPose per part of `d`; part i is written to out[i].
void ReadPartPoses(const CMotionData& d, size_t e, PartPose* out) {
    for (size_t i = 0; i < d.parts.size(); ++i) {
        const MotionPart& part = d.parts[i];
        PartPose& p = out[i];
        p = PartPose{};
        p.posX = ValueOr(part, kTrackPosX, e, 0);
        p.posY = ValueOr(part, kTrackPosY, e, 0);
        p.angle = ValueOr(part, kTrackAngle, e, 0);
        p.scaleX = ValueOr(part, kTrackScaleX, e, 1000);
        p.scaleY = ValueOr(part, kTrackScaleY, e, 1000);
        // A missing alpha key means full opacity, which is the divisor itself (for example 10000
        // of 10000).
        p.alpha = ValueOr(part, kTrackAlpha, e, d.divisor);
        p.imgX = ValueOr(part, kTrackImgX, e, 0);
        p.imgY = ValueOr(part, kTrackImgY, e, 0);
        p.imgW = ValueOr(part, kTrackImgW, e, 0);
        p.imgH = ValueOr(part, kTrackImgH, e, 0);
        p.orgX = ValueOr(part, kTrackOrgX, e, 0);
        p.orgY = ValueOr(part, kTrackOrgY, e, 0);
        p.hidden = FlagOf(part.hide, e);
        p.flipH = FlagOf(part.flipH, e);
        p.flipV = FlagOf(part.flipV, e);
        if (const MotionVertexKey* v = EntryAt(part.vertex, e)) {
            for (int k = 0; k < 8; ++k) {
                p.vertex[k] = v->offsets[k];
                // Any nonzero offset switches the part to vertex mode; an all-zero key leaves the
                // mode off.
                if (v->offsets[k] != 0) p.vertexMode = 1;
            }
        }
        if (const MotionUserKey* u = EntryAt(part.user, e)) {
            p.userFrame = u->frame;
            p.userNumber = u->number;
        }
        // This is read from entry 0 whatever `e` is, so every frame carries the first user key's
        // frame.
        if (const MotionUserKey* u0 = EntryAt(part.user, 0)) p.firstUserFrame = u0->frame;
    }
}

namespace {

// The live baked motions by a fingerprint of their source data; a baked motion leaves when its
// last motion lets go of it.
using BakedMotions = std::unordered_multimap<uint64_t, std::weak_ptr<BakedMotion>>;

BakedMotions& LiveBakes() {
    static BakedMotions* bakes = new BakedMotions();  // kept for motions freed at exit
    return *bakes;
}

// Sizes, timing and value keys: equal data has equal fingerprints; equal fingerprints are then
// compared in full.
uint64_t Fingerprint(const CMotionData& d) {
    // Each value is folded in by xor followed by a multiply. Collisions are possible, which is why
    // ShareBakedMotion compares sources in full.
    uint64_t h = 1469598103934665603u;
    const auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211u; };
    for (int64_t v : {int64_t{d.partCount}, int64_t{d.divisor}, int64_t{d.fps}, int64_t{d.frameCount},
                      int64_t{d.form}, static_cast<int64_t>(d.parts.size())})
        mix(v);
    for (const MotionPart& part : d.parts) {
        mix(part.id);
        for (const MotionTrack<MotionValueKey>& track : part.values) {
            mix(static_cast<int64_t>(track.keys.size()));
            for (const MotionValueKey& k : track.keys) mix((int64_t{k.frame} << 32) ^ k.value);
        }
    }
    return h;
}

}  // namespace

std::shared_ptr<BakedMotion> ShareBakedMotion(const CMotionData& source) {
    const uint64_t key = Fingerprint(source);
    BakedMotions& live = LiveBakes();
    const auto [first, last] = live.equal_range(key);
    for (auto it = first; it != last; ++it) {
        std::shared_ptr<BakedMotion> held = it->second.lock();
        // A matching fingerprint is not enough; the source must compare equal, and an expired
        // entry fails lock().
        if (held && held->source == source) return held;
    }
    std::unique_ptr<CMotionData> frames = BakeMotionFrame(source, true);
    if (!frames) return nullptr;
    // The deleter runs when the last holder lets go. It then erases every expired entry under this
    // key, including the one for the object just deleted.
    std::shared_ptr<BakedMotion> baked(new BakedMotion(), [key](BakedMotion* gone) {
        delete gone;
        BakedMotions& bakes = LiveBakes();
        const auto [from, to] = bakes.equal_range(key);
        for (auto it = from; it != to;) it = it->second.expired() ? bakes.erase(it) : std::next(it);
    });
    baked->source = source;
    baked->frames = std::move(*frames);
    const size_t parts = baked->frames.parts.size();
    const int frameCount = baked->frames.frameCount;
    // Poses are frame-major. With 10 frames and 4 parts there are 44 poses, and frame f starts at
    // index f*4.
    baked->poses.resize(static_cast<size_t>(frameCount + 1) * parts);
    for (int f = 0; f <= frameCount; ++f)
        ReadPartPoses(baked->frames, static_cast<size_t>(f), &baked->poses[static_cast<size_t>(f) * parts]);
    // These entries start empty, and OrderAt sorts each one the first time its frame is drawn.
    baked->drawOrder.resize(static_cast<size_t>(frameCount) + 2);
    live.emplace(key, baked);
    return baked;
}

void MotionSteps::Keep(const void* data, int frames, int frame, uint32_t pictures, uint8_t drawOrder,
                       const SpriteHitBox* boxes, int count, bool marksLoopStart) {
    // Out-of-range arguments are dropped silently, so the frame is simply stepped in full again
    // next time.
    if (frames < 0 || frames > kMostFrames || frame < 0 || frame > frames || count < 0) return;
    // A change of data, picture slots or draw-order setting invalidates every kept step.
    if (data != from_ || pictures != pictures_ || drawOrder != drawOrder_) {
        Forget();
        from_ = data;
        pictures_ = pictures;
        drawOrder_ = drawOrder;
    }
    // A different frame count rebuilds the table; box indices of the old steps would no longer
    // match.
    if (steps_.size() != static_cast<size_t>(frames) + 1) {
        steps_.assign(static_cast<size_t>(frames) + 1, Step{});
        boxes_.clear();
    }
    Step& s = steps_[static_cast<size_t>(frame)];
    // Only the first result for a frame is kept; later calls for that frame change nothing.
    if (s.firstBox >= 0) return;
    s.firstBox = static_cast<int32_t>(boxes_.size());
    s.count = static_cast<uint8_t>(count);
    s.marksLoopStart = marksLoopStart ? 1 : 0;
    boxes_.insert(boxes_.end(), boxes, boxes + count);
}

void MotionSteps::Forget() {
    from_ = nullptr;
    steps_.clear();
    // shrink_to_fit returns the memory too, not just the sizes.
    steps_.shrink_to_fit();
    boxes_.clear();
    boxes_.shrink_to_fit();
}

void CSpriteMotion::Release() {
    steps.Forget();
    evaluated.reset();
    table.reset();
    data.reset();
    baked = 0;
    drawOrder.clear();
    drawOrder.shrink_to_fit();
    spare.reset();
    unbaked = 0;
    tooLarge = 0;
}

void CSpriteMotion::SetTiming(const CMotionData& d) {
    steps.Forget();
    // A rate of 0 is treated as 60. At 24 fps, ticks is 60/24 = 2 (integer division), so 50 frames
    // give an endFrame of 100 game frames.
    fps = d.fps == 0 ? 60 : d.fps;
    ticks = fps > 60 ? 1 : 60 / fps;
    startFrame = 0;
    currentFrame = 0;
    loopStart = 0;
    endFrame = ticks * d.frameCount;
    // A divisor of 0 becomes 1.
    divisor = d.divisor == 0 ? 1 : d.divisor;
}

void CSpriteMotion::AllocFrames(const CMotionData& d) {
    steps.Forget();  // a step without a draw order table draws nothing
    // With the flag off, any previous table is left as it is.
    if (!drawOrderFlag) return;
    drawOrder.clear();
    if (d.parts.empty()) return;
    // One entry a frame, each sorted when its frame is first drawn (OrderAt): any motion the file
    // format allows gets its table, however many parts and frames it has.
    try {
        // frameCount + 2 entries, matching the baked table's size.
        drawOrder.resize(static_cast<size_t>(d.frameCount) + 2);
    } catch (const std::bad_alloc&) {
        drawOrder.clear();
        ShowFatalError("Motion Error..");
    }
}

const MotionDrawOrder* CSpriteMotion::OrderAt(int frame) {
    const CMotionData* active = Active();
    // A baked motion reads and sorts the shared table, so its sort is visible to every motion
    // holding it.
    std::vector<MotionDrawOrder>& orders = table ? table->drawOrder : drawOrder;
    if (!active || frame < 0 || static_cast<size_t>(frame) >= orders.size()) return nullptr;
    MotionDrawOrder& order = orders[static_cast<size_t>(frame)];
    // An empty `ids` marks an entry that has not been sorted yet.
    if (order.ids.empty()) SortPartsForFrame(order, *active, frame);
    return &order;
}

void CSpriteMotion::SetFrame(int t) {
    currentFrame = t;
    // Wrapping starts only past endFrame, so t == endFrame stays on the last frame.
    if (loop && t > endFrame) {
        if (loopStart == startFrame) {
            // With endFrame 100 and t 130, currentFrame becomes 30.
            currentFrame = endFrame == 0 ? 0 : t % endFrame;
        } else {
            int64_t distance = static_cast<int64_t>(endFrame) - loopStart;
            if (distance == 0) distance = 1;
            // With loopStart 40 and endFrame 100, the distance is 60, so t 130 gives 40 + 30 % 60
            // = 70.
            currentFrame = static_cast<int32_t>(loopStart + (static_cast<int64_t>(t) - endFrame) % distance);
        }
    }
    // Every result, looped or not, is clamped to [startFrame, endFrame].
    if (currentFrame < startFrame) currentFrame = startFrame;
    if (currentFrame > endFrame) currentFrame = endFrame;
}

void CSpriteMotion::Activate() {
    // Without baking nothing is built: a two-buffer motion then never gets data in place of its
    // spare data and draws nothing; any other motion plays its unbaked data.
    if (!bake) return;
    CMotionData* source = twoBuffer ? spare.get() : data.get();
    // Once baked, or unbaked in two-buffer mode, repeat calls do nothing.
    if (!source || baked || unbaked) return;
    if (!MotionFitsBake(*source)) {
        // Too large to bake every frame: the motion plays its data unbaked, each shown frame
        // evaluated at its draw (in two-buffer mode the spare data, while the motion is active).
        if (!tooLarge)
            plat::ErrorLog("motion of %zu parts and %d frames is too large to bake; it plays unbaked",
                           source->parts.size(), source->frameCount);
        tooLarge = 1;
        // A single-buffer motion keeps playing `data`. A two-buffer motion plays `spare` and needs
        // its own draw-order table for it.
        if (twoBuffer) {
            unbaked = 1;
            AllocFrames(*source);
        }
        return;
    }
    std::shared_ptr<BakedMotion> frames = ShareBakedMotion(*source);
    if (!frames) return;
    steps.Forget();
    table = std::move(frames);
    evaluated.reset();
    // A single-buffer motion's data is dropped here; in two-buffer mode `spare` survives, so the
    // data can be baked again after Deactivate.
    data.reset();
    drawOrder.clear();
    baked = 1;
    ++bakeCount;
}

void CSpriteMotion::Deactivate() {
    steps.Forget();
    evaluated.reset();
    table.reset();
    // A single-buffer motion loses its data here as well; only `spare` remains.
    data.reset();
    baked = 0;
    if (unbaked) {
        unbaked = 0;
        drawOrder.clear();
        drawOrder.shrink_to_fit();
    }
}
