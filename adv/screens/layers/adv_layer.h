// One of the 128 scenario image layers (slot n draws at priority 3000 + n, task kind 53). A layer
// shows one sprite (picture or movie, motion sprite, skeleton) with a fade, a cross-fade when its
// picture changes, three eased tracks (move, scale, angle) that can also follow point paths on
// keyframe curves, a horizontal shake, a colour tint, a blend kind and the picture-viewing pan.
// It writes and reads back its 896-byte record of the game record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"

class CSprite;
class CGameData;
class CAdvLayerSub;

// Marks read from a layer's picture name.
struct AdvLayerNameMarks {
    uint8_t loop = 0;        // "(L)" or "(L0)"; any other number turns looping off
    int32_t loopNumber = 0;  // the number between "(L" and the first ")" of the name
    uint8_t alpha = 0;       // "(A)": the movie's right half is its alpha
};
// Step 2-4 of a picture load: the caller's loop flag, "(A)" flag and loop number, then the marks
// of the name override them.
AdvLayerNameMarks ReadAdvLayerNameMarks(bool loop, bool alpha, int32_t loopNumber, const std::string& name);

// The screen colour of the current game record (the screen-colour command), which multiplies
// every layer's colour; 1, 1, 1 without a game record.
void GetAdvScreenColour(float rgb[3]);

// The layer record's offsets (little-endian, packed).
namespace advlayerrecord {
constexpr size_t kUsed = 0, kName = 1, kBlend = 257, kAnchor = 261, kMotion = 265, kPriority = 269,
                 kBaseX = 273, kBaseY = 277, kDepth = 281, kStandX = 285, kStandY = 289, kStandZ = 293,
                 kAngle = 297, kScaleX = 301, kScaleY = 305, kFadeTo = 309, kRed = 313, kGreen = 317,
                 kBlue = 321, kLoop = 325, kReserved = 326, kAlphaFlag = 327, kSkin = 328, kAnimation = 584,
                 kPlaySpeed = 840, kWritten = 844, kSize = 896;
constexpr size_t kNameField = 256;
}  // namespace advlayerrecord

class CAdvLayer : public Task, public IAdvLayer {
public:
    static constexpr int32_t kTaskKind = 53;
    static constexpr int kNewPictureLength = 30;
    static constexpr int kOldPictureLength = 60;
    static constexpr float kScrollDecay = 0.990099f;

    // A track of eased values (two axes for move and scale, one for the angle).
    struct Track {
        int32_t easing = 0;
        int32_t total = 1;
        int32_t current = 0;
        float s[2] = {}, c[2] = {}, e[2] = {};
    };
    struct PathPoint {
        float frames = 0, v[2] = {};
    };
    struct Path {
        std::vector<PathPoint> points;
        int32_t rows[2] = {-1, -1};
        int32_t curveKind = 0;
        uint8_t loop = 0;
    };

    CAdvLayer();
    CAdvLayer(bool loop, bool alphaFlag, int32_t loopNumber, const std::string& name);
    ~CAdvLayer() override;

    void Update() override;
    void Draw() override;

    // Loads the picture into a new sprite (a sprite the layer still had is deleted).
    bool LoadPicture(bool loop, bool alphaFlag, int32_t loopNumber, const std::string& name) override;
    bool ChangePicture(int changeKind, const std::string& name);
    std::string GetFileName() const override { return fileName; }
    bool IsSkeleton() const override;
    // Replaces the animated character by a new one whose part 0 is the picture; false when the
    // picture could not be loaded (the character then draws nothing until a part loads).
    bool LoadAnimatedCharacter(const std::string& name) override;
    IAdvLayerCharacter* Character() override;

    void StartFadeIn(float frames) override;
    void StartFadeOut(float frames) override;

    void StartMove(float x, float y, int frames, int easing) override;
    void StartZoom(float sx, float sy, int frames, int easing) override;
    void StartAngle(float degrees, int frames, int easing) override;
    void StartReturnMove(int frames) override;
    void FitToScreen() override;

    void PushMovePoint(float frames, float x, float y);
    void PushZoomPoint(float frames, float sx, float sy);
    void PushAnglePoint(float frames, float degrees);
    void PlayMovePath(bool loop);
    void PlayZoomPath(bool loop);
    void PlayAnglePath(bool loop);

    void ClearPath(PathKind path) override;
    void PushPathPoint(PathKind path, float frames, float a, float b) override;
    void SetPathCurve(PathKind path, int32_t curveKind) override;
    void PlayPath(PathKind path, bool loop) override;

