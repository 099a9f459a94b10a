// The media objects of the application object. The media layer creates them with the
// application object and releases them before it (through the application's seams, filled when
// the layer is linked).
#pragma once

#include "media/layer/object_handlers.h"
#include "media/materials/materials.h"
#include "media/sound/sound_objects.h"

struct CMediaObjects {
    CSoundObjects sounds;
    CSpriteHandler spriteHandler;  // sprites scripts load by name
    CLayerHandler layerHandler;    // layers scripts create by name or from a sprite
    CMaterials materials;          // sprites every screen borrows (score digits, star, flash, wait)
};
