// A file the engine cannot read (a damaged system save, a settings file of garbage), kept beside
// itself before the defaults that replace it are written.
#pragma once

#include <string>

// Renames the file beside itself to path + ".damaged-YYYYMMDD-HHMMSS" (the local time; "-2",
// "-3" ... after it when that name is taken). The new path, or empty when the file could not be
// renamed (both logged on stderr).
std::string KeepUnreadableFile(const std::string& path);
