// The files of the shooting front-end's screens that the sample data holds as placeholders.
#pragma once

#include <string>
#include <vector>

namespace vgshooting {

// Every picture, sprite and sound the front-end screens load (names as the screens spell them).
std::vector<std::string> FrontEndFiles();

}  // namespace vgshooting
