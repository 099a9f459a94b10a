/*
 * Registers the media layer's seams: creating and deleting the application's media objects, and
 * the per-frame sound update. MainSounds returns the running application's sound objects, or null.
 */
#include "core/app/cmain.h"
#include "core/app/engine_seams.h"
#include "media/media_objects.h"

CSoundObjects* MainSounds() {
    return g_Main && g_Main->media ? &g_Main->media->sounds : nullptr;
}

namespace {

void RegisterSoundSeams(EngineSeams& seams) {
    seams.updateAllSounds = UpdateAllSounds;
}

}  // namespace

void RegisterMediaLayer() {
    g_EngineSeams.createMediaObjects = [](CMain& main) { main.media = new CMediaObjects(); };
    g_EngineSeams.destroyMediaObjects = [](CMain& main) {
        delete main.media;
        main.media = nullptr;
    };
    RegisterSoundSeams(g_EngineSeams);
}
