// The media objects of the application object, and the registration that joins the media layer
// to the frame loop.
#pragma once

#include "media/sound/sound_objects.h"

struct CMediaObjects {
    CSoundObjects sounds;
};

// Fills the media entries of g_EngineSeams. Called once before the application object is built.
void RegisterMediaLayer();
