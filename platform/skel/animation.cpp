/*
 * Looks up skeleton data by name, samples keyed timelines and blends their values into a posed
 * skeleton, and runs per-track playback. ApplyAnimation passes each timeline to ApplyTimeline.
 * ApplyTimeline finds the key at the time with KeyAt, gets the eased weight toward the next key
 * from Between and Curve::Percent, and moves skeleton values toward the result by alpha.
 * AnimationState owns each track's current entry, the entry it mixes from and a queue of entries.
 * Update or SetTime moves the clocks, Promote then starts due queued entries through Start, and
 * Apply poses the skeleton from what remains.
 */
#include "platform/skel/animation.h"

#include <algorithm>
#include <cmath>

namespace plat::skel {

// ---- skeleton data lookups and curves ----

int SkeletonData::FindBone(const SjisString& name) const {
    // Linear scan; when names repeat the first match wins, and -1 means not found.
    for (const BoneData& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

int SkeletonData::FindSlot(const SjisString& name) const {
    for (const SlotData& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

Skin* SkeletonData::FindSkin(const SjisString& name) const {
    for (const auto& s : skins)
        if (s->name == name) return s.get();
    return nullptr;
}

Animation* SkeletonData::FindAnimation(const SjisString& name) {
    for (Animation& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

Curve Curve::MakeBezier(float cx1, float cy1, float cx2, float cy2) {
    Curve c;
    c.kind = Bezier;
    // Samples the cubic Bezier from (0,0) through the two control points to (1,1) at t = 0.1 ...
    // 0.9; Percent later interpolates linearly between these nine points and the two ends.
    for (int i = 1; i <= 9; ++i) {
        double t = i / 10.0, u = 1 - t;
        double b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        c.xs[i - 1] = float(b1 * cx1 + b2 * cx2 + b3);
        c.ys[i - 1] = float(b1 * cy1 + b2 * cy2 + b3);
    }
    return c;
}

float Curve::Percent(float p) const {
    p = std::clamp(p, 0.0f, 1.0f);
    if (kind == Linear) return p;
    // A stepped curve gives 0, so the value stays at the earlier key until the next key's time is
    // reached.
    if (kind == Stepped) return 0;
    float px = 0, py = 0;
    // Walks the segments from (0,0) through the nine samples to (1,1); with xs[0] = 0.1, ys[0] =
    // 0.2 and p = 0.05 the result is 0 + 0.2 * 0.05 / 0.1 = 0.1.
    for (int i = 0; i <= 9; ++i) {
        float x = i < 9 ? xs[i] : 1.0f, y = i < 9 ? ys[i] : 1.0f;
        if (p <= x) {
            // A sample whose x does not pass the previous one would divide by zero, so its y is
            // taken directly.
            if (x <= px) return y;
            return py + (y - py) * (p - px) / (x - px);
        }
        px = x, py = y;
    }
    return 1;
}

// ---- applying timelines ----

namespace {

// Index of the last key at or before t, or -1 before the first key.
int KeyAt(const std::vector<float>& times, float t) {
    // upper_bound gives the first key strictly after t; with times {0, 1, 2}, t = 1.5 gives key 1,
    // t = 2 gives key 2 and t = -1 gives -1.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return int(it - times.begin()) - 1;
}

// Interpolation weight between key k and k + 1 at time t (0 at the last key).
float Between(const Timeline& tl, int k, float t) {
    // At the last key, or when the next key has the same time, the weight is 0 so the key's own
    // values hold.
    if (size_t(k) + 1 >= tl.times.size()) return 0;
    float t0 = tl.times[size_t(k)], t1 = tl.times[size_t(k) + 1];
    if (t1 <= t0) return 0;
    return tl.curves[size_t(k)].Percent((t - t0) / (t1 - t0));
}

// The timeline's interpolated values at t into out (stride values); false before the first key.
bool Sample(const Timeline& tl, float t, int stride, float* out) {
    int k = KeyAt(tl.times, t);
    if (k < 0) return false;
    const float* v0 = &tl.values[size_t(k) * size_t(stride)];
    float p = Between(tl, k, t);
    for (int i = 0; i < stride; ++i) {
        float a = v0[i];
        // The next key's values start stride floats later; they are read only when p is not 0, so
        // the last key never reads past its row.
        out[i] = p == 0 ? a : a + (v0[stride + i] - a) * p;
    }
    return true;
}

float WrapDegrees(float d) {
    // fmod keeps the sign of d, so the result lands in -180..180; 350 becomes -10 and -270 becomes
    // 90.
    d = std::fmod(d, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

void ApplyTimeline(const Timeline& tl, Skeleton& sk, float t, float alpha) {
    float v[4];
    switch (tl.type) {
        case TimelineType::Rotate: {
            int k = KeyAt(tl.times, t);
            if (k < 0) return;
            float a0 = tl.values[size_t(k)], angle = a0;
            float p = Between(tl, k, t);
            // The key difference is wrapped so rotation between keys takes the shorter way: keys
            // 170 and -170 give a step of +20, not -340.
            if (p != 0) angle = a0 + WrapDegrees(tl.values[size_t(k) + 1] - a0) * p;
            Bone& bn = sk.bones[size_t(tl.target)];
            float target = bn.data->rotation + angle;
            // Keyed angles are relative to the setup rotation; the blend toward the target is
            // wrapped too, so rotation 170 toward target -170 with alpha 0.5 ends at 180.
            bn.rotation += WrapDegrees(target - bn.rotation) * alpha;
            return;
        }
        case TimelineType::Translate:
        case TimelineType::Scale:
        case TimelineType::Shear: {
            if (!Sample(tl, t, 2, v)) return;
            Bone& bn = sk.bones[size_t(tl.target)];
            const BoneData& d = *bn.data;
            // px and py point at the bone fields for this timeline type, so one blend below serves
            // all three kinds.
            float* px = tl.type == TimelineType::Translate ? &bn.x
                        : tl.type == TimelineType::Scale   ? &bn.scaleX
                                                           : &bn.shearX;
            float* py = tl.type == TimelineType::Translate ? &bn.y
                        : tl.type == TimelineType::Scale   ? &bn.scaleY
                                                           : &bn.shearY;
            float tx, ty;
            if (tl.type == TimelineType::Translate)
                tx = d.x + v[0], ty = d.y + v[1];
            else if (tl.type == TimelineType::Scale)
                tx = d.scaleX * v[0], ty = d.scaleY * v[1];
            else
                tx = d.shearX + v[0], ty = d.shearY + v[1];
            *px += (tx - *px) * alpha;
            *py += (ty - *py) * alpha;
            return;
        }
        case TimelineType::Color: {
            if (!Sample(tl, t, 4, v)) return;
            Color& c = sk.slots[size_t(tl.target)].color;
            c.r += (v[0] - c.r) * alpha;
            c.g += (v[1] - c.g) * alpha;
            c.b += (v[2] - c.b) * alpha;
            c.a += (v[3] - c.a) * alpha;
            return;
        }
        case TimelineType::Attachment: {
            int k = KeyAt(tl.times, t);
            if (k < 0) return;
            Slot& s = sk.slots[size_t(tl.target)];
            // Switches the attachment outright, whatever alpha; a key without a name clears the
            // slot.
            s.SetAttachment(tl.hasName[size_t(k)] ? sk.GetAttachment(tl.target, tl.names[size_t(k)])
                                                  : nullptr);
            return;
        }
        case TimelineType::Deform: {
            Slot& s = sk.slots[size_t(tl.target)];
            // A linked mesh that inherits its parent's deform follows the parent's timelines.
            if (!s.attachment || !s.attachment->TakesDeformOf(tl.attachment)) return;
            int k = KeyAt(tl.times, t);
            if (k < 0) return;
            const std::vector<float>& d0 = tl.deforms[size_t(k)];
            size_t n = d0.size();
            // The deform buffer is zero-filled when its length differs from the key's, then
            // blended toward the key values by alpha.
            if (s.deform.size() != n) s.deform.assign(n, 0.0f);
            float p = Between(tl, k, t);
            const std::vector<float>* d1 = p != 0 ? &tl.deforms[size_t(k) + 1] : nullptr;
            for (size_t i = 0; i < n; ++i) {
                float target = d1 ? d0[i] + ((*d1)[i] - d0[i]) * p : d0[i];
                s.deform[i] += (target - s.deform[i]) * alpha;
            }
            return;
        }
        case TimelineType::DrawOrder: {
            int k = KeyAt(tl.times, t);
            if (k < 0) return;
            const std::vector<int>& order = tl.drawOrders[size_t(k)];
            for (size_t i = 0; i < sk.drawOrder.size(); ++i)
                sk.drawOrder[i] = &sk.slots[order.empty() ? i : size_t(order[i])];
            return;
        }
    }
}

}  // namespace

void ApplyAnimation(const Animation& anim, Skeleton& sk, float time, bool loop, float alpha) {
    // Negative and NaN times are rejected, which is why an entry still waiting out its delay
    // (negative time) poses nothing.
    if (!(time >= 0)) return;
    // Non-looping playback past the duration keeps the time, so each timeline holds its last key;
    // a looping animation of zero duration always samples time 0.
    if (loop) time = anim.duration > 0 ? std::fmod(time, anim.duration) : 0;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (const Timeline& tl : anim.timelines) ApplyTimeline(tl, sk, time, alpha);
}

// ---- animation state ----

AnimationState::Track* AnimationState::Get(int track) {
    if (track < 0 || track >= kMaxTracks) return nullptr;
    // Tracks grow on demand to track + 1, so using track 5 first also creates empty tracks 0 to 4.
    if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
    return &tracks_[size_t(track)];
}

void AnimationState::Start(Track& t, std::unique_ptr<TrackEntry> e) {
    if (t.current) {
        // The mix length is looked up from the outgoing animation to the incoming one. With a
        // positive length the old current entry becomes the mix source and replaces any source
        // already mixing; otherwise no mix runs. On an empty track the entry keeps its own
        // mixDuration.
        e->mixDuration = mixes_.Get(t.current->animation, e->animation);
        if (e->mixDuration > 0)
            t.from = std::move(t.current);
        else
            t.from.reset();
    }
    t.current = std::move(e);
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* anim, bool loop) {
    Track* t = Get(track);
    if (!t || !anim) return nullptr;
    // Queued entries are discarded; the returned pointer stays owned by the state.
    t->queue.clear();
    auto e = std::make_unique<TrackEntry>();
    e->animation = anim;
    e->loop = loop;
    Start(*t, std::move(e));
    return t->current.get();
}

TrackEntry* AnimationState::AddAnimation(int track, const Animation* anim, bool loop, float delay) {
    Track* t = Get(track);
    if (!t || !anim) return nullptr;
    auto e = std::make_unique<TrackEntry>();
    e->animation = anim;
    e->loop = loop;
    if (!t->current) {
        // On an empty track the delay becomes a negative start time, so the entry counts up to 0
        // before it plays.
        e->time = -std::max(delay, 0.0f);
        Start(*t, std::move(e));
        return t->current.get();
    }
    const TrackEntry* prev = t->queue.empty() ? t->current.get() : t->queue.back().get();
    // Previous duration 2, mix 0.5 and delay 0 give a start 1.5 seconds in; delay -2 gives -0.5,
    // floored to 0.
    if (delay <= 0)
        delay = std::max(0.0f, prev->animation->duration - mixes_.Get(prev->animation, anim) + delay);
    // A queued entry's delay counts on the current entry's clock: add the delays of the entries
    // queued before it.
    for (const auto& q : t->queue) delay += q->delay;
    e->delay = delay;
    t->queue.push_back(std::move(e));
    return t->queue.back().get();
}

void AnimationState::ClearTracks() {
    tracks_.clear();
}

void AnimationState::Promote(Track& t) {
    // Loops so several entries can start within one long step.
    while (!t.queue.empty() && t.current && t.current->time >= t.queue.front()->delay) {
        // The overshoot carries over: current time 1.6 against a delay of 1.5 starts the next
        // entry at 0.1, with its mix already 0.1 along.
        float over = t.current->time - t.queue.front()->delay;
        std::unique_ptr<TrackEntry> next = std::move(t.queue.front());
        t.queue.erase(t.queue.begin());
        // The remaining delays are moved onto the new current entry's clock.
        for (auto& q : t.queue) q->delay -= next->delay;
        next->time = over;
        next->mixTime = over;
        next->delay = 0;
        Start(t, std::move(next));
        // When the overshoot already covers the whole mix, the old entry is dropped at once.
        if (t.current->mixDuration > 0 && t.current->mixTime >= t.current->mixDuration) t.from.reset();
    }
}

void AnimationState::Update(float dt) {
    for (Track& t : tracks_) {
        if (!t.current) continue;
        t.current->time += dt;
        if (t.from) {
            t.from->time += dt;
            t.current->mixTime += dt;
            // Once mixTime reaches mixDuration the old entry is destroyed and the current one
            // plays alone.
            if (t.current->mixTime >= t.current->mixDuration) t.from.reset();
        }
        Promote(t);
    }
}

void AnimationState::SetTime(float time) {
    for (Track& t : tracks_) {
        if (!t.current) continue;
        t.current->time = time;
        if (t.from) {
            // Only the current entry's clocks are set; the mix source keeps its own time.
            t.current->mixTime = time;
            if (t.current->mixTime >= t.current->mixDuration) t.from.reset();
        }
        Promote(t);
    }
}

void AnimationState::Apply(Skeleton& sk) const {
    for (const Track& t : tracks_) {
        if (!t.current) continue;
        float alpha = 1;
        if (t.from) {
            // The old entry is posed at full weight first and the current one is blended over it,
            // so the current weight grows from 0 to 1 across the mix. Tracks run in index order,
            // so higher tracks blend over lower ones.
            ApplyAnimation(*t.from->animation, sk, t.from->time, t.from->loop, 1);
            alpha = t.current->mixDuration > 0 ? t.current->mixTime / t.current->mixDuration : 1;
        }
        ApplyAnimation(*t.current->animation, sk, t.current->time, t.current->loop, alpha);
    }
}

const TrackEntry* AnimationState::Current(int track) const {
    // Unlike Get, these readers never grow the track list; out-of-range tracks give null.
    return track >= 0 && size_t(track) < tracks_.size() ? tracks_[size_t(track)].current.get() : nullptr;
}

const TrackEntry* AnimationState::MixingFrom(int track) const {
    return track >= 0 && size_t(track) < tracks_.size() ? tracks_[size_t(track)].from.get() : nullptr;
}

}  // namespace plat::skel
