// The step's dispatch table. Every code of 4097 .. 4443 starts at the default branch (scan and
// finish); every keyword starts at CmdNotBuilt, except those that have no action (their
// arguments then read as statements of their own); each command family then enters its routines.
// A new family adds its Register function here.
#include <cstdio>
#include <string_view>

#include "adv/script/adv_script.h"
#include "adv/script/keywords.h"

namespace {

// Keywords with no action: syntax words of other statements and commands this game does nothing
// for. Only the keyword itself is stepped over.
constexpr std::string_view kNoAction[] = {
    "THEN", "TO", "STEP", "INT", "GETBGSELECT", "MONEY", "VIBEOPEN", "VIBECLOSE", "VIBEENABLE", "VIBEDISABLE",
    "VIBEON", "VIBEOFF", "DVSRETURN", "OTOKOGIENABLE", "OTOKOGIDISABLE", "OTOKOGION", "OTOKOGIOFF",
    "OTOKOGILOW", "OTOKOGIMID", "OTOKOGIHIGH", "OTOKOGIGOTO", "OTOKOGIGOSUB", "OTOKOGIRETURN", "CALENDAROFF",
    "CALENDAR_SET", "MEDALHOLDER", "ADDSTAFFROLLIMAGE", "LAYER_RELEASE", "LAYER_DELETE", "LAYER_SCALE_SET",
    "LAYER_DRAWMODE_SET", "LAYER_ALPHAPASS_PLAY", "LAYER_ALPHAPASS_PUSH", "LAYER_ALPHAPASS_ADD",
    "LAYER_ALPHAPASS_TYPE", "LAYER_ALPHAPASS_INIT", "LAYER_ALPHAPASS_CLEAR", "LAYER_COLORPASS_PLAY",
    "LAYER_COLORPASS_PUSH", "LAYER_COLORPASS_ADD", "LAYER_COLORPASS_TYPE", "LAYER_COLORPASS_INIT",
    "LAYER_COLORPASS_CLEAR", "LAYER_ANGLEPASS_ADD", "LAYER_ANGLEPASS_TYPE", "LAYER_ANGLEPASS_INIT",
    "LAYER_ANGLEPASS_CLEAR", "LAYER_EFFECT", "LAYER_TRANSITION", "LAYER_MOVIE_LOAD", "LAYER_MOVIE_SPEED_SET",
    "LAYER_ANIME_MEPACHI", "LAYER_ANIME_KUCHIPAKU", "LAYER_ANIME_LOAD", "LAYER_PARTS_LOAD",
    // no action either, and none is wanted
    "PRINT", "INPUT", "LAYERADDMOVEPASS", "STAFFROLLSYSTEM"};

bool IsNoAction(std::string_view word) {
    for (std::string_view w : kNoAction)
        if (w == word) return true;
    return false;
}

}  // namespace

void RegisterFlowCommands(CAdvScript::CommandTable& table);
void RegisterWaitCommands(CAdvScript::CommandTable& table);
void RegisterDebugCommands(CAdvScript::CommandTable& table);
void RegisterPictureCommands(CAdvScript::CommandTable& table);
void RegisterLayerCommands(CAdvScript::CommandTable& table);
void RegisterLayerCharacterCommands(CAdvScript::CommandTable& table);
void RegisterScreenCommands(CAdvScript::CommandTable& table);
void RegisterShootingCommands(CAdvScript::CommandTable& table);
void RegisterSystemCommands(CAdvScript::CommandTable& table);
void RegisterRecordCommands(CAdvScript::CommandTable& table);
void RegisterSoundCommands(CAdvScript::CommandTable& table);
void RegisterChoiceCommands(CAdvScript::CommandTable& table);
void RegisterWidgetCommands(CAdvScript::CommandTable& table);
void RegisterMessageCommands(CAdvScript::CommandTable& table);
void RegisterWindowCommands(CAdvScript::CommandTable& table);

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command) {
    if (code >= CAdvScript::kFirstDispatched && code <= tok::kLastDispatched)
        table[size_t(code - CAdvScript::kFirstDispatched)] = command;
}

const CAdvScript::CommandTable& CAdvScript::Commands() {
    static const CommandTable table = [] {
        CommandTable t;
        t.fill(&CAdvScript::CmdDefault);
        for (const KeywordEntry& k : KeywordTable())
            if (!IsNoAction(k.word)) EnterCommand(t, k.code, &CAdvScript::CmdNotBuilt);
        // Continuation codes of commands not built yet fail as their commands do.
        for (int32_t code : {tok::kWaitGSelect, tok::kWaitGBaseSelect, tok::kWaitSelect,
                             tok::kWaitMouseClick, tok::kWaitShop, tok::kWaitItems, tok::kWaitCg,
                             tok::kWaitBg, tok::kWaitMovie, tok::kWaitShooting})
            EnterCommand(t, code, &CAdvScript::CmdNotBuilt);
        RegisterFlowCommands(t);
        RegisterWaitCommands(t);
        RegisterDebugCommands(t);
        RegisterPictureCommands(t);
        RegisterLayerCommands(t);
        RegisterLayerCharacterCommands(t);
        RegisterScreenCommands(t);
        RegisterShootingCommands(t);
        RegisterSystemCommands(t);
        RegisterRecordCommands(t);
        RegisterSoundCommands(t);
        RegisterChoiceCommands(t);
        RegisterWidgetCommands(t);
        RegisterMessageCommands(t);
        RegisterWindowCommands(t);
        return t;
    }();
    return table;
}

StepResult CAdvScript::CmdNotBuilt() {
    const char* word = nullptr;
    for (const KeywordEntry& k : KeywordTable())
        if (k.code == token_) {
            word = k.word;
            break;
        }
    char message[160];
    if (word)
        std::snprintf(message, sizeof message, "%s命令はこのエンジンではまだ実行できません", word);
    else
        std::snprintf(message, sizeof message, "待機コード%dはこのエンジンではまだ実行できません", token_);
    ReportError(message);
    return StepResult::kStop;
}
