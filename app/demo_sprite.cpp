/*
 * Adds a walker sprite task through the same chained media-object seam as the other demos, created
 * only when its profile file exists. Each update steps the animation, then tests the mouse against
 * the sprite's hit boxes. It switches between motion 0 and 1 only when the hover state changes,
 * not every frame.
 */
#include "app/demo_sprite.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "core/task/task.h"
#include "media/sprite.h"

namespace {

constexpr const char* kProfile = "demo\\sprite\\walker.ssf";
constexpr int kX = 640, kY = 420;
constexpr float kPriority = 3500.0f;

class CDemoWalker : public Task {
public:
    CDemoWalker() {
        SetPriority(kPriority);
        sprite_.Load(true, false, false, false, kProfile);
    }

    void Update() override {
        ++frame_;
        sprite_.Step(0, 0, frame_, 1.0f, 1.0f, 0.0f);
        // Mouse coordinates are made relative to the point (640, 420) where the sprite is drawn,
        // the frame the hit boxes are tested in. A mouse at (650, 430) tests as (10, 10).
        const int mx = g_Main->input.mouseX - kX, my = g_Main->input.mouseY - kY;
        bool over = false;
        for (int i = 0; i < sprite_.hitBoxCount; ++i) {
            const SpriteHitBox& b = sprite_.hitBoxes[i];
            over = over || (mx >= b.left && mx < b.right && my >= b.top && my < b.bottom);
        }
        if (over != hover_) {
            hover_ = over;
            sprite_.SetMotion(hover_ ? 1 : 0);
        }
    }

    void Draw() override { sprite_.Draw(frame_, kX, kY, 1.0f, 1.0f, 1.0f, 0.0f, 0); }

private:
    CSprite sprite_;
    int frame_ = 0;
    bool hover_ = false;
};

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithWalker(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    if (FileExists((g_DataFolder + kProfile).c_str())) new CDemoWalker();
}

}  // namespace

void InstallDemoSprite() {
    if (g_EngineSeams.createMediaObjects == &CreateWithWalker) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithWalker;
}
