// The animated character an image layer can carry instead of a sprite: up to 16 part pictures,
// 16 move and 16 scale tracks that follow point paths on keyframe curves, and 16 animation tracks
// that choose, frame by frame, which parts are drawn (optionally only while a voice speaks). The
// character may stand relative to the character of another layer and lean towards the mouse.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"

class CSurface;

class CAdvLayerSub : public IAdvLayerCharacter {
public:
    static constexpr int kParts = 16;
    static constexpr int kMaxPathPoints = 31;  // added points; point 0 is the start
    static constexpr int kMaxEntries = 32;
    static constexpr size_t kMaxPartName = 127;
    // Track states.
    static constexpr int32_t kStopped = 0, kOnce = 1, kLooped = 2;

    struct Part {
        CSurface* picture = nullptr;  // present only while loaded
        bool loaded = false;
        std::string file;
    };
    struct PathPoint {
        float frames = 0, x = 0, y = 0;
    };
    // A move or scale track: a point path evaluated on two curve rows.
    struct PathTrack {
        int32_t state = kStopped;
        int32_t count = 0;
        int32_t curveKind = 7;
        float time = 0, total = 0;
        PathPoint points[kMaxPathPoints + 1];
        int32_t rows[2] = {-1, -1};
    };
    struct AnimeEntry {
        float start = 0, end = 0, duration = 0;
        int32_t part = 0;
    };
    struct AnimeTrack {
        int32_t state = kStopped;
        int32_t count = 0;
        float time = 0;
        uint8_t lipSync = 0;
        AnimeEntry entries[kMaxEntries];
    };

    CAdvLayerSub() = default;
    ~CAdvLayerSub() override;
    CAdvLayerSub(const CAdvLayerSub&) = delete;
    CAdvLayerSub& operator=(const CAdvLayerSub&) = delete;

    // Loads a picture of the data folder into a part slot (0..15; others: false, nothing done).
    // The result is also the load status, which gates the animation and the drawing.
    bool Load(int slot, const std::string& file);
    // Adds a point to the track and rebuilds its curves from (0, 0); the time starts over. A
    // track holding 31 added points refuses more with a fatal message.
    void AddPathPoint(PathTrack& track, float frames, float x, float y);
    // Builds the track's rows: key 0 the start value at time 0, then each point after its frames.
    void BuildPathCurves(PathTrack& track, float startX, float startY);

    // Advances the tracks (before the layer's own update).
    void Update();
    // Draws the parts at the character's place plus the origin, its scales (percent) plus the
    // addends; before the layer's own picture.
    void Draw(int originX, int originY, float addX, float addY);

    int GetX() const;
    int GetY() const;
    float GetScaleOffsetX() const;
    float GetScaleOffsetY() const;
    float GetAngle() const { return 0.0f; }
    // The value of the current track of a kind (move or scale) at its time; (0, 0) without one.
    void CurrentOffset(const PathTrack* tracks, int current, float& x, float& y) const;

    // IAdvLayerCharacter.
    void PastePart(int x, int y, const std::string& file) override;
    void LoadPart(int slot, const std::string& file) override { Load(slot, file); }
    void ReleasePart(int slot) override;
    void SetPosition(float x, float y) override { posX = x, posY = y; }
    void SetReferenceLayer(int layer) override;
    void SetLockMouse(bool lock) override { lockMouse = lock; }
    void SetTrackSpeed(float speed) override { trackSpeed = speed; }
    void SetTrackState(TrackKind kind, int k, int state) override;
    void SetTrackCurve(TrackKind kind, int k, int curveKind) override;
    void ClearTrack(TrackKind kind, int k) override;
    void InitMovePass(int k) override;
    void PushMovePass(int k, int v) override;
    void AddMovePass(float frames, float x, float y, int k) override;
    void PushScalePass(int k, int v) override;
    void AddScalePass(float frames, float sx, float sy, int k) override;
    void PushAnime(int k, int v) override;
    void AddAnimation(float frames, int k, int part) override;
    void SetLipSync(int k, bool on) override;
    int HitTest(int x, int y) override;

    Part parts[kParts];
    bool loadStatus = false;
    bool lockMouse = false;
    double leanDistance = 2.0;
    float posX = 0, posY = 0;
    float scaleX = 100.0f, scaleY = 100.0f;
    double trackSpeed = 1.0;
    int32_t referenceLayer = -1;
    PathTrack moveTracks[kTracks];
    int32_t currentMove = 0;
    PathTrack scaleTracks[kTracks];
    int32_t currentScale = 0;
    AnimeTrack animeTracks[kTracks];
    int32_t currentAnime = 0;

private:
    void PushPath(PathTrack* tracks, int32_t& current, int k, int state);
    void StepPath(PathTrack& track, int32_t& current);
};

// The voice of the application object speaks: loaded, playing, with a volume scale above 0.
bool AdvVoiceSpeaking();
