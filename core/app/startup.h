// Program start-up and shutdown, and the updater start.
#pragma once

#include <string>

// What the command line asks of the start.
struct StartOptions {
    // --shooting: the shooting game's front-end (notice, opening, title) in place of the scenario.
    bool shootingFrontEnd = false;
};
// Reads the switches; an unknown argument is reported on stderr and ignored.
StartOptions ParseCommandLine(int argc, const char* const* argv);
// The options of this run (set by RunApplication, read when the main loop starts).
extern StartOptions g_StartOptions;

// The whole life of the program. 0 after a normal run; non-zero when start-up failed.
int RunApplication(const StartOptions& options = {});

// Starts the program at `path` with `folder` as its working directory; true when it started.
bool StartUpdater(const std::string& folder, const std::string& path);
