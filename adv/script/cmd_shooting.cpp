// TOLVIMAREX n: hands the story over to the shooting game for stage n and, once the stage has
// ended, gives the scenario the score, the high score and the clear result.
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"

namespace {

constexpr int32_t kStageEnded = 2;

}  // namespace

bool ShootingEpisodeRuns() {
    return g_ShootingWorld && g_EngineSeams.isShootingWorldActive &&
           g_EngineSeams.isShootingWorldActive(g_ShootingWorld);
}

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterShootingCommands(CAdvScript::CommandTable& t) {
    EnterCommand(t, 4388, &CAdvScript::CmdShootingStage);
    EnterCommand(t, tok::kWaitShooting, &CAdvScript::ContWaitShooting);
}

// The stage number goes to the world as the stage whose clearing ends the episode. A world that
// already runs a stage is left alone and waited for.
StepResult CAdvScript::CmdShootingStage() {
    skipMode = 0;
    autoMode = 0;
    const int32_t stage = ReadIntArgument();
    // An argument that does not read (none, a misspelt word) is reported and stops the script,
    // as for every statement: no episode starts on a stage number made of nothing.
    if (!runFlag_ || !ExpectArgumentsEnd()) return StepResult::kFinish;
    if (!ShootingEpisodeRuns()) {
        SetVariable("_STGCLEAR", 0.0);
        // The stage scripts read and write the system save's flags: they get the story's now,
        // and the file has them should the window be closed during the stage.
        ExchangeGlobalFlags();
        if (g_GlobalFlag) g_GlobalFlag->Save();
        if (g_Main) g_Main->StartShootingWorld(stage);
        if (!g_ShootingWorld) ReportMissingAdvScreen("シューティングステージ");
    }
    token_ = tok::kWaitShooting;
    return StepResult::kYield;
}

// Waits while a world plays its stage; then the results: the run's score and the high score as
// whole numbers, the world's clear value (0 without a world); the global flags as the episode left
// them.
StepResult CAdvScript::ContWaitShooting() {
    CShootingWorld* world = g_ShootingWorld;
    if (world && g_AdvShootingSeams.getState && g_AdvShootingSeams.getState(world) != kStageEnded)
        return StepResult::kYield;
    SetVariable("_SCORE", double(g_GameData->GetScore()));
    SetVariable("_HISCORE", g_GlobalFlag ? double(g_GlobalFlag->GetHighScore()) : 0.0);
    const uint32_t clear =
        world && g_AdvShootingSeams.getClearValue ? g_AdvShootingSeams.getClearValue(world) : 0;
    SetVariable("_STGCLEAR", double(clear));
    if (world && g_AdvShootingSeams.setActive) g_AdvShootingSeams.setActive(world, false);
    // What the player holds as the stage hands back (arrows steering the ship, the fire button)
    // is the stage's: the story takes it only once it is let go and pressed again.
    if (g_Main) g_Main->input.HoldUntilReleased();
    // What the stage scripts and the engine set (a stage's clear flags) reaches the story, and
    // the file holds it however the episode ended.
    ExchangeGlobalFlags();
    if (g_GlobalFlag) g_GlobalFlag->Save();
    Scan();
    return StepResult::kFinish;
}
