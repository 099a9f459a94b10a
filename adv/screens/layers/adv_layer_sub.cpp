/*
 * Animated character for an image layer: part pictures held as surfaces, move and scale tracks
 * whose point paths become two keyframe curve rows each (x and y), and animation tracks of timed
 * entries that pick which parts draw. Update advances every path track by trackSpeed and the
 * current animation track by one frame, paused under lip sync while no voice speaks. Draw places
 * the parts at posX/posY plus the current move offset, optionally leaning towards the mouse. Curve
 * rows are owned per track, freed before each rebuild and in the destructor. The result of the
 * last Load, whatever its slot, gates animating and drawing.
 */
#include "adv/screens/layers/adv_layer_sub.h"

#include <cmath>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "media/layer/keyframe_curve.h"
#include "media/sound/sound_objects.h"
#include "media/surface.h"
#include "platform/gfx/filters.h"

// False when no sound objects exist.
bool AdvVoiceSpeaking() {
    const CSoundObjects* sounds = MainSounds();
    return sounds && sounds->voice.voice.IsSounding();
}

namespace {

// Every per-track method checks its index with this, so an index outside 0..kTracks-1 is ignored.
bool ValidTrack(int k) {
    return k >= 0 && k < IAdvLayerCharacter::kTracks;
}

void FreeRows(CAdvLayerSub::PathTrack& t) {
    // Resetting each row to -1 makes a second free (a rebuild, then the destructor) do nothing.
    for (int32_t& row : t.rows) {
        if (row >= 0) FreeCurve(row);
        row = -1;
    }
}

}  // namespace

CAdvLayerSub::~CAdvLayerSub() {
    // Animation tracks own no curve rows, so only the move and scale tracks are freed.
    for (Part& p : parts) delete p.picture;
    for (PathTrack* tracks : {moveTracks, scaleTracks})
        for (int k = 0; k < kTracks; ++k) FreeRows(tracks[k]);
}

bool CAdvLayerSub::Load(int slot, const std::string& file) {
    if (slot < 0 || slot >= kParts) return false;
    Part& p = parts[slot];
    delete p.picture;
    p.picture = nullptr;
    p.loaded = false;
    auto* picture = new CSurface();
    // loadStatus follows this load alone: a failed load into part 5 stops all drawing even while
    // part 0 is loaded.
    loadStatus = picture->Load(false, true, true, file);
    if (loadStatus) {
        p.picture = picture;
        p.loaded = true;
    } else {
        delete picture;  // a failed part leaves its slot empty
    }
    // The name is kept, cut to 127 characters, even when the load failed.
    p.file = file.substr(0, kMaxPartName);
    return loadStatus;
}

void CAdvLayerSub::ReleasePart(int slot) {
    if (slot < 0 || slot >= kParts) return;
    delete parts[slot].picture;
    parts[slot].picture = nullptr;
    parts[slot].loaded = false;
}

void CAdvLayerSub::PastePart(int x, int y, const std::string& file) {
    // Always pastes into part 0; the other picture lives on the stack and is freed on return, and
    // 255 is full strength.
    if (!parts[0].loaded) return;
    CSurface other;
    if (!other.Load(false, false, true, file)) return;
    // The renderer keeps the blend inside the part picture.
    plat::ImageBlendMultiply(parts[0].picture->CurrentImage(), x, y, other.CurrentImage(), 255);
}

int CAdvLayerSub::HitTest(int x, int y) {
    if (!loadStatus || !parts[0].loaded) return 0;
    // Coordinates are taken relative to the character's current place, move-track offset included.
    return parts[0].picture->GetPixelAlpha(x - GetX(), y - GetY());  // 0 off the picture
}

void CAdvLayerSub::SetReferenceLayer(int layer) {
    // Only a layer slot can be a reference; any other number means none.
    referenceLayer = layer >= 0 && layer < 128 ? layer : -1;
}

void CAdvLayerSub::BuildPathCurves(PathTrack& t, float startX, float startY) {
    FreeRows(t);
    // Keys are point 0 (the start) plus count added points held in points[1..count]. Start (0, 0),
    // then 30 frames to (100, 0), then 20 to (100, 50): x keys at times 0, 30, 50 hold 0, 100,
    // 100, and the period is 50.
    const int n = t.count + 1;
    for (int32_t& row : t.rows) row = AllocCurve(n);
    const float start[2] = {startX, startY};
    for (int a = 0; a < 2; ++a) {
        CurveRow* row = CurveAt(t.rows[a]);
        if (!row) continue;
        float time = 0.0f;
        row->keys[0].time = 0.0f;
        row->keys[0].value = start[a];
        for (int i = 1; i < n; ++i) {
            time += t.points[i].frames;
            row->keys[i].time = time;
            row->keys[i].value = a == 0 ? t.points[i].x : t.points[i].y;
        }
        row->startTime = 0.0f;
        row->period = time;
        PrepareCurve(t.rows[a]);
    }
    // Summed apart from the axis loop, so total is set even when a row could not be found.
    float total = 0.0f;
    for (int i = 1; i < n; ++i) total += t.points[i].frames;
    t.total = total;
}

