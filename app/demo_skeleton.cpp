/*
 * Puts two looping skeletal animations on screen through a task created alongside the
 * application's media objects. Install puts CreateWithSkeletons in front of the seam's previous
 * function and does nothing if it is already there. Creation calls the previous function first,
 * then makes the task only when the mascot atlas exists. Each update advances one frame counter
 * shared by both sprites and steps them at their fixed positions; Draw then renders that same
 * frame.
 */
#include "app/demo_skeleton.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "media/sprite.h"

namespace {

constexpr const char* kMascot = "demo\\skeleton\\mascot.atlas";
constexpr const char* kWait = "System\\systemParts\\wait.atlas";
constexpr int kMascotX = 1100, kMascotY = 300;  // its feet
constexpr int kWaitX = 300, kWaitY = 660;
constexpr float kPriority = 3500.0f;

class CDemoSkeletons : public Task {
public:
    CDemoSkeletons() {
        SetPriority(kPriority);
        mascot_.Load(true, false, true, false, kMascot);
        mascot_.SetAnimation("idle", true, 0);
        wait_.Load(true, false, true, false, kWait);
        wait_.SetAnimation("wait", true, 0);
    }

    void Update() override {
        ++frame_;
        mascot_.Step(kMascotX, kMascotY, frame_, 1.0f, 1.0f, 0.0f);
        wait_.Step(kWaitX, kWaitY, frame_, 1.0f, 1.0f, 0.0f);
    }

    void Draw() override {
        mascot_.Draw(frame_, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        wait_.Draw(frame_, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }

private:
    CSprite mascot_;
    CSprite wait_;
    int frame_ = 0;
};

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithSkeletons(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    // Only the mascot atlas is checked; the wait atlas is loaded whether or not it is present.
    if (FileExists((g_DataFolder + kMascot).c_str())) new CDemoSkeletons();
}

}  // namespace

void InstallDemoSkeletons() {
    if (g_EngineSeams.createMediaObjects == &CreateWithSkeletons) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithSkeletons;
}
