// The scene replay menus over the scene table of the system save record, on the thumbnail grid:
// a scene is unlocked when its key stands in the seen-scene register (or while the show-all
// switch is on), and choosing it hands its label to the engine's scene replay, which plays the
// scene and comes back to the menu's return line.
//   CSceneReplaySystem (SCENEREPLAYSYSTEM) fixed layout, modal, fades in from black; cancel fades
//                      to black and closes it, leaving the screen black for the scenario.
//   CSceneSystem2      (SCENEOPEN label / SCENECLOSE) laid out by the layout's `scenemode`; opens
//                      on the page the settings remember (SCENEREPLAYPAGE) and stores its page
//                      again when it closes or starts a scene.
#pragma once

#include <cstdint>

#include "adv/screens/grid_screen.h"
#include "adv/script/screen_seams.h"

class CSceneReplaySystem : public CGridScreen {
public:
    static constexpr int32_t kColumnStep = 180, kRowStep = 130;
    enum State : int32_t { kBrowsing = 0, kStarting = 1, kClosing = 3 };

    explicit CSceneReplaySystem(int32_t returnLine);
    void Update() override;

    int32_t returnLine = 0;
};

class CSceneSystem2 : public CGridScreen, public IClosableScreen {
public:
    enum State : int32_t { kBrowsing = 0, kStarting = 1 };

    explicit CSceneSystem2(int32_t returnLine);
    void Update() override;
    // Stores the grid's page in the settings, deletes the grid with its buttons and the menu.
    void Close() override;

    int32_t returnLine = 0;

private:
    void StorePage() const;
};
