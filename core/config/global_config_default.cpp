// The settings object of a run: the user folder that start-up derived.
#include <string>

#include "core/config/global_config.h"

extern std::string g_UserFolder;

CGlobalConfig::CGlobalConfig() {
    Init(g_UserFolder);
}
