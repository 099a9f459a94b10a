// Fills the application's seams for its media objects and the per-frame sound update when the
// layer is linked (media/CMakeLists.txt keeps this object in every program that links the layer).
#include "media/media_objects.h"

#include <string>

#include "core/app/cmain.h"

CSoundObjects* MainSounds() {
    return g_Main && g_Main->media ? &g_Main->media->sounds : nullptr;
}

namespace {

int InstallMediaObjectSeams() {
    g_EngineSeams.createMediaObjects = [](CMain& main) { main.media = new CMediaObjects(); };
    g_EngineSeams.destroyMediaObjects = [](CMain& main) {
        delete main.media;
        main.media = nullptr;
    };
    g_EngineSeams.updateAllSounds = &UpdateAllSounds;
    // The progress screen's animation: the shared wait skeleton, looped on track 0, stepped and
    // drawn at the centre. The animation is set only when its name changes: setting it again
    // would restart it at every call and the animation would never move.
    g_EngineSeams.drawProgressAnimation = [](CMain& main, const char* name, int cx, int cy) {
        if (!main.media) return;
        CSprite& wait = main.media->materials.Wait();
        static const CSprite* lastSprite = nullptr;
        static std::string lastName;
        if (&wait != lastSprite || lastName != name) wait.SetAnimation(name, true, 0);
        lastSprite = &wait;
        lastName = name;
        if (wait.kind == CSprite::kSkeleton) wait.StepFixed(static_cast<float>(cx), static_cast<float>(cy));
        wait.Draw(1, cx, cy, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    };
    return 1;
}

}  // namespace

extern "C" const int vg_media_objects_installed = InstallMediaObjectSeams();
