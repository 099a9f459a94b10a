/*
 * Adds a demo menu task: a sprite button group of three labelled buttons and a volume slider at a
 * fixed place, with cursor and decide sounds, and a lamp drawn beside the last decided button.
 * InstallDemoMenu puts CreateWithMenu in front of the engine's media-object hook; it runs the
 * previous hook first, then creates the menu only when the first button picture exists in the data
 * folder.
 */
#include "app/demo_menu.h"

#include <string>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound.h"
#include "media/surface.h"

namespace {

constexpr const char* kFolder = "demo\\menu\\";
constexpr int kX = 300, kY = 90;  // the group's place, clear of the other demo pieces
constexpr int kButtons = 3;
constexpr int kRowStep = 64;  // buttons at y 0, 64, 128 in the group
constexpr int kSliderSlot = kButtons;
// The slider sits at y 192 in the group, one row step below the third button at 128.
constexpr int kSliderY = 3 * kRowStep;
constexpr float kPriority = 3600.0f;

std::string Picture(const std::string& name) {
    return std::string(kFolder) + name + ".png";
}

// Owns the group and its sounds, keeps the group open (each decision is reported for one frame)
// and moves the lamp to the decided button.
class CDemoMenu : public Task {
public:
    CDemoMenu() {
        SetPriority(kPriority);
        tick_.Load("se\\menu_tick.wav");
        chime_.Load("se\\chime.wav");
        lamp_.Load(false, true, true, Picture("lamp"));
        auto* group = new CSpriteButtonCtrl(false);
        if (!group) return;
        group_ = group->Handle();
        group->positionX = kX;
        group->positionY = kY;
        group->repeatDecide = 1;
        group->SetCursorSound(&tick_);
        group->SetDecideSound(&chime_);
        const char* const labels[kButtons] = {"はじめる", "せってい", "おわる"};
        for (int i = 0; i < kButtons; ++i) {
            const std::string n = std::to_string(i);
            if (CButton* b = group->AddButton(i, Picture("button" + n), Picture("button" + n + "_on"), 0,
                                              i * kRowStep, true))
                b->SetLabel(0, 12, 20, true, labels[i]);
        }
        if (CButton* slider =
                group->AddVolumeButton2(kSliderSlot, Picture("track"), Picture("knob"), 0, kSliderY, true))
            slider->SetMargin(6);
        group->SetPriority(kPriority + 1.0f);
    }

    ~CDemoMenu() override {
        // The group plays this task's sounds: it goes first.
        delete group_.As<CSpriteButtonCtrl>();
    }

    void Update() override {
        CSpriteButtonCtrl* group = group_.As<CSpriteButtonCtrl>();
        // A decision on the slider slot 3, or any negative value, leaves chosen_ and so the lamp
        // unchanged.
        if (group && group->decided >= 0 && group->decided < kButtons) chosen_ = group->decided;
    }

    void Draw() override {
        // The lamp goes right of the group at x 516; e.g. chosen_ 2 gives y 90 + 128 = 218, and
        // nothing is drawn before the first decision.
        if (chosen_ >= 0)
            lamp_.Draw(kX + 216.0f, static_cast<float>(kY + chosen_ * kRowStep), 1.0f, kBlendNormal);
    }

private:
    TaskHandle group_;
    CSystemSound tick_, chime_;
    CSurface lamp_;
    int chosen_ = -1;
};

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithMenu(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    if (FileExists((g_DataFolder + Picture("button0")).c_str())) new CDemoMenu();
}

}  // namespace

void InstallDemoMenu() {
    // Installing twice would store CreateWithMenu as its own successor and make it call itself, so
    // a second call returns here.
    if (g_EngineSeams.createMediaObjects == &CreateWithMenu) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithMenu;
}
