// The sound objects the application object owns.
#pragma once

#include "media/sound/players.h"
#include "media/sound/sound.h"
#include "media/sound/voice.h"

struct CSoundObjects {
    CSE se;
    CHSE hse;
    CSystemSound systemSound;
    CBGM bgm;
    CBackgroundSE backgroundSe;
    CBackgroundHSE backgroundHse;
    CVoice voice;
    CSEHandler seHandler;
    CVoiceHandler voiceHandler;
};

// The sound objects of the running application object; null before it has its media objects.
CSoundObjects* MainSounds();