    float GetBaseX() const override { return baseX; }
    float GetBaseY() const override { return baseY; }
    void SetBase(float x, float y) override { baseX = x, baseY = y; }
    void SetPosition(float x, float y) override;
    float GetMoveX() const override { return moveX; }
    void SetMoveX(float x) override { moveX = x; }
    void SetStanding(float x, float y) override { standX = x, standY = y; }
    void SetScale(float sx, float sy) override { scaleX = sx, scaleY = sy; }
    void SetAngle(float degrees) override { angle = degrees; }
    int32_t GetAnchor() const override { return anchor; }
    void SetAnchor(int32_t a) override { anchor = a; }
    void SetMotion(int32_t n) override;
    void SetBlendKind(int32_t kind) override { blendKind = kind; }
    void SetColour(float r, float g, float b) override;
    void SetAlpha(float a) override { alpha = a; }
    void SetShake(int32_t frames, int32_t amplitude) override;
    // The movie of a picture sprite plays at this rate, a skeleton's clock runs at it.
    void SetPlaySpeed(float speed) override;

    void SetSkin(const std::string& name) override;
    void SetAnimation(const std::string& name, bool loop) override;
    void AddAnimation(const std::string& name, bool loop, float delay) override;
    // Multiplies a picture of the data folder into the layer's picture (clipped to it) at the
    // strength 0..1; false when either picture is missing.
    bool PasteImageBlend(int x, int y, const std::string& file, float strength) override;
    // Multiplies a picture of the data folder at full strength into the picture's image, or into
    // the skeleton page found by the last region hit test (at that hit minus (x, y)). Each
    // skeleton loads its own pages, so a paste never shows on another layer's skeleton.
    bool PasteImage(int x, int y, const std::string& file) override;

    // Writes the record (the names cut to 255 bytes) / reads it back into this layer, every name
    // bounded to its field. The record array is the caller's; index outside 0..127 writes nothing.
    // A record is damaged (and read back into nothing) when its used flag is not 1, a name has
    // no terminator inside its field, the picture name climbs out of the data folder (".."), or
    // the priority is no finite number.
    void WriteRecord(uint8_t* record) const;
    bool ReadRecord(const uint8_t* record);

    int GetScreenX();
    int GetScreenY();
    // The picture's width and height (1 for every sprite that is no picture).
    int PictureWidth() const;
    int PictureHeight() const;

    bool IsPictureReady() const override;
    void ChangePicture(const std::string& file) override { ChangePicture(3, file); }
    void FinishMove() override;
    bool HitTestRegion(int x, int y) const override;
    // Each particle draws from CMain's generator: its phase a = r % 100, then y = r % screen
    // height, x = r % screen width (0 for a size of 0); direction a x 0.01 turns. Stops early when
    // the task heap is full. (Defined with the dust effect.)
    void SpawnDust(int count) override;
    void SaveToRecord(CGameData& record, int slot) override;
    void RestoreFromRecord(const CGameData& record, int slot) override;

    CSprite* sprite = nullptr;
    CSprite* oldSprite = nullptr;
    int32_t frame = 0;
    int32_t motion = 0;
    float baseX = 0, baseY = 0, depth = 1024.0f;
    float scrollX = 0, scrollY = 0;
    float standX = 0, standY = 0, standZ = 0;
    float moveX = 0, moveY = 0;
    float alpha = 1.0f, fadeAlpha = 1.0f, oldAlpha = 1.0f;
    int32_t newCount = 0, oldCount = 0;
    float scaleX = 1.0f, scaleOffsetX = 0, scaleY = 1.0f, scaleOffsetY = 0;
    float angle = 0, angleOffset = 0;
    int32_t changeKind = 0;
    int32_t anchor = 0;
    int32_t blendKind = 0;
    uint8_t alphaFlag = 0, loop = 0, reserved = 0;
    int32_t loopNumber = 0;
    float playSpeed = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    std::string skinName, animationName, fileName;
    int32_t shakeFrames = 0, shakeAmplitude = 0;
    float fadeFrom = 1.0f, fadeTo = 1.0f, fadeTotal = 60.0f, fadeRemaining = 60.0f;
    Track moveTrack, scaleTrack, angleTrack;
    Path movePath, zoomPath, anglePath;
    int32_t pictureViewing = 0;
    CAdvLayerSub* character = nullptr;

private:
    void Init();
    // Runs one track over n axes; false when the layer must stop (never for now).
    void StepTrack(Track& track, Path& path, int axes, bool moveTrack, float* out[2],
                   void (CAdvLayer::*replay)(bool));
    void PlayPath(Path& path, Track& track, int axes, const float from[2], float* base[2], bool truncate,
                  bool loop);
    void ApplyPlaySpeed();
    Path& PathOf(PathKind kind);
    void DrawCharacter();
};

// The picture name of a sound record (used flag 1, terminated, no ".." part); false otherwise.
bool ReadAdvLayerRecordName(const uint8_t* record, std::string& name);

// Registers the layer's factory with the adventure engine (done at start-up by every program
// that links the screens).
void RegisterAdvLayerFactory();
