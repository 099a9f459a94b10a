/*
 * Runs the stage select as one task. The constructor loads the map, each stage's label and
 * heading, the ship and the music, and works out the highest stage offered. Update moves the
 * choice along the route and restarts the camera glide. It then walks the mode, character and
 * difficulty dialogs, taking each answer from the shared dialog result. Leaving and starting wait
 * until the screen is fully black, release the ship, open the title or the stage's world map and
 * delete the task. Draw places the map so the gliding camera sits near screen centre.
 */
#include "frontend/slots/stage_select.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/file/file_preload.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "frontend/common/screen_helpers.h"
#include "media/sound/sound_objects.h"
#include "shooting/graphic_dialog.h"
#include "shooting/scenery/handovers.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr const char* kDialogs = "System\\Dialog\\";
constexpr const char* kShip = "player\\tolvimar\\tolvmar.ssf";
constexpr const char* kMusic = "bgm\\menu3.ogg";

// One dialog button: its picture and hover picture, both under kDialogs, and the y at which
// OpenDialog adds it; x is always 130.
struct Button {
    const char* normal;
    const char* hover;
    int y;
};
// A button's index is the dialog's answer: 0 normal and 1 EX go straight to SetExMode, so the
// order must stay.
constexpr Button kModeButtons[2] = {
    {"modeSelect\\modeSELECT_NORMAL.PNG", "modeSelect\\modeSELECT_NORMAL_OVER.PNG", 190},
    {"modeSelect\\modeSELECT_EX.PNG", "modeSelect\\modeSELECT_EX_OVER.PNG", 245},
};
constexpr Button kCharacterButtons[4] = {
    {"CharacterSelect\\CHARASELECT_TOLV_01.PNG", "CharacterSelect\\CHARASELECT_TOLV_02.PNG", 190},
    {"CharacterSelect\\CHARASELECT_PELZ_01.PNG", "CharacterSelect\\CHARASELECT_PELZ_02.PNG", 245},
    {"CharacterSelect\\CHARASELECT_QSRA_01.PNG", "CharacterSelect\\CHARASELECT_QSRA_02.PNG", 300},
    {"CharacterSelect\\CHARASELECT_DARK_01.PNG", "CharacterSelect\\CHARASELECT_DARK_02.PNG", 355},
};

// Builds a dialog at kDialogX, kDialogY with the background picture and every button of the table
// in order, then lets the dialog centre them; callers keep only its handle.
template <size_t N>
CGraphicDialog* OpenDialog(const char* picture, const Button (&buttons)[N]) {
    auto* d =
        new CGraphicDialog(std::string(kDialogs) + picture, CStageSelect::kDialogX, CStageSelect::kDialogY);
    if (!d) return nullptr;
    for (const Button& b : buttons)
        d->AddButton(std::string(kDialogs) + b.normal, std::string(kDialogs) + b.hover, 130, b.y);
    d->CenterButtons();
    return d;
}

// Builds a stage picture path with a two-digit stage number: prefix "F" and stage 3 end in
// F03.png, the empty prefix in 03.png.
std::string StagePicture(const char* prefix, int stage) {
    char name[64];
    std::snprintf(name, sizeof name, "stage\\fullmap\\%s%02d.png", prefix, stage);
    return name;
}

}  // namespace

