// The system save record of a run: the user folder that start-up derived and the settings.
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/global_flag.h"

CGlobalFlag::CGlobalFlag() : CGlobalFlag(g_UserFolder, g_GlobalConfig) {}
