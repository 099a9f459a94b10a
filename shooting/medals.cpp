/*
 * Records a medal once in the global flag record and asks the front-end's optional hook to show
 * its banner.
 */
#include "shooting/medals.h"

#include "core/app/cmain.h"
#include "core/save/global_flag.h"

ShootingMedalSeams g_ShootingMedalSeams;

bool InputPlaysBack() {
    return g_Main && g_Main->input.CurrentStream().playback;
}

bool AwardShootingMedal(int medal) {
    if (medal < 0 || medal > 99 || !g_GlobalFlag || InputPlaysBack()) return false;
    // An owned medal is never marked again, so its banner shows only once.
    if (g_GlobalFlag->HasMedal(medal)) return false;
    g_GlobalFlag->SetMedal(medal, 2);
    if (g_ShootingMedalSeams.showBanner) g_ShootingMedalSeams.showBanner(medal);
    return true;
}
