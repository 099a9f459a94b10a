// The system save record of a run: the user folder that start-up derived and the settings.
#include <string>

#include "core/config/global_config.h"
#include "core/save/global_flag.h"

extern std::string g_UserFolder;

CGlobalFlag::CGlobalFlag() : CGlobalFlag(g_UserFolder, g_GlobalConfig) {}
