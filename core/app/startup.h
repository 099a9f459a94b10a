// Program start-up and shutdown, and the updater start.
#pragma once

#include <string>

// The whole life of the program. 0 after a normal run; non-zero when start-up failed.
int RunApplication();

// Starts the program at `path` with `folder` as its working directory; true when it started.
bool StartUpdater(const std::string& folder, const std::string& path);
