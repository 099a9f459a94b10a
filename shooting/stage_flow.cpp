#include "shooting/stage_flow.h"

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

void DeleteKindsForNextStage() {
    KillTasksOfKind(3);
    KillTasksOfKind(4);
    for (int32_t k = 6; k <= 44; ++k) KillTasksOfKind(k);
    KillTasksOfKind(46);
}

int32_t GoToNextStage() {
    int32_t stage = 1;
    if (g_GameData) {
        CGameData& d = *g_GameData;
        stage = d.GetStage() + 1;
        d.SetStage(stage);
    }
    // A stage the scripts lack is never offered as reached (its start ends the run).
    if (!StageScriptMissing(stage, g_GameData && g_GameData->GetExMode())) {
        if (g_GameData && g_GameData->GetInt(gameblock::kFurthestStage) < stage)
            g_GameData->SetInt(gameblock::kFurthestStage, stage);
        if (g_GlobalFlag && g_GlobalFlag->GetFurthestStage() < stage) g_GlobalFlag->SetFurthestStage(stage);
    }
    CShootingWorld* world = g_ShootingWorld;
    // Past the last stage the front-end's scripts hold, the run is complete, as after the game's
    // last stage; a scenario's episode names its own stages, and a missing one is reported.
    const bool complete = world && world->mode != CShootingWorld::kModeRunning &&
                          NoStageScriptedFrom(stage, g_GameData && g_GameData->GetExMode());
    if (complete && g_GameData) {
        if (const auto* display = world->score.As<CScore>()) g_GameData->SetScore(display->Score());
    }
    if (world) world->StoreScore();
    DeleteKindsForNextStage();
    if (world) world->ReleaseStageSprites();
    if (!complete) {
        if (g_StageSeams.createFullmap) g_StageSeams.createFullmap(stage);
    } else if (world->stageSelectRun) {
        if (g_StageSeams.createTitleSave) g_StageSeams.createTitleSave(false);
    } else if (g_Main && g_Main->input.CurrentStream().playback) {
        if (g_StageSeams.createRanking) g_StageSeams.createRanking();
    } else {
        EndCompletedRun();
    }
    return stage;
}

}  // namespace tolvimar
