#include "app/demo_picture.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "media/figure/figure.h"
#include "media/surface.h"

namespace {

constexpr const char* kPicture = "demo\\picture\\background.png";
constexpr const char* kDigits = "demo\\picture\\digits\\";
constexpr int kKeyS = 0x1F;

// The picture, placed through the camera so the screen shake moves it; X fades the screen to
// half black and back, S shakes it.
class CDemoPicture : public Task {
public:
    CDemoPicture() {
        kind = 7;
        SetPriority(1000.0f);
        picture_.Load(false, true, true, kPicture);
    }

    void Update() override {
        CMain& main = *g_Main;
        if (main.input.IsPushedCancel()) {
            main.fadeSpeed = 0.05f;
            main.fadeTarget = main.fadeTarget < 0.0f ? 0.0f : -0.5f;
        }
        if (main.input.keys[kKeyS] && !main.input.prevKeys[kKeyS]) main.ShakeScreen(30, 8);
    }

    void Draw() override {
        // The camera's top-left corner of the playing plane.
        int x = 0, y = 0;
        if (ProjectToScreen(-512.0f, -288.0f, 1024.0f, &x, &y, nullptr)) picture_.Draw(x, y, 1.0f, 0);
    }

private:
    CSurface picture_;
};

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
        if (g_Main->input.IsPushedDecide()) figure_.SetValue(figure_.value + 1000);
    }

    void Draw() override { figure_.Draw(0, 0); }

private:
    CFigure figure_;
};

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithPicture(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    if (FileExists((g_DataFolder + kPicture).c_str())) {
        new CDemoPicture();
        new CDemoCounter();
    }
}

}  // namespace

void InstallDemoPicture() {
    if (g_EngineSeams.createMediaObjects == &CreateWithPicture) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithPicture;
}
