/*
 * Holds the stage seam table and awards medals. A medal is won only once and never while a replay
 * plays back: its flag becomes 2, the system record is saved, and then the banner seam runs.
 */
#include "shooting/stage_seams.h"

#include "core/app/cmain.h"
#include "core/save/global_flag.h"

StageSeams g_StageSeams;

bool AwardMedal(int medal) {
    if (medal < 0 || medal >= kMedalTableSize || !g_Main) return false;
    if (g_IsReplayPlaying && g_IsReplayPlaying()) return false;  // a watched run wins nothing
    CGlobalFlag& flags = g_Main->globalFlag;
    if (flags.GetMedal(medal) != 0) return false;
    flags.SetMedal(medal, 2);
    flags.Save();
    if (g_StageSeams.awardMedal) g_StageSeams.awardMedal(medal);
    return true;
}
