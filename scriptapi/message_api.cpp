// The functions without a family prefix: the stage's message box (its text, name plate and
// prompt), the confirm tests a story script polls once a frame, lines handed to the adventure
// engine's message window, and the quake.
//
// A test that consumes its press reads the input once more (CInput::Update), which passes a word
// through the replay stream: recording and playback take the same path, so the stream stays in
// step.
#include <lua.hpp>

#include <limits>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "media/sound/sound_objects.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/hud/message_window.h"
#include "shooting/world.h"

namespace {

CAdvScript* Engine() {
    return g_Main && g_Main->advScript ? CAdvScript::Current() : nullptr;
}

tolvimar::CMessageText* MessageText() {
    return g_ShootingWorld ? g_ShootingWorld->messageText.As<tolvimar::CMessageText>() : nullptr;
}

// Without a text nothing is shown, so nothing is finished; a text that this frame's press finished
// waits for a press of its own.
bool TextFullyShown() {
    const tolvimar::CMessageText* text = MessageText();
    return text && text->IsConfirmable();
}

// A shown text that waited long enough goes on without a press (an idle player, or one who holds
// the fire button throughout).
bool TextAdvancesByItself() {
    const tolvimar::CMessageText* text = MessageText();
    return text && text->AdvancesByItself();
}

// The count check of five functions: the message, and false for the caller to give up.
bool CountIs(ScriptArgs& a, int expected, const char* message) {
    if (a.Count() == expected) return true;
    ShowFatalError("%s", message);
    return false;
}

void ConsumePress() {
    if (g_Main) g_Main->input.Update();
}

void ClosePrompt() {
    if (g_ShootingWorld) g_ShootingWorld->ClosePrompt();
}

int NamePlate(lua_State* L) {
    ScriptArgs a{L};
    const std::string path = a.Str(1);
    if (g_ShootingWorld) g_ShootingWorld->AddPromptText(path);
    return 0;
}

int GetNextButton(lua_State* L) {
    if (!g_Main || !TextFullyShown()) return ReturnBool(L, false);
    CInput& in = g_Main->input;
    const bool pressed = !(in.inputWord & inputbit::kP) && in.IsPushedDecideEx();
    if (!pressed) {
        if (!TextAdvancesByItself()) return ReturnBool(L, false);
        ClosePrompt();
        return ReturnBool(L, true);
    }
    ConsumePress();
    ClosePrompt();
    return ReturnBool(L, true);
}

int GetAdvNextButton(lua_State* L) {
    CAdvScript* engine = Engine();
    return ReturnBool(L, engine && engine->CheckAdvance());
}

int AddQuake(lua_State* L) {
    ScriptArgs a{L};
    if (!CountIs(a, 1, "AddQuake::引数は1つでなければなりません")) return 0;
    const int32_t frames = a.Int(1);
    if (!g_Main) return 0;
    g_Main->shakeFrames = ToInt(static_cast<double>(int64_t(g_Main->shakeFrames) + frames));
    return 0;
}

// StageBG and OpenPrompt.
int DoNothing(lua_State*) {
    return 0;
}

int Text(lua_State* L) {
    ScriptArgs a{L};
    if (!CountIs(a, 1, "Text::引数は1つでなければなりません")) return 0;
    const std::string text = a.Str(1);
    if (!g_ShootingWorld) return 0;
    g_ShootingWorld->SetPromptText(text);
    g_ShootingWorld->OpenMessageWindow();
    return 0;
}

int AdvText(lua_State* L) {
    ScriptArgs a{L};
    const char* voiceName = a.DataFileName(3, "AdvText");
    if (!voiceName) return 0;
    const std::string name = a.Str(1), text = a.Str(2), voice = voiceName;
    if (CAdvScript* engine = Engine()) engine->ShowMessage(name, text, voice);
    return 0;
}

int OpenTextWindow(lua_State*) {
    if (g_ShootingWorld) g_ShootingWorld->OpenMessageWindow();
    return 0;
}

int CloseTextWindow(lua_State*) {
    if (g_ShootingWorld) g_ShootingWorld->CloseMessageWindow();
    return 0;
}

int ClosePromptFunction(lua_State*) {
    ClosePrompt();
    return 0;
}

int GetOkButton(lua_State* L) {
    ScriptArgs a{L};
    if (!CountIs(a, 0, "GetOkButton::引数は0でなければなりません")) return ReturnBool(L, false);
    if (!g_Main || !g_Main->input.IsPushedDecideAny()) return ReturnBool(L, false);
    ConsumePress();
    return ReturnBool(L, true);
}

// A number, not a boolean: 0 is true in Lua, so scripts compare the result with 1.
int GetBombButton(lua_State* L) {
    ScriptArgs a{L};
    if (!CountIs(a, 0, "GetBombButton::引数は0でなければなりません")) return ReturnNumber(L, 0);
    const bool down =
        g_Main && (g_Main->input.inputWord & inputbit::kCancel) && g_Main->input.lockCounter <= 0;
    return ReturnNumber(L, down ? 1 : 0);
}

// Once the text is finished: a decide press, or in auto mode the end of the voice, confirms it.
// A press plays the advance sound (not in auto mode); the press is consumed and the prompt closed.
int GetPrompt(lua_State* L) {
    ScriptArgs a{L};
    if (!CountIs(a, 0, "GetPrompt::引数は0でなければなりません")) return ReturnBool(L, false);
    if (!g_Main || !TextFullyShown()) return ReturnBool(L, false);
    const bool autoMode = g_GlobalConfig && g_GlobalConfig->autoMode;
    if (!g_Main->input.IsPushedDecideAny()) {
        const CSoundObjects* sounds = MainSounds();
        const bool voicePlaying = sounds && sounds->voice.IsPlaying();
        if ((!autoMode || voicePlaying) && !TextAdvancesByItself()) return ReturnBool(L, false);
        // Gone on by itself: no press to take, no advance sound.
        if (!autoMode) {
            ClosePrompt();
            return ReturnBool(L, true);
        }
    }
    if (!autoMode && g_ShootingWorld) g_ShootingWorld->Sound(WorldSound::kNext).Play(false, 0);
    ConsumePress();
    ClosePrompt();
    return ReturnBool(L, true);
}

}  // namespace

const luaL_Reg kMessageFunctions[] = {
    {"NamePlate", NamePlate},
    {"GetNextButton", GetNextButton},
    {"GetAdvNextButton", GetAdvNextButton},
    {"AddQuake", AddQuake},
    {"StageBG", DoNothing},
    {"Text", Text},
    {"AdvText", AdvText},
    {"OpenTextWindow", OpenTextWindow},
    {"CloseTextWindow", CloseTextWindow},
    {"OpenPrompt", DoNothing},
    {"ClosePrompt", ClosePromptFunction},
    {"GetOkButton", GetOkButton},
    {"GetBombButton", GetBombButton},
    {"GetPrompt", GetPrompt},
    {nullptr, nullptr},
};
