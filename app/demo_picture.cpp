/*
 * Adds a counter task to the media objects the application creates, by putting CreateWithPicture
 * in the engine seam ahead of whatever function was there. A second install finds it already in
 * place and does nothing. Creation runs the earlier function first, then makes the counter only
 * when the digit 0.png exists in the data folder.
 */
#include "app/demo_picture.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "media/figure/figure.h"

namespace {

constexpr const char* kDigits = "demo\\picture\\digits\\";

// A number counting up to 12,345 in groups of three; Z adds 1000.
class CDemoCounter : public Task {
public:
    CDemoCounter() {
        kind = 14;
        SetPriority(1001.0f);
        figure_.Load(kDigits);
        figure_.rightX = 1200;
        figure_.offsetY = 40;
        figure_.spacing = 2;
        figure_.groupSize = 3;
        figure_.groupGap = 8;
        figure_.SetValue(12345);
    }

    void Update() override {
        // On each frame where the decide input is pushed, the value grows by 1000, so 12345
        // becomes 13345.
        if (g_Main->input.IsPushedDecide()) figure_.SetValue(figure_.value + 1000);
    }

    void Draw() override { figure_.Draw(0, 0); }

private:
    CFigure figure_;
};

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithPicture(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    if (FileExists((g_DataFolder + kDigits + "0.png").c_str())) new CDemoCounter();
}

}  // namespace

void InstallDemoPicture() {
    if (g_EngineSeams.createMediaObjects == &CreateWithPicture) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithPicture;
}
