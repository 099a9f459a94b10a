// The checker of a game folder: reads the folder as the engine would at start-up (game definition,
// system layout, scenario files, the shooting world's files and scripts) without running the game,
// and lists what the engine would refuse or report later, each with its file and line.
#pragma once

#include <string>
#include <vector>

namespace vgcheck {

struct Finding {
    std::string file;     // relative to the game folder, with '/' (UTF-8)
    int line = 0;         // 0: the file as a whole
    std::string message;  // plain words (UTF-8)
};

// Checks the game in `folder` (the folder that holds vestrigal.xml). Needs the headless platform
// started; changes the working folder for the check and restores it.
std::vector<Finding> CheckGameFolder(const std::string& folder);

// The script API's functions whose string arguments name files of the data folder: the checker
// follows the literal file names a stage script passes them.
const std::vector<std::string>& LuaLoadingFunctions();
// Those whose first argument names a global Lua function the game runs (StgEnemy_Create("Name", ...)):
// the checker finds a literal name the scripts do not define.
const std::vector<std::string>& LuaFunctionNamingFunctions();

// "file:line: message" (or "file: message" for line 0).
std::string FormatFinding(const Finding& f);

}  // namespace vgcheck
