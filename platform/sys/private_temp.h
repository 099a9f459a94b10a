// Private, uniquely named folders under the temporary folder.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// Creates a new folder readable only by this user under GetTempDir(); returns it in engine
// form with a trailing '\', or an empty text on failure.
SjisString CreatePrivateTempDir(const char* prefix);

// Marks a file as executable by its owner; false on failure.
bool MakeExecutable(const SjisString& path);

}  // namespace plat