void CAdvLayerSub::AddPathPoint(PathTrack& t, float frames, float x, float y) {
    if (t.count >= kMaxPathPoints) {
        ShowFatalError("移動パスが多すぎます");
        return;
    }
    ++t.count;
    t.points[t.count] = {frames, x, y};
    // Each new point rebuilds from (0, 0); PushPath later rebuilds from where the character
    // stands.
    BuildPathCurves(t, 0.0f, 0.0f);
    t.time = 0.0f;
}

void CAdvLayerSub::CurrentOffset(const PathTrack* tracks, int current, float& x, float& y) const {
    x = y = 0.0f;
    if (!ValidTrack(current)) return;
    const PathTrack& t = tracks[current];
    // An empty track or a missing row gives (0, 0), so the character falls back to posX/posY.
    if (t.count < 1 || t.rows[0] < 0 || t.rows[1] < 0) return;
    x = EvaluateCurve(t.rows[0], t.curveKind, t.time);
    y = EvaluateCurve(t.rows[1], t.curveKind, t.time);
}

int CAdvLayerSub::GetX() const {
    float x = 0, y = 0;
    CurrentOffset(moveTracks, currentMove, x, y);
    // The cast truncates towards zero: posX 10 plus an offset of -2.7 gives 7.
    return static_cast<int>(posX + x);
}

int CAdvLayerSub::GetY() const {
    float x = 0, y = 0;
    CurrentOffset(moveTracks, currentMove, x, y);
    return static_cast<int>(posY + y);
}

float CAdvLayerSub::GetScaleOffsetX() const {
    float x = 0, y = 0;
    CurrentOffset(scaleTracks, currentScale, x, y);
    return x;
}

float CAdvLayerSub::GetScaleOffsetY() const {
    float x = 0, y = 0;
    CurrentOffset(scaleTracks, currentScale, x, y);
    return y;
}

void CAdvLayerSub::PushPath(PathTrack* tracks, int32_t& current, int k, int state) {
    if (!ValidTrack(k)) return;
    float x = 0, y = 0;
    // The offset is read from the old current track before the switch, so the new path begins
    // where the character is and shows no jump; a track with no points still becomes current, and
    // its offset is (0, 0).
    CurrentOffset(tracks, current, x, y);  // where the character stands before the switch
    PathTrack& t = tracks[k];
    if (t.count > 0) BuildPathCurves(t, x, y);
    current = k;
    t.state = state;
    t.time = 0.0f;
}

void CAdvLayerSub::PushMovePass(int k, int v) {
    PushPath(moveTracks, currentMove, k, v);
}

void CAdvLayerSub::PushScalePass(int k, int v) {
    PushPath(scaleTracks, currentScale, k, v);
}

void CAdvLayerSub::AddMovePass(float frames, float x, float y, int k) {
    if (ValidTrack(k)) AddPathPoint(moveTracks[k], frames, x, y);
}

void CAdvLayerSub::AddScalePass(float frames, float sx, float sy, int k) {
    if (ValidTrack(k)) AddPathPoint(scaleTracks[k], frames, sx, sy);
}

void CAdvLayerSub::InitMovePass(int k) {
    if (!ValidTrack(k)) return;
    // Only count and state change; the curve rows stay allocated until the next build or the
    // destructor.
    moveTracks[k].count = 0;
    moveTracks[k].state = kStopped;
}

void CAdvLayerSub::SetTrackState(TrackKind kind, int k, int state) {
    if (!ValidTrack(k)) return;
    switch (kind) {
        case TrackKind::kMove:
            moveTracks[k].state = state;
            break;
        case TrackKind::kScale:
            scaleTracks[k].state = state;
            break;
        case TrackKind::kAnime:
            animeTracks[k].state = state;
            break;
    }
}

void CAdvLayerSub::SetTrackCurve(TrackKind kind, int k, int curveKind) {
    if (!ValidTrack(k)) return;
    // Animation tracks have no curve, so that kind is ignored; the new kind applies at the next
    // evaluation.
    if (kind == TrackKind::kMove) moveTracks[k].curveKind = curveKind;
    if (kind == TrackKind::kScale) scaleTracks[k].curveKind = curveKind;
}

void CAdvLayerSub::ClearTrack(TrackKind kind, int k) {
    if (!ValidTrack(k)) return;
    switch (kind) {
        case TrackKind::kMove:
            // The state is left as it was; a playing animation track with no entries draws
            // nothing.
            moveTracks[k].count = 0;
            break;
        case TrackKind::kScale:
            scaleTracks[k].count = 0;
            break;
        case TrackKind::kAnime:
            animeTracks[k].count = 0;
            break;
    }
}

