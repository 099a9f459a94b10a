// Applying animations to a skeleton, and the animation state: tracks, queued entries, mixes.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/skel/skeleton.h"

namespace plat::skel {

// Applies `anim` at `time` seconds (modulo its duration when looping) with weight alpha 0..1:
// every value moves from the skeleton's current one toward the animation's by alpha. Before a
// timeline's first key it does nothing; after its last key it holds the last value. Rotation
// takes the shorter way; translate and shear add to the setup pose, scale multiplies it.
// Attachment and draw-order keys apply once their time is reached, whatever alpha.
void ApplyAnimation(const Animation& anim, Skeleton& skeleton, float time, bool loop, float alpha);

// Mix durations between pairs of animations (seconds), with a default.
class MixTable {
public:
    float defaultMix = 0;
    void Set(const Animation* from, const Animation* to, float duration) { mixes_[{from, to}] = duration; }
    float Get(const Animation* from, const Animation* to) const {
        auto it = mixes_.find({from, to});
        return it == mixes_.end() ? defaultMix : it->second;
    }

private:
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    float delay = 0;  // queued: the current entry's time at which this one starts
    float time = 0;   // seconds since it started (negative while it waits)
    float mixTime = 0, mixDuration = 0;
};

class AnimationState {
public:
    static constexpr int kMaxTracks = 64;

    explicit AnimationState(const MixTable& mixes) : mixes_(mixes) {}

    // Replaces the track's current entry (restarting an animation that is already current),
    // mixing from the old one and clearing the queue. Tracks outside 0..63 are ignored.
    TrackEntry* SetAnimation(int track, const Animation* anim, bool loop);
    // Queues an entry. delay <= 0: the previous entry's duration minus the mix duration, plus
    // delay. On an empty track the entry becomes current, waiting out a positive delay.
    TrackEntry* AddAnimation(int track, const Animation* anim, bool loop, float delay);
    void ClearTracks();

    // Advances every entry and mix, then starts queued entries that are due.
    void Update(float dt);
    // Sets every current entry's time (and mix time while a mix runs) to t, then starts queued
    // entries that are due.
    void SetTime(float t);
    // Tracks in ascending order: while mixing, the old entry at full weight and the new one over
    // it by mixTime / mixDuration; otherwise the current entry at full weight.
    void Apply(Skeleton& skeleton) const;

    const TrackEntry* Current(int track) const;
    const TrackEntry* MixingFrom(int track) const;

private:
    struct Track {
        std::unique_ptr<TrackEntry> current, from;
        std::vector<std::unique_ptr<TrackEntry>> queue;
    };
    const MixTable& mixes_;
    std::vector<Track> tracks_;

    Track* Get(int track);
    void Start(Track& t, std::unique_ptr<TrackEntry> e);
    void Promote(Track& t);
};

}  // namespace plat::skel
