// BGM_, Voice_ and SE_: the music player, the voice with its background channel, the single
// sound-effect channel, the looping background sound player and the numbered sound-effect and
// voice slots of the application's sound objects. The media layer owns volumes, fades and the
// restart guard (a sound restarts at most once every four frames).
#include <lua.hpp>

#include <cmath>
#include <set>
#include <string>

#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/lua/lua_host.h"
#include "media/functions/media_functions.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/world.h"

namespace {

// Play positions wrap here.
constexpr int64_t kSampleModulus = 9736504;

// A loop position from a script: whole sample frames, 0 for NaN and negatives, at most the
// largest position a stored loop point can hold.
int32_t LoopPosition(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(value);
}

void StopChannel(CSound& channel) {
    if (channel.loaded && channel.handle != -1) plat::SoundStop(channel.handle);
}

// Loads into the first free slot; a file that does not load gives its slot back and -1.
template <class Handler, class Loaded>
int LoadIntoSlot(Handler& handler, const std::string& name, Loaded loaded) {
    const int slot = handler.Load(name);
    if (slot < 0) return -1;
    if (!loaded(*handler.Get(slot))) {
        handler.slots[static_cast<size_t>(slot)].object.reset();
        handler.slots[static_cast<size_t>(slot)].name.clear();
        return -1;
    }
    return slot;
}

template <class Handler>
void ReleaseSlot(Handler& handler, int slot) {
    if (slot < 0 || slot >= Handler::kSlots) return;
    handler.slots[static_cast<size_t>(slot)].object.reset();
    handler.slots[static_cast<size_t>(slot)].name.clear();
}

// ---- BGM_ ----

// The world keeps the name and loop position even when the same music still plays.
// Music that cannot be played (no such file, or none the engine can play) is told once a run for
// each name, with the script's line; the stage goes on without it.
void TellMusicNotPlayed(lua_State* L, const std::string& name) {
    static std::set<std::string> told;
    if (!told.insert(name).second) return;
    const std::string where = LuaScriptPlace(L);
    ShowFatalError(
        "BGM_Play:%s the music \"%s\" cannot be played (no such file, or not a sound the game plays)",
        where.c_str(), ShownPath(g_DataFolder + name).c_str());
}

int BGM_Play(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "BGM_Play");
    if (!file) return 0;
    const std::string name = file;
    const bool loop = a.Bool(2);
    const int32_t position = LoopPosition(a.Num(3));
    if (CSoundObjects* s = MainSounds()) {
        const bool fresh = s->bgm.currentName != name;
        s->bgm.Play(name, loop, position);
        if (fresh && s->bgm.Current().handle < 0) TellMusicNotPlayed(L, name);
    }
    if (g_ShootingWorld) {
        g_ShootingWorld->stageMusicName = name;
        g_ShootingWorld->stageMusicLoop = position;
    }
    return 0;
}

int BGM_Stop(lua_State*) {
    CSoundObjects* s = MainSounds();
    if (!s) return 0;
    s->bgm.currentName.clear();
    StopChannel(s->bgm.Current());
    return 0;
}

// The name is forgotten, so playing the same file again loads it again; the sound goes on at
// volume 0 once the fade has ended.
int BGM_FadeOut(lua_State*) {
    CSoundObjects* s = MainSounds();
    if (!s) return 0;
    s->bgm.currentName.clear();
    s->bgm.Current().FadeTo(0.0f);
    return 0;
}

int BGM_GetCurrentSample(lua_State* L) {
    CSoundObjects* s = MainSounds();
    int64_t position = 0;
    if (s && s->bgm.Current().handle != -1) position = plat::SoundGetPosition(s->bgm.Current().handle);
    if (position < 0) position = 0;
    return ReturnNumber(L, static_cast<float>(position % kSampleModulus));
}

// ---- Voice_ ----

bool VoiceLoaded(const CVoice& v) {
    return v.voice.loaded != 0;
}

int Voice_Load(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "Voice_Load");
    if (!file) return ReturnNumber(L, -1);
    const std::string name = file;
    CSoundObjects* s = MainSounds();
    return ReturnNumber(L, s ? LoadIntoSlot(s->voiceHandler, name, VoiceLoaded) : -1);
}

int Voice_Release(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    if (CSoundObjects* s = MainSounds()) ReleaseSlot(s->voiceHandler, slot);
    return 0;
}

int Voice_PlayFile(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "Voice_PlayFile");
    if (!file) return 0;
    const std::string name = file;
    if (name.empty()) return 0;
    PlayVoiceFile("voice\\ogg\\" + name + ".ogg", 1.0f);
    return 0;
}

