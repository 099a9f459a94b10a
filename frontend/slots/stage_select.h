// The stage select of the title's extra menu: any stage reached before, picked on a scrolling
// world map, then the mode, character and difficulty dialogs, then the world map of that stage
// (the run marked as a stage-select run). Cancel goes back to the title.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sprite.h"
#include "media/surface.h"

namespace tolvimar {

class CStageSelect : public Task {
public:
    static constexpr int32_t kTaskKind = 15;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int kStages = 9;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr float kDialogX = 600.0f, kDialogY = 50.0f;
    enum State {
        kMap = 0,
        kModeDialog = 1,
        kCharacterDialog = 2,
        kDifficultyDialog = 3,
        kLeaving = 4,
        kStarting = 5
    };

    struct Point {
        float x, y;
    };
    // The stage's point on the map (the world map's route points).
    static Point StagePoint(int stage);

    CStageSelect();
    // Every picture and sprite profile it loads.
    static std::vector<std::string> Files();
    ~CStageSelect() override;
    void Update() override;
    void Draw() override;

    // The highest stage that can be chosen: the furthest stage reached, clamped to 1..9, then at
    // most 8 without global flag 200 and at most 7 without global flag 199; 9 with show-all.
    static int HighestSelectable(int furthest, bool flag199, bool flag200, bool showAll);
    // The camera's progress 0..1 after n frames (complete at 30).
    static float CameraProgress(int32_t n);
    // The heading's vertical scale after n frames.
    static float HeadingScale(int32_t n);
    Point Camera() const;
    // The map's top-left corner for the current camera.
    Point MapPosition() const;

    CSurface map;
    std::array<CSurface, kStages + 1> labels, headings;  // 1..9
    Point cameraStart{}, cameraTarget{};
    int32_t frame = 0;
    int32_t selected = 1, previous = 1;
    int32_t highest = 1;
    TaskHandle dialog;
    CSprite ship;
    int32_t state = kMap;

private:
    void OpenModeDialog();
    void OpenCharacterDialog();
    void ReleaseShip();
};

// Opens the stage select (the title's way in).
void OpenStageSelect();

}  // namespace tolvimar
