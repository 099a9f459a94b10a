// Internal seams of the system services shared between platform files (not for engine code).
#pragma once

#include "platform/types.h"

namespace plat::detail {

// Writes one stderr line: prefix, then the text in UTF-8 with line breaks shown as "\n".
void WriteStderrLine(const char* prefix, const SjisString& text);
void ClearScreenLog();

}  // namespace plat::detail
