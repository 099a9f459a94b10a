/*
 * Holds the global screen-factory and shooting-seam tables, and shows each missing screen's fatal
 * error only once per run.
 */
#include "adv/script/screen_seams.h"

#include <set>
#include <string>

#include "core/base/messages.h"

AdvScreenFactories g_AdvScreenFactories;
AdvShootingSeams g_AdvShootingSeams;

void ReportMissingAdvScreen(const char* what) {
    static std::set<std::string> reported;
    // Inserting a name already reported fails, so repeated calls for the same screen return
    // without another error box.
    if (!reported.insert(what).second) return;
    ShowFatalError("%s: この画面は組み込まれていません", what);
}
