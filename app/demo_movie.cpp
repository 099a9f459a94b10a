#include "app/demo_movie.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/file/cfile.h"
#include "media/layer/layer.h"
#include "media/media_objects.h"

namespace {

// "(L0)": the movie starts over from its first frame; "(A)": its right half is the alpha.
constexpr const char* kMovie = "demo\\movie\\orb(L0)(A).ogv";

void (*g_NextCreateMediaObjects)(CMain&) = nullptr;

void CreateWithMovie(CMain& main) {
    if (g_NextCreateMediaObjects) g_NextCreateMediaObjects(main);
    if (!main.media || !FileExists((g_DataFolder + kMovie).c_str())) return;
    CLayer* layer = main.media->layerHandler.Get(main.media->layerHandler.CreateLayer(kMovie));
    if (!layer) return;
    // Centred at (830, 180) of the 1280 x 720 screen, fading in.
    layer->x = 190;
    layer->y = -180;
    layer->alpha = 0;
}

}  // namespace

void InstallDemoMovie() {
    if (g_EngineSeams.createMediaObjects == &CreateWithMovie) return;
    g_NextCreateMediaObjects = g_EngineSeams.createMediaObjects;
    g_EngineSeams.createMediaObjects = &CreateWithMovie;
}
