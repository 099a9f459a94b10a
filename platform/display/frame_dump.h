// PNG frame dumps of the main surface (headless golden tests). Platform-internal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace plat::detail {

// PNG bytes of a surface: RGB, or RGBA when it has alpha. Empty on failure.
std::vector<uint8_t> EncodePng(const gfx::Surface& s);
// "<dir>/frame-NNNNNN.png" (the folder is created); false with a message on failure.
bool WriteFrameDump(const std::string& dir, int presentCount, const gfx::Surface& s, std::string* error);
// Appends "<frame> presented" or "<frame> kept" (not presented: the window showed that picture
// already) to frames.txt in the dump folder.
void LogDumpedFrame(const std::string& dir, int frame, bool presented);
// Appends "<present count> <monotonic clock in microseconds>" to the file (VG_PRESENT_LOG), so a
// tool that notes when it started the game can tell when each frame was shown. Only frames
// presented are logged: a frame whose picture was shown already counts but is not presented.
void LogPresent(const std::string& path, int presentCount);

}  // namespace plat::detail