// False only when a voice has a handle and the mixer says it has stopped.
int Voice_IsPlayingFile(lua_State* L) {
    CSoundObjects* s = MainSounds();
    if (!s || s->voice.voice.handle == -1) return ReturnBool(L, true);
    return ReturnBool(L, plat::SoundIsPlaying(s->voice.voice.handle) != 0);
}

int Voice_StopFile(lua_State*) {
    StopVoiceFile();
    return 0;
}

// The pan comes in -255..255.
int Voice_SetFilePan(lua_State* L) {
    ScriptArgs a{L};
    const std::string key = a.Str(1);
    const float pan = a.Float(2);
    if (CSoundObjects* s = MainSounds()) s->voice.SetPan(key, pan / 255.0f);
    return 0;
}

int Voice_PlayBackgroundFile(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "Voice_PlayBackgroundFile");
    if (!file) return 0;
    const std::string name = file;
    if (name.empty()) return 0;
    PlayBackgroundVoice("voice\\" + name + ".ogg", 1.0f);
    return 0;
}

int Voice_StopBackgroundFile(lua_State*) {
    StopBackgroundVoice();
    return 0;
}

int Voice_Play(lua_State* L) {
    ScriptArgs a{L};
    const int slot = ToInt(a.Num(1));
    CSoundObjects* s = MainSounds();
    if (!s) return 0;
    if (CVoice* v = s->voiceHandler.Get(slot)) {
        v->voice.fadeTarget = 1.0f;
        v->Replay();
    }
    return 0;
}

// ---- SE_ ----

bool SeLoaded(const CSE& se) {
    return se.loaded != 0;
}

int SE_Load(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "SE_Load");
    if (!file) return ReturnNumber(L, -1);
    const std::string name = file;
    CSoundObjects* s = MainSounds();
    return ReturnNumber(L, s ? LoadIntoSlot(s->seHandler, name, SeLoaded) : -1);
}

int SE_Release(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    if (CSoundObjects* s = MainSounds()) ReleaseSlot(s->seHandler, slot);
    return 0;
}

// The loop flag is read only with exactly two arguments.
int SE_PlayFile(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "SE_PlayFile");
    if (!file) return 0;
    const std::string name = file;
    const bool loop = a.Count() == 2 ? a.Bool(2) : false;
    if (name.empty()) return 0;
    PlaySeFile(loop, name);
    return 0;
}

int SE_StopFile(lua_State*) {
    if (CSoundObjects* s = MainSounds()) StopChannel(s->se);
    return 0;
}

// The second argument is read (and so checked) with exactly two arguments, and changes nothing.
int SE_LoopFile(lua_State* L) {
    ScriptArgs a{L};
    const char* file = a.DataFileName(1, "SE_LoopFile");
    if (!file) return 0;
    const std::string name = file;
    if (a.Count() == 2) a.Bool(2);
    if (name.empty()) return 0;
    PlayBackgroundSe(name);
    return 0;
}

int SE_StopLoopFile(lua_State*) {
    if (CSoundObjects* s = MainSounds()) StopChannel(s->backgroundSe.Current());
    return 0;
}

int SE_Play(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    CSoundObjects* s = MainSounds();
    if (!s) return 0;
    if (CSE* se = s->seHandler.Get(slot)) se->Play(false, 0);
    return 0;
}

}  // namespace

const luaL_Reg kBgmFunctions[] = {
    {"BGM_Play", BGM_Play},       {"BGM_Stop", BGM_Stop},
    {"BGM_FadeOut", BGM_FadeOut}, {"BGM_GetCurrentSample", BGM_GetCurrentSample},
    {nullptr, nullptr},
};

const luaL_Reg kVoiceFunctions[] = {
    {"Voice_Load", Voice_Load},
    {"Voice_Release", Voice_Release},
    {"Voice_PlayFile", Voice_PlayFile},
    {"Voice_IsPlayingFile", Voice_IsPlayingFile},
    {"Voice_StopFile", Voice_StopFile},
    {"Voice_SetFilePan", Voice_SetFilePan},
    {"Voice_PlayBackgroundFile", Voice_PlayBackgroundFile},
    {"Voice_StopBackgroundFile", Voice_StopBackgroundFile},
    {"Voice_Play", Voice_Play},
    {nullptr, nullptr},
};

const luaL_Reg kSeFunctions[] = {
    {"SE_Load", SE_Load},
    {"SE_SetFile", SE_Load},
    {"SE_Release", SE_Release},
    {"SE_PlayFile", SE_PlayFile},
    {"SE_StopFile", SE_StopFile},
    {"SE_LoopFile", SE_LoopFile},
    {"SE_StopLoopFile", SE_StopLoopFile},
    {"SE_Play", SE_Play},
    {nullptr, nullptr},
};
