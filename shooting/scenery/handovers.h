// Tasks that carry the game from one screen to the next around the stages. The title and map
// hand-overs wait five frames, so the screen that created them finishes its own frame and deletes
// itself first. The thank-you screen shows its picture for ten seconds after the last stage. The
// world map walks the player's figure along the route from the previous stage to the next while
// the next stage's files load, then starts the stage; a decide or cancel press starts it at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/surface.h"
#include "shooting/script_coroutine.h"

namespace tolvimar {

class CTitleSave : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kWaitFrames = 5;

    explicit CTitleSave(bool keepMusic);
    void Update() override;
    void Draw() override {}

    int32_t frame = 0;
    uint8_t keepMusic;
};

class CThankYou : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kFadeFrame = 540;
    static constexpr int32_t kEndFrame = 600;
    static constexpr const char* kPictureFile = "system\\staffroll\\thanks.PNG";
    static constexpr const char* kMusicFile = "bgm\\logo.ogg";

    CThankYou();
    void Update() override;
    void Draw() override;

    CSurface picture;
    int32_t frame = 0;
};

class CFullmap : public Task {
public:
    static constexpr int32_t kTaskKind = 15;
    static constexpr float kTaskPriority = 2200.0f;

    explicit CFullmap(int32_t stage);
    void Update() override;
    void Draw() override {}

    int32_t frame = 0;
    int32_t stage;
};

struct MapPoint {
    int32_t x, y;
};

class CFullmap2 : public Task {
public:
    static constexpr int32_t kTaskKind = 15;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int kPoints = 11;
    static constexpr int kStagePictures = 9;  // slots 1 to 9
    static constexpr int32_t kWalkFrames = 240;
    static constexpr int32_t kWalkSum = 28920;  // 241 x 240 / 2
    static constexpr int32_t kRiseFrame = 200;
    static constexpr int32_t kFadeFrame = 250;
    static constexpr int32_t kLastFrame = 300;
    static constexpr int32_t kFastForwardLimit = 490;
    static constexpr int32_t kFastForwardStep = 8;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr float kPictureLift = 0.8333333f;
    static constexpr const char* kMusicFile = "bgm\\menu3.ogg";
    // Where each stage begins on the map; point 0 is the starting place.
    static const std::array<MapPoint, kPoints> kRoute;

    explicit CFullmap2(int32_t stage);
    ~CFullmap2() override;
    void Update() override;
    void Draw() override;

    // The walk's progress 0..1 at a frame (eased, complete at frame 240).
    static float WalkProgress(int32_t frame);
    // The stage picture's vertical stretch at a frame after frame 200 (overshoots, 1 from 250).
    static float RiseScale(int32_t frame);
    // Where the figure stands at the current frame.
    float CurrentX() const;
    float CurrentY() const;
    // The view offset that keeps the figure in sight, limited to the map.
    float ViewX() const;
    float ViewY() const;

    // How many file preloads are still pending (the file cache's count; tests put in their own).
    static int (*pendingPreloads)();

    CSurface map;
    std::array<CSurface, kStagePictures + 2> stagePictures;  // slots 1 to 9 are loaded
    CSurface flag;
    MapPoint start{}, end{};
    int32_t frame = 0;
    int32_t walkFrame = 0;
    int32_t stage;
    ScriptCoroutinePtr preload;
};

// The global Lua function the world map runs while the stage's files load (EX names when ex).
std::string PreloadFunctionName(int32_t stage, bool ex);

}  // namespace tolvimar
