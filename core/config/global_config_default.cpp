// The settings object of a run: the user folder that start-up derived.
#include "core/base/folders.h"
#include "core/config/global_config.h"

CGlobalConfig::CGlobalConfig() {
    Init(g_UserFolder);
}