CStageSelect::Point CStageSelect::StagePoint(int stage) {
    const MapPoint& p = CFullmap2::kRoute[static_cast<size_t>(std::clamp(stage, 0, CFullmap2::kPoints - 1))];
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

int CStageSelect::HighestSelectable(int furthest, bool flag199, bool flag200, bool showAll) {
    if (showAll) return kStages;
    // Example: furthest 12 with flag 199 set and flag 200 clear is clamped to 9, then capped at 8;
    // a furthest of 0 still gives 1.
    int h = std::clamp(furthest, 1, kStages);
    if (!flag200) h = std::min(h, 8);
    if (!flag199) h = std::min(h, 7);
    return h;
}

float CStageSelect::CameraProgress(int32_t n) {
    // Frame k (1..30) adds 31 - k of 465 steps, so the glide slows to a stop: n = 1 gives 30 /
    // 465, n = 15 gives 345 / 465 (about 0.74), and n of 30 or more gives exactly 1.
    n = std::min(n, 30);
    return static_cast<float>(n * (61 - n)) / 2.0f / 465.0f;
}

float CStageSelect::HeadingScale(int32_t n) {
    // With u = n / 15 capped at 2, the scale 2.5u - u² is 0 on frame 0, overshoots to about 1.56
    // near frame 19 and settles at 1 from frame 30.
    const float u = static_cast<float>(std::min(n, 30)) / 15.0f;
    return 2.5f * u - u * u;
}

CStageSelect::Point CStageSelect::Camera() const {
    const float t = CameraProgress(frame);
    return {cameraStart.x + (cameraTarget.x - cameraStart.x) * t,
            cameraStart.y + (cameraTarget.y - cameraStart.y) * t};
}

CStageSelect::Point CStageSelect::MapPosition() const {
    const Point c = Camera();
    // Shifts the map so the camera lands at (512, 320) on screen, keeping x within -1024..0; y is
    // only held above -1470. Example: camera x 200 gives 312, clamped to 0.
    return {std::clamp(512.0f - c.x, -1024.0f, 0.0f), std::max(320.0f - c.y, -1470.0f)};
}

std::vector<std::string> CStageSelect::Files() {
    // The ship, the music, the map, both dialog backgrounds, the label and heading of each of the
    // 9 stages and both pictures of every button: 35 names.
    std::vector<std::string> files = {kShip, kMusic, "stage\\fullmap\\map4.png",
                                      std::string(kDialogs) + "modeSelect\\modeSELECT_MAIN.PNG",
                                      std::string(kDialogs) + "CharacterSelect\\CHARASELECT_MAIN.PNG"};
    for (int s = 1; s <= kStages; ++s) {
        files.push_back(StagePicture("", s));
        files.push_back(StagePicture("F", s));
    }
    for (const Button& b : kModeButtons)
        files.insert(files.end(), {std::string(kDialogs) + b.normal, std::string(kDialogs) + b.hover});
    for (const Button& b : kCharacterButtons)
        files.insert(files.end(), {std::string(kDialogs) + b.normal, std::string(kDialogs) + b.hover});
    return files;
}

CStageSelect::CStageSelect() {
    SetLoading(true);
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    ship.Load(true, false, false, false, kShip);
    const CGlobalFlag* g = g_GlobalFlag;
    // Without the global flags, both flags count as clear and the furthest stage as 1, so only
    // stage 1 is offered unless the config's view-all is set.
    highest = HighestSelectable(g ? g->GetFurthestStage() : 1, g && g->GetGlobal(199) != 0,
                                g && g->GetGlobal(200) != 0, g_GlobalConfig && g_GlobalConfig->viewAll != 0);
    map.Load(false, false, true, "stage\\fullmap\\map4.png");
    for (int s = 1; s <= kStages; ++s) {
        labels[static_cast<size_t>(s)].Load(false, false, true, StagePicture("", s));
        headings[static_cast<size_t>(s)].Load(false, false, true, StagePicture("F", s));
    }
    cameraStart = cameraTarget = StagePoint(1);
    if (g_Main) {
        g_Main->FadeToClear(kFadeSpeed);
        g_Main->dialogOpen = 0;
    }
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusic, true, 0);
    SetLoading(false);
}

CStageSelect::~CStageSelect() {
    ReleasePreloadedFiles(0);
}

void CStageSelect::OpenModeDialog() {
    CGraphicDialog* d = OpenDialog("modeSelect\\modeSELECT_MAIN.PNG", kModeButtons);
    dialog = d ? d->Handle() : TaskHandle();
}

void CStageSelect::OpenCharacterDialog() {
    CGraphicDialog* d = OpenDialog("CharacterSelect\\CHARASELECT_MAIN.PNG", kCharacterButtons);
    dialog = d ? d->Handle() : TaskHandle();
}

void CStageSelect::ReleaseShip() {
    ReleasePreloadedFiles(1);
    ship.ReleaseAll();
}

