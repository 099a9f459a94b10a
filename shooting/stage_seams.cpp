#include "shooting/stage_seams.h"

#include "core/app/cmain.h"

StageSeams g_StageSeams;

void AwardMedal(int medal) {
    if (medal < 0) return;  // no flag exists below 0
    if (g_StageSeams.awardMedal) {
        if (medal <= 99 && g_Main && g_Main->globalFlag.GetMedal(medal) != 0) return;
        g_StageSeams.awardMedal(medal);
        return;
    }
    if (medal > 99 || !g_Main || g_Main->globalFlag.GetMedal(medal) != 0) return;
    g_Main->globalFlag.SetMedal(medal, 2);
}