void CAdvLayerSub::PushAnime(int k, int v) {
    if (!ValidTrack(k)) return;
    // Becomes current whatever the old track's state.
    currentAnime = k;
    animeTracks[k].state = v;
    animeTracks[k].time = 0.0f;
}

void CAdvLayerSub::AddAnimation(float frames, int k, int part) {
    if (!ValidTrack(k)) return;
    AnimeTrack& t = animeTracks[k];
    if (t.count >= kMaxEntries) {
        ShowFatalError("アニメーションの数が多すぎます");
        return;
    }
    float s = 0.0f;
    // Entries run end to end: durations 10 then 5 give [0, 10] and [10, 15], and since both ends
    // are inclusive, at time 10 both parts draw.
    for (int i = 0; i < t.count; ++i) s += t.entries[i].duration;
    t.entries[t.count] = {s, s + frames, frames, part};
    t.time = 0.0f;
    ++t.count;
    t.state = kLooped;
}

void CAdvLayerSub::SetLipSync(int k, bool on) {
    if (ValidTrack(k)) animeTracks[k].lipSync = on ? 1 : 0;
}

void CAdvLayerSub::StepPath(PathTrack& t, int32_t& current) {
    if (t.state != kStopped) t.time = static_cast<float>(static_cast<double>(t.time) + trackSpeed);
    if (t.state == kOnce && t.time >= t.total) {
        // Any play-once track that ends makes track 0 current, even when it was not current.
        current = 0;
        // Held 0.01 below total: with total 50 the time stays at 49.99.
        t.time = static_cast<float>(static_cast<double>(t.total) - 0.01);
        t.state = kStopped;
    }
}

void CAdvLayerSub::Update() {
    for (int k = 0; k < kTracks; ++k) {
        StepPath(moveTracks[k], currentMove);
        StepPath(scaleTracks[k], currentScale);
    }
    // Path tracks advance even without a loaded picture; animation time does not.
    if (!loadStatus || !ValidTrack(currentAnime)) return;
    AnimeTrack& a = animeTracks[currentAnime];
    if (a.state != kOnce && a.state != kLooped) return;
    if (!a.lipSync || AdvVoiceSpeaking()) a.time += 1.0f;
    const float last = a.count > 0 ? a.entries[a.count - 1].end : 0.0f;
    // Time must pass the last end before wrapping: with last 15, frame 16 returns a looped track
    // to 0.
    if (a.time > last) {
        a.time = 0.0f;
        if (a.state == kOnce) {
            // Only track 0 visibly stays on its last entry: another track hands the draw to 0.
            currentAnime = 0;
            a.time = last;
        }
    }
}

void CAdvLayerSub::Draw(int originX, int originY, float addX, float addY) {
    int x = GetX() + originX;
    int y = GetY() + originY;
    const float sx = scaleX + GetScaleOffsetX() + addX;
    const float sy = scaleY + GetScaleOffsetY() + addY;
    if (lockMouse && g_Main) {
        const int w = parts[0].loaded ? parts[0].picture->width : 0;
        const int h = parts[0].loaded ? parts[0].picture->height : 0;
        const int cx = x + w / 2, cy = y + h / 2;
        const int mx = g_Main->input.mouseX, my = g_Main->input.mouseY;
        // The box is part 0's rectangle; with part 0 unloaded it shrinks to a point, so almost any
        // mouse position leans. A mouse straight to the right moves x by +2 (cos 0 times
        // leanDistance 2).
        if (mx < cx - w / 2 || mx > cx + w / 2 || my < cy - h / 2 || my > cy + h / 2) {
            const double a = std::atan2(static_cast<double>(my - cy), static_cast<double>(mx - cx));
            x = static_cast<int>(std::cos(a) * leanDistance + x);
            y = static_cast<int>(std::sin(a) * leanDistance + y);
        }
    }
    if (!loadStatus || !ValidTrack(currentAnime)) return;
    auto drawPart = [&](int slot) {
        if (slot < 0 || slot >= kParts || !parts[slot].loaded) return;  // a bad part number draws nothing
        // Scales are truncated to whole percent: 100.7 draws as 100.
        parts[slot].picture->DrawRotated(x, y, 0, 255, static_cast<int>(sx), static_cast<int>(sy), 0.0f);
    };
    const AnimeTrack& a = animeTracks[currentAnime];
    if (a.state == kStopped) {
        // A stopped track draws every loaded part, stacked in slot order; a playing one draws, in
        // entry order, each entry whose span holds the time.
        for (int slot = 0; slot < kParts; ++slot) drawPart(slot);
    } else if (a.state == kOnce || a.state == kLooped) {
        for (int i = 0; i < a.count; ++i)
            if (a.entries[i].start <= a.time && a.time <= a.entries[i].end) drawPart(a.entries[i].part);
    }
}