void CStageSelect::Update() {
    // previous is taken before any input so that a change of selected can be seen below; frame
    // counts from the last change of stage and drives both the glide and the heading.
    ++frame;
    previous = selected;
    if (!g_Main) return;
    CMain& m = *g_Main;
    const CInput& in = m.input;
    // A dialog's answer, taken once.
    int answer = -1;
    // Only in a dialog state, with no dialog open and a result waiting. The result is reset to -1
    // so the same answer is never taken twice.
    if (state >= kModeDialog && state <= kDifficultyDialog && !m.dialogOpen && m.dialogResult >= 0) {
        answer = m.dialogResult;
        m.dialogResult = -1;
    }
    const bool cancel = m.dialogOpen && in.IsPushedCancel();
    auto closeDialog = [this] {
        if (auto* d = dialog.As<CGraphicDialog>()) d->Close();
        dialog = TaskHandle();
    };
    switch (state) {
        case kMap:
            // Left or down steps back a stage, right or up steps forward. The clamp keeps the
            // choice within 1..highest, so a push at either end changes nothing and plays no
            // sound.
            if (in.IsPushedLeft() || in.IsDownOnChange()) {
                --selected;
            } else if (in.IsPushedRight() || in.IsUpOnChange()) {
                ++selected;
            }
            selected = std::clamp(selected, 1, highest);
            if (selected != previous) {
                PlayWorldSound(WorldSound::kOver);
                // The new glide starts from the old target, not from where the camera is drawn
                // now. Resetting frame to 0 restarts both the glide and the heading's growth.
                cameraStart = cameraTarget;
                cameraTarget = StagePoint(selected);
                frame = 0;
            }
            if (in.IsPushedDecideAny()) {
                PlayWorldSound(WorldSound::kClick);
                OpenModeDialog();
                state = kModeDialog;
            } else if (in.IsPushedCancel()) {
                PlayWorldSound(WorldSound::kCancel);
                m.FadeToBlack(kFadeSpeed);
                state = kLeaving;
            }
            return;
        case kModeDialog:
            if (answer == 0 || answer == 1) {
                if (g_GameData) g_GameData->SetExMode(answer);
                PlayWorldSound(WorldSound::kClick);
                OpenCharacterDialog();
                state = kCharacterDialog;
            } else if (cancel) {
                closeDialog();
                state = kMap;
            }
            return;
        case kCharacterDialog:
            if (answer >= 0 && answer <= 3) {
                SetWorldPlayerType(answer);
                PlayWorldSound(WorldSound::kClick);
                CGraphicDialog* d = OpenDifficultyDialog(kDialogX, kDialogY);
                dialog = d ? d->Handle() : TaskHandle();
                state = kDifficultyDialog;
            } else if (cancel) {
                closeDialog();
                state = kMap;
            }
            return;
        case kDifficultyDialog:
            if (ApplyDifficultyAnswer(answer)) {
                state = kStarting;
                m.FadeToBlack(kFadeSpeed);
            } else if (cancel) {
                closeDialog();
                OpenCharacterDialog();
                state = kCharacterDialog;
            }
            return;
        case kLeaving:
            // Waits for full black (-1). true asks the title to keep the current music and fade it
            // out rather than start its own. delete this comes last and Update returns at once.
            if (m.fadeValue != -1.0f) return;
            ReleaseShip();
            if (g_StageSeams.createTitle) g_StageSeams.createTitle(true);
            delete this;
            return;
        case kStarting:
            if (m.fadeValue != -1.0f) return;
            if (g_ShootingWorld) g_ShootingWorld->stageSelectRun = 1;
            ReleaseShip();
            new CFullmap(selected);
            delete this;
            return;
        default:
            return;
    }
}

void CStageSelect::Draw() {
    const Point at = MapPosition();
    if (map.loaded) map.Draw(at.x, at.y, 1.0f, 0);
    for (int s = 1; s <= highest; ++s) {
        CSurface& label = labels[static_cast<size_t>(s)];
        const Point p = StagePoint(s);
        if (label.loaded)
            label.Draw(at.x + p.x, at.y + p.y - static_cast<float>(label.height) * 5.0f / 6.0f, 1.0f, 0);
    }
    // The heading hangs 192 to the right of the camera's target, not its current point. Its bottom
    // edge stays fixed while its top moves with the scale, stretching the whole picture to height
    // × scale at its own width. Nothing is drawn at scale 0, that is on the frame a change resets.
    CSurface& heading = headings[static_cast<size_t>(std::clamp(selected, 1, kStages))];
    const float scale = HeadingScale(frame);
    if (heading.loaded && scale > 0.0f) {
        const float h = static_cast<float>(heading.height);
        const float bottom = at.y + cameraTarget.y + h / 6.0f - 128.0f;
        const float left = at.x + cameraTarget.x + 192.0f;
        heading.DrawRect(1.0f,
                         plat::Rect{static_cast<int>(left), static_cast<int>(bottom - h * scale),
                                    static_cast<int>(left) + heading.width, static_cast<int>(bottom)},
                         plat::Rect{0, 0, heading.width, heading.height}, 0);
    }
    const Point c = Camera();
    ship.SetMotion(0);
    ship.Draw(frame, static_cast<int>(at.x + c.x), static_cast<int>(at.y + c.y), 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

void OpenStageSelect() {
    new CStageSelect();
}

}  // namespace tolvimar
