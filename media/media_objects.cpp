// Fills the application's seams for its media objects and the per-frame sound update when the
// layer is linked (media/CMakeLists.txt keeps this object in every program that links the layer).
#include "media/media_objects.h"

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
    return 1;
}

}  // namespace

extern "C" const int vg_media_objects_installed = InstallMediaObjectSeams();
