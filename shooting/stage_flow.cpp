#include "shooting/stage_flow.h"

#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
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
    if (g_ShootingWorld) g_ShootingWorld->StoreScore();
    DeleteKindsForNextStage();
    if (g_ShootingWorld) g_ShootingWorld->ReleaseStageSprites();
    if (g_StageSeams.createFullmap) g_StageSeams.createFullmap(stage);
    return stage;
}

}  // namespace tolvimar
